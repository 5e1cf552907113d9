/*
 * Copies the shop's data into a second database in one of two ways. ConnectSecondDatabase() turns
 * the typed settings into connection parameters, opens the connection and upgrades a database that
 * is already set up. BackupData() runs the chosen groups through a BackupRun, where many steps ask
 * the target how far it got and select the source rows from there on. SplitToCollectingDatabase()
 * serves a target configured for it and marks the change rows and orders it has sent, which keeps
 * them out of the next run. IsFirebirdDatabaseFile() stands apart and judges a file by its first
 * bytes.
 */
#include "admin/Backup.h"

#include "admin/TableCopy.h"
#include "core/AppPaths.h"
#include "core/Secrets.h"
#include "core/Upgrade.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace admin {

namespace {

// Used as the parameter name only: the statements spell out the column and :store_no themselves,
// so a change here has to be made in them as well.
const QString kStore = QStringLiteral("store_no");

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Compared letter for letter, case included; the callers trim the value first.
bool isFirebirdType(const QString& type) {
    return type == u"Intrbase";
}

// The Firebird file of the second database as this machine names it; empty for one on a server.
QString localFile(const SecondDatabase& input) {
    if (!isFirebirdType(input.type.trimmed()) || !input.serverIp.trimmed().isEmpty())
        return {};
    // A file named relatively lives in the program folder, wherever the program was started from.
    const QString file = input.setupPath.trimmed();
    // The name is appended straight to ProgramFolder(), which therefore has to end in a separator.
    return QDir::isRelativePath(file) ? core::ProgramFolder() + file : file;
}

} // namespace

QStringList SecondDatabaseParams(const SecondDatabase& input) {
    const QString type = input.type.trimmed();
    const QString server = input.serverIp.trimmed();
    // A missing server is reported before an unknown type, so a type that is neither form gets the
    // driver message only once an address is typed. Each refusal throws before any parameter is
    // built.
    if (!isFirebirdType(type) && server.isEmpty())
        throw std::invalid_argument("服务器IP地址不能为空！");
    if (isFirebirdType(type) && input.setupPath.trimmed().isEmpty())
        throw std::invalid_argument("Interbase安装路径不能为空！");
    // Only the Firebird and SQL Server forms have a driver here; the others used to borrow the
    // SQL Server driver, which cannot reach them.
    if (!isFirebirdType(type) && type != u"Mssql")
        throw std::invalid_argument(("不支持的数据库类型：" + type).toStdString());

    QStringList params;
    params << (isFirebirdType(type) ? QStringLiteral("DriverID=FB") : QStringLiteral("DriverID=MSSQL"));
    if (!server.isEmpty())
        params << QStringLiteral("SERVER=") + server;
    if (isFirebirdType(type)) {
        // A file on a server is the server's path.
        params << QStringLiteral("DATABASE=") +
                      (server.isEmpty() ? localFile(input) : input.setupPath.trimmed());
        params << QStringLiteral("USER_NAME=SYSDBA")
               << QStringLiteral("PASSWORD=") + core::DefaultDbPassword();
    } else {
        if (!input.databaseName.trimmed().isEmpty())
            params << QStringLiteral("DATABASE=") + input.databaseName.trimmed();
        // Name and password are passed on as typed, since a space at either end may belong to
        // them; the other settings are trimmed.
        params << QStringLiteral("USER_NAME=") + input.userName
               << QStringLiteral("PASSWORD=") + input.userPass;
    }
    return params;
}

void ConnectSecondDatabase(db::Connection& second, const SecondDatabase& input) {
    // Worked out before the connection is touched: refused input or a missing file leaves second
    // as it was, open or closed.
    const QStringList params = SecondDatabaseParams(input);
    // The engine would make nothing of a missing file but an English I/O error.
    if (const QString file = localFile(input); !file.isEmpty() && !QFileInfo::exists(file))
        throw std::invalid_argument(("备份数据库“" + QDir::toNativeSeparators(file) +
                                     "”不存在。请先用一个新的空数据库建立它（运行 corvex-initdb " +
                                     QDir::toNativeSeparators(file) +
                                     "，或复制一个新安装的空数据库到这里），再点[连接]。")
                                        .toStdString());
    second.close();
    second.params() = params;
    second.open();
    // The upgrade needs a configuration to work from; with no row in wq_configure the database is
    // left as it stands after opening.
    if (second.scalar(QStringLiteral("select count(*) rec_num from wq_configure")).toInt() > 0) {
        // The backup takes the main database's books as they are: converting the second
        // database's codes would only make them differ, so the upgrade converts none.
        core::UpgradeOptions options;
        options.isbnAnswer = ui::Answer::Cancel;
        core::UpgradeDatabase(second, options);
    }
}

namespace {

// The backup's steps for one run; a step reads the target's latest figure, then copies.
class BackupRun {
public:
    // The options and the status function are kept by reference and must outlive the run.
    // BackupData() ensures this by creating and running the object within one statement.
    BackupRun(db::Connection& source, db::Connection& target, const BackupOptions& o, const StatusFn& status)
        : source_(source), target_(target), o_(o), status_(status), copier_(source, target, o.commitEvery) {}

    void run() {
        // A condition that cannot be used is refused before anything is copied.
        special("备份书目");
        special("特别处理");
        say(q("开始备份数据..."));
        // Without allStores the list holds just the chosen store. Otherwise the numbers come from
        // the source, trimmed, and all of them are collected before the first copy starts.
        QStringList stores{o_.storeNo};
        if (o_.allStores) {
            stores.clear();
            db::Query s = source_.exec(QStringLiteral("select store_no from wq_store order by id"));
            while (s.next())
                stores << s.value(0).toString().trimmed();
        }
        // Groups run in the order the options give them. Those tied to a store go through the
        // list; count lines, operators, dictionary and system tables are copied once, with the
        // rows of all stores whatever the choice.
        for (BackupGroup g : o_.groups) {
            switch (g) {
            case BackupGroup::BookInfo:
                for (const QString& st : stores)
                    books(st);
                break;
            case BackupGroup::Libup:
                for (const QString& st : stores)
                    stock(st);
                break;
            case BackupGroup::LibupHistory:
                countLines();
                break;
            case BackupGroup::Client:
                for (const QString& st : stores)
                    partners(st);
                break;
            case BackupGroup::Loading:
                for (const QString& st : stores)
                    orders(st, QStringLiteral("wq_loading"), QStringLiteral("wq_loadmemo"),
                           q("进货/报订数据"), q("进货/报订明细数据"));
                break;
            case BackupGroup::Order:
                for (const QString& st : stores)
                    orders(st, QStringLiteral("wq_sell"), QStringLiteral("wq_sellmemo"), q("销售/收订数据"),
                           q("销售/收订明细数据"));
                break;
            case BackupGroup::Pay:
                for (const QString& st : stores)
                    vouchers(st);
                break;
            case BackupGroup::PayOther:
                payOther(stores);
                break;
            case BackupGroup::Operator:
                say(q("操作员数据"));
                whole(QStringLiteral("wq_operator"), updatingMode());
                say(q("操作员权限数据"));
                whole(QStringLiteral("wq_operatormemo"), updatingMode());
                break;
            case BackupGroup::Dict:
                say(q("数据字典"));
                // The target's rows are deleted first and the table is filled anew, so entries the
                // source no longer has disappear. Tables copied in updatingMode() have no such
                // delete, and a row found only in the target stays there.
                whole(QStringLiteral("wq_dictsts"), CopyMode::Append,
                      {QStringLiteral("delete from wq_dictsts")});
                whole(QStringLiteral("wq_dict"), updatingMode());
                whole(QStringLiteral("wq_publish"), updatingMode());
                whole(QStringLiteral("wq_prn_dict"), updatingMode());
                break;
            case BackupGroup::System:
                say(q("系统相关数据"));
                whole(QStringLiteral("wq_ordermaxid"), updatingMode());
                whole(QStringLiteral("wq_maxid"), updatingMode());
                copy({QStringLiteral("wq_configure"),
                      QStringLiteral("select * from wq_configure order by name"),
                      {},
                      updatingMode()});
                // Replaced as a whole like wq_dictsts, also when the target already holds data.
                for (const char* t : {"wq_lib_info", "wq_store", "wq_busclass"})
                    whole(QLatin1String(t), CopyMode::Append,
                          {QStringLiteral("delete from ") + QLatin1String(t)});
                break;
            }
        }
        say(q("备份完毕"));
    }

private:
    void say(const QString& text) {
        if (status_)
            status_(text);
    }
    // An empty target has no rows that could need updating, so plain appending will do; otherwise
    // the rows it holds are brought up to date.
    CopyMode updatingMode() const { return o_.destEmpty ? CopyMode::Append : CopyMode::AppendOrUpdate; }
    bool special(const char* name) const {
        // A blank condition counts as none, so choosing a special process without typing one gives
        // the ordinary copy. The chosen name has to equal the one the step passes in exactly.
        if (o_.processData != QString::fromUtf8(name) || o_.condition.trimmed().isEmpty())
            return false;
        // The condition stays inside its parentheses, so the selection stays a plain select,
        // which the data layer reads in a read-only transaction.
        for (const char* cut : {";", "--", "/*"})
            if (o_.condition.contains(QLatin1String(cut)))
                throw std::invalid_argument(("条件中不能有分号或注释：" + o_.condition).toStdString());
        return true;
    }
    void copy(const CopyStep& step) { copier_.copy(step); }
    // A table name cannot be a bound value, so it becomes part of the statement; the callers pass
    // literals. The prelude is for statements the target must run ahead of the rows, such as the
    // delete of a table that is replaced.
    void whole(const QString& table, CopyMode mode, const QStringList& prelude = {}) {
        CopyStep s{table, QStringLiteral("select * from ") + table, {}, mode};
        s.targetPrelude = prelude;
        copy(s);
    }
    // The target's latest value of an expression over the store's rows; null when it has none.
    QVariant targetLatest(const QString& expr, const QString& table, const QString& store) {
        // Asked per store, because the stores advance separately: one store's ids reaching 900 say
        // nothing of another whose copy stopped at 300.
        return target_.scalar(QStringLiteral("select max(") + expr + QStringLiteral(") from ") + table +
                                  QStringLiteral(" where store_no=:store_no"),
                              {{kStore, store}});
    }
    // " and column>=:last" when the target has a latest value; an empty target takes every row.
    // The latest value itself is offered again: rows sharing it (orders saved in one second, the
    // lines of one order) may straddle a batch a broken-off run committed, and the copy leaves
    // the rows the target already holds alone.
    static QString after(const QString& column, const QVariant& last) {
        // With a latest id of 57 the select gains "id>=:last", and row 57 is offered once more.
        // With none the text is empty, though the callers still pass last, then a null that the
        // statement does not name.
        return last.isNull() ? QString() : QStringLiteral(" and ") + column + QStringLiteral(">=:last");
    }

    void books(const QString& store) {
        say(q("书目数据"));
        // The condition takes the place of the latest-id limit, so matching books are offered from
        // the first on at every run. Its parentheses also keep an "or" within the store: in "store
        // and a or b" without them, b would reach the books of other stores.
        if (special("备份书目")) {
            copy({QStringLiteral("wq_bookinfo"),
                  QStringLiteral("select * from wq_bookinfo where store_no=:store_no and (") + o_.condition +
                      QStringLiteral(") order by id"),
                  {{kStore, store}},
                  CopyMode::Append});
            return;
        }
        const QVariant last = targetLatest(QStringLiteral("id"), QStringLiteral("wq_bookinfo"), store);
        // The order matters because the target's highest id is the mark of progress. If a run
        // breaks off after committing up to id 300, the lower ids have been offered already and
        // the next run can start at 300.
        copy({QStringLiteral("wq_bookinfo"),
              QStringLiteral("select * from wq_bookinfo where store_no=:store_no") +
                  after(QStringLiteral("id"), last) + QStringLiteral(" order by id"),
              {{kStore, store}, {QStringLiteral("last"), last}},
              CopyMode::Append});
    }

    void stock(const QString& store) {
        say(q("库存数据"));
        // Measured by time, not by id: with 10:00 as the target's latest, a row stamped 10:05 goes
        // over even if the target holds an older state of it, which updatingMode() then allows to
        // be overwritten.
        const QVariant last = targetLatest(QStringLiteral("sts_time"), QStringLiteral("wq_libup"), store);
        copy({QStringLiteral("wq_libup"),
              QStringLiteral("select * from wq_libup where store_no=:store_no") +
                  after(QStringLiteral("sts_time"), last),
              {{kStore, store}, {QStringLiteral("last"), last}},
              updatingMode()});
    }

    void countLines() {
        say(q("盘点数据"));
        // No latest value is asked for: the rows with sts 9 are offered at every run, for all
        // stores, and those the target holds stay as they are.
        copy({QStringLiteral("wq_libup_history"),
              QStringLiteral("select * from wq_libup_history where sts='9' order by sts_time"),
              {},
              CopyMode::Append});
    }

    void partners(const QString& store) {
        say(q("客户/供应商数据"));
        QVariant last = targetLatest(QStringLiteral("id"), QStringLiteral("wq_client"), store);
        CopyStep s{QStringLiteral("wq_client"), {}, {{kStore, store}}, CopyMode::Append};
        // A target holding only the two partners a new installation ships with takes the
        // store's partners whole, those two included.
        if (last.toInt() == 2) {
            s.targetPrelude << QStringLiteral("delete from wq_client where store_no=:store_no");
            s.preludeParams = {{kStore, store}};
            last = QVariant();
        }
        // Set only after the test above, which may have cleared last; the parameter and the text
        // from after() have to agree.
        s.params.insert(QStringLiteral("last"), last);
        // Unlike in books(), the condition is added to the id limit and does not replace it.
        s.sourceSql =
            QStringLiteral("select * from wq_client where store_no=:store_no") +
            after(QStringLiteral("id"), last) +
            (special("特别处理") ? QStringLiteral(" and (") + o_.condition + QLatin1Char(')') : QString()) +
            QStringLiteral(" order by id");
        copy(s);
    }

    void orders(const QString& store, const QString& headers, const QString& lines, const QString& headerText,
                const QString& lineText) {
        say(headerText);
        // Headers and lines have a mark each, order_date and sts_time. A run broken off between
        // the two copies thus resumes the lines where the lines stood, not where the headers
        // ended.
        const QVariant lastHeader = targetLatest(QStringLiteral("order_date"), headers, store);
        copy({headers,
              QStringLiteral("select * from ") + headers + QStringLiteral(" where store_no=:store_no") +
                  after(QStringLiteral("order_date"), lastHeader) + QStringLiteral(" order by order_date"),
              {{kStore, store}, {QStringLiteral("last"), lastHeader}},
              CopyMode::Append});
        say(lineText);
        const QVariant lastLine = targetLatest(QStringLiteral("sts_time"), lines, store);
        // The condition narrows the lines only; the headers above went over without it. It is
        // written for columns of wq_client, so it is applied inside the exists, which reaches the
        // partner through the line's client_id.
        if (headers == u"wq_sell" && special("特别处理")) {
            // Every store's lines of the partners the condition names.
            copy({lines,
                  QStringLiteral("select a.* from wq_sellmemo a where exists (select 1 from wq_client where "
                                 "wq_client.store_no=a.store_no and wq_client.id=a.client_id and (") +
                      o_.condition + QStringLiteral("))") + after(QStringLiteral("a.sts_time"), lastLine) +
                      QStringLiteral(" order by a.sts_time"),
                  {{QStringLiteral("last"), lastLine}},
                  CopyMode::Append});
            return;
        }
        copy({lines,
              QStringLiteral("select * from ") + lines + QStringLiteral(" where store_no=:store_no") +
                  after(QStringLiteral("sts_time"), lastLine) + QStringLiteral(" order by sts_time,seq_no"),
              {{kStore, store}, {QStringLiteral("last"), lastLine}},
              CopyMode::Append});
    }

    void vouchers(const QString& store) {
        say(q("收/付款单数据"));
        // Neither voucher table is asked for a latest value: the store's vouchers are offered in
        // full each time, and appending passes over those already there.
        copy({QStringLiteral("wq_pay"),
              QStringLiteral("select * from wq_pay where store_no=:store_no order by sts_time"),
              {{kStore, store}},
              CopyMode::Append});
        say(q("收/付款单明细数据"));
        copy({QStringLiteral("wq_paymemo"),
              QStringLiteral("select * from wq_paymemo where store_no=:store_no"),
              {{kStore, store}},
              CopyMode::Append});
    }

    void payOther(const QStringList& stores) {
        say(q("预收预付/其它费用"));
        // An empty target takes the table in one go, with the rows of every store even when a
        // single one was chosen.
        if (o_.destEmpty) {
            whole(QStringLiteral("jx_payother"), CopyMode::Append);
            return;
        }
        for (const QString& store : stores) {
            const QVariant last =
                targetLatest(QStringLiteral("rec_no"), QStringLiteral("jx_payother"), store);
            copy({QStringLiteral("jx_payother"),
                  QStringLiteral("select * from jx_payother where store_no=:store_no") +
                      after(QStringLiteral("rec_no"), last) + QStringLiteral(" order by rec_no"),
                  {{kStore, store}, {QStringLiteral("last"), last}},
                  CopyMode::Append});
        }
    }

    db::Connection& source_;
    db::Connection& target_;
    const BackupOptions& o_;
    const StatusFn& status_;
    TableCopier copier_;
};

// The main database's marks of what went to the collecting database: written in the read
// transaction the rows were selected in, so rows that arrived meanwhile stay unsent.
class SourceSnapshot {
public:
    // The transaction begins with the object, so it has to be declared before the first select
    // whose rows are to be marked.
    explicit SourceSnapshot(db::Connection& c) : c_(c) { c_.startTransaction(); }
    ~SourceSnapshot() {
        // Leaving the scope without commit(), as when a copy throws, takes the marks back and the
        // rows are offered again next time. After a commit no transaction is open and nothing
        // happens. A failing rollback is swallowed, because an exception leaving a destructor
        // would end the program.
        if (c_.inTransaction()) {
            try {
                c_.rollback();
            } catch (const db::DbError&) {
            }
        }
    }
    void commit() { c_.commit(); }

private:
    db::Connection& c_;
};

} // namespace

void BackupData(db::Connection& source, db::Connection& target, const BackupOptions& options,
                const StatusFn& status) {
    BackupRun(source, target, options, status).run();
}

bool SplitToCollectingDatabase(db::Connection& source, db::Connection& target, const QString& storeNo,
                               const StatusFn& status) {
    auto say = [&](const QString& t) {
        if (status)
            status(t);
    };
    // The target has to declare itself ready: unless this entry holds 1, the function returns
    // false before anything is written. A missing entry reads as empty text and counts as a no.
    const QVariant mode =
        target.scalar(QStringLiteral("select myvalue from wq_configure where name='TRANS_TMPMODE'"));
    if (mode.toString().trimmed() != u"1")
        return false;

    TableCopier copier(source, target);
    const QVariantMap store{{kStore, storeNo}};
    say(q("开始备份数据..."));
    say(q("书目数据"));
    const QVariant last =
        target.scalar(QStringLiteral("select max(id) from wq_bookinfo where store_no=:store_no"), store);
    QVariantMap books = store;
    books.insert(QStringLiteral("last"), last);
    // Strictly above the latest id, unlike the backup's limit: with 57 in the target, the row of
    // that id is not selected again.
    copier.copy({QStringLiteral("wq_bookinfo"),
                 QStringLiteral("select * from wq_bookinfo where store_no=:store_no") +
                     (last.isNull() ? QString() : QStringLiteral(" and id>:last")) +
                     QStringLiteral(" order by id"),
                 books, CopyMode::Append});
    // Counter and flags change together or not at all. The counter takes the highest id now
    // present, or 0 when the store has no book, so this has to follow the copy.
    target.startTransaction();
    try {
        target.execSql(
            QStringLiteral("update wq_maxid set max_id=(select coalesce(max(id),0) from wq_bookinfo "
                           "where store_no=:store_no) where ctype='BOOKINFO'"),
            store);
        target.execSql(
            QStringLiteral(
                "update wq_bookinfo set trans_flag='1' where store_no=:store_no and trans_flag='0'"),
            store);
        target.commit();
    } catch (...) {
        target.rollback();
        throw;
    }

    say(q("统一书目处理"));
    // New books were appended above; this pass brings changed ones up to date. It finds them by
    // change rows still flagged 0, so it must run before the marks further down set them to 1.
    copier.copy(
        {QStringLiteral("wq_bookinfo"),
         QStringLiteral("select * from wq_bookinfo a where a.store_no=:store_no and exists (select 1 from "
                        "jx_uptbooklist u where u.store_no=:store_no and u.book_id=a.id and "
                        "u.trans_flag='0' and u.ctype='0')"),
         store, CopyMode::Update});

    // Deleted and merged books leave the collecting database with their stock.
    {
        // The ids are read from the source first and then deleted in one target transaction, so a
        // failure at any of them brings all back. The distinct keeps a book with several change
        // rows from being handled twice.
        QList<int> gone;
        db::Query g =
            source.exec(QStringLiteral("select distinct book_id from jx_uptbooklist where "
                                       "store_no=:store_no and trans_flag='0' and ctype in ('1','4')"),
                        store);
        while (g.next())
            gone << g.value(0).toInt();
        target.startTransaction();
        try {
            for (int id : gone) {
                const QVariantMap key{{kStore, storeNo}, {QStringLiteral("id"), id}};
                target.execSql(QStringLiteral("delete from wq_bookinfo where store_no=:store_no and id=:id"),
                               key);
                target.execSql(QStringLiteral("delete from wq_libup where book_id=:id"), key);
            }
            target.commit();
        } catch (...) {
            target.rollback();
            throw;
        }
    }

    // The change rows of the collecting store, then their marks.
    {
        // The marks come after the copy and are committed last: if the copy fails, the flags stay
        // at 0. Copy and update share one condition text, so what is marked follows the same rule
        // as what was sent.
        SourceSnapshot snapshot(source);
        const QString changes =
            QStringLiteral("store_no='80004' and trans_flag='0' and ctype in ('0','1','4')");
        copier.copy({QStringLiteral("jx_uptbooklist"),
                     QStringLiteral("select * from jx_uptbooklist where ") + changes +
                         QStringLiteral(" order by sts_time"),
                     {},
                     CopyMode::Append});
        source.execSql(QStringLiteral("update jx_uptbooklist set trans_flag='1' where ") + changes);
        snapshot.commit();
    }

    say(q("分发单"));
    {
        SourceSnapshot snapshot(source);
        const QString orders =
            QStringLiteral("store_no=:store_no and ctype='D' and trans_flag='0' and client_id in (26,28)");
        // Fixed once, the highest number bounds headers, lines and marks alike: with 120, an order
        // 121 saved during the copy is neither sent nor marked. Null means that no order
        // qualifies, and the transaction then commits without changes.
        const QVariant highest =
            source.scalar(QStringLiteral("select max(order_no) from wq_sell where ") + orders, store);
        if (!highest.isNull()) {
            QVariantMap upTo = store;
            upTo.insert(QStringLiteral("n"), highest);
            copier.copy({QStringLiteral("wq_sell"),
                         QStringLiteral("select * from wq_sell where ") + orders +
                             QStringLiteral(" and order_no<=:n order by order_no"),
                         upTo, CopyMode::Append});
            say(q("分发单明细"));
            // The lines are found through headers still flagged 0, so they have to be copied
            // before the update below sets the flag to 1.
            copier.copy({QStringLiteral("wq_sellmemo"),
                         QStringLiteral(
                             "select a.* from wq_sellmemo a where a.store_no=:store_no and exists (select 1 "
                             "from wq_sell b where b.store_no=a.store_no and b.order_no=a.order_no and "
                             "b.ctype='D' and b.trans_flag='0' and b.client_id in (26,28) and "
                             "b.order_no<=:n) order by a.order_no,a.seq_no"),
                         upTo, CopyMode::Append});
            source.execSql(QStringLiteral("update wq_sell set trans_flag='1' where ") + orders +
                               QStringLiteral(" and order_no<=:n"),
                           upTo);
        }
        snapshot.commit();
    }
    target.close();
    say(q("备份完成"));
    return true;
}

bool IsFirebirdDatabaseFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(32);
    if (head.size() < 32)
        return false;
    // A plain char may be signed: without the cast a byte of 0x80 would read as -128, and its sign
    // bits would spill over the combined numbers.
    const auto byte = [&](int i) { return static_cast<unsigned char>(head[i]); };
    // Page type 1 is the header page; the on-disk structure version carries Firebird's flag bit,
    // and the page size is a power of two from 1 KB up.
    const unsigned pageSize = byte(16) | (byte(17) << 8);
    const unsigned ods = byte(18) | (byte(19) << 8);
    // The size was read low byte first, so 0x00 and 0x20 give 8192, and 8192 & 8191 is 0:
    // accepted. For 6144, 6144 & 6143 leaves 4096 and the file is refused. A size of 0 would pass
    // the power-of-two test, which is why the lower limit is needed too.
    return byte(0) == 1 && (ods & 0x8000u) != 0 && pageSize >= 1024 && (pageSize & (pageSize - 1)) == 0;
}

} // namespace admin
