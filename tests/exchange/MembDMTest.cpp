/*
 * Checks what constructing a TMembDM does with network.ini: whether sharing is switched on, which
 * endpoint results, and what becomes of the global module pointer and the core's sharing state.
 * The settings are taken at construction, so each test writes the file first and creates the
 * module afterwards.
 */
#include "exchange/MembDM.h"
#include "core/AppPaths.h"
#include "core/MemberSharing.h"
#include "support/DbFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>

using exchange::TMembDM;

namespace {

class MembDMTest : public test::NoDbTest {
protected:
    // Truncates, so nothing of an earlier case's settings survives. A failed open ends only this
    // helper, not the calling test.
    void writeIni(const QByteArray& text) {
        QFile f(core::ProgramFolder() + "network.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

} // namespace

TEST_F(MembDMTest, OffUnlessNetworkIniSaysSo) {
    struct Case {
        const char* name;
        QByteArray ini; // empty: no file
    };
    const std::vector<Case> cases = {
        {"no network.ini", {}},
        {"no membshare key", "[network]\nserver name=10.0.0.5\n[membshare]\nserver name=10.0.0.6\n"},
        {"membshare 0", "[network]\nmembshare=0\n[membshare]\nserver name=10.0.0.6\n"},
        {"other value", "[network]\nmembshare=yes\n[membshare]\nserver name=10.0.0.6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(core::ProgramFolder() + "network.ini");
        // An empty text leaves the file removed above absent, rather than creating an empty one.
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        TMembDM dm;
        EXPECT_EQ(exchange::MembDM, &dm);
        EXPECT_FALSE(dm.isEnabled());
        EXPECT_EQ(dm.endpoint().host, "127.0.0.1") << "the built-in address";
        EXPECT_EQ(dm.endpoint().port, "9080");
        EXPECT_EQ(dm.endpoint().user, "mfptmbvnok");
        EXPECT_FALSE(core::MemberSharingOn());
    }
    // Each pass destroyed its module on leaving the loop body, which must also clear the global
    // pointer.
    EXPECT_EQ(exchange::MembDM, nullptr);
}

TEST_F(MembDMTest, ConfiguresTheEndpointAndSendsNothing) {
    writeIni("[network]\nmembshare=1\n[membshare]\nserver name= 10.2.2.2 \ncheckcode=k9\n");
    {
        TMembDM dm;
        ASSERT_TRUE(dm.isEnabled());
        EXPECT_EQ(dm.endpoint().host, "10.2.2.2");
        // With sharing on and no "server httpport" key the port is 8080, not the 9080 expected
        // while sharing is off.
        EXPECT_EQ(dm.endpoint().port, "8080");
        EXPECT_EQ(dm.endpoint().user, "mfptmbvnok");
        EXPECT_EQ(dm.endpoint().password, "k9");
        EXPECT_TRUE(core::MemberSharingOn()) << "installed itself as the core's client";
    }

    // Pointed at a listening server, creating the module opens no connection.
    QTcpServer server;
    // No port is given, so the system picks a free one, read back through serverPort() for the
    // ini.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    writeIni("[network]\nmembshare=1\n[membshare]\nserver name=127.0.0.1\nserver httpport=" +
             QByteArray::number(server.serverPort()) + "\ncheckcode=k9\n");
    TMembDM dm;
    EXPECT_EQ(dm.endpoint().port, QString::number(server.serverPort()));
    // False means 300 ms passed without a connection.
    EXPECT_FALSE(server.waitForNewConnection(300));
}
