/*
 * Refuses store numbers that wq_store does not list. One lookup on a given connection words the
 * refusal, and the other routines build on it: a window gets a message and false, a save gets an
 * exception.
 */
#include "core/StoreNumbers.h"

#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "ui/Prompts.h"

#include <QSet>

namespace core {

namespace {

QString blankText() {
    return QStringLiteral("本单的店号为空，不能保存。");
}

QString unlistedText(const QString& storeNo) {
    return QStringLiteral("本单的店号不存在：%1，不能保存。").arg(storeNo);
}

bool listed(db::Connection& c, const QString& storeNo) {
    return c.scalar(QStringLiteral("select count(*) from wq_store where store_no=:s"),
                    {{QStringLiteral("s"), storeNo}})
               .toInt() > 0;
}

} // namespace

QString UnknownStoreText(db::Connection& c, const QString& storeNo) {
    const QString no = storeNo.trimmed();
    if (no.isEmpty())
        return blankText();
    // The trimmed number is both looked up and shown, and a blank one is refused above without a
    // query.
    return listed(c, no) ? QString() : unlistedText(no);
}

QString UnknownStoreText(const QString& storeNo) {
    return UnknownStoreText(MainDb(), storeNo);
}

bool SaveStoreKnown(const QString& storeNo) {
    const QString text = UnknownStoreText(storeNo);
    if (text.isEmpty())
        return true;
    ui::ShowMessage(text);
    return false;
}

void RequireKnownStores(db::Connection& c, const db::Dataset& rows) {
    const int f = rows.fieldIndex(QStringLiteral("store_no"));
    if (f < 0)
        return;
    // Holds the numbers that passed, so 200 lines of one store cost one query.
    QSet<QString> checked;
    for (int r = 0; r < rows.recordCount(); ++r) {
        // Rows that are not being written are skipped, so an old row with an unlisted store does
        // not stop the save.
        if (rows.rowStatus(r) != db::RowStatus::Inserted && rows.rowStatus(r) != db::RowStatus::Modified)
            continue;
        const QString no = rows.valueAt(r, f).toString().trimmed();
        if (checked.contains(no))
            continue;
        if (const QString text = UnknownStoreText(c, no); !text.isEmpty())
            throw StoreRefusedError(text);
        checked.insert(no);
    }
}

} // namespace core
