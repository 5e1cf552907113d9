#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

namespace db {
class Connection;
}

namespace exchange {

// What the online-bookstore routines read of the window and of the run-time state.
struct NetShopOptions {
    QString storeNo;          // Gs_StoreNo
    int libNo = 1;            // Gi_LibNo
    QString operatorName;     // Gs_Operator
    bool upClassInfo = false; // NETSTORE_CLASSINFO "1": attr7/attr8 carry issue and sequence
    bool onlyAudited = false; // NETSTORE_QRYSTS "1": only titles of sts '5'
    int downOrderType = 0;    // 0 wholesale (S), 1 retail (S of client 1), 2 customer order (Y)
    int downOrderStatus = 2;  // 0 'N', 1 'P', 2 'S'
    QString clientId;         // this store's partner id at the shop (purchase orders)
    QString clientName;
    // New titles sent in one shop transaction, in multi-row statements.
    int titlesPerBatch = 1000;
};

// The online bookstore's tables kept in step with this store, and its web orders booked here.
// The shop is a MySQL database reached directly; every value travels bound. Each unit the shop
// keeps in several rows (a title with its text and list entry, an account with its sign-on, a
// purchase order with its charge and items, the category tree, the best-seller list) is written
// in one shop transaction, and the local flag follows its commit, so a stop leaves no half unit
// at the shop and nothing flagged that is not there. New titles go many to a transaction.
class NetShop {
public:
    NetShop(db::Connection& local, db::Connection& shop, NetShopOptions options,
            std::function<void(const QString&)> report);

    // "1" after a failed title or text upload: the later ones of the run do nothing.
    QString Ps_Return = QStringLiteral("0");

    void UploadCategories();
    void UploadBooks(const QString& mode); // "0", "2", "3", "6", "7", "temp"
    void UploadBookContents(const QString& mode, const QString& kind);
    void UploadInventory(const QString& mode);
    void UploadAccounts(const QString& mode);
    void UploadTopList();
    void UploadCourses();
    void UploadPurchaseOrders();
    void DownloadWebOrders();

    // Runs one statement at the shop with bound values; the rows it affected.
    int ExecRemoteSql(const QString& sql, const QVariantMap& params = {});

    // Called at named points of a unit's writing ("shopUnit" before a shop unit commits,
    // "webOrderHeader" before a web order's header, "webOrderMark" before its shop mark):
    // where a test makes the write fail.
    std::function<void(const QString& point)> checkpoint;

private:
    void point(const QString& name) const {
        if (checkpoint)
            checkpoint(name);
    }
    void shopUnit(const std::function<void()>& work);

    db::Connection& local_;
    db::Connection& shop_;
    NetShopOptions o_;
    std::function<void(const QString&)> report_;
    int webSeq_ = 0; // running line number of the web orders of this run
};

} // namespace exchange
