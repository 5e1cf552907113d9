#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace orders {

// One allotted line of the distribution window: the future line of a receiver's order.
struct DistLine {
    int clientId = 0;
    QString clientName;
    int bookId = 0;
    QString isbn, bookName, publish;
    double price = 0, discount = 1;
    int bookNum = 0;
    double moneyM = 0, moneyS = 0; // as the window worked them out
    int libNo = 1;
    QString libPosition;
    int packNum = 0;
    QString pack, remark, addMesg, inMode;
    // The customer-order (Y) line it serves; sourceOrderNo empty for a plain customer.
    QString sourceStoreNo, sourceOrderNo;
    int sourceSeqNo = 0;
    int sourceOutstanding = 0; // that line's book_num as the window read it
    // The title that line orders as the window read it; 0 for bookId. Another title than bookId
    // only when the clerk allotted it knowingly (an order taken under another title record).
    int sourceBookId = 0;
};

// One purchase-order (X) line to lower.
struct DistReduction {
    QString storeNo, orderNo;
    int seqNo = 0;
    int bookId = 0;
    int bookNum = 0;     // to take off
    int outstanding = 0; // the X line's book_num as the window read it
    QString bookName, isbn, publish;
    double price = 0;
};

// One generated order (one per receiver, in the order the receivers first appear).
struct DistOrder {
    int clientId = 0;
    QString orderNo;
    QString clientOno;
    QString salesman;
    int recNum = 0;
    int bookSum = 0;
    double moneyM = 0, moneyS = 0;
};

struct DistInput {
    QString storeNo;      // Is_StoreNo: store of the orders, their stock and the reductions
    QString kind = "D";   // "D" 分发单 or "S" 批销单
    QString sentMode;     // 发货方式
    bool settled = false; // pay mode 1 is settled at once
    QList<DistLine> lines;
    QList<DistReduction> reductions;
    // Refuse lines beyond the stock (ORDERQRYNEGLIB "1"). Checked inside the transaction, after
    // whatever the same save booked before (the copies a stock-in brings).
    bool checkStock = false;
};

// Generating the distribution orders: no widgets. number() takes the order numbers, partner
// serials and salesmen before any transaction (counters commit on their own). write() then does
// everything else in one transaction — customer-order lines lowered (never below 0, only while
// they still hold what is taken off and order the title the line says it serves) and their orders
// closed when served, stock, every line and
// header, vouchers, logs and the purchase-order reductions — joining the caller's transaction
// when one is open on the main connection (the purchase save), else in its own, retried on a
// conflict with another workstation. A failure leaves nothing; write() may run again and books
// once.
class DistGenerate {
public:
    explicit DistGenerate(DistInput input);

    void number();
    void write();
    // number() when not done yet, then write().
    void run();

    const QList<DistOrder>& orders() const { return orders_; }
    const DistInput& input() const { return in_; }
    // The order number each allotted line went into (same order as the input lines).
    const QStringList& lineOrderNos() const { return lineOrders_; }

    // The statements, for reading and for the tests.
    static QString LineInsertSql();
    static QString HeaderInsertSql();

private:
    void effects(db::Connection& c);
    void checkStock(db::Connection& c) const;
    int orderIndexOf(int clientId) const;

    DistInput in_;
    QList<DistOrder> orders_;
    QStringList lineOrders_;
    QList<int> lineSeq_;
    bool numbered_ = false;
};

} // namespace orders
