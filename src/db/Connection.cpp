#include "db/Connection.h"

#include "db/DbError.h"
#include "db/FbNative.h"
#include "db/SqlParams.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>

namespace db {

namespace {

// Texts built with spliced lists can vary without end; past this many the cache starts over.
constexpr qsizetype kMaxCachedStatements = 256;

QHash<QString, Connection*>& registry() {
    static QHash<QString, Connection*> connections;
    return connections;
}
// Totals are read on connections of their own made and dropped by worker threads.
QMutex& registryMutex() {
    static QMutex mutex;
    return mutex;
}

// ODBC connection-string values are wrapped in braces so that ";" or "=" inside a password
// cannot add attributes of its own.
QString odbcValue(const QString& v) {
    return u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}';
}

// Statements that change the metadata: statements kept prepared on the tables they change would
// hold those tables in use.
bool isDefinition(const QString& sql) {
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(create|alter|drop|recreate|comment)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// Only a select can run in the shared read-only transaction; the server's description decides
// in the end (a select "with lock" writes), this only spares preparing the rest twice.
bool mayBeRead(const QString& sql) {
    qsizetype i = 0;
    while (i < sql.size() && (sql.at(i).isSpace() || sql.at(i) == u'('))
        ++i;
    return sql.mid(i, 6).compare(u"select", Qt::CaseInsensitive) == 0 ||
           sql.mid(i, 4).compare(u"with", Qt::CaseInsensitive) == 0;
}

// Statements the Firebird driver keeps no row count for (savepoints, transaction control,
// definitions, procedure calls): asked for one, Qt's driver prints a warning per statement
// instead, which a row-by-row import would repeat for every row.
bool hasNoRowCount(const QString& sql) {
    static const QRegularExpression noCount(
        QStringLiteral(R"(^\s*(savepoint|release|rollback|commit|set|create|alter|drop|recreate|comment|)"
                       R"(grant|revoke|declare|execute)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return noCount.match(sql).hasMatch();
}

} // namespace

// The client library's side of a Firebird connection.
//
// Reads outside a transaction of the caller run in one read-committed, read-only transaction that
// the connection keeps open, on statements prepared once: read committed, each statement sees what
// was committed when it runs, as a statement of its own transaction would. Firebird starts such a
// transaction as already committed, so keeping it open holds back no garbage collection; it is
// still replaced after kReadTransactionLifetimeMs (at the next read with no cursor open on it), so
// that the server never sees one transaction living for the whole working day and whatever it
// keeps per transaction is let go now and then. Statements prepared here stay valid in any
// transaction, so replacing it costs one transaction start.
//
// writes is the connection's open transaction (startTransaction, startTransactionWithLockTimeout);
// every statement of the connection runs in it while it is open. Qt's driver closes a statement's
// cursor before each execution whether one is open or not, and the client library raises that as
// an error whose message it reads from the message file: a file read per statement, about a fifth
// of a bulk import's time.
struct Connection::Native {
    fb::Handle attachment = 0;
    std::unique_ptr<fb::Transaction> reads;
    std::unique_ptr<fb::Transaction> writes;
    QHash<QString, std::shared_ptr<PreparedStatement>> statements; // by positional SQL text
    QSet<QString> notReads; // texts that turned out to be no plain select
    std::shared_ptr<int> openReads = std::make_shared<int>(0);

    fb::Transaction& readTransaction() {
        if (reads && reads->ageMs() > kReadTransactionLifetimeMs && *openReads == 0) {
            try {
                reads->commit();
            } catch (const DbError&) {
                // Nothing was written in it; a new one is started all the same.
            }
            reads.reset();
        }
        if (!reads)
            reads =
                std::make_unique<fb::Transaction>(attachment, fb::Transaction::Kind::ReadCommittedReadOnly);
        return *reads;
    }
    void forgetStatements() {
        for (auto& s : statements)
            s->cached = false;
        statements.clear();
        notReads.clear();
    }
};

void RepeatedBinds::bind(QSqlQuery& query, int position, const QVariant& value) {
    if (position < last_.size()) {
        QVariant& last = last_[position];
        // The same type as well as the same value: the driver converts by the value's type.
        if (last.typeId() == value.typeId() && last.isNull() == value.isNull() && last == value)
            return;
        last = value;
    } else {
        last_.resize(position + 1);
        last_[position] = value;
    }
    query.bindValue(position, value);
}

PreparedStatement::PreparedStatement() = default;
PreparedStatement::~PreparedStatement() = default;

QString paramListValue(const QStringList& params, const QString& key) {
    for (const QString& p : params) {
        const qsizetype eq = p.indexOf(u'=');
        if (eq > 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return {};
}

DriverSettings mapConnectionParams(const QStringList& params) {
    DriverSettings s;
    const QString driverId = paramListValue(params, QStringLiteral("DriverID")).trimmed().toUpper();
    QString server = paramListValue(params, QStringLiteral("SERVER")).trimmed();
    s.user = paramListValue(params, QStringLiteral("USER_NAME"));
    s.password = paramListValue(params, QStringLiteral("PASSWORD"));
    const QString database = paramListValue(params, QStringLiteral("DATABASE"));

    // "host/port" is the Firebird form; "host:port" is how people type it.
    QString host = server;
    const qsizetype sep = server.indexOf(QRegularExpression(QStringLiteral("[/:,]")));
    if (sep > 0) {
        bool ok = false;
        const int port = server.mid(sep + 1).toInt(&ok);
        if (ok) {
            host = server.left(sep);
            s.port = port;
        }
    }

    if (driverId == u"FB") {
        s.driver = QStringLiteral("QIBASE");
        s.host = host;
        s.databaseName = database;
        s.connectOptions = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    } else if (driverId == u"MSSQL") {
        s.driver = QStringLiteral("QODBC");
        s.host = host;
        QStringList parts{QStringLiteral("DRIVER={FreeTDS}"), QStringLiteral("SERVER=") + odbcValue(host)};
        if (s.port > 0)
            parts << QStringLiteral("PORT=%1").arg(s.port);
        if (!database.trimmed().isEmpty())
            parts << QStringLiteral("DATABASE=") + odbcValue(database.trimmed());
        parts << QStringLiteral("UID=") + odbcValue(s.user) << QStringLiteral("PWD=") + odbcValue(s.password)
              << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
        s.databaseName = parts.join(u';');
    } else if (driverId == u"MYSQL") {
        s.driver = QStringLiteral("QMYSQL");
        s.host = host;
        s.databaseName = database.trimmed();
        bool ok = false;
        const int port = paramListValue(params, QStringLiteral("Port")).trimmed().toInt(&ok);
        if (ok && port > 0)
            s.port = port;
        // Found rows, not changed rows: an update that writes the values a row already holds
        // still counts, so update-then-insert never inserts a second row. Qt's driver asks the
        // server for utf8mb4 by itself, which keeps every Chinese character.
        s.connectOptions = QStringLiteral("CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=10");
    }
    return s;
}

Connection::Connection(QString name) : name_(std::move(name)) {
    const QMutexLocker lock(&registryMutex());
    registry().insert(name_.toUpper(), this);
}

Connection::~Connection() {
    close();
    {
        const QMutexLocker lock(&registryMutex());
        registry().remove(name_.toUpper());
    }
    QSqlDatabase::removeDatabase(name_);
}

Connection* Connection::byName(const QString& name) {
    const QMutexLocker lock(&registryMutex());
    return registry().value(name.toUpper(), nullptr);
}

void Connection::open() {
    if (connected())
        return;
    const DriverSettings s = settings();
    if (s.driver.isEmpty())
        throw DbError(QStringLiteral("未知的数据库驱动：") +
                      paramListValue(params_, QStringLiteral("DriverID")));
    if (QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).driverName() != s.driver)
        QSqlDatabase::removeDatabase(name_);
    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase(s.driver, name_);
    if (!db.isValid())
        throw DbError(QStringLiteral("数据库驱动不可用：") + s.driver);
    db.setDatabaseName(s.databaseName);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setConnectOptions(s.connectOptions);
    if (!db.open())
        throw DbError(db.lastError(), {});
    inTransaction_ = false;
    afterCommit_.clear();
}

void Connection::close() {
    dropStatements();
    if (native_) {
        // Statements and transactions of the attachment go before it does.
        native_->forgetStatements();
        native_->writes.reset();
        native_->reads.reset();
        native_.reset();
    }
    if (!QSqlDatabase::contains(name_))
        return;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) {
        if (inTransaction_)
            db.rollback();
        db.close();
    }
    inTransaction_ = false;
    afterCommit_.clear();
}

bool Connection::connected() const {
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(name_, false);
}

QString Connection::driverName() const {
    return connected() ? database().driverName() : settings().driver;
}

void Connection::startTransaction() {
    begin(0);
}

void Connection::startTransactionWithLockTimeout(int seconds) {
    begin(std::max(seconds, 0));
}

void Connection::begin(int lockTimeoutSeconds) {
    if (inTransaction_)
        throw DbError(QStringLiteral("事务已经开始"));
    if (Native* n = native()) {
        n->writes = std::make_unique<fb::Transaction>(n->attachment, fb::Transaction::Kind::Snapshot,
                                                      lockTimeoutSeconds);
    } else {
        QSqlDatabase db = database();
        if (!db.transaction())
            throw DbError(db.lastError(), QStringLiteral("start transaction"));
    }
    inTransaction_ = true;
    ++transactionSerial_;
}

void Connection::commit() {
    QSqlDatabase db = database();
    if (!inTransaction_)
        return;
    if (native_ && native_->writes) {
        native_->writes->commit(); // a failed commit leaves the transaction to roll back
        native_->writes.reset();
    } else if (!db.commit()) {
        throw DbError(db.lastError(), QStringLiteral("commit"));
    }
    inTransaction_ = false;
    dropStatements(transactionSerial_);
    const auto actions = std::move(afterCommit_);
    afterCommit_.clear();
    for (const auto& action : actions)
        action();
}

void Connection::rollback() {
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    afterCommit_.clear();
    dropStatements(transactionSerial_);
    if (native_ && native_->writes) {
        auto writes = std::move(native_->writes);
        writes->rollback();
        return;
    }
    QSqlDatabase db = database();
    if (!db.rollback())
        throw DbError(db.lastError(), QStringLiteral("rollback"));
}

void Connection::afterCommit(std::function<void()> action) {
    if (!inTransaction_) {
        action();
        return;
    }
    afterCommit_.push_back(std::move(action));
}

// The positional form and the kind of a text: worked out once, since the same few texts run
// again and again.
struct Connection::TextInfo {
    ParsedSql parsed;
    bool mayBeRead = false;
    bool definition = false;
    bool noRowCount = false;                         // for the Firebird driver
    mutable std::weak_ptr<PreparedStatement> native; // the native statement it ran on last
};

std::shared_ptr<const Connection::TextInfo> Connection::textInfo(const QString& sql) const {
    auto it = texts_.constFind(sql);
    if (it != texts_.constEnd())
        return *it;
    if (texts_.size() >= kMaxCachedStatements)
        texts_.clear();
    auto info = std::make_shared<TextInfo>();
    info->parsed = parseNamedParams(sql);
    info->mayBeRead = mayBeRead(info->parsed.sql);
    info->definition = isDefinition(info->parsed.sql);
    info->noRowCount = hasNoRowCount(info->parsed.sql);
    texts_.insert(sql, info);
    return info;
}

Query Connection::exec(const QString& sql, const QVariantMap& params) const {
    if (!connected())
        throw DbError(QStringLiteral("数据库未连接"), sql);
    const std::shared_ptr<const TextInfo> info = textInfo(sql);
    const ParsedSql& parsed = info->parsed;
    QVariantList values;
    QList<bool> nulls;
    bool anyNull = false;
    for (const QString& name : parsed.paramNames) {
        values << paramValue(params, name);
        nulls << isSqlNull(values.constLast());
        anyNull = anyNull || nulls.constLast();
    }
    if (std::optional<Query> q = execNative(*info, values, sql))
        return std::move(*q);
    if (native_ && !inTransaction_ && info->definition) {
        native_->forgetStatements();
        native_->reads.reset(); // rolled back: it never wrote
    }
    std::shared_ptr<PreparedStatement> s =
        prepared(anyNull ? withNullLiterals(parsed, nulls) : parsed.sql, sql);
    QSqlQuery& q = s->query;
    int bound = 0;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!nulls[i])
            s->binds.bind(q, bound++, values[i]);
    // Firebird ties a prepared statement to its transaction; MySQL's and ODBC's outlive a commit.
    if (inTransaction_ && q.driver() && q.driver()->dbmsType() == QSqlDriver::Interbase)
        s->transaction = transactionSerial_;
    Query result(s, sql); // gives the statement back also when it fails
    result.noRowCount_ = info->noRowCount && q.driver() && q.driver()->dbmsType() == QSqlDriver::Interbase;
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        if (s->cached) {
            statements_.remove(statements_.key(s));
            s->cached = false;
        }
        throw DbError(error, sql);
    }
    if (!inTransaction_ && q.isSelect() && s->cached) {
        // Outside a transaction the driver reads in a snapshot of its own that stays with the
        // statement; a later run would see the data as it was then.
        statements_.remove(statements_.key(s));
        s->cached = false;
    }
    return result;
}

Connection::Native* Connection::native() const {
    if (!native_) {
        const fb::Handle attachment = fb::attachmentOf(database());
        if (!attachment)
            return nullptr;
        native_ = std::make_unique<Native>();
        native_->attachment = attachment;
    }
    return native_.get();
}

int Connection::cachedStatementCount() const {
    return int(statements_.size()) + (native_ ? int(native_->statements.size()) : 0);
}

std::optional<Query> Connection::execNative(const TextInfo& info, const QVariantList& values,
                                            const QString& sql) const {
    const ParsedSql& parsed = info.parsed;
    const bool inOwnTransaction = native_ && native_->writes;
    if (inTransaction_ && !inOwnTransaction)
        return std::nullopt; // the caller's transaction is Qt's: its reads must see its writes
    if (!inTransaction_ && !info.mayBeRead)
        return std::nullopt;
    Native* n = native();
    if (!n)
        return std::nullopt;
    // The statement this text ran on last time, while the cache still holds it and it is free:
    // found without hashing the text again.
    std::shared_ptr<PreparedStatement> s = info.native.lock();
    if (s && (!s->cached || s->busy))
        s.reset();
    if (!s && !inTransaction_ && n->notReads.contains(parsed.sql))
        return std::nullopt;
    fb::Transaction& transaction = inOwnTransaction ? *n->writes : n->readTransaction();

    if (!s) {
        auto it = n->statements.find(parsed.sql);
        if (it != n->statements.end() && !(*it)->busy) {
            s = *it;
        } else {
            s = std::make_shared<PreparedStatement>();
            s->native = std::make_unique<fb::Statement>(n->attachment, transaction, parsed.sql, sql);
            if (!inTransaction_ && !s->native->isPlainSelect()) {
                n->notReads.insert(parsed.sql);
                return std::nullopt;
            }
            if (it == n->statements.end()) {
                if (n->statements.size() >= kMaxCachedStatements)
                    n->forgetStatements();
                s->cached = true;
                n->statements.insert(parsed.sql, s);
            }
        }
        if (s->cached)
            info.native = s;
    }
    s->busy = true;
    if (!inTransaction_) {
        s->openReads = n->openReads;
        ++*s->openReads;
    }
    Query result(s, sql); // gives the statement back also when it fails
    s->native->execute(transaction, values);
    return result;
}

std::shared_ptr<PreparedStatement> Connection::prepared(const QString& text, const QString& sql) const {
    auto it = statements_.find(text);
    if (it != statements_.end()) {
        const std::shared_ptr<PreparedStatement>& s = *it;
        const bool usable = s->transaction == 0 || (inTransaction_ && s->transaction == transactionSerial_);
        if (!s->busy && usable) {
            s->busy = true;
            return s;
        }
        if (!usable && !s->busy) {
            s->cached = false;
            statements_.erase(it);
            it = statements_.end();
        }
    }
    auto s = std::make_shared<PreparedStatement>();
    s->query = QSqlQuery(database());
    s->query.setForwardOnly(true);
    if (!s->query.prepare(text))
        throw DbError(s->query.lastError(), sql);
    s->busy = true;
    if (it == statements_.end()) {
        if (statements_.size() >= kMaxCachedStatements)
            dropStatements();
        s->cached = true;
        statements_.insert(text, s);
    }
    return s;
}

void Connection::dropStatements(quint64 transaction) const {
    for (auto it = statements_.begin(); it != statements_.end();) {
        if (transaction == 0 || (*it)->transaction == transaction) {
            (*it)->cached = false;
            it = statements_.erase(it);
        } else {
            ++it;
        }
    }
}

int Connection::execSql(const QString& sql, const QVariantMap& params) const {
    return exec(sql, params).numRowsAffected();
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params) const {
    Query q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

Query Connection::lookup(const QString& sql, const QVariantMap& params) const {
    try {
        Query q = exec(sql, params);
        q.truncationFindsNothing_ = true; // Firebird may report it only when fetching
        return q;
    } catch (const DbError& e) {
        if (e.isStringTruncation())
            return {};
        throw;
    }
}

// --- Query ---

Query::Query(std::shared_ptr<PreparedStatement> statement, QString sql)
    : statement_(std::move(statement)), sql_(std::move(sql)) {}

Query::~Query() {
    release();
}

Query::Query(Query&& other) noexcept
    : statement_(std::move(other.statement_)), sql_(std::move(other.sql_)),
      truncationFindsNothing_(other.truncationFindsNothing_), noRowCount_(other.noRowCount_) {}

Query& Query::operator=(Query&& other) noexcept {
    if (this != &other) {
        release();
        statement_ = std::move(other.statement_);
        sql_ = std::move(other.sql_);
        truncationFindsNothing_ = other.truncationFindsNothing_;
        noRowCount_ = other.noRowCount_;
    }
    return *this;
}

void Query::release() {
    if (!statement_)
        return;
    if (statement_->native)
        statement_->native->closeCursor();
    if (statement_->openReads) {
        --*statement_->openReads;
        statement_->openReads.reset();
    }
    statement_->busy = false;
    statement_.reset();
}

bool Query::next() {
    if (!statement_)
        return false;
    try {
        if (statement_->native)
            return statement_->native->fetch();
        return nextRow(statement_->query, sql_);
    } catch (const DbError& e) {
        if (truncationFindsNothing_ && e.isStringTruncation())
            return false;
        throw;
    }
}

QVariant Query::value(int column) const {
    if (!statement_)
        return {};
    return statement_->native ? statement_->native->value(column) : statement_->query.value(column);
}

QVariant Query::value(const QString& column) const {
    if (!statement_)
        return {};
    if (statement_->native)
        return statement_->native->value(statement_->native->indexOf(column));
    return statement_->query.value(column);
}

QSqlRecord Query::record() const {
    if (!statement_)
        return {};
    return statement_->native ? statement_->native->record() : statement_->query.record();
}

int Query::numRowsAffected() const {
    if (!statement_)
        return -1;
    if (statement_->native)
        return statement_->native->rowsAffected();
    if (noRowCount_)
        return -1;
    return statement_->query.numRowsAffected();
}

bool Query::isActive() const {
    if (!statement_)
        return false;
    return statement_->native ? statement_->native->active() : statement_->query.isActive();
}

bool nextRow(QSqlQuery& query, const QString& sql) {
    if (query.next())
        return true;
    // The driver ends the rows also when fetching failed; only its error tells the two apart.
    if (query.lastError().isValid())
        throw DbError(query.lastError(), sql.isEmpty() ? query.lastQuery() : sql);
    return false;
}

} // namespace db
