/*
 * Holds one process-wide client pointer through which master-data statements are forwarded, and
 * turns JSON datasets into tables read by row and column name. A dataset copies its values, so it
 * outlives the reply.
 */
#include "core/MemberSharing.h"

#include <QJsonObject>
#include <QJsonValue>

namespace core {

namespace {
// Not owned: replacing it deletes nothing, so a client must be uninstalled before it is destroyed.
MemberSharingClient* installed = nullptr;
} // namespace

MemberSharingClient* SetMemberSharingClient(MemberSharingClient* client) {
    MemberSharingClient* previous = installed;
    installed = client;
    return previous;
}

MemberSharingClient* MemberSharingClientInstalled() {
    return installed;
}

bool MemberSharingOn() {
    return installed && installed->isEnabled();
}

void ServerInputBaseInfo(const QString& ItemType, const QString& OpType, const QString& Sql, int BookId) {
    if (!MemberSharingOn())
        return;
    installed->InputBaseInfo(ItemType, OpType, Sql, BookId);
}

ServerDataSet::ServerDataSet(const QJsonObject& json) {
    // A missing or non-array key reads as an empty array, leaving that list empty.
    for (const QJsonValue& c : json.value(QStringLiteral("columns")).toArray())
        columns_.append(c.toString());
    for (const QJsonValue& r : json.value(QStringLiteral("rows")).toArray())
        rows_.append(r.toArray().toVariantList());
}

ServerDataSet ServerDataSet::First(const QJsonArray& datasets) {
    if (datasets.isEmpty() || !datasets.first().isObject())
        return {};
    return ServerDataSet(datasets.first().toObject());
}

int ServerDataSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ServerDataSet::value(int row, const QString& column) const {
    const int c = columnIndex(column);
    // Rows may be shorter than the column list: with 3 columns and a 2-value row, index 2 gives
    // null.
    if (c < 0 || row < 0 || row >= rows_.size() || c >= rows_.at(row).size())
        return {};
    return rows_.at(row).at(c);
}

} // namespace core
