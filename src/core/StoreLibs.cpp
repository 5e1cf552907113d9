/*
 * Checks the warehouse numbers on document lines against the rows wq_lib_info holds for the own
 * store, and words the refusals. A check of one value queries the table at that moment; a check
 * over a whole dataset reads the sorted list once and searches it in memory. New lines are judged
 * by the number they carry, stored lines also by what changed since they were loaded. The two save
 * guards show their message themselves, while the single-line checks return it, empty text meaning
 * no objection.
 */
#include "core/StoreLibs.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "ui/Prompts.h"

#include <algorithm>

namespace core {

namespace {

const QString kWayOut = QStringLiteral("请给这一行填本店的仓号。");
// A changed quantity of a line left in a deleted warehouse: only the difference booked in a warehouse
// of the store keeps every figure right; a line moved there books its whole quantity there.
const QString kQuantityWayOut = QStringLiteral(
    "请把增减的数量另起一行，填本店的仓号；给这一行改填本店的仓号，则整行的数量都记入那个仓。");

// Needs ids in ascending order, which the "order by id" of StoreLibNosOn provides; in an unsorted
// list the binary search could miss a number that is there.
bool contains(const std::vector<int>& ids, int libNo) {
    return std::binary_search(ids.begin(), ids.end(), libNo);
}

// Whether a value is a whole number, and which.
bool wholeNumber(const QVariant& value, int& number) {
    // The result must be tested before number is used: text such as "1.5" or "abc" gives false and
    // leaves number at 0.
    bool ok = false;
    number = value.toString().trimmed().toInt(&ok);
    return ok;
}

bool isEmpty(const QVariant& value) {
    return value.isNull() || value.toString().trimmed().isEmpty();
}

// Whether a value names a warehouse of the list (an empty one is the line rule's, not this one's).
bool namesOne(const std::vector<int>& ids, const QVariant& value) {
    int number = 0;
    return isEmpty(value) || (wholeNumber(value, number) && contains(ids, number));
}

QString shown(const QVariant& value) {
    return value.toString().trimmed();
}

QString titleOf(const db::Dataset& lines, int row) {
    int name = lines.fieldIndex(QStringLiteral("book_name"));
    if (name < 0)
        name = lines.fieldIndex(QStringLiteral("name"));
    return name < 0 ? QString() : lines.valueAt(row, name).toString().trimmed();
}

// Null and blank text count as the same value, so clearing an already empty field is no change.
// Otherwise the trimmed texts are compared, not the numbers: "3" equals " 3 " but not "03".
bool sameValue(const QVariant& a, const QVariant& b) {
    if (isEmpty(a) || isEmpty(b))
        return isEmpty(a) == isEmpty(b);
    return shown(a) == shown(b);
}

int quantityOf(const QVariant& value) {
    return value.isNull() ? 0 : value.toInt();
}

} // namespace

std::vector<int> StoreLibNosOn(db::Connection& Db, const QString& StoreNo) {
    std::vector<int> ids;
    db::Query q = Db.exec(QStringLiteral("select id from wq_lib_info where store_no=:s order by id"),
                          {{QStringLiteral("s"), StoreNo}});
    while (q.next())
        ids.push_back(q.value(0).toInt());
    return ids;
}

std::vector<int> StoreLibNos() {
    return StoreLibNosOn(MainDb(), G().Gs_StoreNo);
}

bool IsStoreLib(int libNo) {
    // The query selects the constant 1, so a null result can only mean that no row matched.
    return !MainDb()
                .scalar(QStringLiteral("select 1 from wq_lib_info where store_no=:s and id=:id"),
                        {{QStringLiteral("s"), G().Gs_StoreNo}, {QStringLiteral("id"), libNo}})
                .isNull();
}

int NewLineLibNo(int stockLibNo) {
    const RunState& g = G();
    // The warehouse is looked up last, so no query runs for a fixed warehouse or for 0. With
    // Gi_UserLibNo 0 and Gi_LibNo 1, a stock row naming 5 gives 5 while the store has warehouse 5,
    // and 1 otherwise.
    return g.Gi_UserLibNo > 0 || stockLibNo == 0 || !IsStoreLib(stockLibNo) ? g.Gi_LibNo : stockLibNo;
}

QString UnknownLibText(const QVariant& libNo) {
    if (isEmpty(libNo))
        return {};
    int number = 0;
    if (wholeNumber(libNo, number) && IsStoreLib(number))
        return {};
    return QStringLiteral("仓号不存在：") + shown(libNo);
}

int FirstUnknownLibRow(const db::Dataset& lines, const QString& field) {
    const int f = lines.fieldIndex(field);
    if (f < 0)
        return -1;
    const std::vector<int> ids = StoreLibNos();
    for (int r = 0; r < lines.recordCount(); ++r)
        if (!namesOne(ids, lines.valueAt(r, f)))
            return r;
    return -1;
}

bool LinesNameStoreLibs(db::Dataset& lines, const std::vector<std::pair<QString, QString>>& fieldCaptions,
                        const std::function<void(const QString& field)>& showCell) {
    // Fields are checked one after the other over all rows: a bad row 5 in the first field is
    // reported before a bad row 2 in the second.
    for (const auto& [field, caption] : fieldCaptions) {
        const int row = FirstUnknownLibRow(lines, field);
        if (row < 0)
            continue;
        const QString lib = shown(lines.valueAt(row, lines.fieldIndex(field)));
        // The row is made current before showCell runs, because the callback is given only the
        // field.
        lines.setCurrentRow(row);
        if (showCell)
            showCell(field);
        ui::ShowMessage(
            QStringLiteral("第%1行《%2》的%3不存在：%4").arg(row + 1).arg(titleOf(lines, row), caption, lib));
        return false;
    }
    return true;
}

QString EditedLineLibRefusal(const db::Dataset& lines, const QString& libField, const QString& qtyField) {
    const QVariant lib = lines.value(libField);
    const bool stored = lines.rowStatus() != db::RowStatus::Inserted;
    // An inserted line has no stored warehouse to fall back on, so its number is always checked; a
    // stored line's only when it differs from the loaded one.
    if (!stored || !sameValue(lib, lines.oldValue(libField)))
        return UnknownLibText(lib); // typed or chosen in this edit
    // For a line still in deleted warehouse 9, a quantity left at 10 passes, while 10 changed to
    // 12 would book 2 there and is refused.
    if (qtyField.isEmpty() || quantityOf(lines.value(qtyField)) == quantityOf(lines.oldValue(qtyField)))
        return {}; // moves no stock where the line stands
    if (const QString unknown = UnknownLibText(lib); !unknown.isEmpty())
        return unknown + QStringLiteral("，不能改这一行的数量。") + kQuantityWayOut;
    return {};
}

QString LineDeletionLibRefusal(const db::Dataset& lines, const QString& libField, const QString& qtyField) {
    // The stored values decide, since deletion undoes what was saved: a line stored with 5 and
    // edited to 0 without saving is still refused.
    if (qtyField.isEmpty() || lines.rowStatus() == db::RowStatus::Inserted ||
        quantityOf(lines.oldValue(qtyField)) == 0)
        return {};
    if (const QString unknown = UnknownLibText(lines.oldValue(libField)); !unknown.isEmpty())
        return unknown + QStringLiteral("，不能删除这一行。请先给这一行填本店的仓号并保存。");
    return {};
}

bool EditedLinesKeepStoreLibs(db::Dataset& lines,
                              const std::vector<std::pair<QString, QString>>& fieldCaptions,
                              const QString& qtyField,
                              const std::function<void(const QString& field)>& showCell) {
    const std::vector<int> ids = StoreLibNos();
    const int fQty = qtyField.isEmpty() ? -1 : lines.fieldIndex(qtyField);
    for (const auto& [field, caption] : fieldCaptions) {
        const int f = lines.fieldIndex(field);
        if (f < 0)
            continue;
        for (int r = 0; r < lines.recordCount(); ++r) {
            const db::RowStatus status = lines.rowStatus(r);
            // Untouched rows book nothing in this save, so an old line in a deleted warehouse does
            // not block it.
            if (status == db::RowStatus::Unchanged)
                continue;
            const QVariant lib = lines.valueAt(r, f);
            if (namesOne(ids, lib))
                continue;
            QString text = QStringLiteral("第%1行《%2》的%3不存在：%4")
                               .arg(r + 1)
                               .arg(titleOf(lines, r), caption, shown(lib));
            // Only a modified row that kept its warehouse can be let through here; an inserted
            // row, or one moved to an unknown number, goes straight to the refusal.
            if (status == db::RowStatus::Modified && sameValue(lib, lines.oldValueAt(r, f))) {
                if (fQty < 0 || quantityOf(lines.valueAt(r, fQty)) == quantityOf(lines.oldValueAt(r, fQty)))
                    continue; // stored there, and moves no stock there
                text += QStringLiteral("，不能改它的数量。") + kQuantityWayOut;
            }
            lines.setCurrentRow(r);
            if (showCell)
                showCell(field);
            ui::ShowMessage(text);
            return false;
        }
        // Deleted lines are no longer among the rows, so they need their own pass. They have no
        // row to make current and no cell to show, which leaves only the message with the title.
        for (int i = 0; i < lines.deletedCount(); ++i) {
            const QVariant lib = lines.deletedValue(i, field);
            if (namesOne(ids, lib) || fQty < 0 || quantityOf(lines.deletedValue(i, qtyField)) == 0)
                continue;
            const QVariant name = lines.fieldIndex(QStringLiteral("book_name")) >= 0
                                      ? lines.deletedValue(i, QStringLiteral("book_name"))
                                      : QVariant();
            ui::ShowMessage(
                QStringLiteral("删除的《%1》的%2不存在：%3，不能删除。请先给这一行填本店的仓号并保存。")
                    .arg(shown(name), caption, shown(lib)));
            return false;
        }
    }
    return true;
}

QString GoneLibSaveText(const QString& book, int libNo) {
    return QStringLiteral("书目“%1”的仓号不存在：%2，没有保存。").arg(book.trimmed()).arg(libNo) + kWayOut;
}

} // namespace core
