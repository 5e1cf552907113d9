#include "printing/PrintFonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <cmath>

namespace printing {

QString InstalledFamily(const QString& storedName) {
    const QStringList families = QFontDatabase::families();
    const QString name = storedName.trimmed();
    if (!name.isEmpty() && families.contains(name, Qt::CaseInsensitive))
        return name;
    static const QStringList serifNames = {QStringLiteral("宋体"),   QStringLiteral("新宋体"),
                                           QStringLiteral("仿宋"),   QStringLiteral("仿宋_GB2312"),
                                           QStringLiteral("SimSun"), QStringLiteral("NSimSun")};
    const bool serif = serifNames.contains(name, Qt::CaseInsensitive);
    const QStringList serifChoice = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    const QStringList sansChoice = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")};
    for (const QString& f : serif ? serifChoice : sansChoice)
        if (families.contains(f))
            return f;
    // Any family that claims Simplified Chinese is better than boxes.
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (!chinese.isEmpty())
        return chinese.first();
    return name;
}

QFont PrintFont(const FontChoice& choice) {
    QFont font(InstalledFamily(choice.name));
    // Without shaping, digits after a letter keep their plain glyphs: shaped, the CJK fonts pick
    // alternates that the PDF's text layer cannot map back, and order numbers vanish from
    // searches and copies of the file.
    font.setStyleStrategy(QFont::PreferNoShaping);
    bool ok = false;
    const int height = choice.height.trimmed().toInt(&ok);
    if (ok && height != 0)
        font.setPixelSize(std::abs(height));
    const double size = choice.size.trimmed().toDouble(&ok);
    font.setPointSizeF(ok && size > 0 ? size : 10);
    return font;
}

FontChoice ChoiceOfFont(const QFont& font) {
    FontChoice choice;
    choice.name = font.family();
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    // The pixel height at the screen's 96 dpi, negative as the stored keys hold it.
    choice.height = QString::number(-int(std::lround(points * 96.0 / 72.0)));
    choice.size = QString::number(int(std::lround(points)));
    return choice;
}

} // namespace printing
