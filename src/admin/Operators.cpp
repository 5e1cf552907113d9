/*
 * Keeps operator rows in wq_operator and their rights in wq_operatormemo, one rights row per
 * store, operator and code with cflag 'Y' or 'N'. The editor reads the granted codes and settings,
 * then hands them back to SaveRights, which sends each code through SaveRight. The writing
 * functions do not ask MayManageOperators themselves, so the caller asks before each change. A
 * change touching several rows runs inside one db::Transaction that ends with commit.
 */
#include "admin/Operators.h"

#include "admin/RightCodes.h"
#include "core/Dialect.h"
#include "core/Password.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Transaction.h"

namespace admin {

namespace {

// Compared as text, so "1" is not this operator. The select in AddOperator spells the same id out
// as '01'; the two must stay equal.
const QString kAdminId = QStringLiteral("01");

// Shared by insert and update so that both bind the same names. Rank and sts are fixed at "0", so
// an update also puts them back to "0". The password is left out because each caller treats it
// differently.
QVariantMap rowParams(const OperatorFields& op) {
    return {{QStringLiteral("id"), op.id},
            {QStringLiteral("name"), op.name},
            {QStringLiteral("position"), op.position},
            {QStringLiteral("rank"), QStringLiteral("0")},
            {QStringLiteral("department"), op.department},
            {QStringLiteral("sts"), QStringLiteral("0")},
            {QStringLiteral("store_no"), op.storeNo}};
}

// RightOf finds the right of an action here, so a new OperatorAction needs its own row.
constexpr core::ActionRight<OperatorAction> kActionRights[] = {{OperatorAction::Save, "OPERATOR_SET"},
                                                               {OperatorAction::Delete, "OPERATOR_SET"},
                                                               {OperatorAction::EditRights, "OPERATOR_SET"},
                                                               {OperatorAction::SaveRights, "OPERATOR_SET"}};

} // namespace

bool MayManageOperators(OperatorAction action) {
    const core::RunState& g = core::G();
    // The id is tested first: for "01" HasRight is not called and no refusal can appear. The right
    // is looked up in the store of the login, not in that of the operator being edited.
    return g.Gs_OperatorId == kAdminId ||
           core::HasRight(g.Gs_StoreNo, core::RightOf(kActionRights, action), true);
}

bool OperatorExists(const QString& storeNo, const QString& id) {
    // An id counts only within its store; the same id in another store gives false.
    return core::MainDb()
        .lookup(QStringLiteral("select id from wq_operator where store_no=:store_no and id=:pr_ID"),
                {{QStringLiteral("store_no"), storeNo}, {QStringLiteral("pr_ID"), id}})
        .next();
}

void AddOperator(const OperatorFields& op, const QString& rightsStoreNo) {
    db::Connection& WQdb = core::MainDb();
    db::Transaction tx(WQdb);
    QVariantMap params = rowParams(op);
    // Hashed even when empty: unlike UpdateOperator, there is no stored password to fall back on.
    params.insert(QStringLiteral("pass"), core::HashPassword(op.password));
    // The map has no value for :sts_time; ReplaceServerTime must take that placeholder out of the
    // text before the statement runs.
    WQdb.execSql(
        core::ReplaceServerTime(
            QStringLiteral("insert into wq_operator(id,name,pass,ibposition,rank,department,sts,sts_time,"
                           "store_no) values(:id,:name,:pass,:position,:rank,:department,:sts,:sts_time,"
                           ":store_no)"),
            QStringLiteral(":sts_time")),
        params);
    // Rights set in the editor before this first save already have their rows: only the codes
    // the id lacks are copied.
    db::Query source =
        WQdb.exec(QStringLiteral(
                      "select yourright,rightname from wq_operatormemo where store_no=:src_store and id='01' "
                      "and not exists (select 1 from wq_operatormemo m where m.store_no=:store_no and "
                      "m.id=:id and m.yourright=wq_operatormemo.yourright)"),
                  {{QStringLiteral("src_store"), rightsStoreNo},
                   {QStringLiteral("store_no"), op.storeNo},
                   {QStringLiteral("id"), op.id}});
    // The select reads the table that the inserts below write to, so its rows are collected and
    // the query finished first.
    QList<std::pair<QString, QString>> rights;
    while (source.next()) {
        const QString code = source.value(0).toString().trimmed();
        QString caption = source.value(1).toString().trimmed();
        if (caption.isEmpty())
            caption = RightCaption(code);
        rights.append({code, caption});
    }
    source.finish();
    // If "01" holds codes A, B and C and the new id already has B, only A and C arrive here. They
    // go in as 'N', while B keeps its flag.
    for (const auto& [code, caption] : rights)
        WQdb.execSql(QStringLiteral("insert into wq_operatormemo(id,yourright,cflag,store_no,rightname) "
                                    "values(:pr_id,:pr_item,'N',:store_no,:rightname)"),
                     {{QStringLiteral("pr_id"), op.id},
                      {QStringLiteral("pr_item"), code},
                      {QStringLiteral("store_no"), op.storeNo},
                      {QStringLiteral("rightname"), caption}});
    tx.commit();
}

void UpdateOperator(const OperatorFields& op) {
    QVariantMap params = rowParams(op);
    QString set = QStringLiteral("name=:name,ibposition=:position,rank=:rank,department=:department,sts=:sts,"
                                 "sts_time=:sts_time");
    // The column and its parameter are added together or not at all, so the statement never names
    // a :pass without a value.
    if (!op.password.isEmpty()) {
        set += QStringLiteral(",pass=:pass");
        params.insert(QStringLiteral("pass"), core::HashPassword(op.password));
    }
    core::MainDb().execSql(core::ReplaceServerTime(QStringLiteral("update wq_operator set ") + set +
                                                       QStringLiteral(" where store_no=:store_no and id=:id"),
                                                   QStringLiteral(":sts_time")),
                           params);
}

void DeleteOperator(const QString& storeNo, const QString& id) {
    db::Connection& WQdb = core::MainDb();
    db::Transaction tx(WQdb);
    const QVariantMap params{{QStringLiteral("store_no"), storeNo}, {QStringLiteral("id"), id}};
    // Both statements share one parameter map, and the rights go first so that no rights row is
    // left without its operator.
    WQdb.execSql(QStringLiteral("delete from wq_operatormemo where store_no=:store_no and id=:id"), params);
    WQdb.execSql(QStringLiteral("delete from wq_operator where store_no=:store_no and id=:id"), params);
    tx.commit();
}

QSet<QString> GrantedRights(const QString& storeNo, const QString& id) {
    db::Query q = core::MainDb().lookup(
        QStringLiteral(
            "select yourright from wq_operatormemo where store_no=:store_no and id=:pr_id and cflag='Y'"),
        {{QStringLiteral("store_no"), storeNo}, {QStringLiteral("pr_id"), id}});
    QSet<QString> granted;
    // A code with 'N' and a code without a row look the same to the caller: absent. Trimming lets
    // the codes match those SaveRights looks up.
    while (q.next())
        granted.insert(q.value(0).toString().trimmed());
    return granted;
}

OperatorSettings ReadOperatorSettings(const QString& id) {
    OperatorSettings s;
    // The id is appended to the name: operator "05" reads USERLIBNO05. Text that is no number
    // becomes 0, the same as the default.
    s.libId = core::GetConfigValue(QStringLiteral("USERLIBNO") + id, QStringLiteral("0")).trimmed().toInt();
    s.onlySelfManOrder =
        core::GetConfigValue(QStringLiteral("ONLYSELFMANORDER") + id, QStringLiteral("0")).trimmed() == u"1";
    s.telephone = core::GetConfigValue(QStringLiteral("PRN_OPERATORTEL") + id, QString());
    return s;
}

void SaveRight(const QString& storeNo, const QString& id, bool granted, const QString& caption,
               const QString& code) {
    const db::Connection& WQdb = core::MainDb();
    const QVariantMap params{{QStringLiteral("id"), id},
                             {QStringLiteral("right_name"), code},
                             {QStringLiteral("cflag"), granted ? QStringLiteral("Y") : QStringLiteral("N")},
                             {QStringLiteral("store_no"), storeNo},
                             {QStringLiteral("right_cname"), caption}};
    // The row count decides the next step: zero means that no row exists for this store, id and
    // code, so the same map feeds an insert.
    const int changed =
        WQdb.execSql(QStringLiteral("update wq_operatormemo set cflag=:cflag,rightname=:right_cname where "
                                    "store_no=:store_no and id=:id and yourright=:right_name"),
                     params);
    if (changed == 0)
        WQdb.execSql(QStringLiteral("insert into wq_operatormemo(id,yourright,cflag,store_no,rightname) "
                                    "values(:id,:right_name,:cflag,:store_no,:right_cname)"),
                     params);
}

void SaveRights(const QString& storeNo, const QString& id, const OperatorSettings& settings,
                const QSet<QString>& granted) {
    db::Transaction tx(core::MainDb());
    core::SetConfigValue(QStringLiteral("USERLIBNO") + id, QString::number(settings.libId));
    core::SetConfigFlag(QStringLiteral("ONLYSELFMANORDER") + id, settings.onlySelfManOrder);
    core::SetConfigValue(QStringLiteral("PRN_OPERATORTEL") + id, settings.telephone.trimmed());
    // Walks the full code table, so granted must be the complete set: a code left out of it is
    // written as 'N', which withdraws it. A code in granted that the table lacks is ignored.
    for (const RightCode& r : RightCodes())
        SaveRight(storeNo, id, granted.contains(QLatin1String(r.code)), QString::fromUtf8(r.caption),
                  QLatin1String(r.code));
    tx.commit();
    // Done after commit, so the cached number does not run ahead of the database.
    if (id == core::G().Gs_OperatorId)
        core::G().PRN_OPERATORTEL = settings.telephone.trimmed();
}

} // namespace admin
