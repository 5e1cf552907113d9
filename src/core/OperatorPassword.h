#pragma once

#include <QString>

namespace core {

// Operator passwords in wq_operator.pass. Every check goes through CheckPassword (Password.h);
// a stored value an older database kept in plain text is replaced by its hash as soon as it
// has matched once, so plain text disappears operator by operator.

// Checks the typed password against the value already read from the operator's row.
bool AcceptStoredPassword(const QString& storeNo, const QString& operatorId, const QString& stored,
                          const QString& typed);

// Reads the operator's stored password and checks the typed one; false when the store has no
// such operator.
bool CheckOperatorPassword(const QString& storeNo, const QString& operatorId, const QString& typed);

// Stores the salted hash of a new password.
void SetOperatorPassword(const QString& storeNo, const QString& operatorId, const QString& plain);

} // namespace core
