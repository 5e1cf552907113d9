/*
 * Checks an operator's typed password and replaces a plain stored value on the way:
 * CheckOperatorPassword reads the row, AcceptStoredPassword compares, and SetOperatorPassword
 * writes the hash.
 */
#include "core/OperatorPassword.h"

#include "core/Password.h"
#include "core/WQdata.h"
#include "db/DbError.h"

#include <QSqlQuery>

namespace core {

namespace {} // namespace

bool AcceptStoredPassword(const QString& storeNo, const QString& operatorId, const QString& stored,
                          const QString& typed) {
    if (!CheckPassword(stored, typed))
        return false;
    // Reached only after a match, so the typed text is the right password to hash; a failed
    // attempt writes nothing.
    if (!IsPasswordHash(stored))
        SetOperatorPassword(storeNo, operatorId, typed);
    return true;
}

bool CheckOperatorPassword(const QString& storeNo, const QString& operatorId, const QString& typed) {
    db::Query q =
        MainDb().lookup(QStringLiteral("select pass from wq_operator where store_no=:store_no and id=:id"),
                        {{"store_no", storeNo}, {"id", operatorId}});
    if (!q.next())
        return false;
    const QString stored = q.value(0).toString();
    // Releases the result before AcceptStoredPassword may update the same row.
    q.finish();
    return AcceptStoredPassword(storeNo, operatorId, stored, typed);
}

void SetOperatorPassword(const QString& storeNo, const QString& operatorId, const QString& plain) {
    MainDb().execSql(QStringLiteral("update wq_operator set pass=:pass where store_no=:store_no and id=:id"),
                     {{"pass", HashPassword(plain)}, {"store_no", storeNo}, {"id", operatorId}});
}

} // namespace core
