#include "core/StoreLibs.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "ui/Prompts.h"

#include <algorithm>

namespace core {

namespace {

// Part of the run-time state: ResetRunState forgets it with the rest.
struct Kept {
    QString store;
    std::vector<int> ids;
    bool read = false;
};
Kept& kept() {
    static Kept k;
    return k;
}

void readStoreLibs() {
    std::vector<int> ids;
    db::Query q = MainDb().exec(QStringLiteral("select id from wq_lib_info where store_no=:s order by id"),
                                {{QStringLiteral("s"), G().Gs_StoreNo}});
    while (q.next())
        ids.push_back(q.value(0).toInt());
    kept() = Kept{G().Gs_StoreNo, std::move(ids), true};
}

bool known(int libNo) {
    const std::vector<int>& ids = kept().ids;
    return std::binary_search(ids.begin(), ids.end(), libNo);
}

// Whether a value is a whole number, and which.
bool wholeNumber(const QVariant& value, int& number) {
    bool ok = false;
    number = value.toString().trimmed().toInt(&ok);
    return ok;
}

bool current() {
    return kept().read && kept().store == G().Gs_StoreNo;
}

} // namespace

const std::vector<int>& StoreLibNos() {
    if (!current())
        readStoreLibs();
    return kept().ids;
}

bool IsStoreLib(int libNo) {
    if (!current() || !known(libNo))
        readStoreLibs();
    return known(libNo);
}

int NewLineLibNo(int stockLibNo) {
    const RunState& g = G();
    return g.Gi_UserLibNo > 0 || stockLibNo == 0 || !IsStoreLib(stockLibNo) ? g.Gi_LibNo : stockLibNo;
}

QString UnknownLibText(const QVariant& libNo) {
    if (libNo.isNull() || libNo.toString().trimmed().isEmpty())
        return {};
    int number = 0;
    if (wholeNumber(libNo, number) && IsStoreLib(number))
        return {};
    return QStringLiteral("仓号不存在：") + libNo.toString().trimmed();
}

int FirstUnknownLibRow(const db::Dataset& lines, const QString& field) {
    const int f = lines.fieldIndex(field);
    if (f < 0)
        return -1;
    StoreLibNos();
    bool reread = false;
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QVariant v = lines.valueAt(r, f);
        int number = 0;
        if (v.isNull() || (wholeNumber(v, number) && known(number)))
            continue;
        if (!reread && wholeNumber(v, number)) {
            readStoreLibs();
            reread = true;
            if (known(number))
                continue;
        }
        return r;
    }
    return -1;
}

bool LinesNameStoreLibs(db::Dataset& lines, const std::vector<std::pair<QString, QString>>& fieldCaptions,
                        const std::function<void(const QString& field)>& showCell) {
    for (const auto& [field, caption] : fieldCaptions) {
        const int row = FirstUnknownLibRow(lines, field);
        if (row < 0)
            continue;
        int name = lines.fieldIndex(QStringLiteral("book_name"));
        if (name < 0)
            name = lines.fieldIndex(QStringLiteral("name"));
        const QString title = name < 0 ? QString() : lines.valueAt(row, name).toString().trimmed();
        const QString lib = lines.valueAt(row, lines.fieldIndex(field)).toString().trimmed();
        lines.setCurrentRow(row);
        if (showCell)
            showCell(field);
        ui::ShowMessage(QStringLiteral("第%1行《%2》的%3不存在：%4").arg(row + 1).arg(title, caption, lib));
        return false;
    }
    return true;
}

void ForgetStoreLibs() {
    kept() = Kept{};
}

} // namespace core
