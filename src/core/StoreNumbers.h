#pragma once

#include "db/DbError.h"

#include <QString>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace core {

// The store numbers a saved row may carry: those wq_store lists. A row of a blank number or of one
// no store has belongs to no store: no stock query, settlement or exchange ever finds it again.

// "本单的店号为空，不能保存。" for a blank number, "本单的店号不存在：80009，不能保存。" for one
// wq_store does not list; empty for a listed store. Read on the given connection (a save's own
// transaction sees what it reads).
QString UnknownStoreText(db::Connection& c, const QString& storeNo);
QString UnknownStoreText(const QString& storeNo); // on the main connection

// A window's save check: shows the text above and gives false for a blank or unlisted number.
bool SaveStoreKnown(const QString& storeNo);

// The refusal of a document whose header or lines name no store (DocumentWriter's last guard).
class StoreRefusedError : public db::DbError {
public:
    explicit StoreRefusedError(const QString& text) : db::DbError(text) {}
};

// Throws StoreRefusedError when a row the dataset is about to insert or change carries a blank or
// unlisted store_no; a dataset without that field passes.
void RequireKnownStores(db::Connection& c, const db::Dataset& rows);

} // namespace core
