// The workstation's point-of-sale devices as the registry sets them: every key's default when it
// is missing, and what each key does to its field (some only count together with another).
#include "core/PosDeviceSettings.h"
#include "core/Registry.h"
#include "core/Settings.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace core;

namespace {

using Field = std::function<QString(const PosDeviceSettings&)>;

// Booleans become text so that one table can compare switches, numbers and strings through the
// same Field signature.
QString flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

class PosDeviceSettingsTest : public test::NoDbTest {
protected:
    // Writes the values through RegValue, whose third argument "1" makes the call a write here.
    // Pairs are stored in list order, so a name given twice would keep its last value.
    static void set(const std::vector<std::pair<const char*, QString>>& values) {
        for (const auto& [name, value] : values)
            RegValue(QLatin1String(name), value, QStringLiteral("1"));
    }
    // Reads the registry directly, past PosDeviceSettings, to see what was really stored. The "?"
    // marks a key that could not be opened, which no expectation below matches, so a failed open
    // cannot pass for an empty value.
    static QString stored(const char* name) {
        RegistryKey key;
        return key.open(RegistryKey::Access::Read) ? key.read(QLatin1String(name)) : QStringLiteral("?");
    }
};

TEST_F(PosDeviceSettingsTest, MissingKeysGiveTheDefaultsAndStoreThem) {
    // Read has to come before the stored() checks below: it returns the defaults and also writes
    // them, and those checks look at what it left behind.
    const PosDeviceSettings d = PosDeviceSettings::Read();
    EXPECT_EQ(d.PosDisplay, QStringLiteral("0"));
    EXPECT_FALSE(d.IB_UseComPrinter);
    EXPECT_EQ(d.Is_PosPrnPort, QStringLiteral("LPT1"));
    EXPECT_EQ(d.Is_PrinterName, QString());
    EXPECT_EQ(d.Is_PosPageSize57, QStringLiteral("0"));
    EXPECT_EQ(d.Is_PosPageTailHead, QStringLiteral("0"));
    EXPECT_EQ(d.Ii_FixPrnWidth, 40);
    // Both widths start at 40, but they are separate results: a fixed width changes only
    // Ii_FixPrnWidth, while the paper size also decides PaperWidth().
    EXPECT_EQ(d.PaperWidth(), 40);
    EXPECT_FALSE(d.Ib_UsePosLed);
    EXPECT_EQ(d.Is_PosLedPort, QStringLiteral("COM1"));
    EXPECT_FALSE(d.Ib_UseMoneyBox);
    EXPECT_EQ(d.Is_BoxDrvType, QStringLiteral("0"));
    EXPECT_EQ(d.Is_MoneyBoxPort, QString());
    EXPECT_EQ(d.Is_PrnSaleDouble, QStringLiteral("0"));
    EXPECT_FALSE(d.SerialReceiptPrinter());

    // The next reader (and the settings window) finds the defaults written; the queue name is
    // left unset, and the keys of a receipt printer stay unread while there is none.
    EXPECT_EQ(stored("POS_PRNPORT"), QStringLiteral("LPT1"));
    // The port is written although the customer display is off, so this default does not depend on
    // its switch.
    EXPECT_EQ(stored("POS_CUSTLEDPORT"), QStringLiteral("COM1"));
    EXPECT_EQ(stored("POS_DISPLAY"), QStringLiteral("0"));
    // A null QString equals an empty one in this comparison, so the check holds for a name that is
    // absent and for one that holds empty text.
    EXPECT_EQ(stored("POS_PRNTERINDEX"), QString());
    EXPECT_EQ(stored("POS_PAGESIZE57"), QString());
}

TEST_F(PosDeviceSettingsTest, EachKeySetsItsField) {
    // Each case writes its values, reads the settings once and turns one field, or a few joined by
    // spaces, into text for the comparison.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QString>> values;
        Field field;
        QString expected;
    };
    const Field prnPort = [](const PosDeviceSettings& d) { return d.Is_PosPrnPort; };
    // This is the configured line width, to be kept apart from PaperWidth() in the next lambda:
    // with 57 mm paper and a fixed width of 33 the first is 33 and the second 30.
    const Field width = [](const PosDeviceSettings& d) { return QString::number(d.Ii_FixPrnWidth); };
    const Field paper = [](const PosDeviceSettings& d) { return QString::number(d.PaperWidth()); };
    const Field ledPort = [](const PosDeviceSettings& d) { return d.Is_PosLedPort; };
    // Switch, type and port are joined because they are decided together. With no drawer the port
    // is empty, so the expected text "false 0 " ends in a space that must stay.
    const Field drawer = [](const PosDeviceSettings& d) {
        return flag(d.Ib_UseMoneyBox) + u' ' + d.Is_BoxDrvType + u' ' + d.Is_MoneyBoxPort;
    };
    // Many cases come in pairs, with and without the switch a key depends on. Paper size, tail on
    // head and fixed width count only with POS_COMPRINTER at 1. The drawer takes its port from the
    // printer by default, and from POS_CUSTLEDPORT when its type is the serial driver, even with
    // the customer display off. A bare LPT in either letter case turns into USB, while LPT2 is
    // kept.
    const Case cases[] = {
        {"display",
         {{"POS_DISPLAY", QStringLiteral(" 1 ")}},
         [](const PosDeviceSettings& d) { return d.PosDisplay; },
         QStringLiteral("1")},
        {"receipt printer",
         {{"POS_COMPRINTER", QStringLiteral("1")}},
         [](const PosDeviceSettings& d) { return flag(d.IB_UseComPrinter); },
         QStringLiteral("true")},
        {"printer port", {{"POS_PRNPORT", QStringLiteral(" com3 ")}}, prnPort, QStringLiteral("com3")},
        {"bare LPT is USB", {{"POS_PRNPORT", QStringLiteral("lpt")}}, prnPort, QStringLiteral("USB")},
        {"LPT2 stays", {{"POS_PRNPORT", QStringLiteral("LPT2")}}, prnPort, QStringLiteral("LPT2")},
        {"queue",
         {{"POS_PRNTERINDEX", QStringLiteral("收银台")}},
         [](const PosDeviceSettings& d) { return d.Is_PrinterName; },
         QStringLiteral("收银台")},
        {"57 mm paper",
         {{"POS_COMPRINTER", QStringLiteral("1")}, {"POS_PAGESIZE57", QStringLiteral("1")}},
         [](const PosDeviceSettings& d) {
             // No fixed width is set here, so the width falls back to the paper's own: 30 for 57
             // mm paper instead of the usual 40.
             return d.Is_PosPageSize57 + u' ' + QString::number(d.Ii_FixPrnWidth);
         },
         QStringLiteral("1 30")},
        {"57 mm without printer", {{"POS_PAGESIZE57", QStringLiteral("1")}}, paper, QStringLiteral("40")},
        {"fixed width",
         {{"POS_COMPRINTER", QStringLiteral("1")},
          {"POS_PAGESIZE57", QStringLiteral("1")},
          {"POS_FIXPRNWIDTH", QStringLiteral("33")}},
         [](const PosDeviceSettings& d) {
             // The fixed width replaces the line width but not the paper's: POS_FIXPRNWIDTH 33 on
             // 57 mm paper gives "33 30".
             return QString::number(d.Ii_FixPrnWidth) + u' ' + QString::number(d.PaperWidth());
         },
         QStringLiteral("33 30")},
        {"fixed width not a number",
         {{"POS_COMPRINTER", QStringLiteral("1")}, {"POS_FIXPRNWIDTH", QStringLiteral("宽")}},
         width,
         QStringLiteral("40")},
        {"fixed width negative",
         {{"POS_COMPRINTER", QStringLiteral("1")}, {"POS_FIXPRNWIDTH", QStringLiteral("-5")}},
         width,
         QStringLiteral("40")},
        {"fixed width without printer",
         {{"POS_FIXPRNWIDTH", QStringLiteral("33")}},
         width,
         QStringLiteral("40")},
        {"tail on head",
         {{"POS_COMPRINTER", QStringLiteral("1")}, {"POS_PAGETAILHEAD", QStringLiteral("1")}},
         [](const PosDeviceSettings& d) { return d.Is_PosPageTailHead; },
         QStringLiteral("1")},
        {"tail on head without printer",
         {{"POS_PAGETAILHEAD", QStringLiteral("1")}},
         [](const PosDeviceSettings& d) { return d.Is_PosPageTailHead; },
         QStringLiteral("0")},
        {"customer display",
         {{"POS_CUSTLED", QStringLiteral("1")}, {"POS_CUSTLEDPORT", QStringLiteral("COM2")}},
         [](const PosDeviceSettings& d) { return flag(d.Ib_UsePosLed) + u' ' + d.Is_PosLedPort; },
         QStringLiteral("true COM2")},
        {"display port without display",
         {{"POS_CUSTLEDPORT", QStringLiteral("COM2")}},
         ledPort,
         QStringLiteral("COM1")},
        {"drawer on the printer",
         {{"POS_MONEYBOX", QStringLiteral("1")}, {"POS_PRNPORT", QStringLiteral("LPT")}},
         drawer,
         QStringLiteral("true 0 USB")},
        {"drawer on the display",
         {{"POS_MONEYBOX", QStringLiteral("1")},
          {"POS_LEDDRVTYPE", QStringLiteral("串口驱动")},
          {"POS_CUSTLEDPORT", QStringLiteral("COM4")}},
         drawer,
         QStringLiteral("true 1 COM4")},
        {"drawer type without drawer",
         {{"POS_LEDDRVTYPE", QStringLiteral("串口驱动")}},
         drawer,
         QStringLiteral("false 0 ")},
        {"printed twice",
         {{"POS_PRNDOUBLE", QStringLiteral("1")}},
         [](const PosDeviceSettings& d) { return d.Is_PrnSaleDouble; },
         QStringLiteral("1")},
        {"serial printer",
         {{"POS_COMPRINTER", QStringLiteral("1")}, {"POS_PRNPORT", QStringLiteral("com3")}},
         [](const PosDeviceSettings& d) { return flag(d.SerialReceiptPrinter()); },
         QStringLiteral("true")},
        {"serial port without printer",
         {{"POS_PRNPORT", QStringLiteral("COM3")}},
         [](const PosDeviceSettings& d) { return flag(d.SerialReceiptPrinter()); },
         QStringLiteral("false")},
    };
    // The cases share one registry key, so each round clears it, writes its own values and only
    // then reads.
    for (const Case& c : cases) {
        {
            // The inner block ends this handle's life before set() and Read() go to the registry
            // themselves. A failed open ends the whole test, since the remaining cases would run
            // on leftovers.
            RegistryKey key; // each case starts from an empty key
            ASSERT_TRUE(key.open(RegistryKey::Access::Write));
            // A key used by a new case must be added to this list. If POS_COMPRINTER stayed at 1
            // from an earlier case, "57 mm without printer" would give 30 instead of 40. Names are
            // emptied, not deleted, so the cases also rely on empty text counting as not set.
            // Read() stores defaults too, which is another reason to clear before every round.
            for (const char* name : {"POS_DISPLAY", "POS_COMPRINTER", "POS_PRNPORT", "POS_PRNTERINDEX",
                                     "POS_PAGESIZE57", "POS_PAGETAILHEAD", "POS_FIXPRNWIDTH", "POS_CUSTLED",
                                     "POS_CUSTLEDPORT", "POS_MONEYBOX", "POS_LEDDRVTYPE", "POS_PRNDOUBLE"})
                key.write(QLatin1String(name), QString());
        }
        set(c.values);
        // The settings are read afresh for each case, after its values are in place. A mismatch
        // does not stop the loop, so the case name is needed to tell which row failed.
        EXPECT_EQ(c.field(PosDeviceSettings::Read()), c.expected) << c.what;
    }
}

} // namespace
