#pragma once

#include <QSet>
#include <QString>

namespace admin {

// The database work of the operators window and the rights editor, on the main connection.
// Every value is bound; each change is one transaction (joining the caller's when one is open).

// One operator row as the window's boxes give it, trimmed.
struct OperatorFields {
    QString storeNo;
    QString id;
    QString name;
    QString password; // typed; empty keeps the stored one of an existing operator
    QString position;
    QString department;
};

// The writing actions of the operators window and the rights editor; the right each needs is in
// one table beside the guard.
enum class OperatorAction { Save, Delete, EditRights, SaveRights };

// Whether the operator logged in now may do the action: "01" always, anybody else with the right
// it needs (else its refusal is shown). The window may have been opened by another operator before
// a new login, so each change asks.
bool MayManageOperators(OperatorAction action);

bool OperatorExists(const QString& storeNo, const QString& id);

// Inserts the row (password stored as a salted hash, sts_time from the server clock) and gives
// the new operator every right code that operator "01" of rightsStoreNo has, not granted. Codes
// the id already holds in the store (rights set before the first save) are kept as they are.
void AddOperator(const OperatorFields& op, const QString& rightsStoreNo);
// Updates the row; the password only when one was typed.
void UpdateOperator(const OperatorFields& op);
// Removes the operator's rights, then his row.
void DeleteOperator(const QString& storeNo, const QString& id);

// The per-operator settings of the rights editor, kept under key + id in wq_configure.
struct OperatorSettings {
    int libId = 0; // bound warehouse; 0 all
    bool onlySelfManOrder = false;
    QString telephone;
};

// The codes the operator holds granted ("Y") in the store.
QSet<QString> GrantedRights(const QString& storeNo, const QString& id);
// Reads the settings (storing the defaults of missing keys, as every settings reader does).
OperatorSettings ReadOperatorSettings(const QString& id);

// Stores one right: updates the row, or inserts it when there is none.
void SaveRight(const QString& storeNo, const QString& id, bool granted, const QString& caption,
               const QString& code);
// The settings and all 112 rights of the operator in one transaction; the logged-in operator's
// cached print telephone follows at once.
void SaveRights(const QString& storeNo, const QString& id, const OperatorSettings& settings,
                const QSet<QString>& granted);

} // namespace admin
