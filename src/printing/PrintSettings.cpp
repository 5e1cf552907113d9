/*
 * Moves the print window's settings between a PrintSettings and two stores. Page measures, title
 * number and footer placement live in the registry; fonts, line wrapping and most print switches
 * live in the configuration. The two load functions each fill their own part of the struct, and
 * StorePrintSettings writes both parts back under the same key names. The body font has separate
 * keys for tickets and for normal pages, so the ticket switch decides which set LoadBodyFont reads
 * and which set a save overwrites.
 */
#include "printing/PrintSettings.h"

#include "core/Registry.h"
#include "core/Settings.h"

namespace printing {

namespace {

// A value stored as empty text counts as missing too, so the caller gets its default in both
// cases.
QString Reg(const core::RegistryKey& key, const char* name, const QString& missing) {
    const QString v = key.read(QString::fromLatin1(name));
    return v.isEmpty() ? missing : v;
}

// Only the default size is a parameter, because the title starts at 14 and the body at 10; name
// and height share their defaults.
FontChoice LoadFont(const QString& prefix, const QString& size) {
    FontChoice f;
    f.name = core::GetConfigValue(prefix + QStringLiteral("FONTNAME"), QStringLiteral("宋体"));
    f.height = core::GetConfigValue(prefix + QStringLiteral("FONTHEIGHT"), QStringLiteral("-19"));
    f.size = core::GetConfigValue(prefix + QStringLiteral("FONTSIZE"), size);
    return f;
}

void StoreFont(const QString& prefix, const FontChoice& f) {
    core::SetConfigValue(prefix + QStringLiteral("FONTNAME"), f.name);
    core::SetConfigValue(prefix + QStringLiteral("FONTHEIGHT"), f.height);
    core::SetConfigValue(prefix + QStringLiteral("FONTSIZE"), f.size);
}

// Text of blanks alone counts as empty, and the box itself is changed.
void FillEmpty(QString& box, const char* value) {
    if (box.trimmed().isEmpty())
        box = QString::fromLatin1(value);
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The prefixes must match those StorePrintSettings uses for the body font, or a saved font would
// not come back.
FontChoice LoadBodyFont(bool ticket) {
    return LoadFont(ticket ? QStringLiteral("PASALE_") : QStringLiteral("PA_"), QStringLiteral("10"));
}

void LoadRegistrySettings(PrintSettings& s) {
    core::RegistryKey key;
    if (!key.open(core::RegistryKey::Access::Read))
        return; // the form's values stand
    s.PageType = Reg(key, "prn_pagesize", QStringLiteral("默认"));
    // For a named paper size the length and width already in the struct are left untouched.
    if (s.PageType == u"自定义") {
        s.PageLen = Reg(key, "prn_orderlen", QStringLiteral("297"));
        s.PageWidth = Reg(key, "prn_orderwidth", QStringLiteral("210"));
    }
    s.LineLen = Reg(key, "prn_linelen", QStringLiteral("0.3"));
    s.LeftWidth = Reg(key, "prn_leftwidth", QStringLiteral("10"));
    s.RightWidth = Reg(key, "prn_rightwidth", QStringLiteral("5"));
    s.HeadLen = Reg(key, "prn_headlen", QStringLiteral("10"));
    s.PageFoot = Reg(key, "prn_pagefoot", QStringLiteral("15"));
    s.PageNumLeft = Reg(key, "prn_pagenumleft", QStringLiteral("160"));
    s.SecColPos = Reg(key, "prn_secheadcolpos", QStringLiteral("120"));
    s.TitleNo = Reg(key, "prn_titleno", QStringLiteral("0"));
    // Any value other than "0" turns this switch on, and the footer switch below works the same
    // way.
    s.PrnDirect = Reg(key, "prn_direct", QStringLiteral("0")) != u"0";
    s.FootFixPos = Reg(key, "prn_footfixpos", QStringLiteral("0")) != u"0";
}

void LoadConfigSettings(PrintSettings& s) {
    using core::GetConfigValue;
    s.FormatType = GetConfigValue(QStringLiteral("PRN_FORMATETYPE"), QStringLiteral("标准单"));
    s.TitleFont = LoadFont(QStringLiteral("PT_"), QStringLiteral("14"));
    // Loads the normal page's font whatever the ticket switch says; LoadBodyFont(true) gives the
    // ticket's.
    s.BodyFont = LoadFont(QStringLiteral("PA_"), QStringLiteral("10"));
    LoadFont(QStringLiteral("PASALE_"), QStringLiteral("10")); // inserted with its defaults on first use
    // The key has the opposite sense of the field: "0" means that the title is printed.
    s.PrnTitle = GetConfigValue(QStringLiteral("PRN_NOTTITLE"), QStringLiteral("0")) == u"0";
    s.PrnLine = core::GetConfigFlag(QStringLiteral("PRN_PRNLINE"), QStringLiteral("1"));
    s.MutiColumn = core::GetConfigFlag(QStringLiteral("PRN_HEADTWOCOLS"), QStringLiteral("0"));
    s.PrnAccountInfo = core::GetConfigFlag(QStringLiteral("PRN_SELFACCOUNTINFO"), QStringLiteral("0"));
    s.SaveSelfInfo = core::GetConfigFlag(QStringLiteral("PRN_SAVESELFINFO"), QStringLiteral("0"));
    s.ProcLine = core::GetConfigFlag(QStringLiteral("PRN_PROCESSLINE"), QStringLiteral("0"));
    s.LineMaxLen = GetConfigValue(QStringLiteral("PRN_PROCLINEMAXLEN"), QStringLiteral("17"));
    // The default above serves a missing key; this also catches one stored as blanks. The remark
    // length has no such step and may stay blank.
    if (s.LineMaxLen.trimmed().isEmpty())
        s.LineMaxLen = QStringLiteral("17");
    s.RemarkMaxLen = GetConfigValue(QStringLiteral("PRN_REMARKLINEMAXLEN"), QStringLiteral("0"));
    s.NotAddr = core::GetConfigFlag(QStringLiteral("PRN_NOTADDRTEL"), QStringLiteral("0"));
}

bool LoadTicketSwitch(const QString& printType) {
    // The key is built from the print type, so each type has its own switch: "SELL" reads
    // PRN_SELLSMALL. Only an exact "1" turns it on.
    return core::GetConfigValue(QStringLiteral("PRN_") + printType + QStringLiteral("SMALL"),
                                QStringLiteral("0")) == u"1";
}

QString LoadOperatorDefaultStyle(const QString& operatorId) {
    return core::GetConfigValue(QStringLiteral("PRN_OPERATORDEFMODE") + operatorId, QString());
}

// Takes the settings by reference because blank boxes are filled in place, so the caller ends up
// holding the same values that were stored. The filling has to come before the writes, or the
// blanks themselves would be saved.
void StorePrintSettings(PrintSettings& s, const StoreContext& c) {
    FillEmpty(s.HeadLen, "10");
    FillEmpty(s.PageFoot, "15");
    FillEmpty(s.LeftWidth, "10");
    FillEmpty(s.RightWidth, "5");
    FillEmpty(s.PageNumLeft, "180");
    FillEmpty(s.SecColPos, "120");
    FillEmpty(s.LineMaxLen, "17");

    // The third argument selects the direction of RegValue: "1" stores the value, while the layout
    // code passes "0" to read.
    const QString write = QStringLiteral("1");
    core::RegValue(QStringLiteral("prn_headlen"), s.HeadLen, write);
    core::RegValue(QStringLiteral("prn_pagefoot"), s.PageFoot, write);
    core::RegValue(QStringLiteral("prn_leftwidth"), s.LeftWidth, write);
    core::RegValue(QStringLiteral("prn_rightwidth"), s.RightWidth, write);
    core::RegValue(QStringLiteral("prn_pagenumleft"), s.PageNumLeft, write);
    core::RegValue(QStringLiteral("prn_secheadcolpos"), s.SecColPos, write);
    core::RegValue(QStringLiteral("prn_pagesize"), s.PageType, write);
    core::RegValue(QStringLiteral("prn_titleno"), s.TitleNo, write);
    // Length and width are written for every paper size, though LoadRegistrySettings reads them
    // back only for a custom one.
    core::RegValue(QStringLiteral("prn_orderlen"), s.PageLen, write);
    core::RegValue(QStringLiteral("prn_orderwidth"), s.PageWidth, write);
    core::RegValue(QStringLiteral("prn_linelen"), s.LineLen, write);
    core::RegValue(QStringLiteral("prn_footfixpos"), Flag(s.FootFixPos), write);
    core::RegValue(QStringLiteral("prn_direct"), Flag(s.PrnDirect), write);

    // The title is kept per print type and ctype, so two kinds of order under one print type can
    // have different titles.
    core::SetConfigValue(QStringLiteral("PRN_ODRTLE") + c.printType + c.ctype, c.title.trimmed());
    // Other print types have no ticket switch stored, so for them LoadTicketSwitch falls back to
    // its default of "0".
    if (c.orderPrint || c.printType == u"MONEY")
        core::SetConfigValue(QStringLiteral("PRN_") + c.printType + QStringLiteral("SMALL"),
                             Flag(s.SaleSmall));

    core::SetConfigFlag(QStringLiteral("PRN_PROCESSLINE"), s.ProcLine);
    core::SetConfigValue(QStringLiteral("PRN_PROCLINEMAXLEN"), s.LineMaxLen.trimmed());
    core::SetConfigValue(QStringLiteral("PRN_REMARKLINEMAXLEN"), s.RemarkMaxLen.trimmed());
    core::SetConfigFlag(QStringLiteral("PRN_SELFACCOUNTINFO"), s.PrnAccountInfo);
    // Turned round again to match the test in LoadConfigSettings.
    core::SetConfigValue(QStringLiteral("PRN_NOTTITLE"),
                         s.PrnTitle ? QStringLiteral("0") : QStringLiteral("1"));
    core::SetConfigFlag(QStringLiteral("PRN_PRNLINE"), s.PrnLine);
    core::SetConfigValue(QStringLiteral("PRN_FORMATETYPE"), s.FormatType);
    core::SetConfigFlag(QStringLiteral("PRN_HEADTWOCOLS"), s.MutiColumn);
    StoreFont(QStringLiteral("PT_"), s.TitleFont);
    // Only the set in use is written: saving a ticket's font leaves the normal page's font as it
    // was, and the reverse.
    StoreFont(s.SaleSmall ? QStringLiteral("PASALE_") : QStringLiteral("PA_"), s.BodyFont);
    core::SetConfigFlag(QStringLiteral("PRN_SAVESELFINFO"), s.SaveSelfInfo);
    core::SetConfigFlag(QStringLiteral("PRN_NOTADDRTEL"), s.NotAddr);

    // Ticket prints leave the operator's default style alone. The standard style is stored as
    // empty text, which is also what LoadOperatorDefaultStyle gives as its default, so an empty
    // result means that no special style was chosen.
    if (c.orderPrint && !s.SaleSmall)
        core::SetConfigValue(QStringLiteral("PRN_OPERATORDEFMODE") + c.operatorId,
                             c.styleName == u"标准样式" ? QString() : c.styleName.trimmed());
}

} // namespace printing
