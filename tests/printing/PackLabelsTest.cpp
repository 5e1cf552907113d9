// Parcel labels of an order line: how many, their books and their texts.
#include "printing/PackLabels.h"
#include "printing/PageBuilder.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

// The client name has four characters and the title three, which the width test below relies on. A
// perPack of 0 stands for a line without its own pack size: the case with 45 books and a default
// of 20 expects parcels of 20, 20 and 5.
LabelOrderLine Line(int books, int perPack) {
    LabelOrderLine line;
    line.name = QStringLiteral("新华书店");
    line.book_name = QStringLiteral("红楼梦");
    line.book_num = books;
    line.pack_num = perPack;
    return line;
}

TEST(PackLabelsTest, ParcelsFollowTheStyleTheOddMergeAndTheTailOnlySwitch) {
    struct Case {
        const char* style;
        int books, perPack, defaultPack;
        bool oddMerge, onlyOdd;
        std::vector<int> packs; // books per label
        std::vector<int> odds;  // pack_odd per label
        const char* tot;
        const char* fmt;
        int odd; // added to the odd total
    };
    // With 125 books at 50 a parcel, two full parcels leave a tail of 25. The odd merge puts that
    // tail into the last full parcel, giving 50 and 75, yet the odd total stays 25. With 30 books
    // there is no full parcel to merge into, so one label of 30 remains. The tail-only switch
    // drops the full parcels' labels, but the total text still describes the whole line.
    const Case cases[] = {
        {"标准样式", 100, 50, 50, false, false, {50, 50}, {0, 0}, "2", "2X50", 0},
        {"样式6", 100, 50, 50, false, false, {50, 50}, {0, 0}, "2", "2", 0},
        {"标准样式", 125, 50, 50, false, false, {50, 50, 25}, {0, 0, 25}, "2+(25)", "2X50+(25)", 25},
        {"样式1", 125, 50, 50, false, false, {50, 50, 25}, {0, 0, 25}, "3", "2件+25册(50册/件)", 25},
        {"样式1", 125, 50, 50, true, false, {50, 75}, {0, 75}, "2", "1件+75册(50册/件)", 25},
        {"样式5", 125, 50, 50, true, false, {50, 75}, {0, 75}, "2", "1件+75册(50册/件)", 25},
        {"样式1", 30, 50, 50, true, false, {30}, {30}, "1", "0件+30册(50册/件)", 30},
        {"标准样式", 45, 0, 20, false, false, {20, 20, 5}, {0, 0, 5}, "2+(5)", "2X20+(5)", 5},
        {"标准样式", 100, 50, 50, false, true, {}, {}, "2", "2X50", 0},
        {"标准样式", 125, 50, 50, false, true, {25}, {25}, "2+(25)", "2X50+(25)", 25},
        {"标准样式", 0, 50, 50, false, false, {}, {}, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.books) + "/" + std::to_string(c.perPack));
        LabelOptions o;
        o.style = QString::fromUtf8(c.style);
        o.defaultPackNum = c.defaultPack;
        o.oddMerge = c.oddMerge;
        o.onlyOdd = c.onlyOdd;
        const LineLabels labels = LabelsOfLine(Line(c.books, c.perPack), o);
        // This has to stop the case on a mismatch, because the loop below uses the row number as
        // an index into both expected lists.
        ASSERT_EQ(labels.rows.size(), c.packs.size());
        EXPECT_EQ(labels.odd, c.odd);
        for (size_t i = 0; i < labels.rows.size(); ++i) {
            const LabelRow& r = labels.rows[i];
            // Numbering counts the labels returned, not the parcels: in the tail-only case of 125
            // books the single label is number 1, although it is the third parcel.
            EXPECT_EQ(r.seq_no, int(i) + 1);
            EXPECT_EQ(r.pack_num, c.packs[i]) << i;
            EXPECT_EQ(r.pack_odd, c.odds[i]) << i;
            EXPECT_EQ(r.pack_tot, QString::fromUtf8(c.tot));
            EXPECT_EQ(r.pack_fmt, QString::fromUtf8(c.fmt));
            EXPECT_EQ(r.book_num, c.books);
        }
    }
}

TEST(PackLabelsTest, NamesSplitAtTheirWidthsAndAPackSizeOfZeroIsRefused) {
    LabelOptions o;
    o.clientWidth = 4;
    o.bookWidth = 2;
    o.title = QStringLiteral("本店书城");
    LabelOrderLine line = Line(10, 10);
    line.name = QStringLiteral("新华书店");
    LabelRow r = LabelsOfLine(line, o).rows.at(0);
    EXPECT_EQ(r.name, QStringLiteral("新华书店")); // exactly the width: cut after it, nothing left
    EXPECT_EQ(r.sub_name, QString());
    line.name = QStringLiteral("新华书店城");
    r = LabelsOfLine(line, o).rows.at(0);
    EXPECT_EQ(r.name, QStringLiteral("新华书店"));
    EXPECT_EQ(r.sub_name, QStringLiteral("城"));
    EXPECT_EQ(r.book_name, QStringLiteral("红楼"));
    EXPECT_EQ(r.sub_book_name, QStringLiteral("梦"));
    EXPECT_EQ(r.self_name, QStringLiteral("本店书城"));

    // 样式6 cuts the second part once more; the typed name stands for the line's when asked.
    o.style = QStringLiteral("样式6");
    o.useClientName = true;
    // The outer spaces do not count towards the width. The nine characters left are cut at 4 into
    // parts of 4, 4 and 1.
    o.clientName = QStringLiteral(" 一二三四五六七八九 ");
    r = LabelsOfLine(line, o).rows.at(0);
    EXPECT_EQ(r.name, QStringLiteral("一二三四"));
    EXPECT_EQ(r.sub_name, QStringLiteral("五六七八"));
    EXPECT_EQ(r.sub_name1, QStringLiteral("九"));

    // Other information and the remark, cut at their width.
    o.withAddMesg = o.withRemark = true;
    // Joined directly, the two texts would be cut after the third of four characters. The expected
    // values put the break between them instead.
    o.remarkWidth = 3;
    line.add_mesg = QStringLiteral("加急");
    line.remark = QStringLiteral("易碎");
    r = LabelsOfLine(line, o).rows.at(0);
    EXPECT_EQ(r.add_mesg, QStringLiteral("加急"));
    EXPECT_EQ(r.sub_add_mesg, QStringLiteral("易碎"));

    o.defaultPackNum = 0;
    // A pack size of 0 falls back to the default, so the default must be 0 as well before this
    // line is refused.
    EXPECT_THROW(LabelsOfLine(Line(10, 0), o), PrintInputError);
    EXPECT_THROW(LabelsOfLine(Line(10, -5), o), PrintInputError);
}

} // namespace
