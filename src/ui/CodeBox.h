#pragma once

#include <QString>
#include <functional>

class QLineEdit;

namespace ui {

// The lookup of a code box (the box a scanner types into), the one way every window runs it. The
// box is emptied first, so a code scanned while the lookup's pick list or one of its questions is
// open waits there for a lookup of its own instead of being glued to this one; when `find` takes no
// book (returns false) or fails, the code comes back into the still empty box for correcting
// (GiveCodeBack). While it runs, a code the lookup converts (a periodical's barcode shown as its ISSN)
// belongs in `code`, not in the box.
struct CodeBoxLookup {
    bool running = false;
    QString code;
};
bool LookUpCodeBox(QLineEdit* box, CodeBoxLookup& lookup, const std::function<bool(const QString&)>& find);
// The code a lookup converted (IBookReceiver::SetLookupCode): kept for the box while the lookup runs,
// shown there at once otherwise.
void ShowLookupCode(QLineEdit* box, CodeBoxLookup& lookup, const QString& code);

} // namespace ui
