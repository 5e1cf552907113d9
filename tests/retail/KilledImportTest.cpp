// A spreadsheet import killed in the middle: the batches it committed are whole, the one it was
// in is gone, and importing the same file again from its first row ends with every title once
// and the stock of the sheet.
#include "XlsxSheet.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"
#include "support/SharedDbTest.h"
#include "support/Workers.h"

#include <QProcess>
#include <QTextStream>

using namespace retail;

namespace {

constexpr int kRows = 5500;
constexpr int kBatch = 1000; // rows the import commits at a time

std::vector<TemplateItem> BookTemplate() {
    return {{1, QStringLiteral("isbn"), QStringLiteral("isbn"), 1, QStringLiteral("C")},
            {2, QStringLiteral("name"), QStringLiteral("name"), 2, QStringLiteral("C")},
            {3, QStringLiteral("price"), QStringLiteral("price"), 3, QStringLiteral("F")},
            {4, QStringLiteral("lib"), QStringLiteral("lib"), 4, QStringLiteral("N")}};
}

QString IsbnOf(int n) {
    return QStringLiteral("97871%1").arg(n, 8, 10, QChar(u'0'));
}
int QuantityOf(int n) {
    return n % 9 + 1;
}

// Imports the titles of the workbook args[2] (rows 1..kRows below the header) with the default
// options, printing "done <rows written>" or "stopped <message>" at the end.
int ImportBooks(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    QTextStream out(stdout);
    Workbook book;
    book.Open(args.value(2), 0);
    LoadOptions o;
    o.StoreNo = core::G().Gs_StoreNo;
    DataLoadWork work(book, BookTemplate(), o);
    std::vector<UnmatchedRow> unmatched;
    const LoadResult r = work.LoadBooks(1, kRows, unmatched);
    out << (r.Stopped ? QStringLiteral("stopped ") + r.Message : QStringLiteral("done %1").arg(r.Written))
        << '\n';
    return r.Stopped ? 3 : 0;
}
const bool kImportWorker = test::RegisterWorker("import-books", ImportBooks);

class KilledImportTest : public test::SharedDbTest {
protected:
    void SetUp() override {
        test::SharedDbTest::SetUp();
        if (HasFatalFailure())
            return;
        test::XRows rows = {{"ISBN", "书名", "定价", "库存"}};
        for (int n = 1; n <= kRows; ++n)
            rows.push_back({IsbnOf(n), QStringLiteral("书%1").arg(n), 10.0 + n % 7, QuantityOf(n)});
        sheet_ = tempPath("books.xlsx");
        test::WriteXlsx(sheet_, rows);
        before_ = count("select count(*) from wq_bookinfo");
    }

    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }
    int imported() { return count("select count(*) from wq_bookinfo") - before_; }

    // Runs the import; with killAtRow > 0 kills it once it has inserted the title of that sheet
    // row (its batch still open). Returns what the import printed; false in killed when it could
    // not be killed there.
    QString runImport(int killAtRow, bool* killed = nullptr) {
        QProcess import;
        // The driver talks on stderr; unread, a full pipe would stall the worker.
        import.setStandardErrorFile(tempPath("import.err"));
        std::optional<test::StopPoint> stop;
        if (killAtRow > 0)
            stop = test::StopPoint{"wq_bookinfo", "insert", QString("new.name='书%1'").arg(killAtRow)};
        const bool stopped = runWorkerOnTheFile(
            import,
            [&] {
                test::StartWorker(import, "import-books", {databasePath(), dir_.path(), sheet_},
                                  workerEnvironment());
            },
            stop);
        if (killed)
            *killed = stopped;
        return QString::fromUtf8(import.readAllStandardOutput()).trimmed();
    }

    // Every title there came whole with its stock row, each once, the stock that of its row.
    void expectWholeTitles() {
        EXPECT_EQ(
            count("select count(*) from (select name from wq_bookinfo group by name having count(*)>1)"), 0)
            << "a title imported twice";
        EXPECT_EQ(count("select count(*) from wq_bookinfo b where b.name starting with '书' and not exists "
                        "(select 1 from wq_libup w where w.book_id=b.id and w.store_no=b.store_no)"),
                  0)
            << "a title without its stock row";
        db::Query q =
            WQdb().exec("select b.name, w.lib from wq_bookinfo b join wq_libup w on w.book_id=b.id and "
                        "w.store_no=b.store_no where b.name starting with '书'");
        int wrong = 0;
        while (q.next())
            wrong += q.value(1).toInt() != QuantityOf(q.value(0).toString().mid(1).toInt());
        EXPECT_EQ(wrong, 0) << "titles with another stock than their row";
        EXPECT_GE(count("select max_id from wq_maxid where ctype='BOOKINFO'"),
                  count("select max(id) from wq_bookinfo"))
            << "the id counter behind the ids used";
    }

    QString sheet_;
    int before_ = 0;
};

} // namespace

// Killed once in its first run and once in the run started again after it, each time in the
// middle of a batch; each time what is there is the batches committed before, whole titles
// only, and the third run completes the sheet with no title twice and no stock counted twice.
TEST_F(KilledImportTest, KilledImportsLeaveWholeBatchesAndARunAgainCompletesTheSheet) {
    struct Kill {
        int atRow;     // the sheet row whose title the import was inserting
        int committed; // the titles of the batches committed before it
    };
    // A run counts its batches in sheet rows, titles found as well as new ones: the second run
    // starts again from the first row and is killed in its third batch.
    for (const Kill& k : {Kill{1500, 1000}, Kill{2500, 2000}}) {
        SCOPED_TRACE(k.atRow);
        bool killed = false;
        runImport(k.atRow, &killed);
        if (!killed)
            return; // the set-up failure says why; the data tells nothing then
        const int n = imported();
        EXPECT_EQ(n, k.committed) << "titles of the batch in flight kept, or committed ones lost";
        EXPECT_EQ(n % kBatch, 0) << n << " titles: a batch half there";
        expectWholeTitles();
    }
    EXPECT_TRUE(runImport(0).startsWith("done "));
    EXPECT_EQ(imported(), kRows);
    expectWholeTitles();
}
