/*
 * Reads and maintains the stores (wq_store) and their warehouses (wq_lib_info). A store is
 * addressed by its number, a warehouse by store number and id together. The query methods answer
 * what a caller has to know before a change: whether a name or number is taken, which tables still
 * refer to a store, what a warehouse holds. The methods that write do not ask these questions
 * themselves, so the checks have to come first.
 */
#include "masterdata/StoresAndWarehouses.h"

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

// One place where a store number is kept. Both names are put into the SQL text as they stand, so
// they must be constants from the table below, not input.
struct StoreColumn {
    const char* table;
    const char* column;
};

// Every table that records rows of a store, by the column that names it. A store number that
// changed under them would leave their rows belonging to no store.
const StoreColumn kStoreColumns[] = {
    {"wq_lib_info", "store_no"},   {"wq_libup", "store_no"},          {"wq_libup_history", "store_no"},
    {"wq_bookinfo", "store_no"},   {"wq_bookimg", "store_no"},        {"wq_client", "store_no"},
    {"wq_operator", "store_no"},   {"wq_operatormemo", "store_no"},   {"wq_loading", "store_no"},
    {"wq_loadmemo", "store_no"},   {"wq_sell", "store_no"},           {"wq_sellmemo", "store_no"},
    {"wq_pay", "store_no"},        {"wq_paymemo", "store_no"},        {"wq_remark", "store_no"},
    {"jx_payother", "store_no"},   {"jx_paylisttemp", "store_no"},    {"jx_uptbooklist", "store_no"},
    {"jx_classorder", "store_no"}, {"jx_moneypfmemo", "in_store_no"}, {"jx_moneypfmemo", "out_store_no"},
};

} // namespace

// Gives the stores in order of id. Only the number is trimmed, so that padding in the column does
// not disturb comparisons; name and remark come as stored.
std::vector<StoreRow> StoresAndWarehouses::Stores() const {
    std::vector<StoreRow> rows;
    db::Query q = c_.exec(QStringLiteral("select store_no, store_name, remark from wq_store order by id"));
    while (q.next())
        rows.push_back({q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

// Lists the warehouses of all stores, grouped by store and then in order of id.
std::vector<LibRow> StoresAndWarehouses::Warehouses() const {
    std::vector<LibRow> rows;
    db::Query q = c_.exec(
        QStringLiteral("select store_no, id, lib_name, remark from wq_lib_info order by store_no, id"));
    while (q.next())
        rows.push_back({q.value(0).toString().trimmed(), q.value(1).toInt(), q.value(2).toString(),
                        q.value(3).toString()});
    return rows;
}

// The store with exceptStoreNo is passed over, so a store saved under its unchanged name does not
// collide with itself. A null result means that no row matched.
bool StoresAndWarehouses::StoreNameTaken(const QString& storeName, const QString& exceptStoreNo) const {
    return !c_.scalar(QStringLiteral("select store_no from wq_store where store_name = :store_name "
                                     "and store_no <> :store_no"),
                      {{"store_name", storeName}, {"store_no", exceptStoreNo}})
                .isNull();
}

bool StoresAndWarehouses::StoreNoTaken(const QString& storeNo) const {
    return !c_.scalar(QStringLiteral("select store_no from wq_store where store_no = :store_no"),
                      {{"store_no", storeNo}})
                .isNull();
}

// Names the tables that still refer to the store; an empty list means none of those listed, nor
// the settings, does. Each table appears at most once.
QStringList StoresAndWarehouses::TablesHoldingStore(const QString& storeNo) const {
    QStringList tables;
    // One indexed look-up per table; the first row found is enough.
    for (const StoreColumn& sc : kStoreColumns) {
        const QString table = QString::fromLatin1(sc.table);
        // jx_moneypfmemo is listed twice, for the receiving and the giving store. Once the first
        // column has matched the second is skipped; if it has not, the second is still looked at.
        if (tables.contains(table))
            continue;
        // Table and column names cannot be bound, so they are filled in, while the number is
        // bound. The first entry gives "select store_no from wq_lib_info where store_no =
        // :store_no".
        const QString sql = QStringLiteral("select %2 from %1 where %2 = :store_no")
                                .arg(table, QString::fromLatin1(sc.column));
        if (!c_.scalar(sql, {{"store_no", storeNo}}).isNull())
            tables << table;
    }
    // The installation's own store number is kept in the settings.
    if (c_.scalar(QStringLiteral("select myvalue from wq_configure where name = 'STORE_NO'"))
            .toString()
            .trimmed() == storeNo)
        tables << QStringLiteral("wq_configure");
    return tables;
}

void StoresAndWarehouses::AddStore(const QString& storeNo, const QString& storeName,
                                   const QString& remark) const {
    c_.execSql(QStringLiteral(
                   "insert into wq_store(store_name,store_no,remark) values(:store_name,:store_no,:remark)"),
               {{"store_name", storeName}, {"store_no", storeNo}, {"remark", remark}});
}

// Finds the row by the old number, so the number itself can change. Only wq_store is written: rows
// elsewhere keep the old number, which is why TablesHoldingStore should be asked before a number
// is changed.
void StoresAndWarehouses::ChangeStore(const QString& oldStoreNo, const QString& storeNo,
                                      const QString& storeName, const QString& remark) const {
    c_.execSql(
        QStringLiteral("update wq_store set store_no = :store_no, store_name = :store_name, remark = :remark "
                       "where store_no = :old_store_no"),
        {{"store_no", storeNo}, {"store_name", storeName}, {"remark", remark}, {"old_store_no", oldStoreNo}});
}

// Removes only the row in wq_store; warehouses and other records of the store are left as they
// are.
void StoresAndWarehouses::DeleteStore(const QString& storeNo) const {
    c_.execSql(QStringLiteral("delete from wq_store where store_no = :store_no"), {{"store_no", storeNo}});
}

// Meant for a new warehouse: either the id or the name being in use within the store is enough.
// The same id or name in another store does not count.
bool StoresAndWarehouses::LibExists(const QString& storeNo, int id, const QString& libName) const {
    return !c_.scalar(QStringLiteral("select id from wq_lib_info where store_no = :store_no "
                                     "and (id = :id or lib_name = :lib_name)"),
                      {{"store_no", storeNo}, {"id", id}, {"lib_name", libName}})
                .isNull();
}

// Meant for a change of name: the warehouse's own row, exceptId, is left out, so keeping the name
// is no clash.
bool StoresAndWarehouses::LibNameTaken(const QString& storeNo, const QString& libName, int exceptId) const {
    return !c_.scalar(QStringLiteral("select id from wq_lib_info where store_no = :store_no "
                                     "and lib_name = :lib_name and id <> :id"),
                      {{"store_no", storeNo}, {"lib_name", libName}, {"id", exceptId}})
                .isNull();
}

// The id is supplied by the caller and not generated here.
void StoresAndWarehouses::AddLib(const QString& storeNo, int id, const QString& libName,
                                 const QString& remark) const {
    c_.execSql(QStringLiteral("insert into wq_lib_info(id,lib_name,store_no,remark) "
                              "values(:id,:lib_name,:store_no,:remark)"),
               {{"id", id}, {"lib_name", libName}, {"store_no", storeNo}, {"remark", remark}});
}

// Store and id only find the row; neither can be changed by this method.
void StoresAndWarehouses::ChangeLib(const QString& storeNo, int id, const QString& libName,
                                    const QString& remark) const {
    c_.execSql(QStringLiteral("update wq_lib_info set lib_name = :lib_name, remark = :remark "
                              "where store_no = :store_no and id = :id"),
               {{"lib_name", libName}, {"remark", remark}, {"store_no", storeNo}, {"id", id}});
}

// Tells what still hangs on a warehouse: its stock rows, their total quantity, and whether
// purchase or sale lines name it.
LibContents StoresAndWarehouses::Contents(const QString& storeNo, int id) const {
    LibContents contents;
    const QVariantMap params{{"store_no", storeNo}, {"lib_no", id}};
    db::Query q = c_.exec(
        QStringLiteral(
            "select count(*), sum(lib) from wq_libup where store_no = :store_no and lib_no = :lib_no"),
        params);
    if (q.next()) {
        // Rows and quantity are separate facts: rows of 5, -5 and 0 give three rows but quantity
        // 0. Without rows the sum is null, which reads as 0.
        contents.stockRows = q.value(0).toInt();
        contents.stockQuantity = q.value(1).toLongLong();
    }
    // One line in either table settles the answer, so the second is asked only when the first has
    // none.
    for (const char* lines : {"wq_loadmemo", "wq_sellmemo"}) {
        const QString sql =
            QStringLiteral("select lib_no from %1 where store_no = :store_no and lib_no = :lib_no")
                .arg(QLatin1String(lines));
        if (!c_.scalar(sql, params).isNull()) {
            contents.hasOrderLines = true;
            break;
        }
    }
    return contents;
}

// Deletes the warehouse with its stock rows, whatever quantity they hold; Contents shows
// beforehand what would go. Order lines that name the warehouse are not touched.
void StoresAndWarehouses::DeleteLib(const QString& storeNo, int id) const {
    // Both deletes belong to one transaction, committed after the second, so stock rows are not
    // left without their warehouse.
    db::Transaction t(c_);
    const QVariantMap params{{"store_no", storeNo}, {"lib_no", id}};
    // The warehouse id is bound as lib_no here as well, so one parameter map serves both
    // statements.
    c_.execSql(QStringLiteral("delete from wq_lib_info where store_no = :store_no and id = :lib_no"), params);
    c_.execSql(QStringLiteral("delete from wq_libup where store_no = :store_no and lib_no = :lib_no"),
               params);
    t.commit();
}

} // namespace masterdata
