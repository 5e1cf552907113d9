#pragma once

#include "core/Openers.h"
#include "core/SqlText.h"

#include <QDateTime>
#include <QString>

class QLineEdit;

namespace db {
class Dataset;
}

namespace core {

// The windows that take books as lines. Each kind keeps its own way of taking a book; the
// lookup, the pick list and the book card read that from BookReceiverTraitsOf(kind), never
// from a window's name.
enum class BookReceiverKind {
    PurchaseOrder,   // purchase-side order window
    StockTaking,     // stock-taking
    SalesOrder,      // sales-side order window
    Till,            // retail till
    RentalCounter,   // rental counter
    StockAlert,      // stock alert
    TemporaryOrders, // temporary orders
    Distribution,    // distribution window: takes a saved book from the card only
};

// The arguments a receiver's AddMemo gets besides the candidate row. Each receiver reads the
// ones its own AddMemo has: an order window quantity, discount, remark and extra text; the till
// quantity and discount; the rental counter rent, status and remark; the temporary orders all
// of quantity, discount, remark, client and order number; stock-taking and stock alert none.
struct BookHandOver {
    int Quantity = 0;    // 0 leaves the quantity to the operator
    double Discount = 0; // 0 leaves the receiver's own discount rules in force
    QString Remark;
    QString ExtraText;
    double Rent = 0;
    QString RentStatus = QStringLiteral("0"); // new loan
    int ClientId = 0;
    QString ClientName;
    QString OrderNo;
};

struct BookReceiverTraits {
    BookHandOver HandOver;
    // A code that finds nothing asks "此书资料库里没有，增加资料吗？" (the till asks nothing).
    bool AsksToCreateBook = true;
    // A book created on the card after that question comes back to the window (the card
    // calls BookSaved); the others only get the card opened for them.
    bool TakesSavedBook = false;
    // The pick list closes after one pick unless SALEBOOKSELBACK is "1" (till, rental).
    bool PickClosesBySaleBookSelBack = false;
    // The rental counter sees only the rental warehouse; every other window all but it.
    bool OnlyRentalWarehouse = false;
    // A periodical code converted by the lookup is written back into the window's code field.
    bool ShowsConvertedCode = true;
};

BookReceiverTraits BookReceiverTraitsOf(BookReceiverKind Kind);

// A book as the card saved it, for the window that asked for it.
struct SavedBook {
    int Id = 0;
    QString Isbn;
    QString SelfNo;
    QString Name;
    QString Publish;
    QString Price; // the card's texts, as typed
    QString Pack;
};

// A line of the trading history as a receiver may take it.
struct HistoryLine {
    int BookId = 0;
    int LibNo = 0;
    QString LibPosition;
    QDateTime StsTime;       // the line's time
    bool AutoInDist = false; // 自动取进货对应分发记录 on a purchase line
};

// Implemented by every window that takes books. The lookup, the pick list and the book card
// hand books over through it.
class IBookReceiver {
public:
    virtual ~IBookReceiver();

    virtual BookReceiverKind BookReceiverKindOf() const = 0;
    // The window itself: owner of the pick list, and how the card notices that it closed.
    virtual QWidget* ReceiverWindow() = 0;

    // Adds the book on the current record of Books as a line. Books has the row shape of the
    // lookup (BookSelectColumns). Args are BookReceiverTraitsOf(kind).HandOver.
    virtual void AddMemo(const db::Dataset& Books, const BookHandOver& Args) = 0;

    // The lookup turned a periodical's 13/15-digit barcode into its ISSN code: show it in the
    // window's code field (CT_ISBN).
    virtual void SetLookupCode(const QString& Code) { (void)Code; }

    // The card saved a book that this window asked for. Order and stock-taking windows look
    // their code field up again (their CT_ISBN Enter), the distribution window fills its
    // fields from the book.
    virtual void BookSaved(const SavedBook& Book) { (void)Book; }

    // A line picked in the trading history. A receiver that takes it its own way (stock-taking:
    // the line's book, warehouse and shelf; the temporary orders' distribution lines) does so
    // and answers true; the default answers false and the history hands the book to AddMemo.
    virtual bool TakeHistoryLine(const HistoryLine& Line) {
        (void)Line;
        return false;
    }
};

// The pick list over the open candidate rows Books, modal, owned by the receiver's window;
// the master-data subsystem installs its opener, which returns once the list has closed.
struct BookPickListRequest {
    static QString windowName() { return QStringLiteral("选书"); }
    IBookReceiver* receiver = nullptr;
    db::Dataset* books = nullptr;
};

// The book card, installed by the master-data subsystem: showing book bookId of store storeNo,
// or (addNew) in add mode with code typed into its ISBN field (9, 10, 12 or 13 characters) or
// its own-code field. savedTo (may be null) gets the book back once it is saved there.
// (The texts' {} lets a designated initializer leave them out.)
struct BookCardRequest {
    static QString windowName() { return QStringLiteral("图书资料"); }
    QString storeNo{};
    int bookId = 0;
    bool addNew = false;
    QString code{};
    IBookReceiver* savedTo = nullptr;
};

// What a window asks of the trading history when it opens it: the window that takes the picked
// lines (none when null), the history kind to select (-1 leaves it as it is), the book (0 for
// none) with its name and ISBN, the partner (id > 0: ticked with its id-name text), the order
// number box, the member number box, whether the start-date limit stays ticked, whether 选取数量
// and 折扣 are ticked, and whether the query runs at once.
struct BookHistoryRequest {
    static QString windowName() { return QStringLiteral("图书交易历史"); }
    IBookReceiver* receiver = nullptr;
    int selType = 0;
    int bookId = 0;
    QString bookName;
    QString isbn;
    int clientId = 0;
    QString clientName;
    QString orderNo;
    QString memberNo;
    bool useStartDate = true;
    bool selBookNum = false;
    bool selDiscount = false;
    bool run = false;
    // A history window the opener returned before, still open: the opener sets that one to the
    // request and queries it again instead of making another.
    QWidget* existing = nullptr;
};

// The trading history lives in the stock subsystem, which installs its opener. The opener shows
// the history for Owner and returns it.
using BookHistoryOpener = Opener<BookHistoryRequest>;
inline void SetBookHistoryOpener(BookHistoryOpener Open) {
    setOpener<BookHistoryRequest>(std::move(Open));
}

// A saved sale (opType "view" or "update") reopened in a new till. The retail subsystem installs
// the opener, which returns the till.
struct TillRequest {
    static QString windowName() { return QStringLiteral("零售"); }
    QString storeNo;
    QString orderNo;
    QString opType;
};
using TillOpener = Opener<TillRequest>;
inline void SetTillOpener(TillOpener Open) {
    setOpener<TillRequest>(std::move(Open));
}
// The saved sale in a till; "零售窗口不可用" and none when no opener is installed.
inline QWidget* OpenTill(QWidget* Owner, const QString& StoreNo, const QString& OrderNo,
                         const QString& OpType) {
    return openWindow(Owner, TillRequest{StoreNo, OrderNo, OpType});
}

// The book and stock query as the picker of receiver (the 选书 buttons of the order windows,
// the till, the rental counter, stock-taking and the stock alert), modeless; clientId and
// clientName (0 for none) preset the partner of its trading history. The stock subsystem
// installs the opener.
struct StockQueryRequest {
    static QString windowName() { return QStringLiteral("库存查询"); }
    static QString unavailableHint() { return QStringLiteral("，请用书号查找书目"); }
    IBookReceiver* receiver = nullptr;
    int clientId = 0;
    QString clientName{};
    bool records = false; // the stock-taking records instead of the stock
};

// The select list of the candidate rows, wq_bookinfo as b and wq_libup as a.
QString BookSelectColumns();

// The default order of the candidate rows.
QString DefaultBookOrderBy();
// The order by text to use for a stored BOOKSELDEFORDERBY: itself when it is a comma list of
// known candidate columns (with their a./b. prefix), each optionally followed by asc or desc;
// the default order otherwise, since the text goes into SQL as it stands.
QString SafeBookOrderBy(const QString& OrderBy);
// The sort column of a pick-list column name: "a."/"b." + the column that holds it (pub_no is
// b.seq_no); empty when the name is no column of the candidate rows.
QString BookSortColumn(const QString& FieldName);

// The 977 periodical barcode (13 characters or more) as ISSN code: the 7 digits after 977,
// their ISSN check character, and the two-digit add-on of a 15-character code. Other codes
// come back unchanged.
QString PeriodicalBarcodeToIssn(const QString& Code);

// Enter in a query window's ISBN box: when the store converts periodical barcodes
// (USE13ISSNCOV8 "1"), a 977 barcode of 13 characters or more typed there becomes its 8-character
// ISSN code; anything else stays as typed.
void ConvertIssnSearchBox(QLineEdit* Box);

// The statement of one search pass, exact or by containment, in the current store
// (G().Gs_StoreNo). SearchKind is the text of a search-kind combo ("ISBN", "名称", "名称简拼",
// "自编号", "期号", "刊号"; anything else is taken as "ISBN"); Code is trimmed and already
// converted. Everything typed is bound.
// StoreNo: the store searched (the calling window's own store); empty means the current store.
SqlCondition BookSearchSql(BookReceiverKind Kind, const QString& SearchKind, const QString& Code,
                           bool Contains, const SqlCondition& ExtraWhere, const QString& StoreNo = {});

// Looks the typed code up in the current store and hands the book to Form: one row goes
// straight to Form.AddMemo, several open the pick list, none (after the exact and then the
// contains search) asks to create the book on the card, except at the till. StoreNo is the
// window's store, where the search runs (the current store when empty), so an order of another
// store finds that store's books and stock; LineQuery, when given, is opened before
// a hand-over. ExtraWhere is a condition beginning with " and " whose values are parameters.
// The result is the number of candidate rows of the last search; 0 when nothing was found.
int FindBookByCode(IBookReceiver& Form, const QString& StoreNo, db::Dataset* LineQuery,
                   const QString& SearchKind, const QString& Code, const SqlCondition& ExtraWhere = {});

// The book card showing one book (modeless).
void OpenBookCard(const QString& StoreNo, int BookId);

// The trading history of a book (0 for none), history kind SelType, for Owner.
void OpenBookHistory(QWidget* Owner, int SelType, int BookId);
// The trading history set to the request, in Existing when that is a history window still open
// (see BookHistoryRequest::existing). Without an opener it says the window is not available and
// gives null.
QWidget* OpenBookHistory(QWidget* Owner, const BookHistoryRequest& Request, QWidget* Existing = nullptr);

} // namespace core
