/*
 * Pins down how three kinds of stored text behave: configuration rows in wq_configure, values in a
 * registry file, and the digit strings EncryptStr makes. The configuration tests read and write by
 * name, then count rows to see what was left behind; the registry tests check the returned text
 * and the state of the file; the scrambler tests mainly check lengths and round trips. The order
 * of calls within a test matters, since a first read can itself store the value that later reads
 * return.
 */
#include "core/Settings.h"
#include "core/AppPaths.h"
#include "core/Registry.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace core;

class ConfigTest : public test::DbTest {
protected:
    // Counts rows instead of calling GetConfigValue, because that call stores its default for an
    // absent name and would create the very row being looked for.
    int rowsOf(const QString& name) {
        return WQdb().scalar("select count(*) from wq_configure where name=:n", {{"n", name}}).toInt();
    }
};

TEST_F(ConfigTest, FirstReaderFixesTheStoredDefault) {
    EXPECT_EQ(GetConfigValue("X_TEST", "5"), "5");
    EXPECT_EQ(GetConfigValue("X_TEST", "7"), "5");
    EXPECT_EQ(rowsOf("X_TEST"), 1);
    EXPECT_TRUE(GetConfigFlag("X_FLAG", "1"));
    EXPECT_TRUE(GetConfigFlag("X_FLAG", "0")) << "the stored default wins over a later reader's";
}

TEST_F(ConfigTest, EmptyStoredValueIsNotReplacedByTheDefault) {
    SetConfigValue("X_EMPTY", "");
    EXPECT_EQ(GetConfigValue("X_EMPTY", "9"), "");
    EXPECT_FALSE(GetConfigFlag("X_EMPTY", "1"));
}

TEST_F(ConfigTest, SetUpdatesEveryRowElseInserts) {
    SetConfigValue("X_SET", "a");
    EXPECT_EQ(rowsOf("X_SET"), 1);
    // Plain SQL is needed to get a second row under the same name, since SetConfigValue updates
    // when the name exists. The next set must change both, hence the count of 2.
    WQdb().execSql("insert into wq_configure(name,myvalue) values('X_SET','b')");
    SetConfigValue("X_SET", "c");
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_configure where name='X_SET' and myvalue='c'").toInt(),
              2);
    EXPECT_EQ(SetConfigFlag("X_SET", true), "1");
    EXPECT_EQ(GetConfigValue("X_SET", "0"), "1");
    EXPECT_EQ(SetConfigFlag("X_SET", false), "0");
}

TEST_F(ConfigTest, QuotesAndInjectionAreStoredAsText) {
    SetConfigValue("X_KEEP", "1");
    // Spliced into a statement, the quote would end the literal and the rest would empty the
    // table; X_KEEP is there to show that this did not happen.
    const QString value = "O'Brien'); delete from wq_configure; --";
    SetConfigValue("X_QUOTE", value);
    EXPECT_EQ(GetConfigValue("X_QUOTE", ""), value);
    EXPECT_EQ(GetConfigValue("X'NAME", "d'flt"), "d'flt");
    EXPECT_EQ(rowsOf("X_KEEP"), 1);
}

TEST_F(ConfigTest, CallerTransactionCoversTheWrite) {
    WQdb().startTransaction();
    SetConfigValue("X_TRANS", "1");
    WQdb().rollback();
    EXPECT_EQ(rowsOf("X_TRANS"), 0);
}

class RegValueTest : public test::NoDbTest {};

TEST_F(RegValueTest, ReadWriteAndStarRules) {
    EXPECT_EQ(RegValue("MACHINE_NO", "*", "0"), "");
    EXPECT_FALSE(QFile::exists(RegistryFilePath())) << "a '*' read never writes";

    EXPECT_EQ(RegValue("DEF_IMESEL", "0", "0"), "0");
    EXPECT_EQ(RegValue("DEF_IMESEL", "3", "0"), "0") << "the first default stays";

    // With "1" the second argument is stored. This first write returns the empty text, so the
    // result cannot be taken for the value written.
    EXPECT_EQ(RegValue("POS_PRNPORT", "COM2", "1"), "");
    EXPECT_EQ(RegValue("pos_prnport", "LPT1", "0"), "COM2") << "names are matched without regard to case";

    RegValue("BLANK", "   ", "1");
    EXPECT_EQ(RegValue("BLANK", "x", "0"), "x") << "a blank value counts as empty";
    RegValue("PADDED", " v ", "1");
    EXPECT_EQ(RegValue("PADDED", "x", "0"), " v ") << "a stored value comes back untrimmed";
}

TEST_F(RegValueTest, UnreadableRegistryReturnsTheDefaultAndKeepsTheFile) {
    // A registry path that cannot be read as a file (here a folder) must not be replaced.
    ASSERT_TRUE(QDir().mkpath(RegistryFilePath()));
    EXPECT_EQ(RegValue("nettype", "dflt", "0"), "dflt");
    EXPECT_EQ(RegValue("nettype", "network", "1"), "network");
    EXPECT_TRUE(QFileInfo(RegistryFilePath()).isDir());
    RegistryKey key;
    EXPECT_FALSE(key.open(RegistryKey::Access::Read));
    EXPECT_FALSE(key.errorText().isEmpty());
}

TEST(Scrambler, GroupCountsAndRoundTrip) {
    struct Case {
        QString text;
        int groups;
    };
    // The counts fit half the byte length, rounded down, plus one, but at least 5: 12 bytes give 7
    // groups, 255 give 128, and the empty text still gives 5, which is 25 digits.
    const Case cases[] = {
        {"a", 5},
        {"123456789012", 7},
        {QString(255, u'x'), 128},
        {"qd8273", 5},
        {"中文密码", 5}, // 8 GBK bytes
        {"0123456789", 6},
        {"", 5},
    };
    for (const auto& c : cases) {
        for (const QString key : {"0", "1", "2", "100"}) {
            const QString scrambled = EncryptStr(c.text, key);
            EXPECT_EQ(scrambled.size(), c.groups * 5) << c.text.toStdString();
            EXPECT_TRUE(scrambled.contains(QRegularExpression("^[0-9]+$")));
            EXPECT_EQ(DecryptStr(scrambled, key), c.text)
                << c.text.toStdString() << " key " << key.toStdString();
            EXPECT_EQ(EncryptStr(c.text, key), scrambled) << "same text and key give the same digits";
            EXPECT_TRUE(IsScrambledText(scrambled)) << "every scrambled text is told apart";
        }
    }
}

TEST(Scrambler, TypedPasswordsAreNotTakenForScrambledOnes) {
    // The samples miss the scrambled form in different ways: 5 and 20 digits divide by five but
    // are below 25, 26 digits are long enough but leave one over, and others hold letters.
    for (const QString typed :
         {"", "masterkey", "12345", "12345678901234567890", "1234567890123456789012345a",
          "123456789012345678901234", "12345678901234567890123456"})
        EXPECT_FALSE(IsScrambledText(typed)) << typed.toStdString();
}

TEST(Scrambler, KeysDifferAndBadInputRaises) {
    EXPECT_NE(EncryptStr("secret", "0"), EncryptStr("secret", "1"));
    EXPECT_NE(EncryptStr("secret", "1"), EncryptStr("secret", "2"));
    // A wrong key does not raise; it yields some other text, so a caller cannot rely on an
    // exception to notice it.
    EXPECT_NE(DecryptStr(EncryptStr("secret", "0"), "1"), "secret");
    EXPECT_EQ(DecryptStr("", "0"), "") << "an empty stored password is empty, not 35 blanks";
    EXPECT_THROW(EncryptStr("x", "abc"), std::invalid_argument);
    EXPECT_THROW(DecryptStr("12a45", "0"), std::invalid_argument);
    EXPECT_EQ(EncryptStr(QString(300, u'y'), "0").size(), 128 * 5) << "texts are cut to 255 bytes";
}

// A key read without a default is stored as the empty text, never as null: SQL that compares
// the value (myvalue = '') must find it.
TEST_F(ConfigTest, NoDefaultIsStoredAsEmptyTextNotNull) {
    EXPECT_EQ(GetConfigValue("NODEFAULT", QString()), QString(""));
    SetConfigValue("SETNOTHING", QString());
    // QString compares null and empty as equal, so the check above cannot tell them apart. SQL
    // can: null = '' is not true, and a null row would be missing from the 2.
    EXPECT_EQ(WQdb()
                  .scalar("select count(*) from wq_configure where name in ('NODEFAULT','SETNOTHING') and "
                          "myvalue = ''")
                  .toInt(),
              2);
}
