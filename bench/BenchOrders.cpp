/*
 * Generates the shared wholesale orders and runs plain driver queries for the cases that compare
 * against them. GenerateOrders fills the tables once per process inside a BulkLoad, which switches
 * the database file's forced writes off and on again, and then refreshes the index statistics.
 * PreparePlain turns named parameters into positional ones, and RunPlain may then execute the
 * result repeatedly. Values are bound anew on each run and the cursor is closed at its end.
 */
#include "BenchOrders.h"

#include "db/DbError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <cstdio>
#include <ibase.h>

namespace bench {

namespace {

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// Sets the database file's write mode through the embedded engine's service manager, which
// serves the attachment this process holds.
void setForcedWrites(const QString& path, bool on) {
    // Appends a tag, the length and the value. The two-byte length goes low byte first, so 300 is
    // written as 0x2c 0x01; the one-byte form holds at most 255.
    auto add = [](QByteArray& block, char tag, const QByteArray& value, bool twoBytes) {
        block.append(tag);
        if (twoBytes) {
            block.append(static_cast<char>(value.size() & 0xff));
            block.append(static_cast<char>((value.size() >> 8) & 0xff));
        } else {
            block.append(static_cast<char>(value.size()));
        }
        block.append(value);
    };
    QByteArray spb;
    spb.append(static_cast<char>(isc_spb_version));
    spb.append(static_cast<char>(isc_spb_current_version));
    add(spb, isc_spb_user_name, QByteArrayLiteral("SYSDBA"), false);
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = 0;
    const char name[] = "service_mgr";
    // The service calls return nonzero on failure, hence the negation. The length leaves out the
    // name's terminating zero.
    bool done = !isc_service_attach(status, sizeof name - 1, name, &handle,
                                    static_cast<unsigned short>(spb.size()), spb.constData());
    if (done) {
        QByteArray request;
        request.append(static_cast<char>(isc_action_svc_properties));
        add(request, isc_spb_dbname, path.toUtf8(), true);
        request.append(static_cast<char>(isc_spb_prp_write_mode));
        request.append(static_cast<char>(on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async));
        done = !isc_service_start(status, &handle, nullptr, static_cast<unsigned short>(request.size()),
                                  request.constData());
        // Until the service has finished: it reports no more lines.
        const char items[] = {isc_info_svc_line};
        char buffer[1024];
        // The body is empty because the condition does the work: each query fetches one line, and
        // a line of length 0 ends the wait. When the start failed, nothing is queried.
        while (done &&
               !isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer,
                                  buffer) &&
               buffer[0] == isc_info_svc_line && isc_vax_integer(buffer + 1, 2) > 0) {
        }
        // Detaching gets a status array of its own, and its result does not change the outcome.
        ISC_STATUS_ARRAY ignored;
        isc_service_detach(ignored, &handle);
    }
    // Reported but not thrown, because BulkLoad's destructor also comes through here and an
    // exception leaving a destructor ends the program.
    if (!done)
        std::fprintf(stderr, "forced writes could not be turned %s\n", on ? "on" : "off");
}

} // namespace

BulkLoad::BulkLoad(const BenchData& d)
    : path_(db::paramListValue(d.connection->params(), QStringLiteral("DATABASE"))) {
    setForcedWrites(path_, false);
}

// Runs on an exception too, so a failed generation does not leave forced writes off for the cases
// that follow.
BulkLoad::~BulkLoad() {
    setForcedWrites(path_, true);
}

Plain PreparePlain(BenchData& d, const QString& text, const QVariantMap& params) {
    Plain p;
    // Collects one value per occurrence, not per name, because each occurrence becomes its own
    // question mark: ":s, :k, :s" yields the values of s, k and s. Names match without regard to
    // case. Each name in the text needs an entry in params; a missing one would shift the later
    // values by a place.
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QRegularExpressionMatchIterator it = name.globalMatch(text);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        for (auto v = params.begin(); v != params.end(); ++v)
            if (v.key().compare(n, Qt::CaseInsensitive) == 0)
                p.values << v.value();
    }
    p.query = std::make_unique<QSqlQuery>(d.connection->database());
    p.query->setForwardOnly(true);
    if (!p.query->prepare(QString(text).replace(name, QStringLiteral("?"))))
        Fail("prepare failed: %s", qPrintable(p.query->lastError().text()));
    return p;
}

void RunPlain(Plain& p, int rows) {
    for (int i = 0; i < p.values.size(); ++i)
        p.query->bindValue(i, p.values.at(i));
    exec(*p.query);
    // The column count once: the driver builds the whole record description on each record().
    const int columns = p.query->record().count();
    int n = 0;
    QVariantList row;
    row.reserve(columns);
    // The limit is tested before next(), so no row beyond it is fetched. With rows at 0 the
    // statement executes but nothing is read.
    while ((rows < 0 || n < rows) && p.query->next()) {
        row.clear();
        for (int c = 0; c < columns; ++c)
            row << p.query->value(c);
        ++n;
    }
    p.query->finish();
}

void GenerateOrders(BenchData& d) {
    static bool generated = false;
    if (generated)
        return;
    generated = true;
    // Declared before the transaction and so destroyed after it: the rows are committed or rolled
    // back before forced writes return.
    const BulkLoad bulk(d);
    db::Connection& c = *d.connection;
    DriverTransaction tx(c);
    const QString store = db::QuoteLiteral(d.storeNo);
    // Order 1 becomes Q000000001 for client 102, dated one day back, and its first line takes book
    // mod(1 * 7 + 1, titles) + 1, which is 9 when there are more than 8 titles. The order totals
    // are literals that fit ten lines of 10 and 8, namely 100 and 80, so a change of
    // kBenchLinesPerOrder needs new totals here. The large order likewise has 500 lines adding up
    // to 5000 and 4000.
    const QString text =
        QStringLiteral(
            "execute block as declare i integer = 1; declare j integer; declare o varchar(20); "
            "begin while (i <= %1) do begin o = 'Q' || lpad(:i, 9, '0'); "
            "insert into wq_sell (store_no, order_no, ctype, client_id, order_date, money_m, money_s, "
            "money_no, money_pf, book_sum, rec_num, other_fee, print_num, trans_flag, sts, operator, "
            "discount) values (%2, :o, 'S', 101 + mod(:i, 4), dateadd(-mod(:i, 730) day to "
            "current_timestamp), 100, 80, 80, 50, %3, %3, 0, 0, '0', '0', '管理员', 0.8); "
            "j = 1; while (j <= %3) do begin "
            "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, book_name, isbn, publish, "
            "price, book_num, discount, money_m, money_s, exch_rate, lib_no, ctype, client_id, sts, "
            "sts_time) "
            "values (%2, :o, :j, mod(:i * 7 + :j, %4) + 1, '书名', '978', '人民', 10, 1, 0.8, 10, 8, 5, 1, "
            "'S', 101, '0', dateadd(-mod(:i, 730) day to current_timestamp)); j = j + 1; end i = i + 1; end "
            "insert into wq_sell (store_no, order_no, ctype, client_id, order_date, money_m, money_s, "
            "money_no, book_sum, rec_num, print_num, trans_flag, sts, operator, discount) values "
            "(%2, '%5', 'S', 101, current_timestamp, 5000, 4000, 4000, 500, 500, 0, '0', '0', '管理员', "
            "0.8); "
            "j = 1; while (j <= 500) do begin "
            "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, book_name, isbn, publish, "
            "price, book_num, discount, money_m, money_s, exch_rate, lib_no, ctype, client_id, sts) "
            "values (%2, '%5', :j, :j, '书名', '978', '人民', 10, 1, 0.8, 10, 8, 5, 1, 'S', 101, '0'); "
            "j = j + 1; end end")
            .arg(kBenchOrders)
            .arg(store)
            .arg(kBenchLinesPerOrder)
            .arg(d.titles)
            .arg(kBenchBigOrder);
    RunAsItStands(c, text);
    // Must come before the statistics: those statements run on the connection's own transactions,
    // not inside this one.
    tx.commit();
    // The statistics of every index of the two tables describe the generated rows, as they do in
    // a database in use; left as the empty installation's, they would send the optimiser through
    // the wrong index.
    QStringList indexes;
    {
        // The names are gathered first, so the catalogue query is closed before the statistics
        // change. Unquoted table names are stored in capitals, hence the spelling.
        db::Query q = c.exec(QStringLiteral("select trim(rdb$index_name) from rdb$indices where "
                                            "rdb$relation_name in ('WQ_SELL', 'WQ_SELLMEMO')"));
        while (q.next())
            indexes << q.value(0).toString();
    }
    for (const QString& index : indexes)
        c.execSql(QStringLiteral("set statistics index ") + index);
}

} // namespace bench
