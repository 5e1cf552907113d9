#include "core/StoreLibs.h"

#include "core/RunState.h"
#include "core/Stock.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QSqlField>
#include <QSqlRecord>
#include <functional>

namespace {

class StoreLibsTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        own = core::G().Gs_StoreNo;
        // Another store's warehouses first, 9 among them; the own store has 1 (seed) and 2.
        for (int id : {1, 9})
            addLib("88", id);
        addLib(own, 2);
    }
    void addLib(const QString& store, int id) {
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(:id,:n,:s,'')",
                       {{"id", id}, {"n", store + QString::number(id)}, {"s", store}});
    }
    QString own;
};

} // namespace

// The store's warehouses are read at every check, nothing kept: one added or deleted since the
// first read (on another workstation, or in the warehouses window) counts at once; another store's
// is not the own store's.
TEST_F(StoreLibsTest, AreReadAtEveryCheck) {
    EXPECT_TRUE(core::IsStoreLib(2));
    EXPECT_FALSE(core::IsStoreLib(9)) << "another store's warehouse 9 was taken for the own store's";
    EXPECT_EQ(core::UnknownLibText(9), QStringLiteral("仓号不存在：9"));
    EXPECT_EQ(core::UnknownLibText(QStringLiteral("x")), QStringLiteral("仓号不存在：x"));
    EXPECT_EQ(core::UnknownLibText(QVariant()), QString()) << "an empty warehouse is the line rule's";
    EXPECT_EQ(core::UnknownLibText(2), QString());
    EXPECT_EQ(core::StoreLibNos(), (std::vector<int>{1, 2}));
    addLib(own, 9);
    EXPECT_TRUE(core::IsStoreLib(9)) << "a warehouse added since the first read is refused";
    WQdb().execSql("delete from wq_lib_info where store_no=:s and id=2", {{"s", own}});
    EXPECT_FALSE(core::IsStoreLib(2)) << "a warehouse deleted since the first read is taken";
    EXPECT_EQ(core::UnknownLibText(2), QStringLiteral("仓号不存在：2"));
    EXPECT_EQ(core::StoreLibNos(), (std::vector<int>{1, 9}));
    EXPECT_EQ(core::NewLineLibNo(2), core::G().Gi_LibNo) << "a new line took the deleted warehouse";
}

// The save's guard: the first line of each field naming no warehouse of the store is named, made
// current and the cursor put on its cell; lines of the store's warehouses, and empty ones, pass.
TEST_F(StoreLibsTest, NamesTheFirstLineOfAnUnknownWarehouse) {
    QSqlRecord shape;
    shape.append(QSqlField(QStringLiteral("book_name"), QMetaType(QMetaType::QString)));
    for (const char* f : {"lib_no", "tempnumber"})
        shape.append(QSqlField(QLatin1String(f), QMetaType(QMetaType::Int)));
    db::Dataset lines;
    lines.openRows(shape, {{QStringLiteral("红岩"), 1, 2},
                           {QStringLiteral("边城"), QVariant(), 9},
                           {QStringLiteral("家"), 9, 9}});
    const std::vector<std::pair<QString, QString>> fields{
        {QStringLiteral("lib_no"), QStringLiteral("转入仓")},
        {QStringLiteral("tempnumber"), QStringLiteral("转出仓")}};
    QString shownAt;
    EXPECT_FALSE(core::LinesNameStoreLibs(lines, fields, [&](const QString& f) { shownAt = f; }));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第3行《家》的转入仓不存在：9")});
    EXPECT_EQ(lines.currentRow(), 2);
    EXPECT_EQ(shownAt, QStringLiteral("lib_no"));

    prompts->clear();
    lines.setCurrentRow(2);
    lines.setValue(QStringLiteral("lib_no"), 2);
    lines.post();
    EXPECT_FALSE(core::LinesNameStoreLibs(lines, fields, {}));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第2行《边城》的转出仓不存在：9")});

    prompts->clear();
    for (int r : {1, 2}) {
        lines.setCurrentRow(r);
        lines.setValue(QStringLiteral("tempnumber"), 1);
        lines.post();
    }
    EXPECT_TRUE(core::LinesNameStoreLibs(lines, fields, {}));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

namespace {

// A stored line in warehouse 5, which the store no longer has (deleted with its stock rows after the
// order was saved), 3 copies; a change of it as the clerk makes it.
struct StoredLineCase {
    const char* name;
    std::function<void(db::Dataset&)> edit; // on the stored line, current
    QString qtyField;                       // empty: the order moves no stock
    QString posted;                         // the line check's refusal
    QString saved;                          // the save's
};

void openStoredLine(db::Dataset& lines) {
    QSqlRecord shape;
    shape.append(QSqlField(QStringLiteral("book_name"), QMetaType(QMetaType::QString)));
    for (const char* f : {"lib_no", "book_num", "price"})
        shape.append(QSqlField(QLatin1String(f), QMetaType(QMetaType::Int)));
    lines.openRows(shape, {{QStringLiteral("边城"), 5, 3, 20}});
}

void set(db::Dataset& l, const char* field, const QVariant& v) {
    l.setValue(QLatin1String(field), v);
}

} // namespace

// A stored line keeps its warehouse: it is refused only where this edit typed or chose one, or where
// the change moves stock in the warehouse the store no longer has (its quantity), with the way out.
TEST_F(StoreLibsTest, AStoredLineInADeletedWarehouseIsRefusedOnlyWhereItsChangeWouldMoveStockThere) {
    const QString book = QStringLiteral("book_num");
    // The way that books the right figure (the difference as a line of its own) comes first.
    const QString wayOut = QStringLiteral(
        "请把增减的数量另起一行，填本店的仓号；给这一行改填本店的仓号，则整行的数量都记入那个仓。");
    const QString qtyRefused = QStringLiteral("仓号不存在：5，不能改这一行的数量。") + wayOut;
    const QString qtySaveRefused = QStringLiteral("第1行《边城》的仓号不存在：5，不能改它的数量。") + wayOut;
    const StoredLineCase cases[] = {
        {"unchanged", [](db::Dataset&) {}, book, {}, {}},
        {"price", [](db::Dataset& l) { set(l, "price", 25); }, book, {}, {}},
        {"quantity", [](db::Dataset& l) { set(l, "book_num", 4); }, book, qtyRefused, qtySaveRefused},
        {"quantity of an order moving no stock", [](db::Dataset& l) { set(l, "book_num", 4); }, {}, {}, {}},
        {"moved to warehouse 1", [](db::Dataset& l) { set(l, "lib_no", 1); }, book, {}, {}},
        {"moved to 1 with another quantity",
         [](db::Dataset& l) {
             set(l, "lib_no", 1);
             set(l, "book_num", 4);
         },
         book,
         {},
         {}},
        {"moved to another store's 9", [](db::Dataset& l) { set(l, "lib_no", 9); }, book,
         QStringLiteral("仓号不存在：9"), QStringLiteral("第1行《边城》的仓号不存在：9")},
        {"5 typed over itself", [](db::Dataset& l) { set(l, "lib_no", 5); }, book, {}, {}},
    };
    for (const StoredLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        db::Dataset lines;
        openStoredLine(lines);
        lines.first();
        c.edit(lines);
        EXPECT_EQ(core::EditedLineLibRefusal(lines, QStringLiteral("lib_no"), c.qtyField), c.posted);
        if (lines.state() != db::Dataset::State::Browse)
            lines.post();
        EXPECT_EQ(core::EditedLinesKeepStoreLibs(lines, {{QStringLiteral("lib_no"), QStringLiteral("仓号")}},
                                                 c.qtyField, {}),
                  c.saved.isEmpty());
        EXPECT_EQ(prompts->texts(), c.saved.isEmpty() ? QStringList() : QStringList{c.saved});
    }
}

// A new line is refused in the deleted warehouse like any number none of the store's; deleting the
// stored line would take its copies out of the deleted warehouse: refused with the way out, at the
// delete and at the save; a line of the store's warehouses is deleted freely.
TEST_F(StoreLibsTest, ANewLineOrADeletionInADeletedWarehouseIsRefused) {
    const QString book = QStringLiteral("book_num");
    const std::vector<std::pair<QString, QString>> fields{{QStringLiteral("lib_no"), QStringLiteral("仓号")}};
    db::Dataset lines;
    openStoredLine(lines);
    lines.append();
    set(lines, "book_name", QStringLiteral("家"));
    set(lines, "lib_no", 5);
    set(lines, "book_num", 1);
    EXPECT_EQ(core::EditedLineLibRefusal(lines, QStringLiteral("lib_no"), book),
              QStringLiteral("仓号不存在：5"));
    EXPECT_EQ(core::LineDeletionLibRefusal(lines, QStringLiteral("lib_no"), book), QString())
        << "a line never saved moved no stock yet";
    lines.post();
    EXPECT_FALSE(core::EditedLinesKeepStoreLibs(lines, fields, book, {}));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第2行《家》的仓号不存在：5")});
    lines.remove();

    prompts->clear();
    lines.first();
    EXPECT_EQ(core::LineDeletionLibRefusal(lines, QStringLiteral("lib_no"), book),
              QStringLiteral("仓号不存在：5，不能删除这一行。请先给这一行填本店的仓号并保存。"));
    EXPECT_EQ(core::LineDeletionLibRefusal(lines, QStringLiteral("lib_no"), QString()), QString())
        << "an order moving no stock";
    set(lines, "lib_no", 1);
    lines.post();
    EXPECT_FALSE(core::LineDeletionLibRefusal(lines, QStringLiteral("lib_no"), book).isEmpty())
        << "moved to 1 but not saved: the deletion still takes the copies out of 5";
    lines.remove();
    EXPECT_FALSE(core::EditedLinesKeepStoreLibs(lines, fields, book, {}));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral(
                  "删除的《边城》的仓号不存在：5，不能删除。请先给这一行填本店的仓号并保存。")});

    prompts->clear();
    db::Dataset kept;
    openStoredLine(kept);
    kept.first();
    set(kept, "lib_no", 2);
    kept.post();
    kept.commitUpdates(); // saved in warehouse 2
    EXPECT_EQ(core::LineDeletionLibRefusal(kept, QStringLiteral("lib_no"), book), QString());
    kept.remove();
    EXPECT_TRUE(core::EditedLinesKeepStoreLibs(kept, fields, book, {}));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// The last guard of every save that books stock, in the save's transaction: a movement into a
// warehouse deleted meanwhile (here after the window's checks) throws with the way out and books
// nothing there; the undoing of a stored line moved out of it is left out, so no stock row of it
// comes back; another store's movements are that store's.
TEST_F(StoreLibsTest, AMovementIntoADeletedWarehouseIsRefusedOrLeftOutInTheSavesTransaction) {
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,name,price) values(:s,1,'9787000000001','边城',20)",
        {{"s", own}});
    auto rows = [&](int lib) {
        return WQdb()
            .scalar("select count(*) from wq_libup where store_no=:s and lib_no=:l", {{"s", own}, {"l", lib}})
            .toInt();
    };
    // The line moved from 5 to 1: 3 copies back out of 5 (left out), 3 into 1.
    core::ApplyStockMoves(WQdb(), {{own, 1, 5, 3, "-", {}, true}, {own, 1, 1, 3, "+", {}}});
    EXPECT_EQ(rows(5), 0) << "a stock row of the deleted warehouse came back";
    EXPECT_EQ(core::GetLibQtyOn(WQdb(), own, 1, 1), 3);

    const QString refusal =
        QStringLiteral("书目“9787000000001 边城”的仓号不存在：5，没有保存。请给这一行填本店的仓号。");
    try {
        core::ApplyStockMoves(WQdb(), {{own, 1, 1, 1, "+", {}}, {own, 1, 5, 1, "+", {}}});
        ADD_FAILURE() << "booked into the deleted warehouse";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), refusal);
    }
    EXPECT_EQ(rows(5), 0);
    EXPECT_EQ(core::GetLibQtyOn(WQdb(), own, 1, 1), 3) << "a movement went ahead of the refusal";

    // Another store's warehouses are not this store's to check (it lists none here).
    core::ApplyStockMoves(WQdb(), {{QStringLiteral("77"), 1, 5, 2, "+", {}}});
    EXPECT_EQ(core::GetLibQtyOn(WQdb(), QStringLiteral("77"), 1, 5), 2);
}
