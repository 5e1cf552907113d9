/*
 * Reads a column's character length from the Firebird catalog, remembers it and limits entry
 * fields by it.
 */
#include "ui/ColumnLength.h"

#include "db/Connection.h"

#include <QHash>
#include <QLineEdit>

namespace ui {

int ColumnLength(const QString& table, const QString& column) {
    db::Connection* c = db::Connection::byName(QStringLiteral("WQbase"));
    // Returns before the cache is touched, so a later call asks again once connected.
    if (!c || !c->connected() || !c->isFirebird())
        return 0;
    static QHash<QString, int> known; // the catalog changes only with an upgrade, before any window
    const QString key = c->params().join(u';') + u'|' + table.toUpper() + u'.' + column.toUpper();
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    const QVariant length = c->scalar(
        QStringLiteral("select f.rdb$character_length from rdb$relation_fields rf join rdb$fields f on "
                       "f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = :t and "
                       "rf.rdb$field_name = :c"),
        {{QStringLiteral("t"), table.toUpper()}, {QStringLiteral("c"), column.toUpper()}});
    // An unknown column or one without a character length yields 0, and that 0 is remembered too.
    const int n = length.isNull() ? 0 : length.toInt();
    known.insert(key, n);
    return n;
}

void SetMaxLengthFromColumn(QLineEdit* edit, const QString& table, const QString& column, int fallback) {
    const int n = ColumnLength(table, column);
    // A maximum length of 0 would block all typing, hence the fallback.
    edit->setMaxLength(n > 0 ? n : fallback);
}

} // namespace ui
