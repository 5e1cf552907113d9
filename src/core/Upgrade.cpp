#include "core/Upgrade.h"

#include "core/BookCodes.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/InstallDatabase.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <iterator>
#include <optional>

namespace core {

namespace {

std::function<void(double)>& stepHook() {
    static std::function<void(double)> hook;
    return hook;
}

// What a schema statement creates. On Firebird an object that already exists is skipped, so a
// step that stopped after some of its statements completes on the next start.
enum class Creates { Nothing, Columns, Index, Table, Generator, Trigger };

struct SchemaStatement {
    Creates creates = Creates::Nothing;
    QString name;        // the table of Columns, else the object created
    QStringList columns; // Columns: the column definitions ("name type ...")
    QString sql;
};

enum class Conversion { None, ProfitToCost, Isbn13, ReturnCostSign };

struct Step {
    double threshold;
    double target;
    std::vector<SchemaStatement> schema;
    QStringList data;
    Conversion conversion = Conversion::None;
};

SchemaStatement addColumns(const QString& table, const QStringList& columns) {
    return {Creates::Columns, table, columns, sql::AddColumns(table, columns)};
}
SchemaStatement alterType(const QString& table, const QString& column, const QString& type) {
    return {Creates::Nothing, {}, {}, sql::AlterColumnType(table, column, type)};
}
SchemaStatement index(const QString& name, const QString& text) {
    return {Creates::Index, name, {}, text};
}
// Indexes that SQL Server keeps in the index file group.
SchemaStatement groupedIndex(const QString& name, const QString& text) {
    return index(name, sql::CreateIndex(text));
}

// SQL Server spells the types of the new tables its own way.
QString tableTypes(QString text) {
    if (!sql::IsFirebird())
        text.replace(QStringLiteral("timestamp"), QStringLiteral("datetime"))
            .replace(QStringLiteral("double precision"), QStringLiteral("float"));
    return text;
}

QString classOrderTable() {
    return tableTypes(QStringLiteral(
        "create table jx_classorder (department varchar(50), course_name varchar(50), "
        "book_name varchar(100), book_id integer not null, publish varchar(20), author varchar(50), "
        "pub_time varchar(20), price double precision default 0, isbn varchar(20), course_type varchar(20), "
        "class_name varchar(50), class_id integer not null, book_num integer default 0, remark varchar(50), "
        "store_no varchar(5) not null, order_no varchar(20) not null, seq_no integer not null, "
        "sts varchar(1) default '0', ctype char(1) default '0', sts_time timestamp)"));
}

QString moneyPfMemoTable() {
    const bool fb = sql::IsFirebird();
    return tableTypes(
        QStringLiteral(
            "create table jx_moneypfmemo (seq_no %1, book_id integer, in_store_no char(5), "
            "in_order_no varchar(20), in_seq_no integer, in_order_date timestamp, in_ctype char(1), "
            "in_book_num integer, in_price double precision, in_discount double precision, in_client_id "
            "integer, "
            "out_store_no char(5), out_order_no varchar(20), out_seq_no integer, out_order_date timestamp, "
            "out_ctype char(1), out_book_num integer, out_price double precision, out_discount double "
            "precision, "
            "out_client_id integer, cal_time timestamp, upt_date %2)")
            .arg(fb ? QStringLiteral("integer") : QStringLiteral("int IDENTITY(1,1) NOT NULL"),
                 fb ? QStringLiteral("timestamp") : QStringLiteral("datetime null")));
}

// The steps in the order they run, with the texts of the current database kind.
std::vector<Step> buildSteps() {
    const bool fb = sql::IsFirebird();
    const QString floatType = sql::FloatType();
    std::vector<Step> steps;

    steps.push_back(
        {3.29,
         3.3,
         {addColumns(QStringLiteral("wq_bookinfo"),
                     {QStringLiteral("sale_discount ") + floatType + QStringLiteral(" default 1.0")})},
         {QStringLiteral("update wq_bookinfo set sale_discount=discount")}});
    steps.push_back({3.39,
                     3.4,
                     {alterType(QStringLiteral("jx_paylisttemp"), QStringLiteral("order_no"),
                                QStringLiteral("varchar(90)")),
                      index(QStringLiteral("JX_PAYOTHERLOGTIME_IDX"),
                            QStringLiteral("CREATE INDEX JX_PAYOTHERLOGTIME_IDX ON jx_payother(log_time)")),
                      index(QStringLiteral("JX_PAYOTHERREMARK_IDX"),
                            QStringLiteral("CREATE INDEX JX_PAYOTHERREMARK_IDX ON jx_payother(remark)")),
                      index(QStringLiteral("JX_PAYOTHERPAYID_IDX"),
                            QStringLiteral("CREATE INDEX JX_PAYOTHERPAYID_IDX ON jx_payother(pay_id)"))},
                     {}});
    steps.push_back({3.49, 3.5, {}, {}});
    steps.push_back(
        {3.59,
         3.6,
         {addColumns(QStringLiteral("wq_sell"), {QStringLiteral("cal_flag varchar(1) default '0'"),
                                                 QStringLiteral("resp_no varchar(20)")}),
          index(QStringLiteral("WQSELLCALFLAG_IDX"),
                QStringLiteral("CREATE INDEX WQSELLCALFLAG_IDX ON wq_sell(cal_flag)"))},
         {},
         Conversion::ProfitToCost});
    steps.push_back({3.69,
                     3.7,
                     {addColumns(QStringLiteral("jx_paylisttemp"),
                                 {QStringLiteral("rec_no integer"), QStringLiteral("resp_no varchar(20)"),
                                  QStringLiteral("client_ono varchar(15)")})},
                     {}});
    steps.push_back(
        {3.79,
         3.8,
         {alterType(QStringLiteral("wq_loading"), QStringLiteral("remark"), QStringLiteral("varchar(90)")),
          alterType(QStringLiteral("wq_sell"), QStringLiteral("remark"), QStringLiteral("varchar(90)"))},
         {}});
    steps.push_back({3.89,
                     3.9,
                     {addColumns(QStringLiteral("jx_paylisttemp"), {QStringLiteral("remark varchar(100)")})},
                     {QStringLiteral("update wq_paymemo set sub_order_no='预付款扣除' where ctype='P' and "
                                     "sub_order_no='预收款扣除'")}});
    steps.push_back(
        {3.99,
         4.0,
         {addColumns(QStringLiteral("wq_bookimg"),
                     {(fb ? QStringLiteral("trans_flag char(1)") : QStringLiteral("trans_flag varchar(1)")) +
                          QStringLiteral(" default '0'"),
                      QStringLiteral("trans_time ") + sql::DateTimeType()}),
          index(QStringLiteral("WQ_BOOKIMGTRANSFLAG_IDX"),
                QStringLiteral("CREATE INDEX WQ_BOOKIMGTRANSFLAG_IDX ON wq_bookimg(trans_flag)"))},
         {QStringLiteral("update wq_bookimg set trans_flag='0'")}});
    const QStringList packColumns{QStringLiteral("pack_num integer default 0"),
                                  QStringLiteral("pay_num integer default 0")};
    steps.push_back({4.09,
                     4.1,
                     {addColumns(QStringLiteral("wq_loadmemo"), packColumns),
                      addColumns(QStringLiteral("wq_sellmemo"), packColumns)},
                     {}});
    const QStringList inMode{QStringLiteral("in_mode varchar(20)")};
    steps.push_back({4.19,
                     4.2,
                     {addColumns(QStringLiteral("wq_bookinfo"), inMode),
                      addColumns(QStringLiteral("wq_sellmemo"), inMode),
                      addColumns(QStringLiteral("wq_loadmemo"), inMode)},
                     {}});
    steps.push_back({4.29, 4.3, {}, {}, Conversion::Isbn13});
    steps.push_back({4.39, 4.4, {}, {}, Conversion::ReturnCostSign});
    SchemaStatement sellSelSts =
        addColumns(QStringLiteral("wq_sellmemo"), {QStringLiteral("sel_sts integer default 0")});
    if (G().Gs_DbType == u"Oracle") {
        sellSelSts.columns = QStringList{QStringLiteral("sel_sts number(8,0) default 0")};
        sellSelSts.sql = QStringLiteral("alter table wq_sellmemo add(sel_sts number(8,0) default 0)");
    }
    steps.push_back(
        {4.49,
         4.5,
         {addColumns(QStringLiteral("wq_loadmemo"), {QStringLiteral("sel_sts integer default 0")}),
          sellSelSts},
         {}});
    steps.push_back({4.59,
                     4.6,
                     {addColumns(QStringLiteral("wq_sellmemo"), {QStringLiteral("add_mesg varchar(80)")}),
                      addColumns(QStringLiteral("wq_loadmemo"), {QStringLiteral("add_mesg varchar(80)")})},
                     {}});
    steps.push_back({4.69,
                     4.7,
                     {addColumns(QStringLiteral("wq_sellmemo"), {QStringLiteral("resp_no varchar(20)")}),
                      addColumns(QStringLiteral("wq_loadmemo"), {QStringLiteral("resp_no varchar(20)")})},
                     {}});
    steps.push_back({4.79,
                     4.8,
                     {addColumns(QStringLiteral("wq_loading"), {QStringLiteral("salesman varchar(12)")}),
                      addColumns(QStringLiteral("wq_sell"), {QStringLiteral("salesman varchar(12)")})},
                     {}});
    steps.push_back({4.89,
                     4.9,
                     {{Creates::Table, QStringLiteral("jx_classorder"), {}, classOrderTable()},
                      groupedIndex(QStringLiteral("jxclassorder_idx"),
                                   QStringLiteral("create unique index jxclassorder_idx on jx_classorder "
                                                  "(store_no, order_no, seq_no)"))},
                     {}});
    steps.push_back({4.99,
                     5.0,
                     {groupedIndex(QStringLiteral("WQLOG_OPDATE_IDX"),
                                   QStringLiteral("create index WQLOG_OPDATE_IDX on wq_log (op_date)")),
                      groupedIndex(QStringLiteral("WQLOG_ORDERNO_IDX"),
                                   QStringLiteral("create index WQLOG_ORDERNO_IDX on wq_log (order_no)"))},
                     {}});
    steps.push_back(
        {5.09,
         5.1,
         {addColumns(QStringLiteral("jx_uptbooklist"), {QStringLiteral("repl_book_id integer default 0")})},
         {}});
    steps.push_back(
        {5.19,
         5.2,
         {addColumns(QStringLiteral("wq_operatormemo"), {QStringLiteral("rightname varchar(20)")})},
         {}});
    steps.push_back({5.29,
                     5.3,
                     {addColumns(QStringLiteral("jx_payother"), {QStringLiteral("operator varchar(12)")})},
                     // Older versions kept the operator of a member payment in its remark; a remark longer
                     // than the new column keeps its first 12 characters rather than failing the step on
                     // every start.
                     {QStringLiteral("update jx_payother set operator=") +
                      (sql::IsFirebird() ? QStringLiteral("substring(remark from 1 for 12)")
                                         : QStringLiteral("left(remark,12)")) +
                      QStringLiteral(" where ctype='M' and remark<>''")}});
    steps.push_back({5.39,
                     5.4,
                     {addColumns(QStringLiteral("jx_classorder"),
                                 {QStringLiteral("discount ") + floatType + QStringLiteral(" default 1.0")})},
                     {QStringLiteral("update jx_classorder set discount=1.0")}});
    const QStringList lastUptName{QStringLiteral("last_uptname varchar(20)")};
    steps.push_back(
        {5.49,
         5.5,
         {addColumns(QStringLiteral("wq_bookinfo"), lastUptName),
          addColumns(QStringLiteral("wq_loading"), lastUptName),
          addColumns(QStringLiteral("wq_sell"), lastUptName),
          addColumns(QStringLiteral("wq_pay"), lastUptName)},
         {QStringLiteral(
             "update wq_prn_dict set item_type='N' where  field_name='book_sum' or field_name='book_num' or "
             "field_name='lib' or field_name='lib_no' or field_name='id' or field_name='book_id'")}});
    steps.push_back({5.59,
                     5.6,
                     {addColumns(QStringLiteral("wq_loading"), {QStringLiteral("add_mesg varchar(120)")}),
                      addColumns(QStringLiteral("wq_sell"), {QStringLiteral("add_mesg varchar(120)")})},
                     {}});

    Step moneyPf{5.69, 5.7, {{Creates::Table, QStringLiteral("jx_moneypfmemo"), {}, moneyPfMemoTable()}}, {}};
    if (fb) {
        moneyPf.schema.push_back({Creates::Generator,
                                  QStringLiteral("GEN_JX_MONEYPFMEMO_ID"),
                                  {},
                                  QStringLiteral("CREATE GENERATOR GEN_JX_MONEYPFMEMO_ID")});
        moneyPf.schema.push_back(
            {Creates::Trigger,
             QStringLiteral("jx_moneypfmemo_bi"),
             {},
             QStringLiteral(
                 "create or alter trigger jx_moneypfmemo_bi for jx_moneypfmemo active before insert "
                 "position 0 as begin if (new.seq_no is null) then new.seq_no = "
                 "gen_id(gen_jx_moneypfmemo_id,1); end")});
    }
    const std::pair<const char*, const char*> moneyPfIndexes[] = {
        {"jxmoneypfmemoin_idx", "(in_store_no, in_order_no, in_seq_no)"},
        {"jxmoneypfmemoout_idx", "(out_store_no, out_order_no, out_seq_no)"},
        {"jx_moneypfmemoorderdatein_idx", "(in_order_date)"},
        {"jx_moneypfmemoorderdateout_idx", "(out_order_date)"},
        {"jxmoneypfmemoseqno_idx", "(seq_no)"},
        {"jxmoneypfmemobookid_idx", "(book_id)"},
    };
    for (const auto& [name, columns] : moneyPfIndexes)
        moneyPf.schema.push_back(groupedIndex(
            QString::fromLatin1(name), QStringLiteral("create index %1 on jx_moneypfmemo %2")
                                           .arg(QString::fromLatin1(name), QString::fromLatin1(columns))));
    steps.push_back(moneyPf);

    const QStringList addMesg12{QStringLiteral("add_mesg1 varchar(60)"),
                                QStringLiteral("add_mesg2 varchar(60)")};
    steps.push_back({5.79,
                     5.8,
                     {addColumns(QStringLiteral("wq_loading"), addMesg12),
                      addColumns(QStringLiteral("wq_sell"), addMesg12)},
                     {}});
    steps.push_back(
        {5.89,
         5.9,
         {addColumns(QStringLiteral("jx_payother"), {QStringLiteral("member_no varchar(30)")}),
          groupedIndex(QStringLiteral("JX_PAYOTHERMEMBERNO_IDX"),
                       QStringLiteral("CREATE INDEX JX_PAYOTHERMEMBERNO_IDX ON jx_payother (member_no)"))},
         {}});
    steps.push_back(
        {5.99,
         6.0,
         {addColumns(QStringLiteral("wq_loading"), {QStringLiteral("cal_flag varchar(1) default '0'")}),
          groupedIndex(QStringLiteral("WQ_LOADINGCALFLAG_IDX"),
                       QStringLiteral("CREATE INDEX WQ_LOADINGCALFLAG_IDX ON wq_loading (cal_flag)")),
          addColumns(QStringLiteral("jx_moneypfmemo"), {QStringLiteral("book_name varchar(200)")}),
          groupedIndex(QStringLiteral("JX_MONEYPFBOOKNAME_IDX"),
                       QStringLiteral("CREATE INDEX JX_MONEYPFBOOKNAME_IDX ON jx_moneypfmemo (book_name)"))},
         {QStringLiteral(
              "update wq_prn_dict set item_type='F' where field_name='price' or field_name='money_m'  or "
              "field_name='money_s' or field_name='discount' or field_name='money_no' or "
              "field_name='money_pf'"),
          QStringLiteral(
              "update wq_prn_dict set item_type='N' where field_name='book_num' or field_name='lib'  or "
              "field_name='id' or field_name='book_id' or field_name='pack_num' or field_name='seq_no' or "
              "field_name='lib_no' or field_name='client_id' or field_name='originnumber'"),
          QStringLiteral(
              "update wq_prn_dict set item_type='C' where name ='PRN_BOOKINFO' and field_name='seq_no'")}});
    // There never was a step from 6.1: a database at 6.0 or 6.1 goes straight to 6.2.
    steps.push_back({6.19,
                     6.2,
                     {addColumns(QStringLiteral("wq_paymemo"), {QStringLiteral("order_type varchar(1)")})},
                     {}});
    const QStringList invoice{QStringLiteral("invoice_mno ") + floatType + QStringLiteral(" default 0.0")};
    steps.push_back(
        {6.29,
         6.3,
         {addColumns(QStringLiteral("wq_loading"), invoice), addColumns(QStringLiteral("wq_sell"), invoice)},
         {}});
    steps.push_back({6.39,
                     6.4,
                     {addColumns(QStringLiteral("wq_client"), {QStringLiteral("department varchar(60)")})},
                     {}});
    steps.push_back(
        {6.49, 6.5, {addColumns(QStringLiteral("wq_client"), {QStringLiteral("busiman varchar(50)")})}, {}});
    steps.push_back({6.59,
                     6.6,
                     {groupedIndex(QStringLiteral("WQ_PAYSTSTIME_IDX"),
                                   QStringLiteral("CREATE INDEX WQ_PAYSTSTIME_IDX ON wq_pay (sts_time)"))},
                     {}});
    return steps;
}

// ---- conversions ----------------------------------------------------------------------------

// Until version 3.6 wq_sell.money_pf and wq_sellmemo.exch_rate held the profit; from then on
// they hold the cost. calFlag is "1" when costing is on.
QStringList profitToCostTexts(const QString& calFlag) {
    QStringList texts{
        QStringLiteral("update wq_sell set money_pf=money_s-money_pf,cal_flag='%1' where ctype='S'")
            .arg(calFlag),
        QStringLiteral("update wq_sell set money_pf=money_s+money_pf,cal_flag='%1' where ctype='C'")
            .arg(calFlag)};
    if (calFlag == u"1")
        texts << QStringLiteral("update wq_sellmemo set exch_rate=money_s-exch_rate where ctype='S'")
              << QStringLiteral("update wq_sellmemo set exch_rate=money_s+exch_rate where ctype='C'");
    return texts;
}

QString returnCostSignText() {
    return QStringLiteral(
        "update wq_sell set money_pf=-money_pf where ctype='C' and cal_flag='1' and money_pf<>0");
}

// The store number comes back so that each converted code goes to exactly the row it came from.
QString isbnSelectText(bool onlyRecent) {
    QString text = QStringLiteral("select store_no,id,isbn from wq_bookinfo where ") +
                   sql::CharLength(QStringLiteral("isbn")) + QStringLiteral("=10 and ") +
                   sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("1")) +
                   QStringLiteral("='7'");
    if (onlyRecent)
        text += QStringLiteral(" and input_time>:qry_date");
    return text + QStringLiteral(" order by id");
}

QString isbnUpdateText() {
    return QStringLiteral("update wq_bookinfo set isbn=:isbn where store_no=:store_no and id=:id");
}

QString isbnQuestion() {
    return QStringList{
        QStringLiteral("注意!"),
        QStringLiteral("选：Yes,会把系统中所有书目资料的ISBN升级到13位，请耐心等候!"),
        QStringLiteral("选：No,只处理2007年后录入的书目资料的ISBN"),
        QStringLiteral("选：Cancel,系统不马上处理已有isbn，可以再去备份恢复窗口处理isbn。"),
        QStringLiteral("在备份恢复窗口，选数据处理按钮下方下拉条:转换ISBN:10位转13位,再点数据处理，"),
        QStringLiteral("可选录入日期或出版日期，即处理2007年以后的，清空则为处理全部记录的isbn"),
    }
        .join(QStringLiteral("\r\n"));
}

// Whether costing is on, as stored (an absent key means off).
bool costingOn(const db::Connection& c) {
    const QVariant value = c.scalar(QStringLiteral("select myvalue from wq_configure where name=:name"),
                                    {{"name", QStringLiteral("PROFIT_CAL")}});
    return !value.isNull() && value.toString().trimmed() != u"0";
}

// Converts the group-7 ISBN-10 codes chosen by the answer to EAN-13 within the caller's
// transaction. A code with a separator or a non-digit among its first nine characters is left
// as it is: it is not a plain ISBN-10.
void convertIsbn13(const db::Connection& c, ui::Answer answer) {
    QVariantMap params;
    if (answer == ui::Answer::No)
        params.insert(QStringLiteral("qry_date"), QDateTime(QDate(2007, 1, 1), QTime(0, 0)));
    struct Row {
        QVariant storeNo;
        QVariant id;
        QString code;
    };
    std::vector<Row> rows;
    db::Query select = c.exec(isbnSelectText(answer == ui::Answer::No), params);
    while (select.next()) {
        const QString isbn = select.value(2).toString();
        if (isbn.contains(u'.') || isbn.contains(u'-'))
            continue;
        const QString body = QStringLiteral("978") + isbn.left(9);
        bool digits = true;
        for (const QChar ch : body)
            digits = digits && ch >= u'0' && ch <= u'9';
        if (digits)
            rows.push_back({select.value(0), select.value(1), body + IsbnCheckDigit(body)});
    }
    select.finish();
    if (rows.empty())
        return;

    // The connection keeps the statement prepared for the rest of the transaction.
    const QString update = isbnUpdateText();
    for (const Row& row : rows)
        c.execSql(update, {{QStringLiteral("isbn"), row.code},
                           {QStringLiteral("store_no"), row.storeNo},
                           {QStringLiteral("id"), row.id}});
}

// ---- running --------------------------------------------------------------------------------

// The objects of a Firebird database, read once per run. No two statements of the upgrade
// create the same object, so what the run itself creates never needs looking up again.
class Catalog {
public:
    explicit Catalog(const db::Connection& c) {
        db::Query q = c.exec(QStringLiteral(
            "select 'C' || trim(rdb$relation_name) || '.' || trim(rdb$field_name) from rdb$relation_fields "
            "union all select 'I' || trim(rdb$index_name) from rdb$indices "
            "union all select 'R' || trim(rdb$relation_name) from rdb$relations "
            "union all select 'G' || trim(rdb$generator_name) from rdb$generators "
            "union all select 'T' || trim(rdb$trigger_name) from rdb$triggers"));
        while (q.next())
            names_.insert(q.value(0).toString());
    }

    bool hasColumn(const QString& table, const QString& column) const {
        return names_.contains(QStringLiteral("C%1.%2").arg(table.toUpper(), column.toUpper()));
    }
    bool has(Creates kind, const QString& name) const {
        switch (kind) {
        case Creates::Index:
            return names_.contains(u'I' + name.toUpper());
        case Creates::Table:
            return names_.contains(u'R' + name.toUpper());
        case Creates::Generator:
            return names_.contains(u'G' + name.toUpper());
        case Creates::Trigger:
            return names_.contains(u'T' + name.toUpper());
        case Creates::Columns:
        case Creates::Nothing:
            break;
        }
        return false;
    }

private:
    QSet<QString> names_;
};

// Each schema statement commits on its own: Firebird lets a transaction use a column only after
// the transaction that added it has committed. Without a catalog (other database kinds) every
// statement runs.
void runSchema(const db::Connection& c, const std::vector<SchemaStatement>& statements,
               const Catalog* catalog) {
    for (const SchemaStatement& s : statements) {
        if (!catalog || s.creates == Creates::Nothing) {
            c.exec(s.sql);
        } else if (s.creates == Creates::Columns) {
            QStringList missing;
            for (const QString& definition : s.columns)
                if (!catalog->hasColumn(s.name, definition.section(u' ', 0, 0)))
                    missing << definition;
            if (missing.size() == s.columns.size())
                c.exec(s.sql);
            else if (!missing.isEmpty())
                c.exec(sql::AddColumns(s.name, missing));
        } else if (!catalog->has(s.creates, s.name)) {
            c.exec(s.sql);
        }
    }
}

// The base schema that comes with the installation's database file.
constexpr double kBaseVersion = 3.2;

QLocale versionLocale() {
    QLocale l = QLocale::c();
    l.setNumberOptions(QLocale::RejectGroupSeparator);
    return l;
}

// The stored version; nullopt when the row is missing, null or below the base schema (the settings load
// inserts "1.1" for a missing row), which no real database can be at.
std::optional<double> storedVersion(const db::Connection& c) {
    const QVariant value =
        c.scalar(QStringLiteral("select myvalue from wq_configure where name='WQVERSION'"));
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const QString text = value.toString().trimmed();
    const double version = versionLocale().toDouble(text, &ok);
    if (!ok)
        throw db::DbError(QStringLiteral("无法识别的数据库版本：") + text);
    if (version < kBaseVersion - 0.001)
        return std::nullopt;
    return version;
}

// The version the schema shows: the target of the last step whose objects all exist. Steps that
// only alter or change rows leave nothing to look for, so they count by the steps around them.
double versionFromSchema(const Catalog& catalog, const std::vector<Step>& steps) {
    double version = kBaseVersion;
    for (const Step& step : steps) {
        bool any = false;
        bool all = true;
        for (const SchemaStatement& s : step.schema) {
            if (s.creates == Creates::Nothing)
                continue;
            any = true;
            if (s.creates == Creates::Columns) {
                for (const QString& definition : s.columns)
                    all = all && catalog.hasColumn(s.name, definition.section(u' ', 0, 0));
            } else {
                all = all && catalog.has(s.creates, s.name);
            }
        }
        if (any && all)
            version = step.target;
    }
    return version;
}

// Stores the version as the one WQVERSION row, whatever rows (none, several) were there.
// Sets one row of wq_configure, leaving exactly one row of that name.
void writeConfigRow(const db::Connection& c, const QString& name, const QString& value) {
    const QVariantMap params{{QStringLiteral("Ps_Name"), name}, {QStringLiteral("Ps_Value"), value}};
    const int rows =
        c.execSql(QStringLiteral("update wq_configure set myvalue=:Ps_Value where name=:Ps_Name"), params);
    if (rows == 1)
        return;
    if (rows > 1)
        c.execSql(QStringLiteral("delete from wq_configure where name=:Ps_Name"),
                  {{QStringLiteral("Ps_Name"), name}});
    c.execSql(QStringLiteral("insert into wq_configure(name,myvalue) values(:Ps_Name,:Ps_Value)"), params);
}

void writeVersion(const db::Connection& c, const QString& version) {
    writeConfigRow(c, QStringLiteral("WQVERSION"), version);
}

} // namespace

QString VersionText(double version) {
    return QString::number(version, 'g', 15);
}

std::vector<UpgradeStepText> UpgradeStepTexts() {
    std::vector<UpgradeStepText> texts;
    for (const Step& step : buildSteps()) {
        UpgradeStepText t{step.threshold, step.target, {}, step.data, {}};
        for (const SchemaStatement& s : step.schema)
            t.schema << s.sql;
        switch (step.conversion) {
        case Conversion::ProfitToCost:
            t.conversion = profitToCostTexts(QStringLiteral("1"));
            break;
        case Conversion::Isbn13:
            t.conversion = QStringList{isbnSelectText(false), isbnUpdateText()};
            break;
        case Conversion::ReturnCostSign:
            t.conversion = QStringList{returnCostSignText()};
            break;
        case Conversion::None:
            break;
        }
        texts.push_back(t);
    }
    return texts;
}

void SetUpgradeStepHook(std::function<void(double target)> hook) {
    stepHook() = std::move(hook);
}

namespace {

// Runs each statement of a base script that creates an object (named by the pattern's first
// capture) the catalog lacks.
void createMissing(const db::Connection& c, const Catalog& catalog, const QByteArray& script,
                   const QRegularExpression& creates, Creates kind) {
    for (const QString& statement : SplitSqlScript(QString::fromUtf8(script))) {
        const QRegularExpressionMatch m = creates.match(statement);
        if (m.hasMatch() && !catalog.has(kind, m.captured(1)))
            c.exec(statement);
    }
}

// Indexes of the installation's schema that a database installed by an earlier release may
// lack: the windows' lookups rely on them, so every start creates the missing ones. Creating an
// index changes no data, so this needs no version of its own. The catalog read at the start of
// the upgrade serves: the steps create none of these indexes.
void ensureBaseIndexes(const db::Connection& c, const Catalog& catalog, const QByteArray& script) {
    static const QRegularExpression createIndex(
        QStringLiteral(R"(^create\s+(?:(?:asc|ascending|desc|descending)\s+)?index\s+(\w+)\s+on\s)"),
        QRegularExpression::CaseInsensitiveOption);
    createMissing(c, catalog, script, createIndex, Creates::Index);
}

// Triggers of the installation's schema that a database installed by an earlier release may
// lack, created the same way at the next start: each names its table, which every database has.
void ensureBaseTriggers(const db::Connection& c, const Catalog& catalog, const QByteArray& script) {
    static const QRegularExpression createTrigger(
        QStringLiteral(R"(^create\s+(?:or\s+alter\s+)?trigger\s+(\w+)\s+for\s)"),
        QRegularExpression::CaseInsensitiveOption);
    createMissing(c, catalog, script, createTrigger, Creates::Trigger);
}

// Indexes on columns that a step adds: the base index script runs on the base schema, where
// those columns do not exist yet, so these are created after the steps, once their column is
// there (a database whose stored version skipped a step may lack it). They are checked with the
// base script: a new one here comes with a change of the script.
struct StepColumnIndex {
    const char* name;
    const char* table;
    const char* column;
    const char* statement;
};
const StepColumnIndex kStepColumnIndexes[] = {
    // The rows of one statement (its number).
    {"JX_PAYLISTTEMP_RECNO_IDX", "JX_PAYLISTTEMP", "REC_NO",
     "create index jx_paylisttemp_recno_idx on jx_paylisttemp (rec_no)"},
};

void ensureStepColumnIndexes(const db::Connection& c, const Catalog& catalog) {
    for (const StepColumnIndex& index : kStepColumnIndexes) {
        if (catalog.has(Creates::Index, QLatin1String(index.name)))
            continue;
        const bool columnThere =
            !c.scalar(QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name=:t and "
                                     "rdb$field_name=:f"),
                      {{QStringLiteral("t"), QLatin1String(index.table)},
                       {QStringLiteral("f"), QLatin1String(index.column)}})
                 .isNull();
        if (columnThere)
            c.exec(QLatin1String(index.statement));
    }
}

// The version the last step reaches: a database past it has no step to run.
constexpr double kLastStepVersion = 6.59;
// The checksum of the index and trigger scripts the database was last checked against.
const QString kIndexScriptSumName = QStringLiteral("IDXSCRIPTSUM");
const QString kIndexScriptSumSql =
    QStringLiteral("select myvalue from wq_configure where name='IDXSCRIPTSUM'");

// Corrections of the installation's seed rows, in the order they came. Each runs once on a
// database and changes a row only while it still holds the value the seed gave it, so an
// installation that chose its own value keeps it. SEEDFIXES counts those a database has had.
const char* const kSeedFixes[] = {
    // A card payment is settled at once, as cash is: the till offers it, the settlement lists it.
    "update wq_busclass set taxrate=1 where id=7 and name='刷卡' and taxrate=0",
    // The stock and stock-taking lists print a publisher's whole name: 24 mm cut a seven-character
    // one on paper.
    "update wq_prn_dict set item_len=32 where name in ('PRN_LIBUP','PRN_LIBUPSUM') and "
    "field_name='publish' and item_len=24",
};
const QString kSeedFixesName = QStringLiteral("SEEDFIXES");

void applySeedFixes(db::Connection& c) {
    const auto countDone = [&c] {
        return c
            .scalar(QStringLiteral("select myvalue from wq_configure where name=:n"), {{"n", kSeedFixesName}})
            .toString()
            .trimmed()
            .toInt();
    };
    const int total = int(std::size(kSeedFixes));
    if (countDone() >= total)
        return;
    db::Transaction t(c);
    // Read again inside: another workstation starting at the same moment may have done them.
    for (int i = countDone(); i < total; ++i)
        c.exec(QString::fromUtf8(kSeedFixes[i]));
    writeConfigRow(c, kSeedFixesName, QString::number(total));
    t.commit();
}

QString upgradeSteps(db::Connection& c, const UpgradeOptions& options,
                     const std::optional<Catalog>& catalog) {
    const std::vector<Step> steps = buildSteps();

    std::optional<double> known = storedVersion(c);
    // A readable version is given back exactly as stored ("7.0" stays "7.0").
    QString stored = c.scalar(QStringLiteral("select myvalue from wq_configure where name='WQVERSION'"))
                         .toString()
                         .trimmed();
    if (!known) {
        // Without a believable version every data step would run again on data it has already
        // changed; the schema objects tell how far the database really got.
        if (!catalog)
            throw db::DbError(QStringLiteral("数据库版本（WQVERSION）缺失或无效，无法确定需要执行的升级步骤，"
                                             "请先在 wq_configure 中设置正确的版本号"));
        known = versionFromSchema(*catalog, steps);
        stored = VersionText(*known);
        db::Transaction t(c);
        writeVersion(c, stored);
        t.commit();
    }
    double version = *known;
    if (version > kLastStepVersion)
        return stored;

    QString reached = stored;
    for (const Step& step : buildSteps()) {
        if (!(version < step.threshold))
            continue;
        if (stepHook())
            stepHook()(step.target);
        runSchema(c, step.schema, catalog ? &*catalog : nullptr);

        // Asked before the transaction, so no transaction stays open while the dialog is up.
        ui::Answer isbnAnswer = ui::Answer::Cancel;
        if (step.conversion == Conversion::Isbn13)
            isbnAnswer = options.isbnAnswer ? *options.isbnAnswer
                                            : ui::AskYesNoCancel(isbnQuestion(), QStringLiteral("系统提示"));

        // The step's row changes and the version that marks it done commit together, so they
        // can never apply twice.
        c.startTransaction();
        try {
            // Another workstation may have done this step since the run began.
            const std::optional<double> now = storedVersion(c);
            if (now && !(*now < step.threshold)) {
                c.commit();
                version = *now;
                reached = VersionText(*now);
                continue;
            }
            for (const QString& statement : step.data)
                c.exec(statement);
            switch (step.conversion) {
            case Conversion::ProfitToCost:
                for (const QString& statement :
                     profitToCostTexts(costingOn(c) ? QStringLiteral("1") : QStringLiteral("0")))
                    c.exec(statement);
                break;
            case Conversion::Isbn13:
                if (isbnAnswer == ui::Answer::Yes || isbnAnswer == ui::Answer::No)
                    convertIsbn13(c, isbnAnswer);
                break;
            case Conversion::ReturnCostSign:
                if (costingOn(c))
                    c.exec(returnCostSignText());
                break;
            case Conversion::None:
                break;
            }
            const QString next = VersionText(step.target);
            writeVersion(c, next);
            c.commit();
            reached = next;
        } catch (...) {
            try {
                c.rollback();
            } catch (const db::DbError&) {
                // The first error is the one worth reporting.
            }
            throw;
        }
        version = step.target;
    }
    return reached;
}

} // namespace

QString BaseScriptSum(const QByteArray& indexScript, const QByteArray& triggerScript) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(indexScript);
    hash.addData(triggerScript);
    return QString::fromLatin1(hash.result().toHex());
}

QString UpgradeDatabase(db::Connection& c, const UpgradeOptions& options) {
    if (c.inTransaction())
        throw db::DbError(QStringLiteral("数据库升级不能在未完成的事务中进行"));
    // Reading the whole catalogue is most of a start's time: it is read only when there is work
    // to compare it with, steps to run (or a version to work out from the schema), or index and
    // trigger scripts this database has not been checked against since they changed. Their
    // checksum stored after a check stands for "every index and trigger of them is there".
    std::optional<Catalog> catalog;
    QByteArray indexScript, triggerScript;
    QString scriptSum;
    if (sql::IsFirebird()) {
        QFile indexFile(SchemaFolder() + QStringLiteral("/02-indexes.sql"));
        QFile triggerFile(SchemaFolder() + QStringLiteral("/03-functions.sql"));
        // A program folder without its schema scripts has nothing to compare with.
        if (indexFile.open(QIODevice::ReadOnly) && triggerFile.open(QIODevice::ReadOnly)) {
            indexScript = indexFile.readAll();
            triggerScript = triggerFile.readAll();
            scriptSum = BaseScriptSum(indexScript, triggerScript);
        }
        const std::optional<double> known = storedVersion(c);
        const bool stepsDue = !known || !(*known > kLastStepVersion);
        const bool indexesDue =
            !scriptSum.isEmpty() && c.scalar(kIndexScriptSumSql).toString().trimmed() != scriptSum;
        if (stepsDue || indexesDue)
            catalog.emplace(c);
    }
    const QString reached = upgradeSteps(c, options, catalog);
    if (catalog && !scriptSum.isEmpty()) {
        ensureBaseIndexes(c, *catalog, indexScript);
        ensureBaseTriggers(c, *catalog, triggerScript);
        ensureStepColumnIndexes(c, *catalog);
        db::Transaction t(c);
        writeConfigRow(c, kIndexScriptSumName, scriptSum);
        t.commit();
    }
    applySeedFixes(c);
    SeedPayOtherCounter(c);
    return reached;
}

QString UpgradeDatabase() {
    return UpgradeDatabase(MainDb());
}

} // namespace core
