#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace db {
class Connection;
}

namespace masterdata {

struct StoreRow {
    QString store_no;
    QString store_name;
    QString remark;
};

// A warehouse is known by its store and its number together.
struct LibRow {
    QString store_no;
    int id = 0;
    QString lib_name;
    QString remark;
};

// What a warehouse still holds: the stock rows that go with it when it is deleted, and whether
// order lines name it (they stay, naming a warehouse that no longer exists).
struct LibContents {
    int stockRows = 0;
    qint64 stockQuantity = 0;
    bool hasOrderLines = false;
};

// The stores of the chain (wq_store) and the warehouses of the stores (wq_lib_info). Checks and
// writes only: the windows tell the user. Every value is bound.
class StoresAndWarehouses {
public:
    explicit StoresAndWarehouses(db::Connection& connection) : c_(connection) {}

    std::vector<StoreRow> Stores() const;
    // The warehouses of every store, by store and number.
    std::vector<LibRow> Warehouses() const;

    // Another store has this name; exceptStoreNo (empty on an add) never counts.
    bool StoreNameTaken(const QString& storeName, const QString& exceptStoreNo) const;
    bool StoreNoTaken(const QString& storeNo) const;
    // The tables that still hold rows of the store (the store list itself left out), by name.
    QStringList TablesHoldingStore(const QString& storeNo) const;
    void AddStore(const QString& storeNo, const QString& storeName, const QString& remark) const;
    void ChangeStore(const QString& oldStoreNo, const QString& storeNo, const QString& storeName,
                     const QString& remark) const;
    void DeleteStore(const QString& storeNo) const;

    // The store has a warehouse with this number, or else one with this name.
    bool LibExists(const QString& storeNo, int id, const QString& libName) const;
    // Another warehouse of the store has this name.
    bool LibNameTaken(const QString& storeNo, const QString& libName, int exceptId) const;
    void AddLib(const QString& storeNo, int id, const QString& libName, const QString& remark) const;
    void ChangeLib(const QString& storeNo, int id, const QString& libName, const QString& remark) const;
    LibContents Contents(const QString& storeNo, int id) const;
    // The warehouse and its stock rows, in one transaction.
    void DeleteLib(const QString& storeNo, int id) const;

private:
    db::Connection& c_;
};

} // namespace masterdata
