/*
 * Finds books by a typed code and hands them to the window that asked. FindBookByCode normalises
 * the code, has BookSearchSql build the statement, and runs it on the shared dataset
 * WQdata->TQ_BookSelList, first exact and then, if that finds nothing, by containment. The row
 * count decides between a direct hand-over, the pick list and the offer to create a book, with the
 * receiver's traits adjusting each path. Typed text travels as bound parameters, while the stored
 * sort order becomes part of the SQL and is therefore checked against the column lists. The
 * remaining functions fill request structs and pass them to openWindow, or convert a search box.
 */
#include "core/BookLookup.h"

#include <QWidget>

#include "core/BookCodes.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "ui/Prompts.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <utility>

namespace core {

IBookReceiver::~IBookReceiver() = default;

namespace {

// The candidate columns: the book's under b, the stock row's under a. pub_no is b.seq_no.
const QStringList& BookColumns() {
    // Both the sort-column lookup and the check of the stored order read this list. A b column
    // added to BookSelectColumns has to be added here too, or an order naming it falls back to the
    // default.
    static const QStringList columns{
        QStringLiteral("trans_flag"),   QStringLiteral("input_time"),  QStringLiteral("author"),
        QStringLiteral("pack"),         QStringLiteral("price"),       QStringLiteral("in_price"),
        QStringLiteral("discount"),     QStringLiteral("in_discount"), QStringLiteral("sale_discount"),
        QStringLiteral("fst_price"),    QStringLiteral("busi_class"),  QStringLiteral("isbn"),
        QStringLiteral("self_no"),      QStringLiteral("self_class"),  QStringLiteral("publish"),
        QStringLiteral("publish_date"), QStringLiteral("pub_time"),    QStringLiteral("issue_no"),
        QStringLiteral("seq_no"),       QStringLiteral("media"),       QStringLiteral("name"),
        QStringLiteral("in_mode"),      QStringLiteral("id")};
    return columns;
}
const QStringList& StockColumns() {
    static const QStringList columns{QStringLiteral("store_no"), QStringLiteral("lib_no"),
                                     QStringLiteral("lib"), QStringLiteral("lib_low"),
                                     QStringLiteral("lib_position")};
    return columns;
}

bool IsCodeLetter(QChar c) {
    // Chinese characters lie outside this range and outside the digits, so a text starting with
    // one reaches the name branches of CodeCondition.
    return c.unicode() >= 'A' && c.unicode() <= 'z';
}
bool IsCodeDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

QString Like(const QString& text) {
    // The wildcards go into the bound value, so the SQL text holds just the placeholder after
    // "like".
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// The condition of a code that cannot name a book.
constexpr QLatin1String kNoBook("(1=0)");

// The condition of the typed code for one pass. Values are bound under bs_ names.
SqlCondition CodeCondition(const QString& SearchKind, const QString& Code, bool Contains) {
    // The named search kinds return one finished comparison. The ISBN kind opens a parenthesis in
    // each branch and closes it at the end, so that the optional own-number term stays inside and
    // the conditions appended later apply to the whole.
    SqlCondition c;
    const QString op = Contains ? QStringLiteral(" like ") : QStringLiteral(" = ");
    auto value = [&](const QString& v) { return Contains ? Like(v) : v; };
    auto simple = [&](const QString& column, const QString& v) {
        c.text = column + op + QStringLiteral(":bs_code");
        c.params.insert(QStringLiteral("bs_code"), value(v));
        return c;
    };
    if (SearchKind == QStringLiteral("名称"))
        return simple(QStringLiteral("b.name"), Code.trimmed());
    if (SearchKind == QStringLiteral("名称简拼"))
        return simple(QStringLiteral("b.name_jp"), Code.toUpper());
    if (SearchKind == QStringLiteral("自编号"))
        return simple(QStringLiteral("b.self_no"), Code);
    if (SearchKind == QStringLiteral("期号"))
        return simple(QStringLiteral("b.issue_no"), Code);
    if (SearchKind == QStringLiteral("刊号"))
        return simple(QStringLiteral("b.seq_no"), Code);

    // ISBN: the first and last characters tell what was typed.
    QString code = Code;
    // An empty code yields a null character here, which is neither digit, letter nor star, and so
    // ends in the last branch as a name.
    const QChar first = code.isEmpty() ? QChar() : code.front();
    const QChar last = code.isEmpty() ? QChar() : code.back();
    const int blank = code.indexOf(QLatin1Char(' '));
    bool selfTerm = G().QRY_ISBNANDSELF == QLatin1String("1");
    // A leading digit settles it: the whole text is taken as an ISBN, whatever follows.
    if (IsCodeDigit(first)) {
        c.text = QStringLiteral("(b.isbn") + op + QStringLiteral(":bs_code");
        c.params.insert(QStringLiteral("bs_code"), value(code.toUpper()));
    } else if (IsCodeLetter(first) && IsCodeLetter(last)) {
        c.text = QStringLiteral("(b.name_jp") + op + QStringLiteral(":bs_code");
        c.params.insert(QStringLiteral("bs_code"), value(code.toUpper()));
    } else if (IsCodeLetter(first) && IsCodeDigit(last)) {
        if (blank > 0) {
            // Pinyin initials, a blank, then the ISBN.
            const QString initials = code.left(blank).trimmed();
            // From here on code is the ISBN part alone, so the own-number term below compares that
            // part too. For "ZG 7536600011" the exact pass wants ISBN 7536600011 and initials
            // containing ZG; the contains pass drops the initials.
            code = code.mid(blank + 1).trimmed();
            if (Contains) {
                c.text = QStringLiteral("(b.isbn like :bs_code");
                c.params.insert(QStringLiteral("bs_code"), Like(code));
            } else {
                c.text = QStringLiteral("(b.isbn=:bs_code and b.name_jp like :bs_jp");
                c.params.insert(QStringLiteral("bs_code"), code);
                c.params.insert(QStringLiteral("bs_jp"), Like(initials.toUpper()));
            }
        } else {
            c.text = QStringLiteral("(b.isbn") + op + QStringLiteral(":bs_code");
            c.params.insert(QStringLiteral("bs_code"), Contains ? Like(code) : code.toUpper());
        }
    } else if (first == QLatin1Char('*')) {
        bool isNumber = false;
        // "*123" finds the book with id 123 in the exact pass; the contains pass looks for the
        // typed text, star included, in the names.
        const int id = code.mid(1).trimmed().toInt(&isNumber);
        if (!isNumber) {
            // Not a book id: nothing to find, by either pass.
            c.text = kNoBook;
            return c;
        }
        if (Contains) {
            c.text = QStringLiteral("(b.name like :bs_code");
            c.params.insert(QStringLiteral("bs_code"), Like(code));
        } else {
            c.text = QStringLiteral("(b.id = :bs_id");
            c.params.insert(QStringLiteral("bs_id"), id);
        }
    } else if (blank > 0) {
        // A name part, a blank, then the ISBN.
        const QString name = code.left(blank).trimmed();
        code = code.mid(blank + 1).trimmed();
        if (Contains) {
            c.text = QStringLiteral("(b.name like :bs_code");
            c.params.insert(QStringLiteral("bs_code"), Like(code));
        } else {
            // "历史 7536600011" needs both the exact ISBN and a name containing 历史, so the name part
            // narrows an ISBN shared by several books.
            c.text = QStringLiteral("(b.isbn=:bs_code and b.name like :bs_name");
            c.params.insert(QStringLiteral("bs_code"), code);
            c.params.insert(QStringLiteral("bs_name"), Like(name));
        }
    } else {
        c.text = QStringLiteral("(b.name") + op + QStringLiteral(":bs_code");
        c.params.insert(QStringLiteral("bs_code"), value(code));
    }
    // "and" binds tighter than "or", so in the two-part conditions above a matching own number is
    // enough by itself, without the name or initials.
    if (selfTerm) {
        c.text += QStringLiteral(" or b.self_no") + op + QStringLiteral(":bs_self");
        c.params.insert(QStringLiteral("bs_self"), value(code));
    }
    c.text += QLatin1Char(')');
    return c;
}

} // namespace

BookReceiverTraits BookReceiverTraitsOf(BookReceiverKind Kind) {
    // Starts from the defaults in the struct, and each case sets just what differs; a new kind
    // without a case gets those defaults.
    BookReceiverTraits t;
    switch (Kind) {
    case BookReceiverKind::PurchaseOrder:
    case BookReceiverKind::SalesOrder:
    case BookReceiverKind::StockTaking:
        t.TakesSavedBook = true;
        break;
    case BookReceiverKind::Till:
        // The till gets one copy per hand-over, where the default 0 would leave the quantity to
        // the operator.
        t.HandOver.Quantity = 1;
        t.AsksToCreateBook = false;
        t.PickClosesBySaleBookSelBack = true;
        break;
    case BookReceiverKind::RentalCounter:
        t.PickClosesBySaleBookSelBack = true;
        t.OnlyRentalWarehouse = true;
        break;
    case BookReceiverKind::StockAlert:
        break;
    case BookReceiverKind::TemporaryOrders:
        t.HandOver.Discount = 1.0;
        t.ShowsConvertedCode = false;
        break;
    case BookReceiverKind::Distribution:
        t.TakesSavedBook = true;
        t.ShowsConvertedCode = false;
        break;
    }
    return t;
}

QString BookSelectColumns() {
    // Receivers read these rows by column in AddMemo, so the names are a contract with them.
    // seq_no appears as pub_no, which is why BookSortColumn has to translate that name back.
    return QStringLiteral(
        "b.trans_flag,b.input_time,b.author,b.pack,b.price,b.in_price,b.discount,b.in_discount,"
        "b.sale_discount,b.fst_price,b.busi_class,b.isbn,b.self_no,b.self_class,b.publish,"
        "b.publish_date,b.pub_time,b.issue_no,b.seq_no pub_no,b.media,b.name,b.in_mode,"
        "a.store_no,a.lib_no,b.id,a.lib,a.lib_low,a.lib_position");
}

QString DefaultBookOrderBy() {
    // The join gives one row per matching stock row, so a book held in several warehouses appears
    // several times; the last key orders those rows. Among equal names the newest entry comes
    // first.
    return QStringLiteral("b.name,b.input_time desc,a.lib_no");
}

QString BookSortColumn(const QString& FieldName) {
    const QString f = FieldName.trimmed().toLower();
    // pub_no is an alias in the select list, not a column of b, so it is mapped to the real column
    // before the lists are consulted.
    if (f == QLatin1String("pub_no") || f == QLatin1String("seq_no"))
        return QStringLiteral("b.seq_no");
    if (StockColumns().contains(f))
        return QStringLiteral("a.") + f;
    if (BookColumns().contains(f))
        return QStringLiteral("b.") + f;
    return {};
}

namespace {
QString checkedBookOrderBy(const QString& OrderBy) {
    // Anchored at both ends and limited to a prefix, a name and a direction, so expressions,
    // functions, quotes and further statements do not match. The prefix is required: "b.name desc,
    // a.lib_no" passes, "name" does not.
    static const QRegularExpression item(QStringLiteral("^\\s*([ab])\\.([a-z_]+)(\\s+(asc|desc))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList parts = OrderBy.split(QLatin1Char(','));
    for (const QString& part : parts) {
        const auto m = item.match(part);
        // One bad item discards the whole text, not just that item. An empty setting splits into
        // one empty item and so ends here too.
        if (!m.hasMatch())
            return DefaultBookOrderBy();
        const QString prefix = m.captured(1).toLower();
        const QString column = m.captured(2).toLower();
        // The prefix picks the list, so a stock column written with b., such as b.lib_no, is
        // refused although its name is known.
        const bool known = prefix == QLatin1String("a")
                               ? StockColumns().contains(column)
                               : (BookColumns().contains(column) && column != "pub_no");
        if (!known)
            return DefaultBookOrderBy();
    }
    return OrderBy.trimmed();
}
} // namespace

QString SafeBookOrderBy(const QString& OrderBy) {
    // The setting stays the same while a window looks up book after book: the last answer is
    // kept rather than matched again item by item.
    thread_local std::optional<std::pair<QString, QString>> last;
    // The key is the raw setting, so a changed setting is checked anew on the next call. Being
    // thread_local, the kept pair needs no lock.
    if (!last || last->first != OrderBy)
        last.emplace(OrderBy, checkedBookOrderBy(OrderBy));
    return last->second;
}

QString PeriodicalBarcodeToIssn(const QString& Code) {
    if (!Code.startsWith(QLatin1String("977")) || Code.length() < 13)
        return Code;
    // For 9771234567003 the body is 1234567; its weighted sum is 112, 112 % 11 is 2, and the check
    // character is 9, giving 12345679. A non-digit in the body throws std::invalid_argument from
    // IssnCheckDigit.
    const QString body = Code.mid(3, 7);
    QString issn = body + IssnCheckDigit(body);
    // The add-on sits behind the 13 barcode characters: 977123456700312 gives 1234567912. Other
    // lengths get no add-on.
    if (Code.length() == 15)
        issn += Code.mid(13, 2);
    return issn;
}

SqlCondition BookSearchSql(BookReceiverKind Kind, const QString& SearchKind, const QString& Code,
                           bool Contains, const SqlCondition& ExtraWhere, const QString& StoreNo) {
    const RunState& g = G();
    SqlCondition sql;
    // The stock row's store sits in the join, so a book without a stock row here is found too.
    sql.text =
        QStringLiteral("select ") + BookSelectColumns() +
        QStringLiteral(" from wq_bookinfo b LEFT JOIN wq_libup a on a.store_no=:bs_store and b.id=a.book_id");
    // The same parameter serves the join and, below, the book's own store condition, so both look
    // at one store.
    sql.params.insert(QStringLiteral("bs_store"), StoreNo.trimmed().isEmpty() ? g.Gs_StoreNo : StoreNo);
    // The warehouse limits belong to the join like the store: in the where clause they would drop
    // the books that have no stock row there, which are to be found with empty stock columns.
    if (g.Gi_UserLibNo > 0) {
        sql.text += QStringLiteral(" and a.lib_no=:bs_userlib");
        sql.params.insert(QStringLiteral("bs_userlib"), g.Gi_UserLibNo);
    }
    if (g.Gi_RentLibNo > 0) {
        sql.text += BookReceiverTraitsOf(Kind).OnlyRentalWarehouse
                        ? QStringLiteral(" and a.lib_no=:bs_rentlib")
                        : QStringLiteral(" and a.lib_no<>:bs_rentlib");
        sql.params.insert(QStringLiteral("bs_rentlib"), g.Gi_RentLibNo);
    }
    sql.text += QStringLiteral(" where ");
    // With "0" the books themselves are limited to the searched store; otherwise the store
    // restricts just the stock rows.
    if (g.MULTIBOOKIDTYPE == QLatin1String("0"))
        sql.text += QStringLiteral("b.store_no=:bs_store and ");
    const SqlCondition code = CodeCondition(SearchKind, Code, Contains);
    sql += code;
    if (g.USENOTSHOWCLASS == QLatin1String("1"))
        sql.text += QStringLiteral(" and b.cover<>-1");
    // The extra condition begins with " and ", which works because a code condition stands before
    // it in every case.
    sql += ExtraWhere;
    // This text cannot be bound as a parameter, hence the check in SafeBookOrderBy.
    sql.text += QStringLiteral(" order by ") + SafeBookOrderBy(g.BOOKSELDEFORDERBY);
    // Has to come last, after the order by, and applies to a star code whose rest is no number.
    if (code.text == kNoBook)
        sql.text += sql::StopAtNoRows();
    return sql;
}

int FindBookByCode(IBookReceiver& Form, const QString& StoreNo, db::Dataset* LineQuery,
                   const QString& SearchKind, const QString& Code, const SqlCondition& ExtraWhere) {
    const BookReceiverTraits traits = BookReceiverTraitsOf(Form.BookReceiverKindOf());
    QString code = Code.trimmed();
    // An empty code would match every name in the contains pass, so it ends here before a dataset
    // is touched.
    if (code.isEmpty())
        return 0;
    // Converted before the search, so both passes and a newly created card work with the ISSN code
    // rather than the barcode.
    if (G().USE13ISSNCOV8 == QLatin1String("1") && code.startsWith(QLatin1String("977")) &&
        code.length() >= 13) {
        code = PeriodicalBarcodeToIssn(code);
        if (traits.ShowsConvertedCode)
            Form.SetLookupCode(code);
    }
    if (LineQuery && !LineQuery->isOpen())
        LineQuery->open();

    // One dataset serves all lookups: a new search replaces the rows of the previous one, so the
    // rows must be used before the next lookup.
    db::Dataset& list = WQdata->TQ_BookSelList;
    auto search = [&](bool contains) {
        list.close();
        const SqlCondition sql =
            BookSearchSql(Form.BookReceiverKindOf(), SearchKind, code, contains, ExtraWhere, StoreNo);
        list.setSql(sql.text);
        list.setParams(sql.params); // a clean list: the names of extra conditions differ per search
        list.open();
        return list.recordCount();
    };
    // Closes the shared list on each way out, exceptions included. The pick list reads these same
    // rows, so its window has to be finished when openWindow returns.
    struct CloseList {
        db::Dataset& list;
        ~CloseList() { list.close(); }
    } closeList{list};

    int count = search(false);
    // Containment runs just when the exact pass is empty, so a full code that exists is not mixed
    // with longer codes containing it.
    if (count == 0)
        count = search(true);
    if (count == 0) {
        // Closed before the question and the card, so the shared list is not held open while the
        // operator answers.
        list.close();
        if (!traits.AsksToCreateBook)
            return 0;
        if (!ui::AskYesNo(QStringLiteral("此书资料库里没有，增加资料吗？"), QStringLiteral("提示")))
            return 0;
        BookCardRequest card;
        card.addNew = true;
        card.code = code;
        // With null the card opens all the same but has no window to report the saved book to.
        card.savedTo = traits.TakesSavedBook ? &Form : nullptr;
        openWindow(Form.ReceiverWindow(), card);
        // Stays 0 even if the operator agrees to create the book; a receiver that takes it gets it
        // through BookSaved, not through this result.
        return 0;
    }
    if (count == 1) {
        if (LineQuery && !LineQuery->isOpen())
            LineQuery->open();
        // AddMemo reads the current record, so the list is set on its single row first.
        list.first();
        Form.AddMemo(list, traits.HandOver);
    } else {
        openWindow(Form.ReceiverWindow(), BookPickListRequest{&Form, &list});
    }
    // Counts candidates, not lines added: with several rows the number is the same whether or not
    // the operator picked one.
    return count;
}

void OpenBookCard(const QString& StoreNo, int BookId) {
    BookCardRequest card;
    card.storeNo = StoreNo;
    card.bookId = BookId;
    openWindow(nullptr, card);
}

void OpenBookHistory(QWidget* Owner, int SelType, int BookId) {
    BookHistoryRequest request;
    // Gives null when Owner is null or is a window that takes no books; the history then opens
    // without a receiver.
    request.receiver = dynamic_cast<IBookReceiver*>(Owner);
    request.selType = SelType;
    request.bookId = BookId;
    request.run = true;
    OpenBookHistory(Owner, request);
}

QWidget* OpenBookHistory(QWidget* Owner, const BookHistoryRequest& Request, QWidget* Existing) {
    // Works on a copy, so the caller's request stays as it was. A null Existing leaves a window
    // already set in the request in force.
    BookHistoryRequest request = Request;
    if (Existing)
        request.existing = Existing;
    return openWindow(Owner, request);
}

void ConvertIssnSearchBox(QLineEdit* Box) {
    // The setting is read last, just for a text that looks like a periodical barcode. Unlike
    // PeriodicalBarcodeToIssn, the conversion here drops the add-on of a 15-character code:
    // 977123456700312 becomes 12345679.
    const QString code = Box->text().trimmed();
    if (code.startsWith(QLatin1String("977")) && code.size() > 12 &&
        GetConfigValue(QStringLiteral("USE13ISSNCOV8"), QStringLiteral("0")) == u"1")
        Box->setText(EanToIssn(code));
}

} // namespace core
