#include "core/DocumentWriter.h"

#include "db/RetriedTransaction.h"

#include "core/Dialect.h"
#include "core/StoreNumbers.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "ui/Prompts.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <stdexcept>

namespace core {

namespace {

// Turns a failed modify of the header into the reason the operator can act on, when the row is
// gone or carries another sts_time than the one loaded. Runs in the save's transaction, which
// still sees the state the modify saw. Returns quietly when it finds no such reason, so the
// original error stands.
void explainHeaderFailure(const db::Dataset& header, const HeaderChangeCheck& check) {
    if (check.table.isEmpty() || !header.isOpen() || header.rowStatus() != db::RowStatus::Modified ||
        !header.hasField(QStringLiteral("sts_time")))
        return;
    const QVariant storeNo = header.oldValue(check.storeNoField);
    const QVariant orderNo = header.oldValue(check.orderNoField);
    bool unchanged = false;
    QString who;
    bool found = false;
    try {
        // Table and column names come from the program's own lists, never from input.
        const QString columns =
            check.operatorFields.isEmpty() ? QString() : u',' + check.operatorFields.join(u',');
        db::Query q = header.connection().exec(
            QStringLiteral("select case when ") + StsTimeUnchangedCondition() +
                QStringLiteral(" then 1 else 0 end") + columns + QStringLiteral(" from ") + check.table +
                QStringLiteral(" where ") + check.storeNoField + QStringLiteral("=:store_no and ") +
                check.orderNoField + QStringLiteral("=:order_no"),
            {{QStringLiteral("store_no"), storeNo},
             {QStringLiteral("order_no"), orderNo},
             {QStringLiteral("OLD_sts_time"), header.oldValue(QStringLiteral("sts_time"))}});
        found = q.next();
        if (found) {
            unchanged = q.value(0).toInt() == 1;
            for (int i = 1; i <= check.operatorFields.size() && who.isEmpty(); ++i)
                who = q.value(i).toString().trimmed();
        }
    } catch (const db::DbError&) {
        return;
    }
    if (!found)
        throw DocumentChangedError(
            QStringLiteral("单据 %1 已被其他工作站删除，不能保存。").arg(orderNo.toString().trimmed()));
    if (unchanged)
        return;
    throw DocumentChangedError(
        QStringLiteral("单据 %1 已被操作员“%2”在其他工作站修改过，请重新打开此单后再修改。")
            .arg(orderNo.toString().trimmed(), who));
}

void applyDocument(const DocumentSave& save, db::Connection& c) {
    // The last guard, whatever path filled the rows (an order reopened from a query, a conversion):
    // a row of no store is refused before anything is written.
    for (const db::Dataset* rows : {save.header, save.lines})
        if (rows)
            RequireKnownStores(c, *rows);
    if (save.header) {
        try {
            save.header->applyUpdates();
        } catch (const db::DbError& e) {
            if (!db::IsConcurrentWriteConflict(e))
                explainHeaderFailure(*save.header, save.headerCheck);
            throw;
        }
    }
    if (save.lines)
        save.lines->applyUpdates();
    if (save.effects)
        save.effects(c);
}

void settle(db::Dataset* header, db::Dataset* lines, const std::function<void()>& afterCommit) {
    if (header)
        header->commitUpdates();
    if (lines)
        lines->commitUpdates();
    if (!afterCommit)
        return;
    // The document is saved: a failure after this point (printing) is told and undoes nothing.
    try {
        afterCommit();
    } catch (const db::DbError& e) {
        ui::ShowError(e.text());
    } catch (const std::exception& e) {
        ui::ShowError(QString::fromUtf8(e.what()));
    }
}

db::Connection& connectionOf(const DocumentSave& save) {
    db::Dataset* any = save.header ? save.header : save.lines;
    if (!any)
        throw std::invalid_argument("a document save needs a header or a line dataset");
    db::Connection& c = any->connection();
    if (save.header && save.lines && &save.lines->connection() != &c)
        throw db::DbError(QStringLiteral("单据的表头和明细必须使用同一个数据库连接"));
    return c;
}

// What a conflict that outlasted the attempts was about, in the clerk's words.
QString busyPart(const db::DbError& e) {
    if (const auto* row = dynamic_cast<const RowBusyError*>(&e))
        return row->busy();
    static const std::pair<const char*, const char*> tables[] = {
        {"wq_libup", "库存"},          {"wq_bookinfo", "书目资料"},    {"wq_client", "往来单位"},
        {"wq_loadmemo", "进货单明细"}, {"wq_sellmemo", "销售单明细"},  {"wq_loading", "进货单"},
        {"wq_sell", "销售单"},         {"wq_pay", "收付款单"},         {"wq_paymemo", "收付款明细"},
        {"wq_maxid", "计数器"},        {"wq_ordermaxid", "单号计数器"}};
    static const QRegularExpression written(
        QStringLiteral("\\b(?:update|insert\\s+into|delete\\s+from)\\s+([a-z_0-9]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = written.match(e.sql());
    if (m.hasMatch()) {
        const QString table = m.captured(1).toLower();
        for (const auto& [name, words] : tables)
            if (table == QLatin1String(name))
                return QString::fromUtf8(words);
        return QStringLiteral("数据表 %1").arg(table);
    }
    return QStringLiteral("本单用到的数据");
}

} // namespace

QString SaveBusyText(const db::DbError& e) {
    return QStringLiteral("其他工作站正在保存用到同一数据的单据，%1一直被占用，本单没有保存，什么也没有写入。"
                          "请稍后再保存一次。")
        .arg(busyPart(e));
}

QString StsTimeUnchangedCondition(const QString& column, const QString& param) {
    if (sql::IsFirebird()) {
        const QString loaded = QStringLiteral("cast(:%1 as timestamp)").arg(param);
        return QStringLiteral("((%1 is null and %2 is null) or (%1>=%2 and %1<dateadd(1 millisecond to %2)))")
            .arg(column, loaded);
    }
    return QStringLiteral("(%1=:%2 or (%1 is null and :%2 is null))").arg(column, param);
}

void DocumentWriter::write(const DocumentSave& save) {
    db::Connection& c = connectionOf(save);
    lastAttempts_ = 0;
    if (c.inTransaction()) {
        applyDocument(save, c);
        lastAttempts_ = 1;
        c.afterCommit([header = QPointer<db::Dataset>(save.header), lines = QPointer<db::Dataset>(save.lines),
                       after = save.afterCommit] { settle(header.data(), lines.data(), after); });
        return;
    }
    try {
        lastAttempts_ = db::RunInRetriedTransaction(
            c, [&] { applyDocument(save, c); }, attempts_, kSaveLockTimeoutSeconds);
    } catch (const db::DbError& e) {
        // Every attempt met another workstation's rows: said as such, never in the engine's words.
        if (db::IsConcurrentWriteConflict(e) && !dynamic_cast<const DocumentChangedError*>(&e))
            throw SaveBusyError(SaveBusyText(e));
        throw;
    }
    settle(save.header, save.lines, save.afterCommit);
}

} // namespace core
