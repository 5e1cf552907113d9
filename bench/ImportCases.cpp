// The spreadsheet import over 100 000 rows: a title list with stock, read from an .xlsx the case
// writes, beside plain prepared inserts of the same titles and stock rows in one transaction;
// and a stock-taking count found by ISBN, beside plain inserts of the same count lines.
#include "BenchCase.h"

#include "core/Counters.h"
#include "db/DbError.h"
#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace bench {
namespace {

// Times three spreadsheet imports (new titles with stock, count lines, one sales order) against
// hand-written prepared SQL. Each case first writes its own .xlsx into a shared temporary folder;
// the import reads it through retail::Workbook and retail::DataLoadWork, while the plain way never
// opens the sheet and rebuilds the same values from the row number. The formulas in the sheet
// writer and in the plain loop must therefore stay equal, or the two no longer do the same work.
// Matching Remove functions delete the inserted rows by id range, status or remark, whichever way
// wrote them.
constexpr int kRows = 100'000;

// Created on first use and kept until the program ends, when the folder and its sheets are
// removed; the cases share it under separate file names.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Used by both the sheet and the plain inserts, so the names cannot drift apart.
QString NewTitleName(int i) {
    return QStringLiteral("导入书%1").arg(i);
}

// Calls row with i from 1 to kRows, which is also the sheet row, as row 0 holds the caption. Only
// the first column gets a caption; the others are found through the column numbers given to
// Template.
void WriteSheet(const QString& path, const std::function<void(lxw_worksheet*, int)>& row) {
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "ISBN", nullptr);
    for (int i = 1; i <= kRows; ++i)
        row(sheet, i);
    // Nothing is complete on disk before this call, so a full disk or a bad path is caught here
    // and not later as a failed import.
    if (workbook_close(book) != LXW_NO_ERROR)
        Fail("cannot write the bench workbook");
}

QString TitleSheet() {
    return folder().filePath(QStringLiteral("titles.xlsx"));
}
QString CountSheet() {
    return folder().filePath(QStringLiteral("counts.xlsx"));
}

// Builds the column mapping from pairs of field and column. Columns count from 1 here but from 0
// in libxlsxwriter, so {"price", 3} reads what was written to column 2. As third entry it becomes
// item 3 with type "F"; fields other than price get "C", quantities included.
std::vector<retail::TemplateItem> Template(std::initializer_list<std::pair<const char*, int>> fields) {
    std::vector<retail::TemplateItem> out;
    int seq = 1;
    // The QByteArray makes the comparison with "price" one of contents; two bare char pointers
    // would be compared by address.
    for (const auto& [f, col] : fields)
        out.push_back({seq++, QString::fromLatin1(f), QString::fromLatin1(f), col,
                       QString::fromLatin1(QByteArray(f) == "price" ? "F" : "C")});
    return out;
}

// One import over the sheet, as the window runs it; the whole range must be written.
void Import(BenchData& d, const QString& sheet, std::initializer_list<std::pair<const char*, int>> fields,
            retail::LoadOptions o, const std::function<retail::LoadResult(retail::DataLoadWork&)>& run) {
    retail::Workbook book;
    book.Open(sheet, 0);
    // o is a copy, so filling in the store leaves the caller's options as they were.
    o.StoreNo = d.storeNo;
    retail::DataLoadWork work(book, Template(fields), o);
    const retail::LoadResult r = run(work);
    // A partial import would give a time for less work, so anything but kRows written rows ends
    // the case.
    if (r.Stopped || r.Written != kRows)
        Fail("the import stopped: %s (%d rows)", qPrintable(r.Message), r.Written);
}

// QSqlQuery reports failure only through its return value. Throwing here leaves the plain loops
// before they reach tx.commit().
void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

void RemoveImportedTitles(BenchData& d) {
    // The generated catalogue is written without its counter, as no installation is: the imported
    // ids start after it, as they would on a shop's database.
    core::SetMaxId(QStringLiteral("BOOKINFO"), QString::number(d.titles));
    // Both ways number new titles above d.titles, so this bound removes their rows and spares the
    // generated ones. With 1000 generated titles, ids from 1001 up go.
    d.connection->execSql(QStringLiteral("delete from wq_libup where store_no=:s and book_id>:n"),
                          {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("n"), d.titles}});
    d.connection->execSql(QStringLiteral("delete from wq_bookinfo where store_no=:s and id>:n"),
                          {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("n"), d.titles}});
}

Registration titleImport{{
    QStringLiteral("Import: 100 000 titles with stock from an .xlsx"),
    [](BenchData&) {
        // The ISBN is 9790 and nine digits, 9790000000001 for row 1. The catalogue ISBNs looked up
        // in the other cases start with 978, so a new title cannot be taken for one of them.
        WriteSheet(TitleSheet(), [](lxw_worksheet* s, int i) {
            worksheet_write_string(
                s, i, 0, QStringLiteral("9790%1").arg(i, 9, 10, QLatin1Char('0')).toUtf8().constData(),
                nullptr);
            worksheet_write_string(s, i, 1, NewTitleName(i).toUtf8().constData(), nullptr);
            // Prices run from 20 to 69 and the stock in the next column from 0 to 6; row 50 gives
            // 20 and 1.
            worksheet_write_number(s, i, 2, 20 + i % 50, nullptr);
            worksheet_write_number(s, i, 3, i % 7, nullptr);
        });
    },
    [](BenchData& d) {
        retail::LoadOptions o;
        o.LoadCheck = false;
        Import(d, TitleSheet(), {{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}}, o,
               [](retail::DataLoadWork& w) {
                   std::vector<retail::UnmatchedRow> unmatched;
                   return w.LoadBooks(1, kRows, unmatched);
               });
    },
    [](BenchData& d) {
        QSqlDatabase db = d.connection->database();
        // One transaction spans all the rows. Being declared before the queries, it is also
        // destroyed after them.
        DriverTransaction tx(*d.connection);
        QSqlQuery same(db), book(db), stock(db);
        // The import looks for the title first (检索书目库 by name, ISBN and price, as set by default).
        same.prepare(QStringLiteral(
            "select first 1 id from wq_bookinfo where store_no=? and name=? and isbn=? and price=?"));
        book.prepare(QStringLiteral("insert into wq_bookinfo (id,isbn,name,price,publish,name_jp,busi_class,"
                                    "store_no,ctype,fst_price) values (?,?,?,?,'','','',?,'1',1.0)"));
        stock.prepare(QStringLiteral("insert into wq_libup (store_no,book_id,lib_no,lib,sts,trans_flag) "
                                     "values (?,?,1,?,'0','1')"));
        for (int i = 1; i <= kRows; ++i) {
            // Ids are assigned by hand from d.titles + 1 upwards, the range RemoveImportedTitles
            // clears. The core counter is not advanced here.
            const int id = d.titles + i;
            const QString isbn = QStringLiteral("9790%1").arg(i, 9, 10, QLatin1Char('0'));
            const QString name = NewTitleName(i);
            const double price = 20 + i % 50;
            same.bindValue(0, d.storeNo);
            same.bindValue(1, name);
            same.bindValue(2, isbn);
            same.bindValue(3, price);
            exec(same);
            // The lookup is expected to find nothing. A hit means rows of an earlier run are still
            // there, and the insert would then repeat them.
            if (same.next())
                Fail("title %d is there already", id);
            book.bindValue(0, id);
            book.bindValue(1, isbn);
            book.bindValue(2, name);
            book.bindValue(3, price);
            book.bindValue(4, d.storeNo);
            exec(book);
            stock.bindValue(0, d.storeNo);
            stock.bindValue(1, id);
            stock.bindValue(2, i % 7);
            exec(stock);
        }
        tx.commit();
    },
    {},
    RemoveImportedTitles,
    RemoveImportedTitles,
}};

// Deletes by status alone, so every '9' line of this store goes, not just those this case wrote.
// Do not run it on a store whose counts matter.
void RemoveCounts(BenchData& d) {
    d.connection->execSql(QStringLiteral("delete from wq_libup_history where store_no=:s and sts='9'"),
                          {{QStringLiteral("s"), d.storeNo}});
}

Registration countImport{{
    QStringLiteral("Import: 100 000 count lines found by ISBN"),
    [](BenchData& d) {
        const int titles = d.titles;
        WriteSheet(CountSheet(), [titles](lxw_worksheet* s, int i) {
            // Steps through the catalogue by sevens and stays within 1 to titles, which must not
            // be zero. With 1000 titles, row 200 gives 1400 % 1000 + 1 = 401. Where there are
            // fewer titles than rows, some are counted more than once.
            const int id = 1 + (i * 7) % titles;
            worksheet_write_string(
                s, i, 0, QStringLiteral("978%1").arg(id, 10, 10, QLatin1Char('0')).toUtf8().constData(),
                nullptr);
            worksheet_write_number(s, i, 1, i % 9, nullptr);
        });
    },
    [](BenchData& d) {
        retail::LoadOptions o;
        // The sheet carries only ISBN and quantity, so there is no name column to go with this
        // option.
        o.BookName = false;
        Import(d, CountSheet(), {{"isbn", 1}, {"lib", 2}}, o, [](retail::DataLoadWork& w) {
            std::vector<retail::UnmatchedRow> unmatched;
            // The path for the record file lies in the temporary folder, so it disappears with the
            // sheets.
            return w.LoadCounts(1, kRows, false, folder().filePath(QStringLiteral("盘点导入异常记录.txt")),
                                unmatched);
        });
    },
    [](BenchData& d) {
        QSqlDatabase db = d.connection->database();
        DriverTransaction tx(*d.connection);
        // The same work in the fewest statements: one selection finds the title by its ISBN (or
        // own number) with its stock and whether it was counted before, then its count line, whose
        // difference is count less stock at a title's first count.
        QSqlQuery find(db);
        // Column 1 is null when the title has no stock row and column 2 is null when it has no
        // count line yet. Lines inserted earlier in this transaction are visible to it, so a title
        // repeated in the sheet is seen as counted the second time.
        find.prepare(QStringLiteral(
            "select first 1 b.id, (select lib from wq_libup u where u.store_no=b.store_no and "
            "u.book_id=b.id and u.lib_no=1), (select first 1 1 from wq_libup_history h where "
            "h.store_no=b.store_no and h.book_id=b.id and h.lib_no=1 and h.sts='9') from wq_bookinfo b "
            "where b.store_no=? and (b.isbn=? or b.self_no=?)"));
        QSqlQuery line(db);
        line.prepare(QStringLiteral(
            "insert into wq_libup_history (book_id,lib,lib_low,store_no,lib_no,sts,sts_time,"
            "lib_position,operator,trans_flag) values (?,?,?,?,1,'9',current_timestamp,'',?,'0')"));
        for (int i = 1; i <= kRows; ++i) {
            const QString isbn =
                QStringLiteral("978%1").arg(1 + (i * 7) % d.titles, 10, 10, QLatin1Char('0'));
            find.bindValue(0, d.storeNo);
            // The same text is bound twice, once for isbn and once for self_no.
            find.bindValue(1, isbn);
            find.bindValue(2, isbn);
            exec(find);
            if (!find.next())
                Fail("title %s not found", qPrintable(isbn));
            const int qty = i % 9;
            const bool counted = !find.value(2).isNull();
            // For row 10 the quantity is 1: with 5 in stock and no earlier count the difference is
            // 1 - 5 = -4. A title counted before, or one without a stock row, gets the plain
            // quantity 1, so the stock is subtracted at most once per title.
            const int low = counted || find.value(1).isNull() ? qty : qty - find.value(1).toInt();
            line.bindValue(0, find.value(0).toInt());
            line.bindValue(1, qty);
            line.bindValue(2, low);
            line.bindValue(3, d.storeNo);
            line.bindValue(4, QStringLiteral("管理员"));
            exec(line);
        }
        tx.commit();
    },
    {},
    RemoveCounts,
    RemoveCounts,
}};

// 导入单据: a 5 000-line sales order found by ISBN, beside plain prepared SQL doing the same
// lookups and writes (header, lines, stock) in one transaction.
constexpr int kOrderLines = 5'000;
// Both ways store this in the order's remark, and RemoveImportedOrders finds the orders by it; an
// order saved without it would stay behind.
const QString kOrderMark = QStringLiteral("导入基准");

QString OrderSheet() {
    return folder().filePath(QStringLiteral("order.xlsx"));
}

void RemoveImportedOrders(BenchData& d) {
    const QVariantMap p{{QStringLiteral("s"), d.storeNo}, {QStringLiteral("m"), kOrderMark}};
    // Lines go before headers, because their order numbers are looked up through the headers'
    // remark. The other way round the subselect would be empty and the lines would remain.
    d.connection->execSql(QStringLiteral("delete from wq_sellmemo where store_no=:s and order_no in (select "
                                         "order_no from wq_sell where store_no=:s and remark=:m)"),
                          p);
    d.connection->execSql(QStringLiteral("delete from wq_sell where store_no=:s and remark=:m"), p);
}

int OrderTitle(const BenchData& d, int i) {
    return 1 + (i * 13) % d.titles;
}

Registration orderImport{{
    QStringLiteral("Import: a 5 000-line sales order found by ISBN"),
    [](BenchData& d) {
        // Written out here because WriteSheet always fills kRows rows and this order has
        // kOrderLines.
        lxw_workbook* book = workbook_new(OrderSheet().toUtf8().constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        worksheet_write_string(sheet, 0, 0, "ISBN", nullptr);
        for (int i = 1; i <= kOrderLines; ++i) {
            worksheet_write_string(
                sheet, i, 0,
                QStringLiteral("978%1").arg(OrderTitle(d, i), 10, 10, QLatin1Char('0')).toUtf8().constData(),
                nullptr);
            worksheet_write_number(sheet, i, 1, 1 + i % 5, nullptr);
            // The sheet gives the discount as 75, where the plain statements use the factor 0.75;
            // change them together.
            worksheet_write_number(sheet, i, 2, 75, nullptr);
        }
        if (workbook_close(book) != LXW_NO_ERROR)
            Fail("cannot write the bench workbook");
    },
    [](BenchData& d) {
        retail::Workbook book;
        book.Open(OrderSheet(), 0);
        retail::LoadOptions o;
        o.StoreNo = d.storeNo;
        o.BookName = false;
        // Import is not used here, as it insists on kRows written rows.
        retail::DataLoadWork work(book, Template({{"isbn", 1}, {"book_num", 2}, {"discount", 3}}), o);
        retail::OrderImport order;
        order.kind = QStringLiteral("S");
        // The client 101 and the pay mode 1 are repeated as literals in the plain header insert,
        // so a change here is needed there too.
        order.clientId = 101;
        order.payMode = QStringLiteral("挂帐");
        order.payModeId = 1;
        order.remark = kOrderMark;
        std::vector<retail::UnmatchedRow> unmatched;
        const retail::LoadResult r = work.LoadOrder(1, kOrderLines, order, unmatched);
        if (r.Stopped || r.Written != kOrderLines)
            Fail("the order import stopped: %s (%d lines)", qPrintable(r.Message), r.Written);
    },
    [](BenchData& d) {
        // Static, so each run in this process gets a fresh number: BNI1, then BNI2. It starts
        // again at BNI1 in the next process.
        static int serial = 0;
        const QString orderNo = QStringLiteral("BNI%1").arg(++serial);
        QSqlDatabase db = d.connection->database();
        DriverTransaction tx(*d.connection);
        QSqlQuery find(db);
        find.prepare(
            QStringLiteral("select first 1 id,price,publish,name from wq_bookinfo where store_no=? and "
                           "isbn=?"));
        struct Line {
            int id, num;
            double price;
            QString publish, name, isbn;
        };
        // The header is inserted first and carries the totals, so all titles are looked up and
        // kept here before anything is written.
        std::vector<Line> lines;
        lines.reserve(kOrderLines);
        double sumM = 0, sumS = 0;
        int books = 0;
        for (int i = 1; i <= kOrderLines; ++i) {
            const QString isbn = QStringLiteral("978%1").arg(OrderTitle(d, i), 10, 10, QLatin1Char('0'));
            find.bindValue(0, d.storeNo);
            find.bindValue(1, isbn);
            exec(find);
            if (!find.next())
                Fail("title %s not found", qPrintable(isbn));
            // Filled by position, so the order must match the members of Line.
            Line l{find.value(0).toInt(),    1 + i % 5, find.value(1).toDouble(), find.value(2).toString(),
                   find.value(3).toString(), isbn};
            sumM += l.num * l.price;
            sumS += l.num * l.price * 0.75;
            books += l.num;
            lines.push_back(l);
        }
        QSqlQuery head(db);
        head.prepare(QStringLiteral(
            "insert into wq_sell (order_no,client_id,order_date,mode_id,sent_mode,other_fee,to_date,discount,"
            "remark,rate,book_sum,money_m,money_s,money_no,invoice_mno,money_pf,rec_num,print_num,operator,"
            "salesman,store_no,ctype,cflag,client_ono,resp_no) values (?,101,current_timestamp,1,'',0,"
            "current_timestamp,?,?,'0',?,?,?,?,?,0,?,0,'管理员','',?,'S','J','','')"));
        head.bindValue(0, orderNo);
        // Works out at 0.75, the factor on the lines, provided that sumM is not zero.
        head.bindValue(1, sumS / sumM);
        head.bindValue(2, kOrderMark);
        head.bindValue(3, books);
        head.bindValue(4, sumM);
        head.bindValue(5, sumS);
        head.bindValue(6, sumS);
        head.bindValue(7, sumS);
        head.bindValue(8, kOrderLines);
        head.bindValue(9, d.storeNo);
        exec(head);
        QSqlQuery line(db);
        line.prepare(QStringLiteral(
            "insert into wq_sellmemo (tempnumber,originnumber,order_no,lib_no,pack,seq_no,book_id,isbn,price,"
            "exch_rate,lib_position,remark,add_mesg,in_mode,publish,book_name,money_m,money_s,book_num,"
            "discount,"
            "store_no,sts,sts_time,trans_flag,client_id,ctype) values "
            "(0,0,?,1,'',?,?,?,?,0,'','','','',?,?,?,?,"
            "?,0.75,?,'0',current_timestamp,'0',101,'S')"));
        QSqlQuery stock(db);
        // Subtracts from the current value, so a title on two lines is lowered twice. A title
        // without a stock row changes nothing and raises no error.
        stock.prepare(
            QStringLiteral("update wq_libup set lib=lib-?,sts='2' where store_no=? and book_id=? and "
                           "lib_no=1"));
        int seq = 0;
        for (const Line& l : lines) {
            line.bindValue(0, orderNo);
            // Numbers the lines from 1 in sheet order.
            line.bindValue(1, ++seq);
            line.bindValue(2, l.id);
            line.bindValue(3, l.isbn);
            line.bindValue(4, l.price);
            line.bindValue(5, l.publish);
            line.bindValue(6, l.name);
            line.bindValue(7, l.num * l.price);
            line.bindValue(8, l.num * l.price * 0.75);
            line.bindValue(9, l.num);
            line.bindValue(10, d.storeNo);
            exec(line);
            stock.bindValue(0, l.num);
            stock.bindValue(1, d.storeNo);
            stock.bindValue(2, l.id);
            exec(stock);
        }
        // Header, lines and stock changes take effect together here; an exception thrown before
        // this point skips the commit.
        tx.commit();
    },
    {},
    RemoveImportedOrders,
    RemoveImportedOrders,
}};

} // namespace
} // namespace bench
