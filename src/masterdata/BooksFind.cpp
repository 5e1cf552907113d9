/*
 * Builds the statement of the book search from the filled criteria, and writes to the catalogue
 * for periodical issues and the show/hide switch. BuildBooksFindSql collects small conditions,
 * joins them and adds the order; BooksFindCountSql later cuts that finished statement apart, so
 * the two must agree on how it ends. A duplicate check needs a view made beforehand from
 * SameBookViewSql, with the same number of characters in the criteria. Nothing is kept between
 * calls. The two writing functions each open their own transaction on the main database and commit
 * as their last database step.
 */
#include "masterdata/BooksFind.h"

#include "core/BookChanges.h"
#include "core/BookCodes.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Transaction.h"

#include <stdexcept>

namespace masterdata {

namespace {

// The text stops after "from" so that the duplicate view can be put in front of the tables. The
// conditions below rely on the aliases a, b and c. In the result isbn_class is the dictionary
// word, not the number stored with the book.
const char* const kSelectList =
    "select a.id,a.isbn,a.self_no,a.name,a.publish,a.book_class,a.pack,a.busi_class,a.price,a.discount,"
    "a.self_class,a.publish_date,a.page_word,a.issue_no,a.seq_no,a.book_set,a.author,"
    "a.pub_time,a.translator,a.book_size,a.print_time,a.seri_name,a.cover,a.paper_count,a.print_count,"
    "a.media,a.remark,a.store_no,a.trans_flag,a.trans_time,a.name_jp,"
    "a.in_price,a.cost_price,a.fst_lib,a.fst_price,a.in_discount,a.ctype,a.sts,a.sts_time,a.input_time,"
    "a.end_time,a.sale_discount,a.in_mode,a.last_uptname, b.key_word isbn_class from ";

// The name is the placeholder in the text without its colon: "a.id =:f_id" goes with "f_id". The
// conditions end up in one statement, so each value needs a name of its own.
core::SqlCondition Bound(const QString& text, const QString& name, const QVariant& value) {
    return core::SqlCondition{text, {{name, value}}};
}

// A number field of the criteria; the message names the field when it holds no number.
double NumberOf(const QString& text, const QString& message) {
    // An empty text also leaves ok false, so the callers leave out blank fields before coming
    // here. "12.5" gives 12.5, while "1.2.3" throws.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(message.toStdString());
    return v;
}

// The value is where a day begins or ends (core::PeriodStart, core::PeriodEnd): "after" counts
// from it, "before" stops short of it.
core::SqlCondition DateCondition(const QString& column, const std::optional<BookFindDate>& d,
                                 const QString& name) {
    // The date must be set, as it is read without a test. Any Op other than ">" is taken as "<".
    // For a.input_time and ">" the text becomes "a.input_time>=:pr_Input_Date".
    const QString op = d->Op == QLatin1String(">") ? QStringLiteral(">=") : QStringLiteral("<");
    return Bound(column + op + QLatin1Char(':') + name, name, d->Value);
}

} // namespace

// An entry's place in this list picks its column in BookFindSortColumn, so both lists must be
// changed together and kept in the same order.
QStringList BookFindSortEntries() {
    return {QStringLiteral("名称"),     QStringLiteral("出版社"),     QStringLiteral("ISBN"),
            QStringLiteral("自编号"),   QStringLiteral("定价"),       QStringLiteral("书目编号"),
            QStringLiteral("ISNB类别"), QStringLiteral("自定义类别"), QStringLiteral("图书状态"),
            QStringLiteral("状态时间")};
}

QString BookFindSortColumn(const QString& SortText) {
    static const QStringList columns{QStringLiteral("a.name"),       QStringLiteral("a.publish"),
                                     QStringLiteral("a.isbn"),       QStringLiteral("a.self_no"),
                                     QStringLiteral("a.price"),      QStringLiteral("a.id"),
                                     QStringLiteral("a.isbn_class"), QStringLiteral("a.self_class"),
                                     QStringLiteral("a.sts"),        QStringLiteral("a.sts_time")};
    // "定价" stands at index 4 and gives a.price. The result is one of the fixed names, never the
    // text passed in; this matters because the order clause cannot be bound like a value.
    const int i = BookFindSortEntries().indexOf(SortText);
    return i < 0 ? QStringLiteral("a.id") : columns.at(i);
}

bool HasBookFindCondition(const BookFindCriteria& c) {
    for (const QString* t : {&c.Publish, &c.Name, &c.NameJp, &c.Isbn, &c.BookId, &c.SelfNo, &c.SelfClass,
                             &c.BookClass, &c.Media, &c.IsbnClass, &c.BusiClass, &c.Author, &c.Translator,
                             &c.SeriName, &c.PriceFrom, &c.PriceTo, &c.SeqNo, &c.InMode})
        if (!t->trimmed().isEmpty())
            return true;
    // The issue number is tested untrimmed, as in BuildBooksFindSql, so blanks count here too.
    // "全部" adds no condition there and is no criterion here. SameBookView has to be filled in
    // before this is asked, or a duplicate check alone looks like an empty search.
    return !c.IssueNo.isEmpty() || (!c.ShowType.isEmpty() && c.ShowType != QStringLiteral("全部")) ||
           c.PubDate || c.InputDate || c.StsTime || c.NonNormalSts || !c.SameBookView.isEmpty();
}

QString SameBookViewSql(int SameNameNum) {
    // For 3 the expression is substring(name,1,3)+'%', a pattern for "like"; for 0 it is the plain
    // name, compared with "=". BuildBooksFindSql makes the same choice from SameNameNum.
    const QString expr = SameNameNum <= 0 ? QStringLiteral("name")
                                          : QStringLiteral("substring(name,1,%1)+'%'").arg(SameNameNum);
    // The expression is repeated in the group by because SQL Server accepts there only what is
    // grouped, not a select item's position. Groups of one book are dropped by the having clause.
    return QStringLiteral("select store_no,") + expr + QStringLiteral(",price,publish") +
           QStringLiteral(" from wq_bookinfo group by store_no,") + expr + QStringLiteral(",price,publish") +
           QStringLiteral(" having count(*)>1");
}

core::SqlCondition BooksFindCountSql(const core::SqlCondition& search) {
    QString text = search.text;
    // A search that finds nothing is counted without reading too.
    const QString stop = core::sql::StopAtNoRows();
    // The stop text may be empty, and every text ends with an empty one, hence the first test.
    const bool findsNone = !stop.isEmpty() && text.endsWith(stop);
    // The last " order by " is the one BuildBooksFindSql added. Cutting there also removes the
    // stop text behind it, which is why it is put back afterwards.
    const qsizetype order = text.lastIndexOf(QLatin1String(" order by "));
    if (order > 0)
        text.truncate(order);
    if (findsNone)
        text += stop;
    // The parameters go along unchanged, since the part cut off holds none.
    return {QStringLiteral("select count(*) as cnt from (") + text + u')', search.params};
}

core::SqlCondition BuildBooksFindSql(const BookFindCriteria& c) {
    std::vector<core::SqlCondition> parts;
    const QString mode = c.MatchMode;
    // A blank value adds no condition, whatever the match mode is. The helpers capture by
    // reference and append to parts, so the order of the calls below is the order of the
    // conditions.
    auto match = [&](const QString& column, const QString& value, const QString& name) {
        if (!value.trimmed().isEmpty())
            parts.push_back(core::BuildMatchCondition(column, value, mode, QStringLiteral("2"), name));
    };
    auto equals = [&](const QString& column, const QString& value, const QString& name) {
        if (!value.trimmed().isEmpty())
            parts.push_back(Bound(column + QStringLiteral("=:") + name, name, value.trimmed()));
    };

    if (!c.SameBookView.isEmpty()) {
        // The view is listed beside the book table without a join clause of its own, so these
        // conditions are what ties the two together. Without them each book would be paired with
        // every row of the view.
        parts.push_back(core::SqlCondition{c.SameNameNum <= 0 ? QStringLiteral("a.name = c.name")
                                                              : QStringLiteral("a.name like c.name"),
                                           {}});
        parts.push_back(core::SqlCondition{
            QStringLiteral("a.store_no=c.store_no and a.publish=c.publish and a.price=c.price"), {}});
    }
    // Publisher, pinyin and ISBN are turned to upper case before matching; the title and the other
    // matched fields go in as typed.
    match(QStringLiteral("a.publish"), c.Publish.trimmed().toUpper(), QStringLiteral("f_publish"));
    match(QStringLiteral("a.name"), c.Name, QStringLiteral("f_name"));
    match(QStringLiteral("a.name_jp"), c.NameJp.trimmed().toUpper(), QStringLiteral("f_name_jp"));
    match(QStringLiteral("a.isbn"), c.Isbn.trimmed().toUpper(), QStringLiteral("f_isbn"));
    if (!c.BookId.trimmed().isEmpty())
        parts.push_back(Bound(QStringLiteral("a.id =:f_id"), QStringLiteral("f_id"),
                              NumberOf(c.BookId, QStringLiteral("书目编号不是有效的数字"))));
    match(QStringLiteral("a.self_no"), c.SelfNo, QStringLiteral("f_self_no"));
    equals(QStringLiteral("a.self_class"), c.SelfClass, QStringLiteral("f_self_class"));
    equals(QStringLiteral("a.book_class"), c.BookClass, QStringLiteral("f_book_class"));
    // A cover of -1 marks a hidden book. "全部" and an empty ShowType match neither branch and so
    // leave both kinds in.
    if (c.ShowType == QStringLiteral("在用目录"))
        parts.push_back(core::SqlCondition{QStringLiteral("a.cover<>-1"), {}});
    else if (c.ShowType == QStringLiteral("不显目录"))
        parts.push_back(core::SqlCondition{QStringLiteral("a.cover=-1"), {}});
    equals(QStringLiteral("a.media"), c.Media, QStringLiteral("f_media"));
    bool matchesNone = false;
    if (!c.IsbnClass.trimmed().isEmpty()) {
        // The book row stores the class as a dictionary number, so the word is translated first. A
        // negative key means the word was not found.
        const int key = core::GetDictKeyId(QStringLiteral("WQ_ISBN"), c.IsbnClass);
        matchesNone = key < 0;
        // A word that is no ISBN class matches no book.
        parts.push_back(key < 0 ? core::SqlCondition{QStringLiteral("1=0"), {}}
                                : Bound(QStringLiteral("a.isbn_class=:pr_ISBN_Class"),
                                        QStringLiteral("pr_ISBN_Class"), key));
    }
    equals(QStringLiteral("a.busi_class"), c.BusiClass, QStringLiteral("f_busi_class"));
    match(QStringLiteral("a.author"), c.Author, QStringLiteral("f_author"));
    match(QStringLiteral("a.translator"), c.Translator, QStringLiteral("f_translator"));
    match(QStringLiteral("a.seri_name"), c.SeriName, QStringLiteral("f_seri_name"));
    if (!c.PriceFrom.trimmed().isEmpty())
        parts.push_back(Bound(QStringLiteral("a.price>=:f_price_l"), QStringLiteral("f_price_l"),
                              NumberOf(c.PriceFrom, QStringLiteral("定价不是有效的数字"))));
    if (!c.PriceTo.trimmed().isEmpty())
        parts.push_back(Bound(QStringLiteral("a.price<=:f_price_s"), QStringLiteral("f_price_s"),
                              NumberOf(c.PriceTo, QStringLiteral("定价不是有效的数字"))));
    // The issue number counts even as blanks: it then finds the books without one.
    if (!c.IssueNo.isEmpty())
        parts.push_back(Bound(QStringLiteral("a.issue_no=:f_issue_no"), QStringLiteral("f_issue_no"),
                              c.IssueNo.trimmed()));
    equals(QStringLiteral("a.seq_no"), c.SeqNo, QStringLiteral("f_seq_no"));
    equals(QStringLiteral("a.in_mode"), c.InMode, QStringLiteral("f_in_mode"));
    if (c.PubDate)
        parts.push_back(
            DateCondition(QStringLiteral("a.publish_date"), c.PubDate, QStringLiteral("pr_Publish_Date")));
    if (c.InputDate)
        parts.push_back(
            DateCondition(QStringLiteral("a.input_time"), c.InputDate, QStringLiteral("pr_Input_Date")));
    if (c.StsTime)
        parts.push_back(DateCondition(QStringLiteral("a.sts_time"), c.StsTime, QStringLiteral("sts_time")));
    // '0' is the state CreateMagazineIssues gives to a new book.
    if (c.NonNormalSts)
        parts.push_back(core::SqlCondition{QStringLiteral("a.sts<>'0'"), {}});
    // The store condition goes to the front of the list, ahead of the duplicate view's conditions.
    // It is the one criterion HasBookFindCondition does not count.
    if (!c.StoreNo.trimmed().isEmpty())
        parts.insert(parts.begin(), Bound(QStringLiteral("a.store_no=:f_store_no"),
                                          QStringLiteral("f_store_no"), c.StoreNo.trimmed()));

    core::SqlCondition where;
    // Adding a condition carries its parameters along with its text, so where ends up with the
    // values of all parts.
    for (const core::SqlCondition& p : parts) {
        if (!where.isEmpty())
            where += QStringLiteral(" and ");
        where += p;
    }
    core::SqlCondition sql{QString::fromLatin1(kSelectList), {}};
    if (!c.SameBookView.isEmpty())
        sql += c.SameBookView + QStringLiteral(" c,");
    if (core::G().DBUSEORACLE8I != QLatin1String("0")) {
        // This form of the join already has a where clause, so the conditions go on with "and";
        // the other form has to start one.
        sql +=
            QStringLiteral("wq_bookinfo a  ,wq_dict b where a.isbn_class=b.key_id(+) and b.name='WQ_ISBN'");
        if (!where.isEmpty())
            sql += QStringLiteral(" and ") + where;
    } else {
        // The dictionary name is tested in the join and not in the where clause, so a book whose
        // class has no dictionary row is still listed, with an empty isbn_class.
        sql += QStringLiteral(
            "wq_bookinfo a  LEFT JOIN wq_dict b on a.isbn_class=b.key_id and b.name='WQ_ISBN'");
        if (!where.isEmpty())
            sql += QStringLiteral(" where ") + where;
    }
    sql += QStringLiteral(" order by ") + BookFindSortColumn(c.SortText);
    // The stop text must come last: BooksFindCountSql recognises it only at the very end of the
    // statement.
    if (matchesNone)
        sql += core::sql::StopAtNoRows();
    return sql;
}

MagazineIssueResult CreateMagazineIssues(const MagazineIssueRequest& Request, int LibNo) {
    const core::RunState& g = core::G();
    const QString barcode = Request.Barcode.trimmed().left(13);
    QString issn;
    // An EAN-13 starting with 977 carries the first seven ISSN digits after the prefix. From
    // 9770317847001 the middle part is 0317847, to which the check character is added. For any
    // other code issn stays empty.
    if (barcode.startsWith(QLatin1String("977")) && barcode.length() == 13)
        issn = barcode.mid(3, 7) + core::IssnCheckDigit(barcode.mid(3, 7));
    const QString name = Request.Name.trimmed();

    // Numbers first, each committed at once: a failed generation leaves a gap, never a duplicate.
    std::vector<int> ids;
    // One id is taken for every issue, including those skipped later, so that issue i always finds
    // its id at place i - 1.
    for (int i = 0; i < Request.Count; ++i)
        ids.push_back(core::NewMaxId(QStringLiteral("BOOKINFO")));

    db::Connection& wq = core::MainDb();
    MagazineIssueResult result;
    db::Transaction transaction(wq);
    // One server time is read for the whole run, so all its books and stock rows carry the same
    // time.
    const QDateTime now = core::GetServerDateTime();
    core::PreparedSql exists(
        wq, QStringLiteral("select count(*) from wq_bookinfo where name=:name and isbn=:isbn"));
    // :price and :now stand in several places but are bound once by name; purchase and cost price
    // thus start equal to the list price. The cover of 0 makes the new book a shown one.
    core::PreparedSql book(
        wq,
        QStringLiteral(
            "insert into wq_bookinfo(store_no,id,name,name_jp,self_no,isbn,publish,busi_class,self_class,"
            "price,in_price,cost_price,sale_discount,discount,in_discount,fst_price,isbn_class,cover,pack,"
            "print_time,fst_lib,sts,input_time,sts_time,trans_flag,last_uptname) values(:store_no,:id,"
            ":name,:name_jp,:self_no,:isbn,:publish,'图书','不区分',:price,:price,:price,:sale_discount,1,1,"
            "1,"
            "0,0,0,1,0,'0',:now,:now,'0',:operator)"));
    core::PreparedSql stock(wq,
                            QStringLiteral("insert into wq_libup(book_id,lib,lib_low,fst_lib,store_no,lib_no,"
                                           "sts,sts_time,trans_flag) values(:book_id,0,0,0,:store_no,:lib_no,"
                                           "'0',:sts_time,'0')"));
    for (int i = 1; i <= Request.Count; ++i) {
        // Issue 1 gives "01" and issue 12 gives "12". The padding does not shorten, so issue 100
        // gives "100".
        const QString suffix = QString::number(i).rightJustified(2, QLatin1Char('0'));
        const QString issueName = name + suffix;
        // With the two-digit code a 13-character barcode grows to 15. Without it all issues share
        // one code, and only the name tells them apart in the check below.
        const QString isbn = Request.TwoDigitCode ? barcode + suffix : barcode;
        const QString selfNo = Request.TwoDigitCode ? issn + suffix : issn;
        // The issue is there when a book has its name and the code this run would write.
        db::Query q = exists.exec({{QStringLiteral("name"), issueName}, {QStringLiteral("isbn"), isbn}});
        if (q.next() && q.value(0).toInt() > 0) {
            ++result.Skipped;
            continue;
        }
        const int id = ids.at(size_t(i - 1));
        book.exec({{QStringLiteral("store_no"), g.Gs_StoreNo},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("name"), issueName},
                   {QStringLiteral("name_jp"), core::GetPinyinInitials(issueName)},
                   {QStringLiteral("self_no"), selfNo},
                   {QStringLiteral("isbn"), isbn},
                   {QStringLiteral("publish"), Request.Publish.trimmed()},
                   {QStringLiteral("price"), Request.Price},
                   {QStringLiteral("sale_discount"), Request.SaleDiscount},
                   {QStringLiteral("now"), now},
                   {QStringLiteral("operator"), g.Gs_Operator}});
        // The stock row uses the id just given to the book and belongs to the same transaction, so
        // neither is stored without the other.
        stock.exec({{QStringLiteral("book_id"), id},
                    {QStringLiteral("store_no"), g.Gs_StoreNo},
                    {QStringLiteral("lib_no"), LibNo},
                    {QStringLiteral("sts_time"), now}});
        ++result.Created;
        result.Ids.push_back(id);
    }
    // An exception above skips this line, and then none of the issues is kept, though the numbers
    // taken stay used.
    transaction.commit();
    return result;
}

int ToggleBookShowState(const QString& StoreNo, int BookId, int Cover) {
    // -1 becomes 0, and any other value becomes -1.
    const int cover = Cover == -1 ? 0 : -1;
    db::Connection& wq = core::MainDb();
    db::Transaction transaction(wq);
    // The queue entry and the update share the transaction, so other stores are not told of a
    // change that was not stored.
    if (core::G().Gi_StoreCnt > 1)
        core::QueueBookChange(StoreNo, BookId, core::ChangeQueueKind::BookChanged, 0);
    // The row is addressed by store and id together, because the search can list books of other
    // stores than the current one.
    wq.execSql(QStringLiteral("update wq_bookinfo set cover=:cover where store_no=:store_no and id=:id"),
               {{QStringLiteral("cover"), cover},
                {QStringLiteral("store_no"), StoreNo},
                {QStringLiteral("id"), BookId}});
    transaction.commit();
    return cover;
}

} // namespace masterdata
