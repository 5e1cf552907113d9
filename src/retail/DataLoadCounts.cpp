// 导入盘点数据, 导入库存校验数据 and 导入分发校验数据: counted and checked quantities from a sheet.
#include "retail/DataLoadRows.h"

#include "core/BookChanges.h"
#include "core/BookCodes.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "db/SqlParams.h"
#include "retail/Workbook.h"
#include "ui/ColumnLength.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <cmath>
#include <functional>
#include <optional>

namespace retail {

using namespace load;

namespace {

// The error file of the count and check imports, in the code page the clerks' other programs read.
class ErrorFile {
public:
    explicit ErrorFile(const QString& path) : file_(path) {}
    void Open() {
        if (!file_.open(QIODevice::Append | QIODevice::Text))
            throw db::DbError(QStringLiteral("无法写入异常记录文件:") + file_.fileName());
        Line(QStringLiteral("导入时间:") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        Line(QStringLiteral("未检索到资料"));
    }
    void Line(const QString& text) {
        QStringEncoder gbk("GBK");
        const QByteArray bytes = gbk.encode(text + QLatin1Char('\n'));
        file_.write(bytes);
    }
    bool isOpen() const { return file_.isOpen(); }
    // Where the file ends now, and going back there: the lines of a batch that is undone and run
    // again go with it, so no line is written twice.
    qint64 Mark() {
        if (!file_.isOpen())
            return 0;
        file_.flush();
        return file_.size();
    }
    void Back(qint64 mark) {
        if (!file_.isOpen())
            return;
        file_.flush();
        file_.resize(mark);
    }

private:
    QFile file_;
};

// Whether a title id read from a sheet names a title of the store. Each id is asked once a run, by
// the title's key, inside the batch's transaction; a sheet names few titles many times.
class StoreTitles {
public:
    StoreTitles(db::Connection& c, const QString& store) : c_(c), store_(store) {}
    bool has(int id) {
        const auto known = known_.constFind(id);
        if (known != known_.constEnd())
            return *known;
        const bool found =
            !c_.scalar(QStringLiteral("select 1 from wq_bookinfo where store_no=:s and id=:id"),
                       {{QStringLiteral("s"), store_}, {QStringLiteral("id"), id}})
                 .isNull();
        known_.insert(id, found);
        return found;
    }

private:
    db::Connection& c_;
    QString store_;
    QHash<int, bool> known_;
};

// The report's line for a title id the store has no title of.
UnmatchedRow NoSuchTitle(int row, const QString& idText) {
    return {row, QString(), QStringLiteral("书目编号:") + idText};
}

} // namespace

LoadResult DataLoadWork::LoadCounts(int first, int last, bool check, const QString& errorFile,
                                    std::vector<UnmatchedRow>& unmatched) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    enum { BookId, Lib, LibLow, LibNo, LibPosition, Price, Isbn, SelfNo, Name };
    const std::vector<const TemplateItem*> col = ColumnsOf(
        items_, {"book_id", "lib", "lib_low", "lib_no", "lib_position", "price", "isbn", "self_no", "name"});
    if (!col[Lib])
        return Refused(check ? QStringLiteral("[库存]列数不能为0!") : QStringLiteral("[盘点数]列数不能为0!"));
    if (!col[BookId]) {
        const QString missing = MissingSearchColumn(o_, col[Name], col[Isbn], col[SelfNo]);
        if (!missing.isEmpty())
            return Refused(missing);
    }
    if (!col[LibNo] && o_.LibNo < 0)
        return Refused(QStringLiteral("仓号不对，请重新选择仓库"));
    const QSet<int> warehouses = StoreWarehouses(store);
    const int positionLength =
        ui::ColumnLength(QStringLiteral("wq_libup_history"), QStringLiteral("lib_position"));
    ErrorFile errors(errorFile);
    if (!col[BookId])
        errors.Open();
    // The search, its parts fixed before the rows.
    QString find = QStringLiteral("select first 1 id from wq_bookinfo where store_no=:s");
    const bool byName = o_.BookName && col[Name], byIsbn = o_.IsbnName && col[Isbn],
               bySelf = o_.SelfNoName && col[SelfNo];
    if (byName)
        find += QStringLiteral(" and name=:name");
    if (byIsbn)
        find += QStringLiteral(" and (isbn=:isbn or self_no=:isbn)");
    if (bySelf)
        find += QStringLiteral(" and self_no=:self");
    StoreTitles titles(c, store);
    std::vector<UnmatchedRow> listed;
    // The rows write only to the database, the error file and the list, which a batch run again
    // row by row takes back to where the batch began.
    RowRunner runner(book_, r, Writing::Batched);
    qint64 errorsBefore = 0;
    size_t listedBefore = 0;
    runner.batchState = {[&] {
                             errorsBefore = errors.Mark();
                             listedBefore = listed.size();
                         },
                         [&] {
                             errors.Back(errorsBefore);
                             listed.resize(listedBefore);
                         }};
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        auto text = [&](const TemplateItem* t) { return sheet.text(t); };
        int bookId = 0;
        if (col[BookId]) {
            const QString s = text(col[BookId]);
            if (s.isEmpty())
                return false;
            bookId = sheet.integerOf(*col[BookId], s);
            // An id of no title of this store (another store's, or none at all) counts nothing:
            // the row is skipped and named.
            if (!titles.has(bookId)) {
                listed.push_back(NoSuchTitle(row, s));
                return false;
            }
        } else {
            QVariantMap q{{QStringLiteral("s"), store}};
            if (byName)
                q.insert(QStringLiteral("name"), text(col[Name]));
            if (byIsbn)
                q.insert(QStringLiteral("isbn"), text(col[Isbn]));
            if (bySelf)
                q.insert(QStringLiteral("self"), text(col[SelfNo]));
            QString sql = find;
            const QString price = text(col[Price]);
            if (col[Price] && !price.isEmpty()) {
                q.insert(QStringLiteral("price"), *sheet.decimal(*col[Price], price));
                sql += QStringLiteral(" and price=:price");
            }
            db::Query hit = c.lookup(sql, q);
            if (!hit.next()) {
                // A field is written only when the search used it.
                errors.Line((byIsbn ? text(col[Isbn]) : QString()) + QStringLiteral(":") +
                            (bySelf ? text(col[SelfNo]) : QString()) + QStringLiteral(":") +
                            (byName ? text(col[Name]) : QString()));
                return false;
            }
            bookId = hit.value(0).toInt();
        }
        const QString qtyText = text(col[Lib]);
        if (qtyText.isEmpty())
            return false;
        const int qty = sheet.countOf(*col[Lib], qtyText);
        int libNo = o_.LibNo;
        if (col[LibNo]) {
            const QString s = text(col[LibNo]);
            libNo = s.isEmpty() ? core::G().Gi_LibNo : sheet.integerOf(*col[LibNo], s);
        }
        sheet.checkWarehouse(warehouses, libNo);
        if (check) {
            core::UpdateFstLibOn(c, store, bookId, libNo, qty, QStringLiteral("+"), QString());
            return true;
        }
        const QVariantMap key{
            {QStringLiteral("s"), store}, {QStringLiteral("b"), bookId}, {QStringLiteral("l"), libNo}};
        int lowValue = qty;
        if (col[LibLow]) {
            const QString s = text(col[LibLow]);
            lowValue = s.isEmpty() ? 0 : sheet.countOf(*col[LibLow], s);
        } else {
            // At a title's first count the difference is the count less the stock; without a
            // stock row it is the count either way, so one statement reads both.
            db::Query stock = c.exec(
                QStringLiteral("select u.lib, (select first 1 1 from wq_libup_history h where "
                               "h.store_no=u.store_no and h.book_id=u.book_id and h.lib_no=u.lib_no and "
                               "h.sts='9') from wq_libup u where u.store_no=:s and u.book_id=:b and "
                               "u.lib_no=:l"),
                key);
            if (stock.next() && stock.value(1).isNull() && !stock.value(0).isNull())
                lowValue = qty - stock.value(0).toInt();
        }
        runner.failText = QStringLiteral("出错:行数:") + QString::number(row + 1) +
                          QStringLiteral(" 书目编号:") + QString::number(bookId) +
                          QStringLiteral(" 盘点数:") + QString::number(qty);
        // The shelf position is taken as read, blanks and all.
        const QString position = col[LibPosition] ? sheet.cell(*col[LibPosition]).text : QString();
        if (col[LibPosition])
            sheet.checkLength(*col[LibPosition], position, positionLength);
        c.execSql(
            QStringLiteral("insert into wq_libup_history (book_id,lib,lib_low,store_no,lib_no,sts,sts_time,"
                           "lib_position,operator,trans_flag) values (:b,:q,:low,:s,:l,'9',current_timestamp,"
                           ":p,:op,'0')"),
            {{QStringLiteral("b"), bookId},
             {QStringLiteral("q"), qty},
             {QStringLiteral("low"), lowValue},
             {QStringLiteral("s"), store},
             {QStringLiteral("l"), libNo},
             {QStringLiteral("p"), position},
             {QStringLiteral("op"), core::G().Gs_Operator}});
        return true;
    });
    // The count lines before the refused row stay open and the next ending applies them: the clerk
    // is told how many, not only where the run stopped.
    if (!check && r.Stopped && r.FailedRow > 0)
        r.Message += (r.Message.contains(u'\n') ? QStringLiteral("\n") : QStringLiteral("，")) +
                     (r.Written > 0 ? QStringLiteral("本次已导入此行之前的%1行").arg(r.Written)
                                    : QStringLiteral("本次没有导入任何数据"));
    KeepListedBeforeFailure(listed, r, unmatched);
    return r;
}

LoadResult DataLoadWork::LoadDistCheck(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const auto cols = ColumnsOf(items_, {"order_no", "seq_no", "book_num", "lib_no", "book_id"});
    const TemplateItem *orderCol = cols[0], *seqCol = cols[1], *numCol = cols[2], *libCol = cols[3],
                       *bookCol = cols[4];
    if (!orderCol || !seqCol || !numCol || !libCol)
        return Refused(QStringLiteral("单号、序号、数量和仓号的列数不能为0"));
    const QSet<int> warehouses = StoreWarehouses(store);
    StoreTitles titles(c, store);
    std::vector<UnmatchedRow> listed;
    // The rows write only to the database and the list, which a batch run again row by row
    // takes back to where the batch began.
    RowRunner runner(book_, r, Writing::Batched);
    size_t listedBefore = 0;
    runner.batchState = {[&] { listedBefore = listed.size(); }, [&] { listed.resize(listedBefore); }};
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        // Whole numbers as read: an empty cell is refused like any other that is not one.
        auto integer = [&](const TemplateItem* t) { return sheet.integerOf(*t, sheet.raw(*t)); };
        const QString orderNo = sheet.raw(*orderCol);
        const int seqNo = integer(seqCol), qty = sheet.countOf(*numCol, sheet.raw(*numCol)),
                  libNo = integer(libCol);
        sheet.checkWarehouse(warehouses, libNo);
        const QString where = orderNo + QStringLiteral(":") + QString::number(seqNo);
        db::Query line = c.lookup(
            QStringLiteral("select book_id,book_num,lib_no from wq_sellmemo where store_no=:s "
                           "and order_no=:o and seq_no=:n"),
            {{QStringLiteral("s"), store}, {QStringLiteral("o"), orderNo}, {QStringLiteral("n"), seqNo}});
        if (!line.next()) {
            listed.push_back(
                {row, bookCol ? sheet.raw(*bookCol) : QString(), where + QStringLiteral("没有记录")});
            return true;
        }
        const int bookId = bookCol ? integer(bookCol) : line.value(0).toInt();
        const int lineNum = line.value(1).toInt(), lineLib = line.value(2).toInt();
        line.finish();
        // A title id of the sheet that names no title of this store checks nothing: the row is
        // skipped and named.
        if (bookCol && !titles.has(bookId)) {
            listed.push_back(NoSuchTitle(row, sheet.raw(*bookCol)));
            return false;
        }
        core::UpdateFstLibOn(c, store, bookId, libNo, qty, QStringLiteral("+"), QString());
        if (lineLib != libNo)
            listed.push_back({row, QString::number(bookId), where + QStringLiteral("仓号改变")});
        else if (lineNum != qty)
            listed.push_back({row, QString::number(bookId), where + QStringLiteral("数量改变")});
        return true;
    });
    KeepListedBeforeFailure(listed, r, unmatched);
    return r;
}

} // namespace retail
