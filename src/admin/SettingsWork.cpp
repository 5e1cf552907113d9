/*
 * Does the database work behind the settings window: the lists kept in wq_busclass, the switch
 * rows in wq_prn_dict, the member discounts in wq_bookinfo, and the reading of number boxes. The
 * functions keep no state of their own; they work on core::MainDb(), and a write of several
 * statements takes effect at the commit() of its db::Transaction. A wq_busclass row is a list id,
 * a name and a taxrate, and taxrate is a mark in one list and a value in another. LockedOutCode
 * combines the code calculation with the list lookup, so it answers from the list as it is stored
 * at that moment.
 */
#include "admin/SettingsWork.h"

#include "core/Convert.h"
#include "core/Lookups.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "core/Workstation.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <cmath>
#include <stdexcept>

namespace admin {

namespace {

// Id of the login list in wq_busclass. ParamListSourceOf names no dictionary for it, so
// FillParamListIfEmpty does not seed it.
constexpr int kAllowList = 13;
const QString kSwitchName = QStringLiteral("CONF_PRCDISCOUNT");

// fieldName identifies a row. seqNo and itemName are written only when the row is inserted, so
// changing them here does not alter a row that already exists.
const PriceSwitch kSwitches[] = {
    {1, "营业类别税率", "BUSICLASSTAXRATE"},
    {2, "零售使用自定类别折扣", "SALESELFDISCOUNT"},
    {3, "零售会员额度折扣", "GRADEDISCOUNT"},
    {4, "音像自定类别使用上次批发价", "SELL_LASTPRICE"},
    {5, "自定类别修改单价", "SELFUPTPRICE"},
    {7, "如现金处理的支付方式", "PAYASCASH"},
    {8, "零售使用额度折扣", "SALEMSUMDISCOUNT"},
    {9, "零售额度折扣相关自定类别", "SALEMSUMSELF"},
    {10, "按营业类别取进货价", "INMUSICINPRICE"},
    {12, "租/还书按单价计算租金", "RENTPRICE"},
    {14, "不使用会员折扣的自定类别", "SALESELFNOMEMBER"},
    {15, "零售结算合计扣除支付方式", "SALESUMSUBPAY"},
    {16, "零售会员使用自定类别折扣", "SALEMEBSELFDISCOUNT"},
};

} // namespace

// ---- allow list -------------------------------------------------------------------------------

QStringList AllowListNames() {
    db::Query q = core::MainDb().exec(
        QStringLiteral("select name from wq_busclass where id=:id and taxrate=1 order by name"),
        {{"id", kAllowList}});
    QStringList names;
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

// The query selects the constant 1, so a null result can only mean that no row matched. A row with
// taxrate 0 does not count as listed.
bool AllowListHas(const QString& code) {
    return !core::MainDb()
                .scalar(QStringLiteral("select 1 from wq_busclass where id=:id and name=:name and taxrate=1"),
                        {{"id", kAllowList}, {"name", code}})
                .isNull();
}

// Clears every mark, sets it again for the given lines, then deletes what stayed unmarked. With A
// and B stored and the lines " B ", "" and "C" twice, B is marked again, C is inserted once and
// updated the second time, and A is deleted.
void SaveAllowList(const QStringList& lines) {
    db::Connection& c = core::MainDb();
    db::Transaction tx(c);
    c.execSql(QStringLiteral("update wq_busclass set taxrate=0 where id=:id"), {{"id", kAllowList}});
    for (const QString& line : lines) {
        const QString name = line.trimmed();
        if (name.isEmpty())
            continue;
        // The update comes first and its row count decides on the insert, so a repeated line finds
        // the row made before it and adds no second one.
        const QVariantMap params{{"id", kAllowList}, {"name", name}};
        if (c.execSql(QStringLiteral("update wq_busclass set taxrate=1 where id=:id and name=:name"),
                      params) == 0)
            c.execSql(QStringLiteral("insert into wq_busclass(id,name,taxrate) values(:id,:name,1)"), params);
    }
    c.execSql(QStringLiteral("delete from wq_busclass where id=:id and taxrate=0"), {{"id", kAllowList}});
    tx.commit();
}

QString NextLoginCode(bool useMachineNo, const QString& machineNo) {
    return core::WorkstationCodeFor(core::GetMacAddress(), useMachineNo, machineNo.trimmed());
}

// With the restriction off no code is worked out and the list is not read. The arguments are the
// flags about to be saved, not the stored ones.
std::optional<QString> LockedOutCode(bool limitLogin, bool useMachineNo, const QString& machineNo) {
    if (!limitLogin)
        return std::nullopt;
    const QString code = NextLoginCode(useMachineNo, machineNo);
    if (AllowListHas(code))
        return std::nullopt;
    return code;
}

QString LockOutMessage(const QString& code) {
    return QStringLiteral(
               "允许登录列表中没有本机[%1]，这样设置后本机将不能登录系统。请先把本机加入允许登录列表。")
        .arg(code);
}

// Each line is a whole statement, so one statement cannot be spread over several lines.
void RunMaintenanceStatements(const QStringList& lines) {
    db::Connection& c = core::MainDb();
    for (const QString& line : lines) {
        const QString statement = line.trimmed();
        if (statement.isEmpty())
            continue;
        // The administrator's own statements are the job of this box; each one stands alone.
        db::Transaction tx(c);
        c.execSql(statement);
        tx.commit();
    }
}

// ---- price parameters ---------------------------------------------------------------------------

const PriceSwitch* PriceSwitches(int* count) {
    *count = int(std::size(kSwitches));
    return kSwitches;
}

// An existing row is left untouched, so a value already set survives. The switch's value is kept
// in item_len: the text "0" is stored there as the number 0.
void EnsurePriceParamItem(int seqNo, const QString& itemName, const QString& itemValue,
                          const QString& fieldName) {
    db::Connection& c = core::MainDb();
    const QVariantMap key{{"name", kSwitchName}, {"field_name", fieldName}};
    if (!c.scalar(QStringLiteral("select 1 from wq_prn_dict where name=:name and field_name=:field_name"),
                  key)
             .isNull())
        return;
    c.execSql(QStringLiteral("insert into wq_prn_dict(name,seq_no,item_name,field_name,item_len,item_type,"
                             "item_align) values(:name,:seq_no,:item_name,:field_name,:item_len,'C','居左')"),
              {{"name", kSwitchName},
               {"seq_no", seqNo},
               {"item_name", itemName},
               {"field_name", fieldName},
               {"item_len", core::StrToInt(itemValue)}});
}

// The result is the difference between two counts of the CONF_PRCDISCOUNT rows, so rows that were
// already there add nothing to it. The inserts share one transaction.
int EnsurePriceParamItems() {
    db::Connection& c = core::MainDb();
    const int before =
        c.scalar(QStringLiteral("select count(*) from wq_prn_dict where name=:name"), {{"name", kSwitchName}})
            .toInt();
    if (before >= 14)
        return 0;
    db::Transaction tx(c);
    for (const PriceSwitch& s : kSwitches)
        EnsurePriceParamItem(s.seqNo, QString::fromUtf8(s.itemName), QStringLiteral("0"),
                             QString::fromLatin1(s.fieldName));
    tx.commit();
    return c.scalar(QStringLiteral("select count(*) from wq_prn_dict where name=:name"),
                    {{"name", kSwitchName}})
               .toInt() -
           before;
}

// The value is the text of the taxrate each new entry gets, so lists 2 and 16 start at 1 and list
// 17 at 1, the others at 0.
ParamListSource ParamListSourceOf(int listId) {
    switch (listId) {
    case 2:
    case 16:
        return {QStringLiteral("WQ_BOOKSELF"), QStringLiteral("1.00")};
    case 4:
    case 5:
    case 9:
    case 14:
        return {QStringLiteral("WQ_BOOKSELF"), QStringLiteral("0")};
    case 7:
    case 15:
        return {QStringLiteral("WQ_BOOKOUT"), QStringLiteral("0")};
    case 10:
        return {QStringLiteral("WQ_BUSI_CLASS"), QStringLiteral("0")};
    case 17:
        return {QStringLiteral("WQ_UserMode"), QStringLiteral("1")};
    default:
        return {};
    }
}

// One row under the id, whatever its taxrate, makes the list count as filled. An empty dictionary
// also returns false, before a transaction is opened.
bool FillParamListIfEmpty(int listId) {
    const ParamListSource source = ParamListSourceOf(listId);
    if (source.dictName.isEmpty())
        return false;
    db::Connection& c = core::MainDb();
    if (!c.scalar(QStringLiteral("select first 1 1 from wq_busclass where id=:id"), {{"id", listId}})
             .isNull())
        return false;
    QStringList words;
    core::LoadDictToStrings(words, source.dictName);
    if (words.isEmpty())
        return false;
    db::Transaction tx(c);
    const double value = core::StrToFloat(source.value);
    QStringList seen;
    for (const QString& word : words) {
        const QString name = word.trimmed();
        // A dictionary may carry a word twice; the list holds each entry once.
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen << name;
        c.execSql(QStringLiteral("insert into wq_busclass(id,name,taxrate) values(:id,:name,:taxrate)"),
                  {{"id", listId}, {"name", name.left(30)}, {"taxrate", value}});
    }
    if (listId == 7)
        c.execSql(
            QStringLiteral("update wq_busclass set taxrate=1 where id=7 and (name='现金' or name='支票')"));
    tx.commit();
    return true;
}

bool ParamListBounded(int listId) {
    return listId != 12 && listId != 17;
}

bool NormaliseMemberDiscountsOnce() {
    if (core::GetConfigValue(QStringLiteral("BOOKSALE_MEMDISCOUNT_FST"), QStringLiteral("0")) != u"0")
        return false;
    db::Connection& c = core::MainDb();
    db::Transaction tx(c);
    c.execSql(QStringLiteral(
        "update wq_bookinfo set fst_price=1 where (fst_price>1) or (fst_price<=0) or (fst_price is null)"));
    core::SetConfigValue(QStringLiteral("BOOKSALE_MEMDISCOUNT_FST"), QStringLiteral("1"));
    tx.commit();
    return true;
}

// ---- number boxes -------------------------------------------------------------------------------

std::optional<double> ParseNumber(const QString& text) {
    // A value that converts but is not finite drops out of the try block and ends in the same
    // empty result as text that does not convert.
    try {
        const double value = core::StrToFloat(text);
        if (std::isfinite(value))
            return value;
    } catch (const std::invalid_argument&) {
    }
    return std::nullopt;
}

std::optional<int> ParseWhole(const QString& text) {
    try {
        return core::StrToInt(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

} // namespace admin
