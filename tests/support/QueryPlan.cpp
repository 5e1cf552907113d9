/*
 * Prepares a statement through Firebird's C interface without executing it and returns the plan
 * text, then releases statement, transaction and attachment in that order, as each depends on the
 * next.
 */
#include "support/QueryPlan.h"

#include <ibase.h>

namespace test {

std::string QueryPlan(const QString& databasePath, const char* sql) {
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    const QByteArray path = databasePath.toLocal8Bit();
    // The user name is preceded by its length, 6 for SYSDBA.
    const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A'};
    if (isc_attach_database(status, 0, path.constData(), &db, sizeof dpb, dpb))
        return "attach failed";
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, &db, &stmt);
    std::string text = "prepare failed";
    if (!isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, nullptr)) {
        const char items[] = {isc_info_sql_get_plan};
        char buf[8192] = {};
        isc_dsql_sql_info(status, &stmt, sizeof items, items, sizeof buf, buf);
        if (buf[0] == isc_info_sql_get_plan) {
            // The reply is one item byte, two length bytes with the low one first, then the text:
            // 42 and 0 mean 42 characters from buf + 3.
            const int len = isc_vax_integer(buf + 1, 2);
            text.assign(buf + 3, size_t(len));
        }
    }
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    isc_detach_database(status, &db);
    return text;
}

} // namespace test
