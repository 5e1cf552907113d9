/*
 * Maps the maintenance task names a user picks or types to the routines that carry them out, and
 * runs the chosen one. RunMaintenance looks the name up in a fixed table, calls the routine with
 * the caller's inputs and turns a thrown MaintenanceStop into a message box. The remaining helpers
 * check typed dates, numbers and the second database connection, throwing that same exception on
 * bad input, or split long id lists into several SQL statements.
 */
#include "admin/Maintenance.h"

#include "admin/MaintenanceRoutines.h"
#include "core/AppPaths.h"
#include "db/Connection.h"
#include "ui/Prompts.h"

#include <QRegularExpression>
#include <algorithm>

namespace admin {

namespace {

// The parentheses matter: u8("...") calls this function, while u8"..." would be a C++ literal
// prefix. The narrow literals must reach it as UTF-8 bytes, or the decoded names would no longer
// match what the user selects.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// One row per routine, in the order the names are compared. A new routine is one more row.
const std::vector<MaintenanceEntry>& MaintenanceTable() {
    // Built on the first call and constant afterwards, so pointers to its rows stay valid while
    // the program runs.
    static const std::vector<MaintenanceEntry> table{
        {u8("生成会员资料"), ImportMembers},
        {u8("生成出版社"), MakePublisherList},
        {u8("按ISBN单价出版社合并书目"), MergeDuplicateBooks},
        {u8("转换ISBN:13位转10位"), ConvertIsbn13To10},
        {u8("生成书目校验位"), AddIsbnCheckDigits},
        {u8("清除已传单据"), ClearSentOrders},
        {u8("转换ISBN:10位转13位"), ConvertIsbn10To13},
        {u8("转换ISBN到自编号:10转13"), ConvertIsbnToSelfNo},
        {u8("单据转换ISBN:13转10"), ConvertLineIsbn13To10},
        {u8("处理书名引号"), StripBookNameQuotes},
        {u8("处理单据引号"), StripLineNameQuotes},
        {u8("生成isbn"), MakeIsbn},
        {u8("按图书营业类别库存清零"), ZeroStockByBusiClass},
        {u8("按图书自定类别库存清零"), ZeroStockBySelfClass},
        {u8("按图书出版社库存清零"), ZeroStockByPublisher},
        {u8("修改isbn类别"), SetIsbnClassFromSelfClass},
        {u8("修改图书进货折扣"), SetInDiscountFromPurchases},
        {u8("重算会员预收扣费记录"), RebuildMemberDeductions},
        {u8("重算会员积分"), AddMemberPoints},
        {u8("按日期删除零库存书目"), DeleteZeroStockBooksByDate},
        {u8("按日期删除无进销史无库存书目"), DeleteUnusedBooksByDate},
        {u8("按范围删除书目"), DeleteBooksByRange},
        {u8("按库存为0删除书目"), DeleteBooksWithoutStock},
        {u8("检查书目"), RestoreBooks},
        {u8("按分发单检查书目"), RestoreBooksOfDistribution},
        {u8("按进销史检查书目"), RestoreBooksOfHistory},
        {u8("检查库存记录"), AddMissingStockRows},
        {LinkCheckName(), RepairDistributionLinks},
        {u8("检查单价"), CheckPrices},
        {u8("比对有库存单价"), CheckPricesInStock},
        {u8("比对进出单据单价"), CheckLinePrices},
        {u8("同步进货价"), CopyPurchasePrices},
        {u8("同步以前其它费用"), CopyEarlierOtherFees},
        {u8("同步打印项目"), CopyPrintColumns},
        {u8("替换期初记录"), ReplaceOpeningFromOther},
        {u8("转换ISBN小写x为大写X"), UpperCaseIsbnX},
        {u8("转换ISBN小写为大写"), UpperCaseIsbn},
        {u8("合并库存"), MergeOtherStock},
        {u8("合并本地库存"), MergeLocalStock},
        {u8("合并分店库存"), MergeBranchStock},
        {u8("重算库存"), RecalculateStock},
        {u8("重算库存1"), RecalculateDefaultWarehouse},
        {u8("按供应商单号重算库存"), RecalculateBySupplierOrder},
        {u8("按客户单号重算库存"), RecalculateByCustomerOrder},
        {u8("按供应商编号重算库存"), RecalculateBySupplier},
        {u8("按客户编号重算库存"), RecalculateByCustomer},
        {u8("按盘点记录重算库存"), RecalculateByCounts},
        {u8("检验库存"), CheckStockIntoOpening},
        {u8("重算盈亏"), RecalculateCountDifferences},
        {u8("重算盈亏old"), RecalculateCountDifferencesOld},
        {u8("重算毛利"), ResetCosting},
        {u8("盈亏数恢复库存"), RestoreStockFromCounts},
        {u8("清除期初库存"), SubtractOpeningStock},
        {u8("复制总单"), CopySalesHeaders},
        {u8("重新生成总单abcd"), RenumberHeaderlessPurchases},
        {u8("重新生成总单"), RebuildMissingHeaders},
        {u8("重新生成总单1"), RebuildPurchaseHeaders},
        {u8("检查系统设置"), ResetCounters},
        {u8("期初库存替换现在库存"), ReplaceStockByOpening},
        {u8("同步数据"), CopyHeaderValuesToLines},
    };
    return table;
}

// The match is exact, including case, spaces and punctuation, and the first equal row wins.
// Returns null for an unknown name; otherwise the pointer refers into the static table and must
// not be deleted.
const MaintenanceEntry* FindMaintenanceRoutine(const QString& name) {
    const auto& table = MaintenanceTable();
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const MaintenanceEntry& e) { return e.name == name; });
    return it == table.end() ? nullptr : &*it;
}

// RunMaintenance compares against this exact text to detect that nothing was chosen, so a caller
// showing a different prompt would get the unknown-type message instead.
QString ProcessDataPlaceholder() {
    return u8("请选择或输入处理类型");
}

// Offers only part of the table; a name left out, such as 重算库存, still runs when passed to
// RunMaintenance. Each string has to equal a table name character for character, or choosing it
// finds no routine.
QStringList ProcessDataItems() {
    return {u8("检查库存记录"),
            u8("转换ISBN:13位转10位"),
            u8("转换ISBN:10位转13位"),
            u8("修改isbn类别"),
            u8("按图书自定类别库存清零"),
            u8("按图书营业类别库存清零"),
            u8("按图书出版社库存清零"),
            u8("转换ISBN到自编号:10转13"),
            u8("修改图书进货折扣"),
            u8("处理书名引号"),
            u8("按日期删除零库存书目"),
            u8("转换ISBN小写x为大写X"),
            u8("转换ISBN小写为大写"),
            u8("单据转换ISBN:13转10"),
            u8("按范围删除书目"),
            u8("检查书目"),
            u8("生成书目校验位"),
            u8("期初库存替换现在库存"),
            u8("合并库存"),
            u8("重新生成总单"),
            u8("重算毛利"),
            u8("检查系统设置")};
}

MaintenanceResult RunMaintenance(const MaintenanceInputs& inputs) {
    if (inputs.ProcessData == ProcessDataPlaceholder())
        return {false, false, {}};
    const MaintenanceEntry* entry = FindMaintenanceRoutine(inputs.ProcessData);
    if (!entry) {
        ui::ShowMessage(u8("没有此处理类型：") + inputs.ProcessData);
        return {false, false, {}};
    }
    MaintenanceResult result;
    // Only MaintenanceStop is handled here; other exceptions pass to the caller. Database changes
    // a routine made before stopping are not rolled back at this level.
    try {
        result = entry->run(inputs);
    } catch (const MaintenanceStop& stop) {
        // An empty message ends the run silently.
        if (!stop.message.isEmpty())
            ui::ShowMessage(stop.message);
        return {false, false, {}};
    }
    if (result.closingMessage)
        ui::ShowMessage(u8("数据处理完毕!"));
    return result;
}

// Accepts year, month, day with '/', '.' or '-' between them, plus an optional time whose seconds
// may be left out. "2024-3-5 9:07" gives 5 March 2024, 09:07:00.
std::optional<QDateTime> ParseTypedDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{4})[/.-](\d{1,2})[/.-](\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Groups that did not take part are empty and convert to 0, so a date without a time means
    // midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only digit counts; 2024-02-30 or 25:00 gets this far and is rejected
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QDateTime RequireTypedDate(const QString& text, const QString& what) {
    if (const std::optional<QDateTime> d = ParseTypedDate(text))
        return *d;
    throw MaintenanceStop{what + u8("不是有效的日期：") + text.trimmed()};
}

int RequireTypedInt(const QString& text, const QString& what) {
    bool ok = false;
    // Blank text, "12.5" and values outside the int range, such as 2147483648, all leave ok false.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw MaintenanceStop{what + u8("不是有效的整数：") + text.trimmed()};
    return value;
}

// Call before using the second database: a null or unconnected one stops the routine with a hint
// to connect. The returned reference is to the connection held by inputs, so ownership does not
// change.
db::Connection& RequireOther(const MaintenanceInputs& inputs) {
    if (!inputs.Other || !inputs.Other->connected())
        throw MaintenanceStop{u8("请先点[连接]打开备份数据库。")};
    return *inputs.Other;
}

// Runs sql once per 100 ids, with {ids} replaced by placeholders :id_0 to :id_99. With 250 ids it
// runs three times, the last binding ids 200 to 249 and then the final one 50 more times. An empty
// list runs nothing. The repeats suit an IN list, but not SQL that acts once per listed value or
// needs to see all ids together.
void ExecForIds(db::Connection& c, const QString& sql, const QVariantMap& params, const QList<int>& ids) {
    constexpr int kSlice = 100;
    QStringList names;
    for (int i = 0; i < kSlice; ++i)
        names << QStringLiteral(":id_%1").arg(i);
    // The placeholder count is fixed, so the statement text is identical for each slice and every
    // placeholder needs a value.
    const QString text = QString(sql).replace(QStringLiteral("{ids}"), names.join(u','));
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
        // Starts from the caller's parameters each time; names id_0 to id_99 are reserved, since
        // the inserts below would overwrite them.
        QVariantMap values = params;
        for (int i = 0; i < kSlice; ++i) {
            // A short last slice repeats its last id: the list means the same.
            const qsizetype at = std::min<qsizetype>(from + i, ids.size() - 1);
            values.insert(QStringLiteral("id_%1").arg(i), ids[at]);
        }
        c.execSql(text, values);
    }
}

QString PublisherListFileName() {
    return core::ProgramFolder() + u8("没有对应出版社版号列表.txt");
}

} // namespace admin
