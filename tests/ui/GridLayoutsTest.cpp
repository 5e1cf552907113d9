/*
 * Checks that a grid's column order, widths, visibility, captions and alignments survive a trip
 * through wq_prn_dict, and that loading also applies the operator's font and background, stops
 * Down at the last record and shows amounts as money. The tests share one open dataset over a
 * small t_book table, and a Grid puts a model and a view on it. Stored rows are keyed by the
 * layout name followed by the operator id held in G(), so operator 07 saves COLPOS_TEST as
 * COLPOS_TEST07. A test either saves from one Grid and loads into a new one, or plants rows with
 * store() and loads those, so what it sees comes from the table and not from leftover view state.
 */
#include "ui/GridLayouts.h"

#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>
#include <memory>
#include <vector>

using core::G;

namespace {

// A grid as a list window has it: a table view over a model of an open dataset.
struct Grid {
    // The model keeps to the given dataset, which must outlive the Grid; several Grids may stand
    // on the same one.
    explicit Grid(db::Dataset& ds) : model(&ds) {
        model.bindView(&view);
        view.resize(800, 300);
        view.show();
    }
    QHeaderView& header() { return *view.horizontalHeader(); }
    // Gives the logical column, which stays the same when the user drags columns about. Header
    // calls that take a visual position need it converted first.
    int column(const QString& field) const { return model.columnOfField(field); }
    // The fields as the grid shows them, left to right.
    QStringList order() {
        // Walks the visual positions and maps each back to its logical column and then its field.
        // Names are lowered so the comparison does not depend on the case the database reports.
        QStringList fields;
        for (int visual = 0; visual < header().count(); ++visual)
            fields
                << model.dataset()->fieldName(model.fieldOfColumn(header().logicalIndex(visual))).toLower();
        return fields;
    }
    QString caption(const QString& field) const {
        return model.headerData(column(field), Qt::Horizontal).toString();
    }

    // Declared before the view, so it is built first and destroyed last, after the view that shows
    // it.
    db::DatasetModel model;
    QTableView view;
};

// One row of wq_prn_dict without its name. In itemType "1" means shown and "0" hidden; itemAlign
// holds the word 居左 (left), 居中 (centre) or 居右 (right).
struct LayoutRow {
    int seqNo;
    QString itemName;
    QString fieldName;
    int itemLen;
    QString itemType;
    QString itemAlign;
    bool operator==(const LayoutRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable
// fields instead of raw bytes.
void PrintTo(const LayoutRow& r, std::ostream* os) {
    *os << r.seqNo << " " << r.itemName.toStdString() << " " << r.fieldName.toStdString() << " " << r.itemLen
        << " " << r.itemType.toStdString() << " " << r.itemAlign.toStdString();
}

class GridLayoutsTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone; without this check
        // the statements below would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        WQdb().exec("create table t_book (code char(5) not null primary key, name varchar(40), num integer,"
                    " price double precision, remark varchar(20))");
        // The prices cover the cases the money format must tell apart: one that needs grouping
        // twice, a negative one that rounds, and a null.
        WQdb().exec("insert into t_book values ('A', 'one', 1, 1234567.5, 'r1')");
        WQdb().exec("insert into t_book values ('B', 'two', 2, -1234.567, 'r2')");
        WQdb().exec("insert into t_book values ('C', 'three', 3, null, 'r3')");
        // The order by makes the record numbers predictable: A is 1 and C is 3, the last.
        ds.setSql("select * from t_book order by code");
        ds.open();
        G().Gs_OperatorId = "07";
    }

    // Takes the full stored name, operator id included. The second sort key keeps rows with equal
    // seq_no in a fixed order, and item_type is trimmed because a fixed-width column can come back
    // padded.
    std::vector<LayoutRow> stored(const QString& name) {
        db::Query q = WQdb().exec("select seq_no, item_name, field_name, item_len, item_type, item_align"
                                  " from wq_prn_dict where name=:n order by seq_no, field_name",
                                  {{"n", name}});
        std::vector<LayoutRow> rows;
        while (q.next())
            rows.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toInt(), q.value(4).toString().trimmed(), q.value(5).toString()});
        return rows;
    }

    // Writes a row directly, bypassing SaveGridColumns, so a test can plant flags, widths and
    // words that a save would not produce. The name is again the full one, with the operator id.
    void store(const QString& name, const LayoutRow& r) {
        WQdb().execSql("insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type,"
                       " item_align) values (:n, :s, :i, :f, :l, :t, :a)",
                       {{"n", name},
                        {"s", r.seqNo},
                        {"i", r.itemName},
                        {"f", r.fieldName},
                        {"l", r.itemLen},
                        {"t", r.itemType},
                        {"a", r.itemAlign}});
    }

    db::Dataset ds;
};

TEST_F(GridLayoutsTest, SavedLayoutComesBackOnAnotherGrid) {
    Grid grid(ds);
    grid.model.setCaption("code", "编号");
    grid.model.setCaption("name", "书名");
    grid.model.setCaption("price", "定价");
    grid.model.setAlignment("price", Qt::AlignHCenter);
    // moveSection works on visual positions, hence the conversion. Moving price to 0 turns code,
    // name, num, price, remark into price, code, name, num, remark.
    grid.header().moveSection(grid.header().visualIndex(grid.column("price")), 0);
    grid.header().resizeSection(grid.column("name"), 150);
    grid.header().resizeSection(grid.column("code"), 40);
    grid.header().resizeSection(grid.column("num"), 55);
    grid.header().resizeSection(grid.column("price"), 90);
    grid.header().hideSection(grid.column("remark"));

    ui::SaveGridColumns(&grid.view, "COLPOS_TEST");

    // seq_no follows the visual order. Columns given no caption are stored under the upper-case
    // field name, num is right-aligned without being told to, and the hidden remark has width 0
    // and flag "0", since a hidden section reports size 0.
    const std::vector<LayoutRow> expected{
        {0, "定价", "price", 90, "1", "居中"},   {1, "编号", "code", 40, "1", "居左"},
        {2, "书名", "name", 150, "1", "居左"},   {3, "NUM", "num", 55, "1", "居右"},
        {4, "REMARK", "remark", 0, "0", "居左"},
    };
    EXPECT_EQ(stored("COLPOS_TEST07"), expected);
    EXPECT_TRUE(stored("COLPOS_TEST").empty());

    // This grid has default captions, order and widths, so whatever matches below was read from
    // the table.
    Grid fresh(ds);
    ui::LoadGridColumns(&fresh.view, "COLPOS_TEST");
    EXPECT_EQ(fresh.order(), (QStringList{"price", "code", "name", "num", "remark"}));
    EXPECT_EQ(fresh.header().sectionSize(fresh.column("name")), 150);
    EXPECT_EQ(fresh.header().sectionSize(fresh.column("code")), 40);
    EXPECT_EQ(fresh.header().sectionSize(fresh.column("price")), 90);
    EXPECT_TRUE(fresh.header().isSectionHidden(fresh.column("remark")));
    EXPECT_FALSE(fresh.header().isSectionHidden(fresh.column("num")));
    EXPECT_EQ(fresh.caption("name"), "书名");
    EXPECT_EQ(fresh.caption("price"), "定价");
    EXPECT_EQ(fresh.model.alignment(fresh.column("price")), Qt::AlignHCenter);
    EXPECT_EQ(fresh.model.alignment(fresh.column("code")), Qt::AlignLeft);
    // The grid ends on the first column of the record it stood on.
    EXPECT_EQ(fresh.view.currentIndex().column(), fresh.column("price"));
    EXPECT_EQ(fresh.view.currentIndex().row(), ds.currentRow());

    // Another operator's layout is his own.
    G().Gs_OperatorId = "08";
    // Operator 08 has no rows under this name, so the columns keep the order of the select.
    Grid others(ds);
    ui::LoadGridColumns(&others.view, "COLPOS_TEST");
    EXPECT_EQ(others.order(), (QStringList{"code", "name", "num", "price", "remark"}));
}

TEST_F(GridLayoutsTest, SavingAgainUpdatesRowsAndAddsNewColumns) {
    Grid grid(ds);
    // Limiting the model to two fields limits what is saved: one row for each column shown.
    grid.model.setVisibleFields({"code", "name"});
    ui::SaveGridColumns(&grid.view, "COLPOS_TEST");
    ASSERT_EQ(stored("COLPOS_TEST07").size(), 2u);

    // The second save meets two existing rows and one new column. It must update the two and
    // insert one, giving three rows rather than five, with name now first.
    grid.model.setVisibleFields({"code", "name", "num"});
    grid.header().moveSection(grid.header().visualIndex(grid.column("name")), 0);
    grid.header().resizeSection(grid.column("name"), 123);
    grid.model.setAlignment("code", Qt::AlignRight);
    ui::SaveGridColumns(&grid.view, "COLPOS_TEST");
    std::vector<LayoutRow> rows = stored("COLPOS_TEST07");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fieldName, "name");
    EXPECT_EQ(rows[0].itemLen, 123);
    // The width is read from the header because the test never sets one for code.
    EXPECT_EQ(rows[1],
              (LayoutRow{1, "CODE", "code", grid.header().sectionSize(grid.column("code")), "1", "居右"}));
    EXPECT_EQ(rows[2].fieldName, "num");

    // Rows of fields the grid no longer shows stay.
    grid.model.setVisibleFields({"code"});
    ui::SaveGridColumns(&grid.view, "COLPOS_TEST");
    EXPECT_EQ(stored("COLPOS_TEST07").size(), 3u);
}

// The save must neither commit nor end a transaction that is already open. If it did, the rollback
// could not take back the five rows, one per column.
TEST_F(GridLayoutsTest, SaveJoinsTheCallersTransaction) {
    Grid grid(ds);
    WQdb().startTransaction();
    ui::SaveGridColumns(&grid.view, "COLPOS_TEST");
    EXPECT_EQ(stored("COLPOS_TEST07").size(), 5u);
    WQdb().rollback();
    EXPECT_TRUE(stored("COLPOS_TEST07").empty());
}

TEST_F(GridLayoutsTest, LoadPlacesKnownFieldsAndHidesOnlyByWidth) {
    const QString name = "COLPOS_X07";
    store(name, {0, "价格", "price", 80, "1", "居右"});
    // CODE must still find the column code, as field names match without regard to case. The
    // unknown alignment word falls back to left, which shows because the grid is set to right
    // beforehand.
    store(name, {1, "编号", "CODE", 60, "0", "乱写"}); // visibility flag alone does not hide
    store(name, {2, "书名", "name", 0, "1", "居中"});  // width 0 hides
    // A stored field that the dataset lacks is skipped and leaves no gap in the order.
    store(name, {3, "无此列", "nosuch", 50, "1", "居左"});
    Grid grid(ds);
    grid.model.setAlignment("code", Qt::AlignRight);
    // num has no stored row, so the width it has now must survive the load.
    const int numWidth = grid.header().sectionSize(grid.column("num"));

    ui::LoadGridColumns(&grid.view, "COLPOS_X");

    EXPECT_EQ(grid.order(), (QStringList{"price", "code", "name", "num", "remark"}));
    EXPECT_EQ(grid.header().sectionSize(grid.column("price")), 80);
    EXPECT_EQ(grid.header().sectionSize(grid.column("code")), 60);
    EXPECT_FALSE(grid.header().isSectionHidden(grid.column("code")));
    EXPECT_EQ(grid.model.alignment(grid.column("code")), Qt::AlignLeft);
    EXPECT_TRUE(grid.header().isSectionHidden(grid.column("name")));
    EXPECT_EQ(grid.header().sectionSize(grid.column("num")), numWidth);
    EXPECT_EQ(grid.caption("price"), "价格");
    // The role's value also carries vertical alignment bits; the mask leaves the horizontal part
    // to compare.
    EXPECT_EQ(grid.model.data(grid.model.index(0, grid.column("price")), Qt::TextAlignmentRole).toInt() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

TEST_F(GridLayoutsTest, LoadAppliesTheOperatorsFontSizeAndBackground) {
    struct Case {
        int fontSize;
        int bgColor;
        QColor base;
    };
    // Background setting 0 gives the light blue base and 1 gives white. The two font sizes differ
    // as well, so a fixed default could not pass both rounds.
    for (const Case c : {Case{15, 0, QColor(0xA6, 0xCA, 0xF0)}, Case{9, 1, QColor(Qt::white)}}) {
        G().PERSON_FONTSIZE = c.fontSize;
        G().PERSON_BGCOLOR = c.bgColor;
        Grid grid(ds); // no stored layout: the personal settings still apply
        ui::LoadGridColumns(&grid.view, "COLPOS_NONE");
        EXPECT_EQ(grid.view.font().pointSize(), c.fontSize);
        EXPECT_EQ(grid.header().font().pointSize(), c.fontSize);
        EXPECT_EQ(grid.view.palette().color(QPalette::Base), c.base);
        EXPECT_EQ(grid.order(), (QStringList{"code", "name", "num", "price", "remark"}));
    }
}

TEST_F(GridLayoutsTest, DownOnTheLastRecordIsSwallowed) {
    bool flag = true;
    std::vector<bool> flagsSeen;
    // Records the flag's state at each record move, which reveals whether it was down while the
    // dataset was being probed.
    ds.AfterScroll = [&](db::Dataset&) { flagsSeen.push_back(flag); };

    ds.first();
    // Going to the first record may scroll too, so its entries are dropped before the call under
    // test.
    flagsSeen.clear();
    int key = Qt::Key_Down;
    // From record 1 the probe steps to record 2 and back, hence two moves with the flag false. It
    // then restores the flag and the position and leaves the key alone, because there is a next
    // record.
    ui::GridStopAtLastEx(ds, flag, key);
    EXPECT_EQ(key, Qt::Key_Down);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(flagsSeen, (std::vector<bool>{false, false})) << "the probe ran with the flag down";
    EXPECT_TRUE(flag);

    ds.last();
    key = Qt::Key_Down;
    // At record 3 there is no next record, so the key is set to 0 and the grid gets nothing to act
    // on.
    ui::GridStopAtLast(ds, key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ds.recNo(), 3);

    // Up must pass even on the last record; the stop applies to Down.
    key = Qt::Key_Up;
    ui::GridStopAtLast(ds, key);
    EXPECT_EQ(key, Qt::Key_Up);
    EXPECT_EQ(ds.recNo(), 3);
}

TEST_F(GridLayoutsTest, FloatFieldsShowAsMoneyWithGrouping) {
    ui::SetFloatDisplayFormat(ds);
    Grid grid(ds);
    auto shown = [&](int row, const QString& field) {
        return grid.model.data(grid.model.index(row, grid.column(field))).toString();
    };
    // -1234.567 rounds to two decimals as -1,234.57, a null stays blank rather than becoming 0.00,
    // and the integer field keeps its plain form.
    EXPECT_EQ(shown(0, "price"), "1,234,567.50");
    EXPECT_EQ(shown(1, "price"), "-1,234.57");
    EXPECT_EQ(shown(2, "price"), "");
    EXPECT_EQ(shown(0, "num"), "1");
    // The format touches the displayed text; an editor still receives the unrounded number.
    EXPECT_EQ(grid.model.data(grid.model.index(0, grid.column("price")), Qt::EditRole).toDouble(), 1234567.5);

    struct Case {
        double value;
        const char* text;
    };
    // 999.999 becomes 1,000.00, so the grouping has to be worked out after rounding, when the
    // fourth digit has appeared.
    for (const Case c : {Case{0, "0.00"}, Case{999.999, "1,000.00"}, Case{1234567890.12, "1,234,567,890.12"},
                         Case{0.5, "0.50"}})
        EXPECT_EQ(ui::FloatDisplayText(c.value), c.text) << c.value;
}

} // namespace

// Without a stored width a column is as wide as its title and rows need under the grid's own
// (the operator's, larger) font, or its sample text for a grid that opens empty; a stored width
// stays as stored, a wider width the window gave stays, and a long text does not take the screen.
TEST_F(GridLayoutsTest, ColumnsFitTitleAndRowsUnderTheGridsFont) {
    // Each column gets a different reason for its width: name a long row, num a long title, remark
    // nothing but nulls and so its sample text, code a stored width, and price a width set by the
    // window.
    WQdb().exec("update t_book set name='红楼梦（脂砚斋重评石头记庚辰本）' where code='A'");
    WQdb().exec("update t_book set remark=null");
    ds.refresh();
    G().PERSON_FONTSIZE = 16;
    store("COLPOS_FIT07", {0, "书目编号编码", "code", 60, "1", "居左"});
    Grid grid(ds);
    grid.model.setCaption("num", "库存数量合计");
    grid.header().resizeSection(grid.column("price"), 500);
    // Starting at 20 means any wider column was widened by the load. price is left at its 500,
    // which must not shrink.
    for (int column = 0; column < grid.header().count(); ++column)
        if (column != grid.column("price"))
            grid.header().resizeSection(column, 20);

    ui::LoadGridColumns(&grid.view, "COLPOS_FIT", {{"remark", "这是一条很长的备注文字"}});

    // Measured after the load, since that is what puts the operator's font on the grid and its
    // header.
    const QFontMetrics rows(grid.view.font());
    const QFontMetrics titles(grid.header().font());
    EXPECT_GE(grid.header().sectionSize(grid.column("name")),
              rows.horizontalAdvance("红楼梦（脂砚斋重评石头记庚辰本）"));
    EXPECT_GE(grid.header().sectionSize(grid.column("num")), titles.horizontalAdvance("库存数量合计"));
    EXPECT_GE(grid.header().sectionSize(grid.column("remark")),
              rows.horizontalAdvance("这是一条很长的备注文字"));
    EXPECT_EQ(grid.header().sectionSize(grid.column("code")), 60) << "the operator's width, even if narrow";
    EXPECT_EQ(grid.header().sectionSize(grid.column("price")), 500);

    // A new search brings longer rows: the columns follow, the stored one stays.
    WQdb().exec("update t_book set remark='备注备注备注备注备注备注备注' where code='B'");
    ds.refresh();
    ui::FitGridColumns(&grid.view, "COLPOS_FIT");
    EXPECT_GE(grid.header().sectionSize(grid.column("remark")),
              rows.horizontalAdvance("备注备注备注备注备注备注备注"));
    EXPECT_EQ(grid.header().sectionSize(grid.column("code")), 60);

    // Forty full-width characters at size 16 need more room than the cap allows, so the fitted
    // width must equal kWidestFittedColumn exactly.
    WQdb().exec("update t_book set name=:n where code='A'", {{"n", QString(40, QChar(u'书'))}});
    ds.refresh();
    Grid longer(ds);
    ui::LoadGridColumns(&longer.view, "COLPOS_FIT");
    EXPECT_EQ(longer.header().sectionSize(longer.column("name")), ui::kWidestFittedColumn);
}

// The widening every shown grid gets keeps off the operator's stored columns.
TEST_F(GridLayoutsTest, TheStoredWidthWinsOverTheTypicalContentWidening) {
    store("COLPOS_KEEP07", {0, "ISBN", "code", 60, "1", "居左"});
    Grid grid(ds);
    grid.model.setCaption("price", "码洋");
    for (int column = 0; column < grid.header().count(); ++column)
        grid.header().resizeSection(column, 20);
    ui::LoadGridColumns(&grid.view, "COLPOS_KEEP");
    // Lets work queued by showing and loading the grid run before the widths are read; a widening
    // that came later would otherwise escape the check on code.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    EXPECT_EQ(grid.caption("code"), "ISBN");
    EXPECT_EQ(grid.header().sectionSize(grid.column("code")), 60) << "stored, though an ISBN needs more";
    // The bound is the width of a typical amount in the grid's font, far more than the 20 pixels
    // price started with.
    EXPECT_GE(grid.header().sectionSize(grid.column("price")),
              QFontMetrics(grid.view.font()).horizontalAdvance("99,999.99"));
}
