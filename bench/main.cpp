// The benchmark program: makes a fresh installation database with generated data, then times
// every registered case twice (the project's path and plain SQL), each at least three times, and
// prints the medians, their ratio and the spread.
#include "BenchCase.h"
#include "BenchOrders.h"
#include "BenchPrompts.h"

#include "core/InstallDatabase.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/SqlParams.h"
#include "db/TimeZone.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace bench {

void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString message = QString::vasprintf(format, args);
    va_end(args);
    throw CaseFailure(message.toStdString());
}

std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}

namespace {
BenchPrompts* g_prompts = nullptr;
}
void SetPrompts(BenchPrompts* p) {
    g_prompts = p;
}
BenchPrompts& Prompts() {
    return *g_prompts;
}

void RunAsItStands(const db::Connection& c, const QString& sql) {
    QElapsedTimer t;
    t.start();
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw db::DbError(q.lastError(), sql);
    if (qEnvironmentVariableIsSet("CORVEX_BENCH_VERBOSE"))
        std::fprintf(stderr, "%.1f s: %s\n", t.elapsed() / 1000.0, qPrintable(sql.left(60)));
}

DriverTransaction::DriverTransaction(const db::Connection& c, Start when) : db_(c.database()) {
    if (when == Start::Now)
        start();
}

DriverTransaction::~DriverTransaction() {
    if (open_)
        db_.rollback();
}

void DriverTransaction::start() {
    if (!db_.transaction())
        throw db::DbError(db_.lastError(), QStringLiteral("start transaction"));
    open_ = true;
}

void DriverTransaction::commit() {
    if (!db_.commit())
        throw db::DbError(db_.lastError(), QStringLiteral("commit")); // the destructor rolls it back
    open_ = false;
}

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// The indexes of the generated tables that no constraint needs: a bulk load keeps them off and
// builds them once at the end, which is many times faster than a million index inserts each.
QStringList plainIndexes(db::Connection& c) {
    QStringList names;
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral(
            "select trim(i.rdb$index_name) from rdb$indices i where i.rdb$relation_name in "
            "('WQ_BOOKINFO', 'WQ_LIBUP', 'WQ_CLIENT') and coalesce(i.rdb$system_flag, 0) = 0 and not exists "
            "(select 1 from rdb$relation_constraints r where r.rdb$index_name = i.rdb$index_name)")))
        throw db::DbError(q.lastError(), q.lastQuery());
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void setIndexes(db::Connection& c, const QStringList& names, bool active) {
    QElapsedTimer t;
    t.start();
    DriverTransaction tx(c);
    for (const QString& name : names)
        RunAsItStands(c, QStringLiteral("alter index %1 %2")
                             .arg(name, active ? QStringLiteral("active") : QStringLiteral("inactive")));
    tx.commit();
    if (qEnvironmentVariableIsSet("CORVEX_BENCH_VERBOSE"))
        std::fprintf(stderr, "%.1f s: indexes %s\n", t.elapsed() / 1000.0, active ? "built" : "off");
}

// Rows are made by the server in one statement each, so a million titles take seconds.
void generate(BenchData& d) {
    const BulkLoad bulk(d);
    db::Connection& c = *d.connection;
    const QString store = db::QuoteLiteral(d.storeNo);
    const QString other = db::QuoteLiteral(d.otherStoreNo);
    const QStringList indexes = plainIndexes(c);
    setIndexes(c, indexes, false);
    DriverTransaction tx(c);
    RunAsItStands(
        c, QStringLiteral(
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into wq_client (store_no, id, ctype, name, name_jp, ibdiscount, member_no) values "
               "(%2, :i + 100, iif(mod(:i, 5) = 0, 'P', 'C'), '客户' || :i, "
               "'K' || substring('ABCDEFGHIJ' from mod(:i, 10) + 1 for 1) || mod(:i, 97), 0.9, 'M' || :i); "
               "i = i + 1; end end")
               .arg(d.partners)
               .arg(store));
    RunAsItStands(
        c,
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into wq_bookinfo (store_no, id, isbn, self_no, name, name_jp, publish, price, "
                       "in_price, discount, in_discount, busi_class, self_class, pack, cover) values "
                       "(%2, :i, '978' || lpad(:i, 10, '0'), '5' || lpad(:i, 12, '0'), '书名' || :i, "
                       "'SM' || :i, '人民', mod(:i, 90) + 10, (mod(:i, 90) + 10) * 0.6, 1, 0.6, '图书', '', "
                       "10, 0); "
                       "i = i + 1; end end")
            .arg(d.titles)
            .arg(store));
    // Stock in several warehouses and stores, so that lookups and stock checks meet more than one
    // row per title.
    RunAsItStands(c,
                  QStringLiteral(
                      "insert into wq_lib_info (id, lib_name, store_no, remark) values (2, '二号仓', %1, '')")
                      .arg(store));
    RunAsItStands(
        c, QStringLiteral("insert into wq_store (store_no, store_name, remark) values (%1, '分店', '')")
               .arg(other));
    RunAsItStands(c,
                  QStringLiteral(
                      "insert into wq_lib_info (id, lib_name, store_no, remark) values (1, '一号仓', %1, '')")
                      .arg(other));
    RunAsItStands(
        c, QStringLiteral(
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into wq_libup (store_no, book_id, lib_no, lib, lib_low, lib_position, sts, "
               "trans_flag) values (%2, :i, 1, 100000, 0, 'A-' || mod(:i, 50), '0', '0'); "
               "if (mod(:i, 10) = 0) then insert into wq_libup (store_no, book_id, lib_no, lib, "
               "lib_low, lib_position, sts, trans_flag) values (%2, :i, 2, 100000, 0, 'B-1', '0', '0'); "
               "if (mod(:i, 2) = 0) then insert into wq_libup (store_no, book_id, lib_no, lib, "
               "lib_low, lib_position, sts, trans_flag) values (%3, :i, 1, 100000, 0, 'C-1', '0', '0'); "
               "i = i + 1; end end")
               .arg(d.titles)
               .arg(store, other));
    tx.commit();
    setIndexes(c, indexes, true);
    // The key indexes stayed on: their statistics still describe the empty tables of the
    // installation, which would lead the optimiser to read a whole store for one title.
    tx.start();
    QSqlQuery keys(c.database());
    if (!keys.exec(QStringLiteral("select trim(rdb$index_name) from rdb$indices where rdb$relation_name in "
                                  "('WQ_BOOKINFO', 'WQ_LIBUP', 'WQ_CLIENT')")))
        throw db::DbError(keys.lastError(), keys.lastQuery());
    QStringList all;
    while (keys.next())
        all << keys.value(0).toString();
    keys.finish();
    for (const QString& name : all)
        RunAsItStands(c, QStringLiteral("set statistics index %1").arg(name));
    tx.commit();
}

// The times of one path over the repetitions.
struct Times {
    std::vector<double> us;
    double median() const {
        if (us.empty())
            return 0;
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    // How far apart the fastest and the slowest repetition lay, against the median.
    double spread() const {
        const double m = median();
        if (us.empty() || m <= 0)
            return 0;
        const auto [low, high] = std::minmax_element(us.begin(), us.end());
        return (*high - *low) / m;
    }
};

struct Result {
    Times project;
    Times plain;
    double ratio() const {
        const double p = plain.median();
        return p > 0 ? project.median() / p : 0.0;
    }
    double spread() const { return std::max(project.spread(), plain.spread()); }
};

// Collects the times of both paths of every case, each repetition apart, for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const QString name = QString::fromStdString(r.run_name.function_name);
            const double perIteration = r.GetAdjustedRealTime(); // in the run's time unit
            const double us = perIteration * (r.time_unit == benchmark::kMillisecond  ? 1000.0
                                              : r.time_unit == benchmark::kNanosecond ? 0.001
                                                                                      : 1.0);
            const qsizetype slash = name.lastIndexOf(u'/');
            Result& result = results[name.left(slash)];
            (name.mid(slash + 1) == u"project" ? result.project : result.plain).us.push_back(us);
        }
    }
    std::map<QString, Result> results;
};

// The repetitions asked for on the command line (--benchmark_repetitions=N), at least three: a
// single run cannot tell a steady figure from a noisy one.
int repetitions(int argc, char** argv) {
    int n = 0;
    const QByteArray flag = "--benchmark_repetitions=";
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith(flag))
            n = QByteArray(argv[i]).mid(flag.size()).toInt();
    return std::max(n, 3);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    db::UseCachedTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = bench::repetitions(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A message box would wait for a click that never comes: the benchmark answers for itself.
    auto prompts = std::make_unique<bench::BenchPrompts>();
    bench::BenchPrompts& installed = *prompts;
    ui::setPromptService(std::move(prompts));
    bench::SetPrompts(&installed);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    // The database as the installation makes it (its page buffers, forced writes): the figures
    // are what a shop gets.
    core::CreateInstallationDatabase(path);
    core::TWQdata data;
    core::WQdata = &data;
    data.WQdb.params() = {QStringLiteral("DriverID=FB"), QStringLiteral("DATABASE=") + path,
                          QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("password=masterkey")};
    data.WQdb.open();

    bench::BenchData d;
    d.connection = &data.WQdb;
    d.storeNo =
        data.WQdb.scalar(QStringLiteral("select first 1 store_no from wq_store")).toString().trimmed();
    d.otherStoreNo = d.storeNo == u"B0002" ? QStringLiteral("B0003") : QStringLiteral("B0002");
    core::G().Gs_StoreNo = d.storeNo;
    core::G().Gs_Operator = QStringLiteral("管理员");
    core::G().Gs_OperatorId = QStringLiteral("01");
    d.partners = bench::envInt("CORVEX_BENCH_PARTNERS", 100000);
    d.titles = bench::envInt("CORVEX_BENCH_TITLES", 1000000);
    QElapsedTimer timer;
    timer.start();
    bench::generate(d);
    std::fprintf(stderr, "data: %d partners, %d titles with stock generated in %.1f s\n", d.partners,
                 d.titles, timer.elapsed() / 1000.0);

    // A case is set up when the first of its paths runs, so a filtered run sets up only what it
    // times. A case that throws is reported as failed (a failed set-up fails both its paths) and
    // the run goes on with the next one.
    std::vector<bool> setUp(bench::Cases().size(), false);
    std::vector<QString> setupError(bench::Cases().size());
    std::map<QString, QString> failures; // path name -> error
    for (size_t i = 0; i < bench::Cases().size(); ++i) {
        bench::Case& c = bench::Cases()[i];
        auto path = [&c, &d, &setUp, &setupError, &failures,
                     i](const QString& name, const std::function<void(bench::BenchData&)>& work,
                        const std::function<void(bench::BenchData&)>& prepare) {
            return [&c, &d, &setUp, &setupError, &failures, i, name, work, prepare](benchmark::State& state) {
                auto fail = [&](const QString& message) {
                    std::fprintf(stderr, "%s failed: %s\n", qPrintable(name), qPrintable(message));
                    failures[name] = message;
                    // What the failure left open would take the next case's work with it.
                    if (d.connection->inTransaction()) {
                        try {
                            d.connection->rollback();
                        } catch (const std::exception&) {
                        }
                    }
                    state.SkipWithError(message.toStdString().c_str());
                };
                if (!setUp[i]) {
                    setUp[i] = true;
                    try {
                        if (c.setup)
                            c.setup(d);
                    } catch (const std::exception& e) {
                        setupError[i] = QString::fromUtf8(e.what());
                    }
                }
                if (!setupError[i].isEmpty()) {
                    fail(QStringLiteral("set-up: ") + setupError[i]);
                    return;
                }
                for (auto _ : state) {
                    try {
                        if (prepare) {
                            state.PauseTiming();
                            try {
                                prepare(d);
                            } catch (const std::exception& e) {
                                fail(QStringLiteral("preparation: ") + QString::fromUtf8(e.what()));
                                break;
                            }
                            state.ResumeTiming();
                        }
                        work(d);
                    } catch (const std::exception& e) {
                        fail(QString::fromUtf8(e.what()));
                        break;
                    }
                }
            };
        };
        // Database work waits on the disk and the engine's threads: wall time is what counts.
        benchmark::RegisterBenchmark((c.name + QStringLiteral("/project")).toStdString().c_str(),
                                     path(c.name + QStringLiteral("/project"), c.project, c.prepareProject))
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(repetitions);
        benchmark::RegisterBenchmark((c.name + QStringLiteral("/plain")).toStdString().c_str(),
                                     path(c.name + QStringLiteral("/plain"), c.plain, c.preparePlain))
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(repetitions);
    }
    bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (size_t i = 0; i < bench::Cases().size(); ++i) {
        if (!setUp[i] || !bench::Cases()[i].teardown)
            continue;
        try {
            bench::Cases()[i].teardown();
        } catch (const std::exception& e) {
            failures[bench::Cases()[i].name + QStringLiteral(" (tear-down)")] = QString::fromUtf8(e.what());
        }
    }

    // The median of each path over its repetitions (at least three), their ratio, and the spread:
    // the larger of the two paths' (slowest - fastest) / median. A case whose spread is of the
    // order of its distance from a bar has not decided the bar.
    std::printf("\n%-44s %14s %14s %8s %8s %5s\n", "case", "project (us)", "plain (us)", "ratio", "spread",
                "runs");
    for (const auto& [name, r] : reporter.results)
        std::printf("%-44s %14.1f %14.1f %8.2f %7.0f%% %5zu\n", qPrintable(name), r.project.median(),
                    r.plain.median(), r.ratio(), 100.0 * r.spread(),
                    std::min(r.project.us.size(), r.plain.us.size()));
    if (!failures.empty()) {
        std::printf("\n%zu failed:\n", failures.size());
        for (const auto& [name, message] : failures)
            std::printf("%-44s %s\n", qPrintable(name), qPrintable(message));
    }
    std::fflush(stdout);
    data.WQdb.close();
    core::WQdata = nullptr;
    return failures.empty() ? 0 : 1;
}
