#pragma once

#include <QFont>
#include <QString>

namespace printing {

// A print font as the settings keep it: name, height (the toolkit's pixel height, negative for
// the character height) and point size. The point size is applied last and decides.
struct FontChoice {
    QString name = QStringLiteral("宋体");
    QString height = QStringLiteral("-19");
    QString size = QStringLiteral("10");
};

// The installed family that prints a stored font name: the name itself when installed, else an
// installed CJK family (Noto Serif CJK for the serif "宋体" family of names, Noto Sans CJK for the
// rest), so Chinese text never prints as empty boxes and layouts measure alike on machines alike.
QString InstalledFamily(const QString& storedName);
QFont PrintFont(const FontChoice& choice);
// What the font dialog chose: its family, pixel height and point size.
FontChoice ChoiceOfFont(const QFont& font);

} // namespace printing
