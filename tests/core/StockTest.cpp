/*
 * Exercises the stock functions against wq_libup, where a row stands for one store, book and
 * warehouse and holds current stock, opening stock, shelf and exchange mark. Tests move stock
 * through UpdateLib, UpdateFstLib or UpdateLibByQuery and then read the raw row back, so that
 * columns which must stay untouched are checked too. Later tests set such rows up and pass them
 * through CheckOrderLibEnough, which weighs them against cached order lines, and ShowBookLibQty,
 * which turns them into a label. Stock may fall below zero; running short is reported only by the
 * order check.
 */
#include "core/Stock.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"

#include <QFile>
#include <stdexcept>

using namespace core;

namespace {

// The defaults are also what a missing row gives back, so a stock of 0 proves nothing until exists
// has been checked.
struct LibRow {
    bool exists = false;
    int lib = 0, fstLib = 0, libLow = 0;
    QString position, sts, transFlag;
    bool hasTime = false;
};

} // namespace

class StockTest : public test::DbTest {
protected:
    // Reads from the own database unless c names another connection. sts and trans_flag are
    // trimmed so that padding cannot upset a comparison; the shelf is not, because blanks in it
    // are part of what is tested.
    LibRow row(int bookId, int libNo, const QString& store = "00001", db::Connection* c = nullptr) {
        db::Query q =
            (c ? *c : WQdb())
                .exec("select lib,fst_lib,lib_low,lib_position,sts,trans_flag,sts_time from wq_libup"
                      " where store_no=:s and book_id=:b and lib_no=:l",
                      {{"s", store}, {"b", bookId}, {"l", libNo}});
        LibRow r;
        if (!q.next())
            return r;
        r.exists = true;
        r.lib = q.value(0).toInt();
        r.fstLib = q.value(1).toInt();
        r.libLow = q.value(2).toInt();
        r.position = q.value(3).toString();
        r.sts = q.value(4).toString().trimmed();
        r.transFlag = q.value(5).toString().trimmed();
        r.hasTime = !q.value(6).isNull();
        return r;
    }
    // Writes by plain SQL so that the starting state does not depend on the functions under test.
    // fst_lib 5 and lib_low 3 are fixed and not zero, so an update that wrongly cleared them would
    // show.
    void seed(int bookId, int libNo, int lib, const QString& position, const QString& store = "00001",
              const QString& flag = "0") {
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,fst_lib,lib_low,lib_position,sts,trans_flag)"
            " values(:s,:b,:l,:lib,5,3,:p,'0',:f)",
            {{"s", store}, {"b", bookId}, {"l", libNo}, {"lib", lib}, {"p", position}, {"f", flag}});
    }
};

// Existing rows start with lib 10, fst_lib 5, lib_low 3, position "A-1", sts '0' and the case's
// exchange mark: "0" waiting as new, "1" sent, "2" waiting as changed, "3" a copy of another site's.
TEST_F(StockTest, UpdateLibOnMissingAndExistingRows) {
    struct Case {
        const char* what;
        const char* existingFlag; // nullptr: no row yet
        int qty;
        QString op, position;
        int lib;
        QString storedPosition, sts, transFlag;
    };
    // "+" and "-" move the figure and "" sets it, so 10 becomes 14, 6 or 7; without a row the
    // count starts at 0, and minus 4 gives -4. On an existing row the shelf changes only with "+"
    // and a text that is not blank, trimmed and without quotes. A new row takes the shelf exactly
    // as passed. A mark of "1" turns into "2" while the others stay; a new row gets "0", or "1"
    // when its quantity is 0.
    const Case cases[] = {
        {"add to existing, new shelf", "0", 4, "+", " B-2 ", 14, "B-2", "2", "0"},
        {"add with blank shelf keeps it", "1", 4, "+", "   ", 14, "A-1", "2", "2"},
        {"subtract never moves the shelf", "1", 4, "-", "C-3", 6, "A-1", "2", "2"},
        {"set never moves the shelf", "2", 7, "", "C-3", 7, "A-1", "2", "2"},
        {"quotes stripped on update", "3", 1, "+", "D'4\"x", 11, "D4x", "2", "3"},
        {"subtract creates negative", nullptr, 4, "-", "E-5", -4, "E-5", "0", "0"},
        {"set creates the figure", nullptr, 9, "", "", 9, "", "0", "0"},
        {"add creates with shelf as passed", nullptr, 2, "+", " F'6 ", 2, " F'6 ", "0", "0"},
        {"a created zero row has nothing to send", nullptr, 0, "+", "", 0, "", "0", "1"},
    };
    int book = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh book number for each case keeps the cases off each other's rows. The first case
        // gets 101 and ends at 14, which the checks after the loop rely on.
        ++book;
        if (c.existingFlag)
            seed(book, 1, 10, "A-1", "00001", c.existingFlag);
        UpdateLib("00001", book, 1, c.qty, c.op, c.position);
        const LibRow r = row(book, 1);
        ASSERT_TRUE(r.exists);
        EXPECT_EQ(r.lib, c.lib);
        EXPECT_EQ(r.position, c.storedPosition);
        EXPECT_EQ(r.sts, c.sts);
        EXPECT_EQ(r.transFlag, c.transFlag)
            << "a sent row goes again as changed; a waiting one keeps its mark";
        EXPECT_EQ(r.libLow, c.existingFlag ? 3 : 0);
        EXPECT_EQ(r.fstLib, c.existingFlag ? 5 : 0);
        EXPECT_TRUE(r.hasTime);
    }
    // Other stores and warehouses are other rows.
    UpdateLib("00002", 101, 1, 1, "+", "");
    UpdateLib("00001", 101, 2, 1, "+", "");
    EXPECT_EQ(row(101, 1).lib, 14);
    EXPECT_EQ(row(101, 1, "00002").lib, 1);
    EXPECT_EQ(row(101, 2).lib, 1);
}

TEST_F(StockTest, UpdateFstLibKeepsCurrentStock) {
    seed(200, 1, 10, "A-1");
    // 5 plus 4 gives 9 in fst_lib alone. Unlike UpdateLib, this leaves sts as it was and ignores
    // the shelf even with "+".
    UpdateFstLib("00001", 200, 1, 4, "+", "Z-9");
    LibRow r = row(200, 1);
    EXPECT_EQ(r.lib, 10);
    EXPECT_EQ(r.fstLib, 9);
    EXPECT_EQ(r.sts, "0");
    EXPECT_EQ(r.position, "A-1");
    UpdateFstLib("00001", 200, 1, 2, "", "");
    EXPECT_EQ(row(200, 1).fstLib, 2);

    // The missing row starts from 0 and ends at -6, with current stock left at 0. It is created
    // with sts "1", where UpdateLib creates "0", and the shelf keeps its quote.
    UpdateFstLib("00001", 201, 1, 6, "-", "G'7");
    r = row(201, 1);
    EXPECT_EQ(r.lib, 0);
    EXPECT_EQ(r.fstLib, -6);
    EXPECT_EQ(r.sts, "1");
    EXPECT_EQ(r.transFlag, "0");
    EXPECT_EQ(r.position, "G'7");
    EXPECT_TRUE(r.hasTime) << "created rows take the server's time";
}

TEST_F(StockTest, OperatorOtherThanPlusMinusOrEmptyIsRefused) {
    // A single blank is not the empty operator: it is refused and not read as "set". The check
    // after the loop shows that no refused call had already created a row.
    for (const QString& op :
         {QString("*"), QString("+ 1; delete from wq_libup --"), QString("--"), QString(" ")}) {
        EXPECT_THROW(UpdateLib("00001", 300, 1, 1, op, ""), std::invalid_argument);
        EXPECT_THROW(UpdateFstLib("00001", 300, 1, 1, op, ""), std::invalid_argument);
        EXPECT_THROW(UpdateLibByQuery("Intrbase", WQdb(), "00001", 300, 1, 1, op, ""), std::invalid_argument);
    }
    EXPECT_FALSE(row(300, 1).exists);
}

TEST_F(StockTest, ValuesAreBoundNotSpliced) {
    const QString store = "0'1";
    // Called twice on purpose: the first call has to create the row and the second to update it,
    // so the quoted store number passes through both paths. 3 + 3 gives 6.
    UpdateLib(store, 301, 1, 3, "+", "x");
    UpdateLib(store, 301, 1, 3, "+", "x");
    EXPECT_EQ(GetLibQty(store, 301, 1), 6);
}

TEST_F(StockTest, GetLibQtyOneOrAllWarehouses) {
    EXPECT_EQ(GetLibQty("00001", 400, kAllWarehouses), 0) << "no rows at all";
    EXPECT_EQ(GetLibQty("00001", 400, 1), 0);
    UpdateLib("00001", 400, 1, 5, "+", "");
    UpdateLib("00001", 400, 2, 7, "-", "");
    UpdateLib("00001", 400, 3, 4, "", "");
    UpdateLib("00002", 400, 1, 100, "", "");
    EXPECT_EQ(GetLibQty("00001", 400, 1), 5);
    EXPECT_EQ(GetLibQty("00001", 400, 2), -7);
    // 5 - 7 + 4 = 2: a negative warehouse lowers the total, and the 100 of store 00002 stays out.
    EXPECT_EQ(GetLibQty("00001", 400, kAllWarehouses), 2);
    EXPECT_EQ(GetLibQty("00002", 400, kAllWarehouses), 100);
}

TEST_F(StockTest, MovementsJoinTheCallersTransaction) {
    // The caller owns the transaction, so neither function may commit by itself; if one did, its
    // row would survive the rollback.
    WQdb().startTransaction();
    UpdateLib("00001", 500, 1, 5, "+", "");
    UpdateFstLib("00001", 500, 2, 5, "+", "");
    EXPECT_EQ(GetLibQty("00001", 500, 1), 5) << "visible inside the transaction";
    WQdb().rollback();
    EXPECT_FALSE(row(500, 1).exists);
    EXPECT_FALSE(row(500, 2).exists);
}

TEST_F(StockTest, UpdateLibByQueryOnAnotherSitesDatabase) {
    const QString peerPath = tempPath("peer.fdb");
    // A copy of the template gives the other site the same tables but rows of its own, so a
    // movement sent to the wrong database shows up in the last two checks.
    ASSERT_TRUE(QFile::copy(test::TemplateDatabasePath(), peerPath));
    // The copy can take over read-only permissions from the template, and the peer has to be
    // written to.
    QFile::setPermissions(peerPath, QFile::ReadOwner | QFile::WriteOwner);
    db::Connection peer("PEER_SITE");
    peer.params() = test::EmbeddedParams(peerPath);
    peer.open();
    peer.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position,sts,trans_flag)"
                 " values('00009',600,1,10,'A-1','0','1')");

    // The database kind is given here in lower case and further down as "Intrbase"; both must
    // work. 10 + 3 gives 13, and the later minus 20 gives -7.
    UpdateLibByQuery("intrbase", peer, "00009", 600, 1, 3, "+", "B'2");
    LibRow r = row(600, 1, "00009", &peer);
    EXPECT_EQ(r.lib, 13);
    EXPECT_EQ(r.position, "B2");
    EXPECT_EQ(r.sts, "0") << "the exchange's movement leaves sts alone";
    EXPECT_EQ(r.transFlag, "2") << "the site's own row, once sent, goes again as changed";
    UpdateLibByQuery("Intrbase", peer, "00009", 600, 1, 20, "-", "");
    EXPECT_EQ(row(600, 1, "00009", &peer).lib, -7);

    // No row exists for book 601, so this one is created. The shelf passed is dropped, where
    // UpdateLib would have stored it.
    UpdateLibByQuery("Intrbase", peer, "00009", 601, 2, 4, "-", "C-3");
    r = row(601, 2, "00009", &peer);
    EXPECT_EQ(r.lib, -4);
    EXPECT_EQ(r.sts, "0");
    EXPECT_EQ(r.transFlag, "0");
    EXPECT_EQ(r.position, "") << "no shelf on a row the exchange creates";
    EXPECT_TRUE(r.hasTime);

    EXPECT_FALSE(row(600, 1, "00009").exists) << "the own database is untouched";
    EXPECT_FALSE(row(601, 2, "00009").exists);
}

TEST_F(StockTest, UpdateLibByQueryOnAMySqlSiteCreatesItsRowWithTheSitesClock) {
    if (!test::PeerSite::MariaDbAvailable())
        GTEST_SKIP() << "MariaDB is not installed (scripts/setup.sh installs it)";
    auto site = test::PeerSite::MariaDb();
    db::Connection& peer = site->db();
    // sts_time may be null and has no default, so the final count of 1 proves that the function
    // filled it in. The first call must insert 5 and the second take 2 off the same row, leaving
    // 3; the primary key rules out a second row.
    peer.execSql(
        "create table wq_libup (store_no char(5) not null, book_id integer not null, lib_no smallint "
        "not null, lib integer default 0, lib_low integer default 0, lib_position varchar(40), sts "
        "char(1), sts_time datetime(6), trans_flag char(1) default '0', primary key (store_no, book_id, "
        "lib_no))");
    UpdateLibByQuery("Mysql", peer, "00009", 700, 1, 5, "+", "");
    UpdateLibByQuery("Mysql", peer, "00009", 700, 1, 2, "-", "");
    EXPECT_EQ(peer.scalar("select lib from wq_libup where store_no='00009' and book_id=700").toInt(), 3);
    EXPECT_EQ(peer.scalar("select count(*) from wq_libup where sts_time is not null").toInt(), 1);
}

namespace {

// An order's lines as the windows hold them: cached, never written here.
std::unique_ptr<db::Dataset> lineQuery() {
    auto d = std::make_unique<db::Dataset>();
    // The condition 1=0 brings the columns without any rows, so the lines exist only in the
    // dataset. covstsnum is not read from the table: it is a constant cast to char(1), there to
    // give the lines a field for their mark.
    d->setSql("select seq_no,book_id,lib_no,book_num,tempnumber,cast('0' as char(1)) covstsnum"
              " from wq_sellmemo where 1=0");
    d->open();
    return d;
}

// The defaults describe an ordinary line with no tempnumber and the mark "0". A line carries no
// store; that is passed to CheckOrderLibEnough separately.
void addLine(db::Dataset& d, int book, int lib, int num, int temp = 0, const QString& mark = "0") {
    d.append();
    d.setValue("seq_no", d.recordCount());
    d.setValue("book_id", book);
    d.setValue("lib_no", lib);
    d.setValue("book_num", num);
    d.setValue("tempnumber", temp);
    d.setValue("covstsnum", mark);
    d.post();
}

} // namespace

TEST_F(StockTest, CheckOrderLibEnoughAddsUpEveryLineOfABookAndWarehouse) {
    UpdateLib("00001", 700, 1, 6, "", "");
    UpdateLib("00001", 701, 1, 50, "", "");
    UpdateLib("00002", 700, 1, 100, "", ""); // another store's stock does not count

    auto d = lineQuery();
    EXPECT_EQ(CheckOrderLibEnough(*d, "sell", "insert", "S", "0", "00001"), "0") << "no lines";

    addLine(*d, 700, 1, 3);
    addLine(*d, 700, 1, 3);
    d->first();
    EXPECT_EQ(CheckOrderLibEnough(*d, "sell", "insert", "S", "0", "00001"), "0") << "equal is enough";

    d->last();
    d->setValue("book_num", 4);
    d->post();
    // Moves off the last line first, so that the recNo of 2 checked below must come from the check
    // itself: a shortage leaves the dataset on the short book's line.
    d->first();
    EXPECT_EQ(CheckOrderLibEnough(*d, "sell", "insert", "S", "0", "00001"), "1")
        << "3 + 4 adjacent against 6";
    EXPECT_EQ(d->recNo(), 2);

    auto apart = lineQuery();
    addLine(*apart, 700, 1, 3);
    addLine(*apart, 701, 1, 1);
    addLine(*apart, 700, 1, 4);
    addLine(*apart, 701, 1, 1);
    apart->first();
    EXPECT_EQ(CheckOrderLibEnough(*apart, "sell", "insert", "S", "0", "00001"), "1")
        << "3 + 4 with another book between them is still 7 against 6";
    EXPECT_EQ(apart->recNo(), 3) << "on the last line of the short book";
    EXPECT_EQ(CheckOrderLibEnough(*apart, "dist", "insert", "D", "0", "00002"), "1")
        << "the order's store decides: no stock of book 701 there";
    EXPECT_EQ(apart->recNo(), 4);

    auto otherWarehouse = lineQuery();
    addLine(*otherWarehouse, 700, 1, 3);
    addLine(*otherWarehouse, 700, 2, 4);
    EXPECT_EQ(CheckOrderLibEnough(*otherWarehouse, "sell", "insert", "S", "0", "00001"), "1")
        << "warehouse 2 holds nothing";
    EXPECT_EQ(otherWarehouse->recNo(), 2);
}

TEST_F(StockTest, CheckOrderLibEnoughQuantityColumnAndTakenOverLines) {
    UpdateLib("00001", 710, 1, 5, "", "");
    auto d = lineQuery();
    addLine(*d, 710, 1, 4, 9);
    addLine(*d, 710, 1, 4, 0, "1"); // taken over from a distribution order: moves no stock on S
    // The marked line is left out on S, so only 4 stand against 5. On D, in the next check, both
    // lines count and 8 is too many.
    EXPECT_EQ(CheckOrderLibEnough(*d, "sell", "insert", "S", "0", "00001"), "0");
    EXPECT_EQ(CheckOrderLibEnough(*d, "sell", "insert", "D", "0", "00001"), "1")
        << "the mark counts only on S";
    // With "selltrans" the marked line counts on S as well. The fifth argument picks the column:
    // "0" adds up book_num, 4 + 4, and "1" adds up tempnumber, 9 + 0.
    EXPECT_EQ(CheckOrderLibEnough(*d, "selltrans", "", "S", "0", "00001"), "1") << "book_num 8 against 5";
    EXPECT_EQ(CheckOrderLibEnough(*d, "selltrans", "", "S", "1", "00001"), "1") << "tempnumber 9 against 5";
    d->first();
    d->setValue("tempnumber", 5);
    d->post();
    EXPECT_EQ(CheckOrderLibEnough(*d, "selltrans", "", "S", "1", "00001"), "0") << "tempnumber 5 + 0";
}

TEST_F(StockTest, ShowBookLibQtyLabel) {
    UpdateLib("00001", 800, 1, 5, "+", "A-1");
    UpdateLib("00001", 800, 2, 3, "+", "");
    UpdateLib("00002", 800, 1, 20, "+", "");
    UpdateLib("00003", 800, 1, 100, "+", "");

    struct Case {
        const char* what;
        int libCnt, storeCnt, libNo;
        QString branch, mode, labelBefore, label, position;
    };
    // The parts are, in order, the chosen warehouse, the whole store (5 + 3 = 8), the branch (20)
    // and all stores (8 + 20 + 100 = 128). The second appears when Gi_LibCnt is above 1, the third
    // when a branch is given, the fourth when Gi_StoreCnt is above 1. Mode "1" keeps the text
    // already in the label as the first part and returns no shelf, although warehouse 1 has one.
    const Case cases[] = {
        {"one warehouse, one store", 1, 1, 1, "", "0", "", "5", "A-1"},
        {"several warehouses", 2, 1, 1, "", "0", "", "5/8", "A-1"},
        {"several stores", 1, 3, 2, "", "0", "", "3/128", ""},
        {"warehouses, branch and stores", 2, 3, 1, "00002", "0", "", "5/8/20/128", "A-1"},
        {"no row in the warehouse", 2, 1, 3, "", "0", "x", "0/8", ""},
        {"other mode keeps the label", 2, 3, 1, "00002", "1", "7", "7/8/20/128", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G().Gi_LibCnt = c.libCnt;
        G().Gi_StoreCnt = c.storeCnt;
        // The label is read as well as written, so each case needs its own starting text in a
        // variable that can be changed.
        QString label = c.labelBefore;
        EXPECT_EQ(ShowBookLibQty("00001", 800, c.libNo, c.branch, label, c.mode), c.position);
        EXPECT_EQ(label, c.label);
    }
    // Both counts and a branch are set so that all four parts appear; a book without rows must
    // show zeros there and not gaps.
    G().Gi_LibCnt = 2;
    G().Gi_StoreCnt = 2;
    QString label;
    ShowBookLibQty("00001", 801, 1, "00002", label, "0");
    EXPECT_EQ(label, "0/0/0/0") << "a book without stock anywhere";
}
