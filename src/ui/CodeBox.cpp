/*
 * Runs a lookup on the text of a code box, with the running flag deciding where a converted code
 * goes.
 */
#include "ui/CodeBox.h"
#include "ui/ScannerKeys.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace ui {

bool LookUpCodeBox(QLineEdit* box, CodeBoxLookup& lookup, const std::function<bool(const QString&)>& find) {
    lookup.code = box->text().trimmed();
    box->clear();
    bool taken = false;
    try {
        // Unwinding restores the flag before the catch block runs, so the code is given back with
        // the lookup no longer marked as running.
        const QScopedValueRollback running(lookup.running, true);
        taken = find(lookup.code);
    } catch (...) {
        if (box->text().isEmpty())
            GiveCodeBack(box, lookup.code);
        throw;
    }
    if (!taken && box->text().isEmpty())
        GiveCodeBack(box, lookup.code);
    return taken;
}

void ShowLookupCode(QLineEdit* box, CodeBoxLookup& lookup, const QString& code) {
    if (lookup.running)
        lookup.code = code;
    else
        box->setText(code);
}

} // namespace ui
