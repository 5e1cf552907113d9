/*
 * Checks how a workstation code is derived from an adapter address and a stored machine number,
 * and when a prefix goes in front of it. The tests steer WorkstationCode through shared state: the
 * USER_NO registry value, the USELOGINMACHINENO setting and G().MACHINE_NO. These must be set
 * before the call.
 */
#include "core/Workstation.h"
#include "core/AppPaths.h"
#include "core/Registry.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QRegularExpression>

using namespace core;

namespace {

// A key that cannot be opened reads as an empty string, the same as a value that was not stored.
QString readRegistry(const QString& name) {
    RegistryKey key;
    return key.open(RegistryKey::Access::Read) ? key.read(name) : QString();
}
void writeRegistry(const QString& name, const QString& value) {
    RegistryKey key;
    ASSERT_TRUE(key.open(RegistryKey::Access::Write));
    key.write(name, value);
}

class WorkstationTest : public test::DbTest {};

} // namespace

TEST_F(WorkstationTest, CodeIsBuiltFromSlicesOfTheTwoDigests) {
    // MD5("12345") = 827CCB0EE A8A706C4C3 ..., MD5("") = D41D8CD98 F00B204E9800998 ...
    writeRegistry("USER_NO", "12345");
    // Ten characters of the number's digest come first, then fifteen of the address's digest, each
    // slice starting after the ninth character: 10 + 15 = 25.
    EXPECT_EQ(WorkstationCode(""), "A8A706C4C3F00B204E9800998");
    // MD5("00-1A-2B-3C-4D-5E") = ...B6EC293A0013A94..., MD5("00042") = ...5B3D30D0AA...
    writeRegistry("USER_NO", "00042");
    EXPECT_EQ(WorkstationCode("00-1A-2B-3C-4D-5E"), "5B3D30D0AAB6EC293A0013A94");
}

TEST_F(WorkstationTest, MachineNumberIsDrawnOnceAndKept) {
    // An empty value here proves that the number found below was drawn by the first call.
    ASSERT_TRUE(readRegistry("USER_NO").isEmpty());
    const QString first = WorkstationCode("00-1A-2B-3C-4D-5E");
    const QString userNo = readRegistry("USER_NO");
    EXPECT_TRUE(QRegularExpression("^[0-9]{5}$").match(userNo).hasMatch()) << userNo.toStdString();
    EXPECT_EQ(first.size(), 25);
    EXPECT_EQ(WorkstationCode("00-1A-2B-3C-4D-5E"), first);
    EXPECT_EQ(readRegistry("USER_NO"), userNo);
    // Another machine number gives another code for the same adapter.
    writeRegistry("USER_NO", userNo == u"00001" ? "00002" : "00001");
    EXPECT_NE(WorkstationCode("00-1A-2B-3C-4D-5E"), first);
}

TEST_F(WorkstationTest, UnwritableRegistryFallsBackToTheFixedNumber) {
    // The registry file is a folder: nothing can be stored.
    ASSERT_TRUE(QDir().mkpath(RegistryFilePath()));
    // This is the code for 12345 in the first test, so the fallback number is 12345.
    EXPECT_EQ(WorkstationCode(""), "A8A706C4C3F00B204E9800998");
}

TEST_F(WorkstationTest, MachineNumberPrefix) {
    writeRegistry("USER_NO", "12345");
    const QString code = "A8A706C4C3F00B204E9800998";
    struct Case {
        QString useMachineNo, machineNo, expected;
    };
    // The setting must be 1 and the number at most four characters long. An empty number still
    // leaves the colon, while five characters drop the whole prefix.
    const std::vector<Case> cases = {
        {"0", "", code},
        {"0", "AB", code},
        {"1", "", ":" + code},
        {"1", "AB", "AB:" + code},
        {"1", "ABCD", "ABCD:" + code},
        {"1", "ABCDE", code},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.useMachineNo + "/" + c.machineNo).toStdString());
        SetConfigValue("USELOGINMACHINENO", c.useMachineNo);
        G().MACHINE_NO = c.machineNo;
        EXPECT_EQ(WorkstationCode(""), c.expected);
    }
}

TEST_F(WorkstationTest, AdapterAddressFormAndTheMachinesCode) {
    const QString address = GetMacAddress();
    // A machine without an adapter gives an empty address; otherwise six hexadecimal pairs.
    if (!address.isEmpty()) {
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(address).hasMatch())
            << address.toStdString();
    }
    // Whichever call runs first stores the number if there is none, and the other reuses it.
    EXPECT_EQ(GetMachineCode(), WorkstationCode(address));
}
