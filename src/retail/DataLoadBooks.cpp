// 导入书目, 批量删除书目 and 特殊处理: the title catalogue from a sheet.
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
#include <QSet>
#include <QStringEncoder>
#include <cmath>
#include <functional>
#include <optional>

namespace retail {

using namespace load;

namespace {

// What the file-format rules make of a row's ISBN cell: the value stored, the row's ISBN for the
// search and the derived own number.
struct IsbnRuleResult {
    QString value;
    QString rowIsbn;
    // Goes only into the self-number search; the self_no column is written from its own cell or
    // from derived digits.
    QString selfNo;
};

QString Check(const QString& body) {
    return core::IsbnCheckDigit(body);
}

// Throws when the text is not a whole number, empty text included. Some callers drop the result
// and call it only for that check. LoadBooks catches the exception and reports the row.
int ShortNumber(const QString& s) {
    bool ok = false;
    const int n = s.toInt(&ok);
    if (!ok)
        throw std::invalid_argument("short code is not a number");
    return n;
}

// Starts from the cell and the row's ISBN as given and lets one branch rework them. A format
// without a branch, such as 特殊处理, passes all three values through unchanged.
IsbnRuleResult ApplyFileFormat(const QString& format, const QString& cell, QString rowIsbn, QString selfNo,
                               const QString& pubNo, bool noneLastChar) {
    IsbnRuleResult r{cell, rowIsbn, selfNo};
    const QString P = pubNo.trimmed();
    // Builds 7 + publisher number + part and appends the check digit. For a ten-digit ISBN the
    // body must have nine digits: publisher 302 and part 12345 give 730212345. The stored value
    // and the search value become the same.
    auto rebuild = [&](const QString& part) {
        const QString body = QStringLiteral("7") + P + part;
        r.value = body + Check(body);
        r.rowIsbn = r.value;
    };
    if (format == u"标准") {
        r.value = cell.toUpper();
    } else if (format == u"高等教育") {
        QString s = rowIsbn.replace(QStringLiteral("　"), QStringLiteral(" "));
        // One to three digits are padded to four, so 57 becomes 0057; anything that short that is
        // not a number throws.
        if (!s.isEmpty() && s.size() <= 3)
            s = QStringLiteral("%1").arg(ShortNumber(s), 4, 10, QLatin1Char('0'));
        const bool digit = !s.isEmpty() && s.at(0).isDigit();
        if (noneLastChar) {
            // The sheet's number has no check digit here. Four digits follow 70400 and five follow
            // 7040, so either way the body has nine digits before the digit is computed: 0057
            // gives 704000057.
            if (s.size() < 6 && digit) {
                r.selfNo = s;
                const QString body = (s.size() == 5 ? QStringLiteral("7040") : QStringLiteral("70400")) + s;
                r.rowIsbn = body + Check(body);
            } else {
                // A longer number, or one not starting with a digit, is taken whole as both the
                // self number and the search value.
                r.selfNo = s.remove(u'-');
                r.rowIsbn = r.selfNo;
            }
        } else if (s.size() < 8 && digit) {
            // The last character is already the check digit, so none is computed: 123456 gives
            // self number 12345 and ISBN 7040123456.
            r.selfNo = s.left(5);
            r.rowIsbn = QStringLiteral("7040") + s.left(5) + s.right(1);
        } else {
            r.selfNo = s;
            r.rowIsbn = s;
        }
    } else if (format == u"电子工业") {
        // Cuts the title number down to four digits: 12345 gives 2345, and 1234567 gives 3456.
        // Other lengths go on as they are, and ShortNumber then refuses what is not a number.
        QString s = rowIsbn;
        if (s.size() == 5)
            s = s.mid(1, 4);
        else if (s.size() == 7)
            s = s.mid(2, 4);
        ShortNumber(s);
        rebuild(s);
    } else if (format == u"清华大学") {
        // Brings the title number to five digits: 1234 becomes 01234, and 1234567 keeps its first
        // five, 12345.
        QString s = rowIsbn;
        if (s.size() == 4 || s.size() == 6)
            s = QStringLiteral("0") + s;
        else if (s.size() == 7)
            s = s.left(5);
        ShortNumber(s);
        rebuild(s);
    } else if (format == u"人民邮电") {
        r.value = cell;
        r.value.remove(u'-');
    } else if (format == u"水利水电") {
        if (rowIsbn.size() == 11) {
            r.value = QStringLiteral("7") + rowIsbn;
            r.rowIsbn = r.value;
        } else {
            // Drops the first two characters and the last one, so 1212345 gives 1234. Three
            // characters or fewer leave an empty text, which ShortNumber refuses.
            const QString s = rowIsbn.size() > 3 ? rowIsbn.mid(2, rowIsbn.size() - 3) : QString();
            ShortNumber(s);
            rebuild(s);
        }
    } else if (format == u"图书馆") {
        // Cuts everything from the first slash on and then the hyphens: 7-302-12345-4/TP becomes
        // 7302123454. The stored value keeps its letter case, while the search value is
        // upper-cased.
        QString v = cell;
        const int slash = v.indexOf(u'/');
        if (slash >= 0)
            v.truncate(slash);
        r.value = v.remove(u'-');
        r.rowIsbn = r.value.toUpper();
    } else if (format == u"标准书号") {
        // Hyphens go first, because the length tests count characters. Text after a full
        // 13-character 9787 number or a 10-character number starting with 7 is cut off; other
        // prefixes are not shortened.
        QString v = cell;
        v.remove(u'-');
        if (v.startsWith(u"9787") && v.size() > 13)
            v.truncate(13);
        else if (v.startsWith(u'7') && v.size() > 10)
            v.truncate(10);
        r.value = v;
        r.rowIsbn = v.toUpper();
    } else if (format == u"其它") {
        // Pads the title number so that it and the publisher number make eight digits, nine with
        // the leading 7. Publisher 302 with 1234 is seven digits, so the part becomes 01234.
        QString s = rowIsbn;
        if (P.size() + s.size() == 7)
            s = QStringLiteral("0") + s;
        else if (P.size() + s.size() == 6)
            s = QStringLiteral("00") + s;
        ShortNumber(s);
        rebuild(s);
    }
    return r;
}

} // namespace

// Checks the whole template before the first row, then takes each row one of three ways: update
// the title with the sheet's id, add stock to a title the search finds, or insert a new title. The
// row function returns true only for an insert.
LoadResult DataLoadWork::LoadBooks(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    Q_UNUSED(unmatched);
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    // Raises the id counter to the store's highest title id before NewIds draws on it. A store
    // without titles gives null and leaves the counter alone.
    if (o_.LoadCheck) {
        const QVariant top = c.scalar(QStringLiteral("select max(id) from wq_bookinfo where store_no=:s"),
                                      {{QStringLiteral("s"), store}});
        if (!top.isNull())
            core::RaiseMaxIdTo(QStringLiteral("BOOKINFO"), top.toInt());
    }
    const QString op = o_.AddLib ? QStringLiteral("+") : QString();
    // The names follow the order of the list given to ColumnsOf, so the two must change together.
    // An entry is null when the template does not use that field.
    enum { Name, Isbn, SelfNo, Price, Publish, SelfClass, Id, Lib, Bcontent, FstPrice };
    const std::vector<const TemplateItem*> col =
        ColumnsOf(items_, {"name", "isbn", "self_no", "price", "publish", "self_class", "id", "lib",
                           "bcontent", "fst_price"});
    if (!col[Name])
        return Refused(QStringLiteral("书名的列数不能为0"));
    if (o_.QueryBookLib) {
        // Price alone is not enough: it narrows a search by name, ISBN or self number but does not
        // count as one of the choices.
        if (!o_.IsbnName && !o_.BookName && !o_.SelfNoName)
            return Refused(QStringLiteral("检索书名/ISBN/自编号必须选一项"));
        const QString missing = MissingSearchColumn(o_, col[Name], col[Isbn], col[SelfNo]);
        if (!missing.isEmpty())
            return Refused(missing);
    }
    // Every other field must be a column of the catalogue that this import does not fill itself.
    const QSet<QString> columns = TableColumns(QStringLiteral("wq_bookinfo"));
    // The first four always join the insert's column list further down, and book_class joins it
    // when the options give one, so a template field of the same name would appear there twice.
    static const QSet<QString> ownColumns{"name_jp", "busi_class", "store_no", "ctype", "book_class"};
    std::vector<const TemplateItem*> written;
    for (const TemplateItem& t : items_) {
        // These three are not bound with the written fields: the id becomes v0, lib goes to the
        // stock calls and bcontent to wq_bookimg.
        if (t.field_name == u"id" || t.field_name == u"lib" || t.field_name == u"bcontent")
            continue;
        if (!columns.contains(t.field_name) || ownColumns.contains(t.field_name))
            return Refused(FieldRefused(t, QStringLiteral("书目")));
        // Points into items_, which must therefore stay unchanged until the run is over.
        written.push_back(&t);
    }
    // A text longer than its column is refused naming the column, before any statement sees it.
    std::vector<int> lengths;
    // Runs parallel to written: lengths[i] is the limit for written[i].
    for (const TemplateItem* t : written)
        lengths.push_back(ui::ColumnLength(QStringLiteral("wq_bookinfo"), t->field_name));
    // Zeroes the whole warehouse first, so titles missing from the sheet end with no stock there.
    // It stands after the last template check, so a refused template leaves the stock as it was.
    if (col[Lib] && o_.AllLib) {
        c.execSql(QStringLiteral("update wq_libup set lib=0 where store_no=:s and lib_no=:l"),
                  {{QStringLiteral("s"), store}, {QStringLiteral("l"), o_.LibNo}});
        r.StockZeroed = true;
    }

    // The insert, its column list fixed by the template (checked names only).
    QStringList insertCols{QStringLiteral("id")};
    for (const TemplateItem* t : written)
        insertCols << t->field_name;
    // These flags decide both which columns are added here and which values each row binds, so
    // list and values stay in step. They are fixed before the rows because one insert statement
    // serves them all.
    const bool defPrice = !col[Price], defPublish = !col[Publish];
    const bool defSelfClass = !col[SelfClass] && !o_.SdFind.trimmed().isEmpty();
    const bool defSelfNo = !col[SelfNo] && o_.AutoCreSelfNo;
    const bool defBookClass = !o_.BookClass.trimmed().isEmpty();
    if (defPrice)
        insertCols << QStringLiteral("price");
    if (defPublish)
        insertCols << QStringLiteral("publish");
    if (defSelfClass)
        insertCols << QStringLiteral("self_class");
    if (defSelfNo)
        insertCols << QStringLiteral("self_no");
    if (defBookClass)
        insertCols << QStringLiteral("book_class");
    insertCols << QStringLiteral("name_jp") << QStringLiteral("busi_class") << QStringLiteral("store_no")
               << QStringLiteral("ctype");
    if (!col[FstPrice])
        insertCols << QStringLiteral("fst_price");
    const QString insertSql = InsertSql(QStringLiteral("wq_bookinfo"), insertCols);

    // Ids: from the sheet, or ranges reserved as the rows come.
    NewIds ids(QStringLiteral("BOOKINFO"), col[Id] != nullptr, last);

    // The publishers of the ISBNs' codes, each asked for once in the run.
    QHash<QString, QString> publishers;
    // Nothing a row does reaches outside the transaction, so a batch runs under one savepoint.
    RowRunner runner(book_, r, Writing::Batched);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        auto text = [&](const TemplateItem* t) { return sheet.text(t); };
        int id = 0;
        // Without an id column the id stays 0 and a number is drawn only when the title is
        // inserted.
        if (col[Id]) {
            id = sheet.integer(col[Id]);
            if (id <= 0)
                sheet.refuse(*col[Id], text(col[Id]), QStringLiteral("不是书目编号"));
        }
        // Upper case without hyphens, so 7-302-12345-x is compared as 730212345X.
        QString rowIsbn = text(col[Isbn]).toUpper().remove(u'-');
        QString selfNo = text(col[SelfNo]);
        const QString priceText = text(col[Price]);
        QString bookName;
        QVariantMap p;
        for (size_t i = 0; i < written.size(); ++i) {
            const TemplateItem& t = *written[i];
            QString v = text(&t);
            QVariant bound;
            // The discount fields are recognised by name before the item type is looked at, so
            // they are normalised whatever type the template gives them.
            if (t.field_name == u"discount" || t.field_name == u"in_discount" ||
                t.field_name == u"sale_discount") {
                bool ok = false;
                const double d = NormalizeDiscount(v, &ok);
                if (!ok)
                    sheet.refuse(t, v, QStringLiteral("不是折扣"));
                bound = d;
            } else if (t.item_type == u"D") {
                // An empty date is bound as a null that still carries the date-time type.
                if (v.isEmpty()) {
                    bound = QVariant(QMetaType(QMetaType::QDateTime));
                } else {
                    const QDateTime d = ParseDateTime(DateFieldText(v, sheet.cell(t).date.has_value()));
                    if (!d.isValid())
                        sheet.refuse(t, v, QStringLiteral("不是日期"));
                    bound = d;
                }
            } else if (t.item_type == u"F" || t.item_type == u"N") {
                bound = sheet.number(t, v, 0.0);
            } else {
                // Apostrophes are removed before bookName is taken, so the search and the pinyin
                // initials use the name exactly as it is stored.
                if (t.field_name == u"author" || t.field_name == u"name")
                    v.remove(u'\'');
                if (t.field_name == u"name")
                    bookName = v;
                // The publisher found through the ISBN replaces the sheet's; the sheet's text
                // stays when none is found.
                if (t.field_name == u"publish" && col[Isbn] && o_.IsbnQryPublish) {
                    const QString found = GetPublisherByIsbn(rowIsbn, &publishers);
                    if (!found.isEmpty())
                        v = found;
                }
                // An empty ISBN skips the rule, since several formats would throw on it. Otherwise
                // the reworked rowIsbn and selfNo replace the row's own for the search and the
                // defaults below.
                if (t.field_name == u"isbn" && !v.isEmpty()) {
                    try {
                        const IsbnRuleResult ir =
                            ApplyFileFormat(o_.FileFormat, v, rowIsbn, selfNo, o_.PubNo, o_.NoneLastChar);
                        v = ir.value;
                        rowIsbn = ir.rowIsbn;
                        selfNo = ir.selfNo;
                    } catch (const std::exception&) {
                        // Turns the rule's exception into a refusal of this row that names the
                        // ISBN, title and price.
                        throw BadCell{QStringLiteral("生成ISBN出错:行数:") + QString::number(row + 1) +
                                      QStringLiteral(" :") + rowIsbn + QStringLiteral(":") + bookName +
                                      QStringLiteral(":") + priceText};
                    }
                }
                // Measured after the apostrophes, the publisher and the ISBN rule have had their
                // effect, so the limit applies to the text that is stored.
                sheet.checkLength(t, v, lengths[i]);
                bound = v;
            }
            p.insert(QStringLiteral("v%1").arg(i + 1), bound);
        }
        // Comes after the loop because the file-format rule may change rowIsbn. The row's cells
        // have been checked by then, so a bad one is refused even in a row that would be skipped.
        if (rowIsbn.isEmpty() && o_.NoIsbn)
            return false;
        const QVariantMap storeKey{{QStringLiteral("s"), store}, {QStringLiteral("id"), id}};
        // An id that already names a title of the store updates that title instead of inserting.
        // Only ISBN, name, initials and price are changed; the row's other fields and its stock
        // count are not used.
        if (col[Id] &&
            c.scalar(QStringLiteral("select count(*) from wq_bookinfo where store_no=:s and id=:id"),
                     storeKey)
                    .toInt() > 0) {
            QVariantMap u = storeKey;
            u.insert(QStringLiteral("isbn"), rowIsbn);
            u.insert(QStringLiteral("name"), bookName);
            u.insert(QStringLiteral("jp"), core::GetPinyinInitials(bookName));
            const std::optional<double> price =
                col[Price] ? sheet.decimal(*col[Price], priceText) : std::nullopt;
            // A price that yields no value is bound as null, and coalesce in the statement then
            // keeps the title's present price.
            u.insert(QStringLiteral("price"), price ? QVariant(*price) : QVariant());
            c.execSql(QStringLiteral("update wq_bookinfo set isbn=:isbn, name=:name, name_jp=:jp, "
                                     "price=coalesce(:price, price), "
                                     "trans_flag=case when trans_flag='1' then '2' else trans_flag end "
                                     "where store_no=:s and id=:id"),
                      u);
            ids.taken(id);
            return false;
        }
        // The defaults, in the order of the column list.
        int n = static_cast<int>(written.size()) + 1;
        // Each call takes the next number, so the calls must keep the exact order in which
        // insertCols was filled, under the same conditions.
        auto put = [&](const QVariant& v) { p.insert(QStringLiteral("v%1").arg(n++), v); };
        QString derivedSelfNo;
        // Takes the five digits before the check digit: 7302123454 and 9787302123453 both give
        // 12345. Any other length leaves it empty.
        if (rowIsbn.size() == 10)
            derivedSelfNo = rowIsbn.mid(4, 5);
        else if (rowIsbn.size() == 13)
            derivedSelfNo = rowIsbn.mid(7, 5);
        if (defPrice)
            put(0.0);
        // The publisher set in the options wins; without one it is looked up by ISBN, and a row
        // without an ISBN gets an empty text.
        if (defPublish)
            put(!o_.PublishFind.trimmed().isEmpty()
                    ? o_.PublishFind.trimmed()
                    : (rowIsbn.isEmpty() ? QString() : GetPublisherByIsbn(rowIsbn, &publishers)));
        if (defSelfClass)
            put(o_.SdFind.trimmed());
        if (defSelfNo) {
            put(derivedSelfNo);
            // A search by self number must look for the same number the insert would store.
            selfNo = derivedSelfNo;
        }
        if (defBookClass)
            put(o_.BookClass.trimmed());
        put(core::GetPinyinInitials(bookName));
        put(o_.BusiClass.trimmed());
        put(store);
        put(QStringLiteral("1"));
        if (!col[FstPrice])
            put(1.0);
        const int qty = sheet.count(col[Lib]);
        // The chosen criteria are joined with "and" inside this store, so a title must meet them
        // all to count as found.
        if (o_.QueryBookLib) {
            QString where = QStringLiteral("select first 1 id from wq_bookinfo where store_no=:s");
            QVariantMap q{{QStringLiteral("s"), store}};
            if (o_.BookName) {
                where += QStringLiteral(" and name=:name");
                q.insert(QStringLiteral("name"), bookName);
            }
            if (o_.IsbnName) {
                // A row without an ISBN matches only titles that have none, stored either as empty
                // text or as null.
                if (rowIsbn.isEmpty()) {
                    where += QStringLiteral(" and (isbn='' or isbn is null)");
                } else {
                    where += QStringLiteral(" and isbn=:isbn");
                    q.insert(QStringLiteral("isbn"), rowIsbn);
                }
            }
            if (o_.SelfNoName) {
                where += QStringLiteral(" and self_no=:self");
                q.insert(QStringLiteral("self"), selfNo);
            }
            // An empty price cell searches for the titles without a price.
            if (col[Price]) {
                where += QStringLiteral(" and price=:price");
                q.insert(QStringLiteral("price"), sheet.decimal(*col[Price], priceText).value_or(0.0));
            }
            runner.Statement(where, q);
            db::Query hit = c.lookup(where, q);
            if (hit.next()) {
                const int bookId = hit.value(0).toInt();
                // The id has been read, so the query is closed before further statements run.
                hit.finish();
                // A title that was found keeps its fields; only this format writes one of them,
                // self_class.
                if (o_.FileFormat == u"特殊处理")
                    c.execSql(
                        QStringLiteral("update wq_bookinfo set self_class=:c, "
                                       "trans_flag=case when trans_flag='1' then '2' else trans_flag end "
                                       "where store_no=:s and id=:id"),
                        {{QStringLiteral("c"), o_.SdFind},
                         {QStringLiteral("s"), store},
                         {QStringLiteral("id"), bookId}});
                // Without a stock column there is nothing more to do for a known title.
                if (!col[Lib])
                    return false;
                core::UpdateLibOn(c, store, bookId, o_.LibNo, qty, op, QString());
                // Known titles are counted apart, and the false below keeps them from counting as
                // inserted.
                ++r.LibUpdated;
                return false;
            }
        }
        // Reached only by rows that really insert, so skipped and matched rows use up no new id.
        const int newId = ids.id(id, row);
        p.insert(QStringLiteral("v0"), newId);
        runner.Statement(insertSql, p);
        c.execSql(insertSql, p);
        // A title under a new id from the counter has no stock row yet; an id from the sheet may
        // have one left.
        if (col[Id])
            core::UpdateLibOn(c, store, newId, o_.LibNo, qty, op, QString());
        else
            core::CreateLibOn(c, store, newId, o_.LibNo, qty, op, QString());
        // The description is kept in its own table as UTF-8 bytes; an empty one writes no row.
        if (col[Bcontent]) {
            QString content = text(col[Bcontent]);
            content.remove(u'\'');
            if (!content.isEmpty())
                c.execSql(QStringLiteral("insert into wq_bookimg (store_no,book_id,btype,bcontent) "
                                         "values (:s,:id,'2',:b)"),
                          {{QStringLiteral("s"), store},
                           {QStringLiteral("id"), newId},
                           {QStringLiteral("b"), content.toUtf8()}});
        }
        ids.taken(newId);
        return true;
    });
    ids.finish();
    return r;
}

// Deletes the titles named by id together with their stock and stock history. Ids that match no
// title of the store are reported instead.
LoadResult DataLoadWork::DeleteBooks(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    LoadResult r;
    const TemplateItem* idCol = ColumnsOf(items_, {"book_id"})[0];
    if (!idCol)
        return Refused(QStringLiteral("书目编号的列数不能为0"));
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const int stores = core::G().Gi_StoreCnt;
    std::vector<UnmatchedRow> listed;
    RowRunner runner(book_, r, Writing::RowByRow);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const QString text = sheet.text(idCol);
        if (text.isEmpty())
            return false;
        const int id = sheet.integerOf(*idCol, text);
        const QVariantMap key{{QStringLiteral("s"), store}, {QStringLiteral("id"), id}};
        // The number of deleted rows shows whether the title existed, so no query is needed first.
        // At zero the row is listed, and stock and history stay untouched.
        if (c.execSql(QStringLiteral("delete from wq_bookinfo where store_no=:s and id=:id"), key) == 0) {
            listed.push_back({sheet.index(), QStringLiteral("书目编号:") + QString::number(id), QString()});
            return false;
        }
        c.execSql(QStringLiteral("delete from wq_libup where store_no=:s and book_id=:id"), key);
        c.execSql(QStringLiteral("delete from wq_libup_history where store_no=:s and book_id=:id"), key);
        if (stores > 0)
            core::QueueBookChange(store, id, core::ChangeQueueKind::BookDeleted);
        return true;
    });
    // The rows were gathered in a local list because what goes to the caller depends on how the
    // run ended, which only r tells now.
    KeepListedBeforeFailure(listed, r, unmatched);
    return r;
}

LoadResult DataLoadWork::MarkPacks(int first, int last) {
    LoadResult r;
    db::Connection& c = Db();
    // No template: the name in column A, the ISBN in B, the mark in U.
    const TemplateItem name{1, QStringLiteral("A"), QStringLiteral("name"), 1, QStringLiteral("C")};
    const TemplateItem isbn{2, QStringLiteral("B"), QStringLiteral("isbn"), 2, QStringLiteral("C")};
    // U is the 21st letter, hence column 21.
    const TemplateItem mark{3, QStringLiteral("U"), QStringLiteral("pack"), 21, QStringLiteral("C")};
    RowRunner runner(book_, r, Writing::WholeRange, QStringLiteral("本次没有标记任何书目"));
    runner.Run(first, last, [&](const SheetRow& sheet) {
        // Only the exact text 1 marks a title; a row with anything else is passed over.
        if (sheet.text(&mark) != u"1")
            return false;
        c.execSql(QStringLiteral("update wq_bookinfo set pack=1, "
                                 "trans_flag=case when trans_flag='1' then '2' else trans_flag end "
                                 "where name=:n and isbn=:i"),
                  {{QStringLiteral("n"), sheet.text(&name)}, {QStringLiteral("i"), sheet.text(&isbn)}});
        return false;
    });
    return r;
}

} // namespace retail
