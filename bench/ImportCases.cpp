// The spreadsheet import over 100 000 rows: a title list with stock, read from an .xlsx the case
// writes, beside plain prepared inserts of the same titles and stock rows in one transaction;
// and a stock-taking count found by ISBN, beside plain inserts of the same count lines.
#include "BenchCase.h"

#include "db/DbError.h"
#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace bench {
namespace {

constexpr int kRows = 100'000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString NewTitleName(int i) {
    return QStringLiteral("导入书%1").arg(i);
}

void WriteSheet(const QString& path, const std::function<void(lxw_worksheet*, int)>& row) {
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "ISBN", nullptr);
    for (int i = 1; i <= kRows; ++i)
        row(sheet, i);
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("cannot write the bench workbook");
}

QString TitleSheet() {
    return folder().filePath(QStringLiteral("titles.xlsx"));
}
QString CountSheet() {
    return folder().filePath(QStringLiteral("counts.xlsx"));
}

std::vector<retail::TemplateItem> Template(std::initializer_list<std::pair<const char*, int>> fields) {
    std::vector<retail::TemplateItem> out;
    int seq = 1;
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
    o.StoreNo = d.storeNo;
    retail::DataLoadWork work(book, Template(fields), o);
    const retail::LoadResult r = run(work);
    if (r.Stopped || r.Written != kRows)
        qFatal("the import stopped: %s (%d rows)", qPrintable(r.Message), r.Written);
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

void RemoveImportedTitles(BenchData& d) {
    d.connection->execSql(QStringLiteral("delete from wq_libup where store_no=:s and book_id>:n"),
                          {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("n"), d.titles}});
    d.connection->execSql(QStringLiteral("delete from wq_bookinfo where store_no=:s and id>:n"),
                          {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("n"), d.titles}});
}

Registration titleImport{{
    QStringLiteral("Import: 100 000 titles with stock from an .xlsx"),
    [](BenchData&) {
        WriteSheet(TitleSheet(), [](lxw_worksheet* s, int i) {
            worksheet_write_string(
                s, i, 0, QStringLiteral("9790%1").arg(i, 9, 10, QLatin1Char('0')).toUtf8().constData(),
                nullptr);
            worksheet_write_string(s, i, 1, NewTitleName(i).toUtf8().constData(), nullptr);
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
        db.transaction();
        QSqlQuery book(db), stock(db);
        book.prepare(QStringLiteral("insert into wq_bookinfo (id,isbn,name,price,publish,name_jp,busi_class,"
                                    "store_no,ctype,fst_price) values (?,?,?,?,'','','',?,'1',1.0)"));
        stock.prepare(QStringLiteral("insert into wq_libup (store_no,book_id,lib_no,lib,sts,trans_flag) "
                                     "values (?,?,1,?,'0','1')"));
        for (int i = 1; i <= kRows; ++i) {
            const int id = d.titles + i;
            book.bindValue(0, id);
            book.bindValue(1, QStringLiteral("9790%1").arg(i, 9, 10, QLatin1Char('0')));
            book.bindValue(2, NewTitleName(i));
            book.bindValue(3, double(20 + i % 50));
            book.bindValue(4, d.storeNo);
            exec(book);
            stock.bindValue(0, d.storeNo);
            stock.bindValue(1, id);
            stock.bindValue(2, i % 7);
            exec(stock);
        }
        db.commit();
    },
    {},
    RemoveImportedTitles,
    RemoveImportedTitles,
}};

void RemoveCounts(BenchData& d) {
    d.connection->execSql(QStringLiteral("delete from wq_libup_history where store_no=:s and sts='9'"),
                          {{QStringLiteral("s"), d.storeNo}});
}

Registration countImport{{
    QStringLiteral("Import: 100 000 count lines found by ISBN"),
    [](BenchData& d) {
        const int titles = d.titles;
        WriteSheet(CountSheet(), [titles](lxw_worksheet* s, int i) {
            const int id = 1 + (i * 7) % titles;
            worksheet_write_string(
                s, i, 0, QStringLiteral("978%1").arg(id, 10, 10, QLatin1Char('0')).toUtf8().constData(),
                nullptr);
            worksheet_write_number(s, i, 1, i % 9, nullptr);
        });
    },
    [](BenchData& d) {
        retail::LoadOptions o;
        o.BookName = false;
        Import(d, CountSheet(), {{"isbn", 1}, {"lib", 2}}, o, [](retail::DataLoadWork& w) {
            return w.LoadCounts(1, kRows, false, folder().filePath(QStringLiteral("盘点导入异常记录.txt")));
        });
    },
    [](BenchData& d) {
        QSqlDatabase db = d.connection->database();
        db.transaction();
        QSqlQuery line(db);
        line.prepare(QStringLiteral(
            "insert into wq_libup_history (book_id,lib,lib_low,store_no,lib_no,sts,sts_time,"
            "lib_position,operator,trans_flag) values (?,?,?,?,1,'9',current_timestamp,'',?,'0')"));
        for (int i = 1; i <= kRows; ++i) {
            line.bindValue(0, 1 + (i * 7) % d.titles);
            line.bindValue(1, i % 9);
            line.bindValue(2, i % 9);
            line.bindValue(3, d.storeNo);
            line.bindValue(4, QStringLiteral("管理员"));
            exec(line);
        }
        db.commit();
    },
    {},
    RemoveCounts,
    RemoveCounts,
}};

} // namespace
} // namespace bench
