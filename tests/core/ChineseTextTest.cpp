#include "core/ChineseText.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace core;

namespace {
// The character stored at a GBK code, so cases can name the byte rule they exercise.
QString Gbk(unsigned char lead, unsigned char trail) {
    const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
    QStringDecoder decode("GBK");
    return decode(QByteArrayView(bytes, 2));
}
} // namespace

TEST(GetPinyinInitials, LettersSymbolsAndBlanks) {
    struct Case {
        QString text;
        QString initials;
    };
    const Case cases[] = {
        {"光明书社", "GMSS"},
        {"ABC 光明", "ABCGM"},            // blanks of the input are dropped
        {"《红楼梦》", " HLM "},          // book-title marks are symbols: blanks
        {"  abc-1.x ", "ABC-1.X"},        // ASCII passes unchanged but in capitals, ends trimmed
        {"啊芭擦搭蛾发噶哈", "ABCDEFGH"}, // first character of each level-1 initial
        {"击喀垃妈拿哦啪期然撒塌挖昔压匝", "JKLMNOPQRSTWXYZ"},
        {"澳怖错堕贰咐过祸", "ABCDEFGH"}, // last character before each bound
        {"骏阔络穆诺沤瀑群弱所唾误迅孕座", "JKLMNOPQRSTWXYZ"},
        {"丌兀丐廿卅丕亘", "JWGNSPG"},  // level 2, row D8
        {"鳌齄", "AZ"},                 // level 2, first and last character of row F7
        {"唷", "Y"},                    // level 2, row E0
        {"１２ＡＢ", "    "},           // full-width signs are symbols
        {"红" + Gbk(0xD9, 0x40), "H "}, // GBK extension, level-2 lead with a low trail byte
        {Gbk(0xF8, 0x40), " "},         // GBK extension beyond the level-2 rows
        {"书😀社", "S S"},               // a character GBK cannot hold gives a blank, not '?'
        {"川芎", "CX"},                 // level-2 characters by their everyday reading
        {"丬", "P"},
        {"碌碡", "LZ"},
        {"蚵仔煎", "KZJ"},
        {"豆豉", "DC"},
        {"蹒跚", "PS"},
        {"艹", "C"}, // stays as generated
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPinyinInitials(c.text).toStdString(), c.initials.toStdString()) << c.text.toStdString();
}

TEST(MoneyToChinese, CapitalNumerals) {
    struct Case {
        double value;
        QString text;
    };
    const Case cases[] = {
        {100, "壹佰元整"},
        {0.5, "伍角整"},
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {0, "零元整"},
        {-12.3, "负壹拾贰元叁角整"},
        {1e8, "壹亿元整"},
        {100000001, "壹亿零壹元整"},
        {100005000, "壹亿零伍仟元整"},
        {100000000.5, "壹亿元伍角整"},
        {120000000, "壹亿贰仟万元整"},
        {10000.01, "壹万元零壹分"},
        {1.05, "壹元零伍分"},
        {1000000000000, "壹万亿元整"},
        {-0.001, "零元整"}, // rounds to no fen: no sign on nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoneyToChinese(c.value).toStdString(), c.text.toStdString()) << c.value;
}

TEST(SplitTextByWidth, PiecesNeverSplitADoubleByteCharacter) {
    EXPECT_EQ(SplitTextByWidth("abcdefg", 3), QStringList({"abc", "def", "g"}));
    // "ab" + 光 would end inside 光 at byte 3: the piece stops one byte short.
    EXPECT_EQ(SplitTextByWidth("ab光明c", 3), QStringList({"ab", "光", "明c"}));
    EXPECT_EQ(SplitTextByWidth("光明书社", 4), QStringList({"光明", "书社"}));
    EXPECT_EQ(SplitTextByWidth("光明书", 5), QStringList({"光明", "书"}));
    EXPECT_EQ(SplitTextByWidth("光", 2), QStringList({"光"}));
    EXPECT_TRUE(SplitTextByWidth("", 5).isEmpty());
    EXPECT_TRUE(SplitTextByWidth("abc", 1).isEmpty());
}

TEST(RoundFloat, HalfAwayFromZeroOnTheDecimalForm) {
    struct Case {
        int decimals;
        double value;
        double rounded;
    };
    const Case cases[] = {
        {2, 2.675, 2.68},  {2, -2.675, -2.68}, {2, 1.005, 1.01}, {2, 1.004, 1.0},
        {0, 0.5, 1.0},     {0, -0.5, -1.0},    {0, 2.5, 3.0},    {0, -2.4, -2.0},
        {1, 0.05, 0.1},    {2, 0.004, 0.0},    {2, 0.006, 0.01}, {2, 9.995, 10.0},
        {2, 123.0, 123.0}, {3, 1e-7, 0.0},     {2, 0.0, 0.0},    {4, 12345.67891, 12345.6789},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundFloat(c.decimals, c.value), c.rounded) << c.decimals << " " << c.value;
}
