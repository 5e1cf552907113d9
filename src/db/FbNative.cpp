/*
 * Runs SQL on Firebird through the client library's C calls, over a connection that Qt has opened.
 * attachmentOf borrows the connection's handle, a Transaction is started on it, and a Statement is
 * prepared once and can then be executed many times with new values. execute binds the values into
 * the input area and runs; fetch converts one row at a time into row_, from which value and record
 * answer. Blobs are created and opened in the transaction given to execute, so it must stay open
 * until the last row is fetched. Failed calls mostly end as a DbError built from the status
 * vector.
 */
#include "db/FbNative.h"

#include "db/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QTime>
#include <cmath>
#include <cstring>
#include <ibase.h>
#include <type_traits>

// The addresses of handle members go straight to client calls that write through them, so the two
// types must be identical, not merely convertible.
static_assert(std::is_same_v<db::fb::Handle, FB_API_HANDLE>, "fbclient handles are unsigned int");

namespace db::fb {

namespace {

constexpr unsigned short kDialect = SQL_DIALECT_V6;
// The piece size for writing blobs and the buffer size for reading them. It must fit an unsigned
// short, the type in which the segment calls take their lengths.
constexpr int kBlobChunk = 16384;
constexpr short kUtf8 = 4; // Firebird's character set id of UTF8

// Day zero of Firebird's dates: they travel as a count of days from here, so 18 November 1858 is 1
// and earlier dates are negative. bind and read must use the same base.
const QDate& baseDate() {
    static const QDate date(1858, 11, 17);
    return date;
}

// The error the status vector holds, worded the way Qt's driver words it (the server's messages
// joined by " - ", then what was being done), so callers see one text whichever path ran.
bool holds(const ISC_STATUS* status, ISC_STATUS code) {
    // The vector is a run of tagged entries: a tag and its value, except a counted string, which
    // takes three slots (tag, length, pointer). A wrong step would read a value as a tag and could
    // miss the end mark.
    for (const ISC_STATUS* a = status; *a != isc_arg_end; a += a[0] == isc_arg_cstring ? 3 : 2)
        if (a[0] == isc_arg_gds && a[1] == code)
            return true;
    return false;
}

// lockWaitExpired: the failure came at the end of a wait for a row lock as long as the
// transaction's lock timeout. Firebird reports that as an update conflict, the same words as a
// conflict with a transaction that committed meanwhile (which a retry gets past); the text then
// starts with the server's own words for an expired lock wait, so callers can tell the two apart.
[[noreturn]] void throwStatus(const ISC_STATUS* status, const char* doing, const QString& sql,
                              bool lockWaitExpired = false) {
    const ISC_LONG sqlcode = isc_sqlcode(status);
    QString text = lockWaitExpired ? QStringLiteral("lock time-out on wait transaction") : QString();
    char buf[512];
    // fb_interpret moves this pointer on by one message per call and returns zero when none is
    // left. Walking a copy keeps the start of the vector for the scans by holds below.
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += QString::fromUtf8(buf);
    }
    text += u' ' + QString::fromLatin1(doing);
    // A text longer than its parameter is refused while binding (SQLCODE -303) rather than while
    // assigning (-802, which covers other arithmetic errors too): the code in the vector tells.
    // A UTF-8 text cut to its parameter's bytes in the middle of a character is called malformed:
    // the same cause, a text longer than its column.
    const bool truncation = (sqlcode == -802 && text.contains(u"truncation", Qt::CaseInsensitive)) ||
                            holds(status, isc_string_truncation) || holds(status, isc_malformed_string);
    throw DbError(text, sql, truncation);
}

// An error vector starts with the tag 1 (isc_arg_gds) and a nonzero code; after success the code
// is 0. A warning alone has another layout and does not count as a failure.
bool failed(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] != 0;
}

// Called straight after a client call, before the same vector is used for another one, which would
// overwrite the error.
void check(const ISC_STATUS* status, const char* doing, const QString& sql = {}) {
    if (failed(status))
        throwStatus(status, doing, sql);
}

// Must agree with what read returns, since record builds its fields from this type and read uses
// it for nulls. A whole-number column with a negative scale is a decimal and becomes Double: 1234
// stored at scale -2 reads as 12.34.
QMetaType::Type metaTypeOf(int sqltype, int scale, int subtype) {
    switch (sqltype) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::QString;
    case SQL_LONG:
    case SQL_SHORT:
        return scale < 0 ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return scale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_BLOB:
        return subtype == isc_blob_text ? QMetaType::QString : QMetaType::QByteArray;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        return QMetaType::UnknownType;
    }
}

QString rightTrimmed(const char* data, int size) {
    // Trimming bytes before decoding cuts no character in half, because a space byte does not
    // occur inside a multi-byte UTF-8 character. A value of blanks only becomes an empty string.
    while (size > 0 && data[size - 1] == ' ')
        --size;
    return QString::fromUtf8(data, size);
}

// Turns a value into the whole number stored at a scale of zero or less, rounding halves upwards:
// at scale -1, 1.25 becomes 12.5 and then 13, while -1.25 becomes -12.5 and then -12.
qint64 scaled(double value, int scale) {
    return qint64(std::floor(0.5 + value * std::pow(10.0, -scale)));
}

} // namespace

// Gives 0 when the connection is closed, belongs to another driver or has no handle. The handle
// stays the Qt connection's own: nothing here detaches it, and it is of use only while that
// connection is open.
Handle attachmentOf(const QSqlDatabase& database) {
    if (!database.isOpen() || !database.driver() || database.driverName() != u"QIBASE")
        return 0;
    const QVariant v = database.driver()->handle();
    if (!v.isValid() || !v.constData())
        return 0;
    // Older drivers hand out a pointer to the handle, newer ones the handle itself.
    if (QByteArray(v.typeName()).endsWith('*'))
        return **static_cast<isc_db_handle* const*>(v.constData());
    return *static_cast<const isc_db_handle*>(v.constData());
}

// Asks for the operation now running on the attachment to be broken off, which is meant to be
// called from a thread other than the one waiting. The status is dropped, so a call that finds
// nothing to cancel passes silently.
void cancelOperation(Handle attachment) {
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = attachment;
    fb_cancel_operation(status, &handle, fb_cancel_raise);
}

// Switches off the delivery of cancel requests on this attachment, so that work which must finish
// is not broken off by one.
void ignoreCancel(Handle attachment) {
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = attachment;
    fb_cancel_operation(status, &handle, fb_cancel_disable);
}

// --- Transaction ---

Transaction::Transaction(Handle attachment, Kind kind, int lockTimeoutSeconds)
    : lockTimeoutMs_(kind == Kind::Snapshot ? qint64(lockTimeoutSeconds) * 1000 : 0) {
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    if (kind == Kind::ReadCommittedReadOnly) {
        // Reads see the latest committed version of a row and do not wait for a writer.
        // lockTimeoutMs_ is 0 for this kind, so execute never looks for an expired lock wait in
        // it.
        tpb.append(char(isc_tpb_read));
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(isc_tpb_rec_version));
        tpb.append(char(isc_tpb_nowait));
    } else {
        tpb.append(char(isc_tpb_write));
        // A snapshot: reads keep to the state at the start of the transaction, and a write to a
        // row locked by another transaction waits for it.
        tpb.append(char(isc_tpb_concurrency));
        tpb.append(char(isc_tpb_wait));
        // Without this item the wait has no limit of its own. It is written as tag, length 4 and
        // value: 300 seconds go out as the bytes 44, 1, 0, 0.
        if (lockTimeoutSeconds > 0) {
            tpb.append(char(isc_tpb_lock_timeout));
            tpb.append(char(4));
            for (int i = 0; i < 4; ++i) // little-endian, as the server reads numbers in a TPB
                tpb.append(char((lockTimeoutSeconds >> (8 * i)) & 0xff));
        }
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle db = attachment;
    isc_start_transaction(status, &handle_, 1, &db, short(tpb.size()), tpb.constData());
    // A throw here leaves the constructor, so the destructor does not run; there is no transaction
    // to roll back then.
    check(status, "Could not start transaction");
    started_.start();
}

// A transaction neither committed nor rolled back by now is rolled back, so leaving a scope
// through an exception undoes its work. The result is ignored because a destructor must not throw.
Transaction::~Transaction() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle_);
    handle_ = 0;
}

void Transaction::commit() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &handle_);
    // Checked before the handle is cleared: when the commit fails, the handle remains and the
    // destructor still rolls the transaction back.
    check(status, "Unable to commit transaction");
    handle_ = 0;
}

void Transaction::rollback() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle_);
    // Cleared before the check, unlike in commit, so a failed rollback is reported once and not
    // tried again by the destructor.
    handle_ = 0;
    check(status, "Unable to rollback transaction");
}

// --- Statement ---

struct Statement::Column {
    QString name;
    QString table;
    int sqltype = 0; // without the nullable bit
    // Zero or a negative power of ten: -2 means two digits after the decimal point.
    int scale = 0;
    int length = 0;
    int subtype = 0;
    bool nullable = false;
};

// An XSQLDA with buffers of its own for every variable.
struct Statement::Area {
    // An XSQLDA ends in an array whose length is known only at run time, so it lives in raw bytes.
    // Its variables point into data and nulls; whoever resizes one of those buffers must set the
    // pointer again, as bind does.
    std::vector<char> memory;
    std::vector<std::vector<char>> data;
    std::vector<short> nulls;

    explicit Area(int n) { resize(n); }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(memory.data()); }
    const XSQLDA* da() const { return reinterpret_cast<const XSQLDA*>(memory.data()); }
    void resize(int n) {
        // Wipes the whole area, descriptions included, so the statement has to be described again
        // afterwards. One variable is the least, as the structure itself already declares one.
        n = std::max(n, 1);
        memory.assign(XSQLDA_LENGTH(n), 0);
        da()->version = SQLDA_VERSION1;
        da()->sqln = short(n);
    }
    // Gives every described variable a buffer of its described size.
    void allocate() {
        const int n = da()->sqld;
        data.assign(size_t(n), {});
        nulls.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = da()->sqlvar[i];
            // The lowest bit of sqltype says only that the variable may be null; the rest is the
            // type.
            const int type = v.sqltype & ~1;
            // A VARCHAR is preceded by a two-byte length that sqllen does not count, and eight
            // bytes are kept spare: a described length of 40 gives a buffer of 50.
            data[size_t(i)].assign(size_t(v.sqllen) + (type == SQL_VARYING ? sizeof(short) : 0) + 8, 0);
            v.sqldata = data[size_t(i)].data();
            v.sqlind = &nulls[size_t(i)];
        }
    }
};

// After an update conflict in a transaction with a lock timeout: whether the wait ended because
// the row's holder is still at work (the timeout expired) rather than because it finished. The
// server's lock timer ticks in whole seconds, so the time waited alone cannot tell; the holder's
// transaction, which the conflict names, is looked up in the monitoring tables in a fresh
// transaction (their contents stay fixed for the life of the one that reads them).
bool Statement::lockStillHeld(const ISC_STATUS* status, qint64 waitedMs, qint64 timeoutMs) const {
    // Stays -1 when the conflict names no transaction; the time waited then decides.
    qint64 holder = -1;
    for (const ISC_STATUS* a = status; *a != isc_arg_end; a += a[0] == isc_arg_cstring ? 3 : 2)
        if (a[0] == isc_arg_gds && a[1] == isc_concurrent_transaction) {
            // The server sends the number as a number or, as Firebird 3 does, as a text.
            if (a[2] == isc_arg_number)
                holder = a[3];
            else if (a[2] == isc_arg_string)
                holder = QByteArray(reinterpret_cast<const char*>(a[3])).toLongLong();
        }
    if (holder >= 0) {
        try {
            // This kind has no lock timeout, so a failure of the query below cannot lead execute
            // back into this function.
            Transaction look(attachment_, Transaction::Kind::ReadCommittedReadOnly);
            Statement active(
                attachment_, look,
                QStringLiteral("select count(*) from mon$transactions where mon$transaction_id=?"), {});
            active.execute(look, {holder});
            if (active.fetch())
                return active.value(0).toInt() > 0;
        } catch (const DbError&) {
            // Monitoring not readable for this user: fall back on the time waited.
        }
    }
    // Half the timeout leaves room for the coarse timer: with 10 seconds allowed, a wait of 6
    // counts as expired and one of 4 as a conflict with a transaction that finished.
    return waitedMs >= timeoutMs / 2;
}

// Prepares the statement and learns its parameters, columns and type. Room for 8 parameters and 16
// columns is a first guess, enlarged below when the statement has more. The shown text is used
// only in errors, in place of the SQL actually sent.
Statement::Statement(Handle attachment, Transaction& transaction, const QString& sql, const QString& shownSql)
    : attachment_(attachment), shownSql_(shownSql), in_(std::make_unique<Area>(8)),
      out_(std::make_unique<Area>(16)) {
    ISC_STATUS_ARRAY status;
    isc_db_handle db = attachment_;
    isc_dsql_allocate_statement(status, &db, &statement_);
    check(status, "Could not allocate statement", shownSql_);
    const QByteArray text = sql.toUtf8();
    // Length 0 tells the client that the text ends at its zero byte, which QByteArray supplies.
    isc_dsql_prepare(status, transaction.handle(), &statement_, 0, text.constData(), kDialect, out_->da());
    check(status, "Could not prepare statement", shownSql_);
    // sqld is the number of columns the statement has, sqln the number there was room for. With 20
    // columns and room for 16 the area is enlarged to 20 and described afresh, since resize has
    // cleared it.
    if (out_->da()->sqld > out_->da()->sqln) {
        out_->resize(out_->da()->sqld);
        isc_dsql_describe(status, &statement_, kDialect, out_->da());
        check(status, "Could not describe statement", shownSql_);
    }
    isc_dsql_describe_bind(status, &statement_, kDialect, in_->da());
    check(status, "Could not describe input statement", shownSql_);
    if (in_->da()->sqld > in_->da()->sqln) {
        in_->resize(in_->da()->sqld);
        isc_dsql_describe_bind(status, &statement_, kDialect, in_->da());
        check(status, "Could not describe input statement", shownSql_);
    }
    in_->allocate();
    for (int i = 0; i < in_->da()->sqld; ++i) {
        const XSQLVAR& v = in_->da()->sqlvar[i];
        // bind overwrites the type, length and scale in the input area to suit each value. This
        // copy keeps what the server described, which later runs need to choose a conversion or to
        // send a null.
        params_.push_back({short(v.sqltype & ~1), v.sqlscale, v.sqlsubtype, v.sqllen});
    }

    static const char typeItem[] = {isc_info_sql_stmt_type};
    char buf[16] = {};
    isc_dsql_sql_info(status, &statement_, sizeof typeItem, typeItem, sizeof buf, buf);
    check(status, "Could not get statement info", shownSql_);
    // The reply is the item's byte, a two-byte length and then the number itself, hence the
    // offsets 1 and 3.
    if (buf[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(buf + 1, 2));
        type_ = int(isc_vax_integer(buf + 3, len));
    }

    // Statements without rows (and procedures run with execute) keep no output area.
    if (type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd ||
        type_ == isc_info_sql_stmt_exec_procedure) {
        out_->allocate();
        const XSQLDA* da = out_->da();
        for (int i = 0; i < da->sqld; ++i) {
            const XSQLVAR& v = da->sqlvar[i];
            Column c;
            c.name = QString::fromUtf8(v.aliasname, v.aliasname_length).simplified();
            c.table = QString::fromUtf8(v.relname, v.relname_length);
            c.sqltype = v.sqltype & ~1;
            c.scale = v.sqlscale;
            c.length = v.sqllen;
            c.subtype = v.sqlsubtype;
            c.nullable = (v.sqltype & 1) != 0;
            columns_.push_back(c);
        }
    }
    row_.resize(qsizetype(columns_.size()));
}

Statement::~Statement() {
    if (!statement_)
        return;
    ISC_STATUS_ARRAY status;
    // Drop releases the prepared statement together with any open cursor, whereas closeCursor
    // frees the cursor only.
    isc_dsql_free_statement(status, &statement_, DSQL_drop);
}

// False for a select for update, which opens a cursor too but is a type of its own.
bool Statement::isPlainSelect() const {
    return type_ == isc_info_sql_stmt_select;
}

// Returns the statement to its state before execute but leaves it prepared, so it can run again.
// row_ keeps its old values.
void Statement::closeCursor() {
    active_ = false;
    onRow_ = false;
    procedureRowPending_ = false;
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    ISC_STATUS_ARRAY status;
    // A cursor whose transaction ended is already closed; there is nothing to report then.
    isc_dsql_free_statement(status, &statement_, DSQL_close);
}

// The value's own type mostly decides what is sent, and the server converts it to the parameter's
// type. The described type matters for decimals, booleans, blobs and nulls. The index is not
// checked here; execute has compared the counts.
void Statement::bind(int index, const QVariant& value, Transaction& transaction) {
    XSQLVAR& v = in_->da()->sqlvar[index];
    std::vector<char>& buffer = in_->data[size_t(index)];
    const Described& d = params_[size_t(index)];
    const int described = d.sqltype;
    const int scale = d.scale;
    // Every parameter may take a null: the server checks NOT NULL where it applies, not here.
    if (value.isNull()) {
        // The description is put back in full because an earlier run may have left another type
        // and length here. The lowest bit permits a null and the indicator -1 marks one.
        v.sqltype = short(described | 1);
        v.sqllen = d.length;
        v.sqlscale = d.scale;
        v.sqlsubtype = d.subtype;
        in_->nulls[size_t(index)] = -1;
        v.sqldata = buffer.data();
        v.sqlind = &in_->nulls[size_t(index)];
        return;
    }
    in_->nulls[size_t(index)] = 0;
    // Copies the bytes, as the caller's variable is gone before the statement runs. Growing the
    // buffer can move it, so sqldata is set again each time.
    auto put = [&](short type, const void* bytes, size_t size, short len, short sqlscale = 0, short sub = 0) {
        if (buffer.size() < size)
            buffer.resize(size);
        std::memcpy(buffer.data(), bytes, size);
        v.sqltype = short(type | 1);
        v.sqllen = len;
        v.sqlscale = sqlscale;
        v.sqlsubtype = sub;
        v.sqldata = buffer.data();
        v.sqlind = &in_->nulls[size_t(index)];
    };
    auto putText = [&](const QByteArray& bytes, short charset) {
        // The length prefix is a signed 16-bit number, and this is the most bytes a Firebird
        // VARCHAR holds. The limit counts UTF-8 bytes, not characters.
        if (bytes.size() > 32765)
            throw DbError(QStringLiteral("参数值过长"), shownSql_);
        // Written straight into the parameter's own buffer, which keeps its size between runs.
        const short n = short(bytes.size());
        const size_t size = sizeof n + size_t(n);
        if (buffer.size() < size)
            buffer.resize(size);
        std::memcpy(buffer.data(), &n, sizeof n);
        std::memcpy(buffer.data() + sizeof n, bytes.constData(), size_t(n));
        v.sqltype = short(SQL_VARYING | 1);
        v.sqllen = n;
        v.sqlscale = 0;
        v.sqlsubtype = charset;
        v.sqldata = buffer.data();
        v.sqlind = &in_->nulls[size_t(index)];
    };
    // Decimals are sent as whole numbers with their scale, rounded here: 3 for a column of scale
    // -2 goes as 300. Other numeric targets get a plain integer or double.
    const bool scaledTarget =
        scale < 0 && (described == SQL_SHORT || described == SQL_LONG || described == SQL_INT64);
    const int id = value.metaType().id();
    switch (id) {
    case QMetaType::Bool:
        if (described == SQL_BOOLEAN) {
            const FB_BOOLEAN b = value.toBool() ? FB_TRUE : FB_FALSE;
            put(SQL_BOOLEAN, &b, sizeof b, sizeof b);
        } else {
            // A flag kept in a column that is not BOOLEAN goes over as 1 or 0.
            const qint64 n = value.toBool() ? 1 : 0;
            put(SQL_INT64, &n, sizeof n, sizeof n);
        }
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        if (scaledTarget) {
            const qint64 n = scaled(value.toDouble(), scale);
            put(SQL_INT64, &n, sizeof n, sizeof n, short(scale));
        } else {
            const qint64 n = value.toLongLong();
            put(SQL_INT64, &n, sizeof n, sizeof n);
        }
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        if (scaledTarget) {
            const qint64 n = scaled(value.toDouble(), scale);
            put(SQL_INT64, &n, sizeof n, sizeof n, short(scale));
        } else {
            const double d = value.toDouble();
            put(SQL_DOUBLE, &d, sizeof d, sizeof d);
        }
        return;
    }
    case QMetaType::QDate: {
        const ISC_DATE d = ISC_DATE(baseDate().daysTo(value.toDate()));
        put(SQL_TYPE_DATE, &d, sizeof d, sizeof d);
        return;
    }
    case QMetaType::QTime: {
        // Firebird counts time in ten-thousandths of a second, so milliseconds are multiplied by
        // ten: one second past midnight is 10000.
        const ISC_TIME t = ISC_TIME(QTime(0, 0).msecsTo(value.toTime()) * 10);
        put(SQL_TYPE_TIME, &t, sizeof t, sizeof t);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        ISC_TIMESTAMP ts;
        // Date and time go over as they stand in the value; its time zone is not sent.
        ts.timestamp_date = ISC_DATE(baseDate().daysTo(dt.date()));
        ts.timestamp_time = ISC_TIME(QTime(0, 0).msecsTo(dt.time()) * 10);
        put(SQL_TIMESTAMP, &ts, sizeof ts, sizeof ts);
        return;
    }
    default:
        break;
    }
    // Types without a case above go as text in the form QVariant gives them; a byte array keeps
    // its bytes unchanged.
    const QByteArray bytes = id == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    if (described == SQL_BLOB) {
        ISC_QUAD id = {};
        isc_blob_handle blob = 0;
        ISC_STATUS_ARRAY status;
        isc_db_handle db = attachment_;
        // A blob is written on its own first, and the parameter then carries only the id filled in
        // here. It belongs to this transaction, which must be the one the statement runs in.
        isc_create_blob2(status, &db, transaction.handle(), &blob, &id, 0, nullptr);
        check(status, "Unable to create BLOB", shownSql_);
        // 40000 bytes go as pieces of 16384, 16384 and 7232. An empty value writes no piece and
        // still yields an empty blob, not a null.
        for (qsizetype at = 0; at < bytes.size(); at += kBlobChunk) {
            const auto n = static_cast<unsigned short>(std::min<qsizetype>(kBlobChunk, bytes.size() - at));
            isc_put_segment(status, &blob, n, bytes.constData() + at);
            if (failed(status)) {
                // A second vector, so that cancelling the half-written blob does not overwrite the
                // error to be thrown.
                ISC_STATUS_ARRAY ignored;
                isc_cancel_blob(ignored, &blob);
                throwStatus(status, "Unable to write BLOB", shownSql_);
            }
        }
        isc_close_blob(status, &blob);
        check(status, "Unable to write BLOB", shownSql_);
        put(SQL_BLOB, &id, sizeof id, sizeof id, 0, d.subtype);
        return;
    }
    // Texts go over as they are, with their own length: a value longer than its column is then
    // refused by the server (a truncation error) rather than cut here.
    putText(bytes, id == QMetaType::QByteArray ? short(1) /* OCTETS */ : kUtf8);
}

void Statement::execute(Transaction& transaction, const QVariantList& values) {
    // A cursor left from the previous run has to be closed before the statement can be executed
    // again.
    closeCursor();
    XSQLDA* in = in_->da();
    if (values.size() != in->sqld)
        throw DbError(QStringLiteral("参数个数不符：需要 %1 个，给了 %2 个").arg(in->sqld).arg(values.size()),
                      shownSql_);
    for (int i = 0; i < in->sqld; ++i)
        bind(i, values[i], transaction);
    // Kept for read, which opens blobs during later fetches and is not given a transaction.
    transaction_ = transaction.handle();
    ISC_STATUS_ARRAY status;
    // A procedure with outputs gives its single row straight into the output area, with no cursor.
    // The row is read at once and held until the first fetch.
    if (type_ == isc_info_sql_stmt_exec_procedure && !columns_.empty()) {
        isc_dsql_execute2(status, transaction_, &statement_, kDialect, in->sqld ? in : nullptr, out_->da());
        check(status, "Unable to execute query", shownSql_);
        for (int i = 0; i < int(columns_.size()); ++i)
            row_[i] = read(i);
        procedureRowPending_ = true;
        active_ = true;
        return;
    }
    QElapsedTimer waited;
    waited.start();
    isc_dsql_execute(status, transaction_, &statement_, kDialect, in->sqld ? in : nullptr);
    if (failed(status)) {
        // The tests run from cheap to costly: the monitoring tables are queried only after an
        // update conflict in a transaction that has a lock timeout.
        const bool expired = transaction.lockTimeoutMs() > 0 && holds(status, isc_update_conflict) &&
                             lockStillHeld(status, waited.elapsed(), transaction.lockTimeoutMs());
        throwStatus(status, "Unable to execute query", shownSql_, expired);
    }
    // Only selects leave rows to fetch; after anything else fetch answers false at once.
    cursorOpen_ = type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
    active_ = true;
}

bool Statement::fetch() {
    if (!cursorOpen_) {
        // A procedure's one row was read by execute; it is shown once.
        const bool pending = procedureRowPending_;
        procedureRowPending_ = false;
        onRow_ = pending;
        return pending;
    }
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &statement_, kDialect, out_->da());
    // Cleared before the result is looked at, so neither the end of the rows nor a failure leaves
    // the statement seeming to stand on a row.
    onRow_ = false;
    // 100 is the client's answer for no more rows. closeCursor also clears active_, which is set
    // again because the statement did run and its result has merely been read to the end.
    if (rc == 100) {
        closeCursor();
        active_ = true;
        return false;
    }
    if (failed(status)) {
        closeCursor();
        throwStatus(status, "Could not fetch next item", shownSql_);
    }
    for (int i = 0; i < int(columns_.size()); ++i)
        row_[i] = read(i);
    onRow_ = true;
    return true;
}

QVariant Statement::read(int i) const {
    const Column& c = columns_[size_t(i)];
    const XSQLVAR& v = out_->da()->sqlvar[i];
    // A null leaves nothing meaningful in the buffer, so the indicator is tested first. The answer
    // is a null that still carries the column's type.
    if (c.nullable && *v.sqlind < 0)
        return QVariant(QMetaType(metaTypeOf(c.sqltype, c.scale, c.subtype)));
    const char* buf = v.sqldata;
    switch (c.sqltype) {
    case SQL_VARYING: {
        short n;
        // Copied out rather than read through a cast pointer, as a character buffer promises no
        // alignment for wider types.
        std::memcpy(&n, buf, sizeof n);
        return QString::fromUtf8(buf + sizeof n, n);
    }
    case SQL_TEXT:
        // CHAR comes blank-padded to its width; the padding is no part of the value.
        return rightTrimmed(buf, v.sqllen);
    case SQL_SHORT: {
        short n;
        std::memcpy(&n, buf, sizeof n);
        return c.scale < 0 ? QVariant(n * std::pow(10.0, c.scale)) : QVariant(int(n));
    }
    case SQL_LONG: {
        qint32 n;
        std::memcpy(&n, buf, sizeof n);
        return c.scale < 0 ? QVariant(n * std::pow(10.0, c.scale)) : QVariant(int(n));
    }
    case SQL_INT64: {
        qint64 n;
        std::memcpy(&n, buf, sizeof n);
        return c.scale < 0 ? QVariant(double(n) * std::pow(10.0, c.scale)) : QVariant(n);
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, buf, sizeof f);
        return double(f);
    }
    case SQL_DOUBLE: {
        double d;
        std::memcpy(&d, buf, sizeof d);
        return d;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, buf, sizeof ts);
        // Ten-thousandths of a second are cut to whole milliseconds: 12345 becomes 1234 ms.
        return QDateTime(baseDate().addDays(ts.timestamp_date),
                         QTime(0, 0).addMSecs(int(ts.timestamp_time / 10)));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, buf, sizeof t);
        return QTime(0, 0).addMSecs(int(t / 10));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, buf, sizeof d);
        return baseDate().addDays(d);
    }
    case SQL_BOOLEAN:
        return bool(*reinterpret_cast<const FB_BOOLEAN*>(buf));
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, buf, sizeof id);
        ISC_STATUS_ARRAY status;
        isc_db_handle db = attachment_;
        isc_blob_handle blob = 0;
        // The row holds only the blob's id; the contents are fetched here, while the transaction
        // that execute ran in is still open.
        isc_open_blob2(status, &db, transaction_, &blob, &id, 0, nullptr);
        check(status, "Unable to open BLOB", shownSql_);
        QByteArray bytes;
        char chunk[kBlobChunk];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof chunk, chunk);
            // isc_segment means the buffer was filled and the segment has more to come, so its
            // bytes are kept and reading goes on. Any other nonzero result ends the loop, be it
            // the end of the blob or a failure.
            if (rc != 0 && status[1] != isc_segment)
                break;
            bytes.append(chunk, got);
        }
        // Only the end-of-blob code is a normal finish. The blob is closed with a vector of its
        // own, so the reading error is still there to throw.
        const bool bad = status[1] != isc_segstr_eof;
        ISC_STATUS_ARRAY closing;
        isc_close_blob(closing, &blob);
        if (bad)
            throwStatus(status, "Unable to read BLOB", shownSql_);
        if (c.subtype == isc_blob_text)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    default:
        return {};
    }
}

// An index outside the columns gives an invalid value. The last row read stays available after
// fetch has answered false.
QVariant Statement::value(int column) const {
    if (column < 0 || column >= row_.size())
        return {};
    return row_[column];
}

// When two columns share a name, the first one is found.
int Statement::indexOf(const QString& column) const {
    for (int i = 0; i < int(columns_.size()); ++i)
        if (columns_[size_t(i)].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QSqlRecord Statement::record() const {
    // The columns stay as prepared: their description is built once and shared by every copy.
    if (shape_.isEmpty() && !columns_.empty()) {
        for (const Column& c : columns_) {
            QSqlField f(c.name, QMetaType(metaTypeOf(c.sqltype, c.scale, c.subtype)), c.table);
            f.setLength(c.length);
            // Qt counts digits after the point as a positive number: scale -2 becomes precision 2.
            f.setPrecision(-c.scale);
            f.setRequiredStatus(c.nullable ? QSqlField::Optional : QSqlField::Required);
            f.setSqlType(c.sqltype | (c.nullable ? 1 : 0));
            shape_.append(f);
        }
    }
    if (!onRow_)
        return shape_;
    QSqlRecord record = shape_; // as Qt's driver does: positioned on a row, the record carries its values
    for (int i = 0; i < record.count(); ++i)
        record.setValue(i, row_[i]);
    return record;
}

// Asks the server for the counts of the last run and picks the one matching the statement's type.
// -1 means no count is known: another type of statement, a failed request or no matching entry.
int Statement::rowsAffected() {
    char wanted = 0;
    bool procedure = false;
    switch (type_) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
        wanted = isc_info_req_select_count;
        break;
    case isc_info_sql_stmt_update:
        wanted = isc_info_req_update_count;
        break;
    case isc_info_sql_stmt_delete:
        wanted = isc_info_req_delete_count;
        break;
    case isc_info_sql_stmt_insert:
        wanted = isc_info_req_insert_count;
        break;
    case isc_info_sql_stmt_exec_procedure:
        procedure = true;
        break;
    default:
        return -1;
    }
    static const char item[] = {isc_info_sql_records};
    char buf[64] = {};
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &statement_, sizeof item, item, sizeof buf, buf);
    if (failed(status) || buf[0] != isc_info_sql_records)
        return -1;
    int result = -1;
    // The entries start after the item's byte and the two-byte total length. Each is a kind, a
    // two-byte length and a number, and the end mark or the end of the buffer stops the walk.
    for (const char* p = buf + 3; p < buf + sizeof buf && *p != isc_info_end;) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int n = int(isc_vax_integer(p, len));
        p += len;
        if (procedure) {
            // A procedure may write in several ways, so its counts are added: 2 inserts, 3 updates
            // and no deletes give 5. Rows it merely read are left out, and max replaces the
            // starting -1 before the first addition.
            if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
                kind == isc_info_req_delete_count)
                result = std::max(result, 0) + n;
        } else if (kind == wanted) {
            return n;
        }
    }
    return result;
}

} // namespace db::fb
