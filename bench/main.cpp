// The benchmark program: makes a fresh installation database with generated data, then times
// every registered case twice (the project's path and plain SQL) and prints their ratio.
#include "BenchCase.h"

#include "core/InstallDatabase.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/SqlParams.h"
#include "db/TimeZone.h"
#include "ui/Prompts.h"
#include "ui/StderrPromptService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace bench {

std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Rows are made by the server in one statement each, so a million titles take seconds.
void run(db::Connection& c, const QString& sql) {
    // The block's own variables carry a colon, which named parameters would take for theirs.
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw db::DbError(q.lastError(), sql);
}

void generate(BenchData& d) {
    db::Connection& c = *d.connection;
    const QString store = db::QuoteLiteral(d.storeNo);
    c.startTransaction();
    run(c, QStringLiteral(
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into wq_client (store_no, id, ctype, name, name_jp, ibdiscount, member_no) values "
               "(%2, :i + 100, iif(mod(:i, 5) = 0, 'P', 'C'), '客户' || :i, "
               "'K' || substring('ABCDEFGHIJ' from mod(:i, 10) + 1 for 1) || mod(:i, 97), 0.9, 'M' || :i); "
               "i = i + 1; end end")
               .arg(d.partners)
               .arg(store));
    run(c, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                          "insert into wq_bookinfo (store_no, id, isbn, name, name_jp, price) values "
                          "(%2, :i, '978' || lpad(:i, 10, '0'), '书名' || :i, 'SM' || :i, mod(:i, 90) + 10); "
                          "i = i + 1; end end")
               .arg(d.titles)
               .arg(store));
    c.commit();
}

struct Result {
    double project = 0;
    double plain = 0;
};

// Collects the times of both paths of every case for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const QString name = QString::fromStdString(r.benchmark_name());
            const double perIteration = r.GetAdjustedRealTime(); // in the run's time unit
            const double us = perIteration * (r.time_unit == benchmark::kMillisecond  ? 1000.0
                                              : r.time_unit == benchmark::kNanosecond ? 0.001
                                                                                      : 1.0);
            const qsizetype slash = name.lastIndexOf(u'/');
            Result& result = results[name.left(slash)];
            (name.mid(slash + 1) == u"project" ? result.project : result.plain) = us;
        }
    }
    std::map<QString, Result> results;
};

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    db::UseCachedTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A message box would wait for a click that never comes: messages go to stderr.
    ui::setPromptService(std::make_unique<ui::StderrPromptService>());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    core::CreateInstallationDatabase(path);
    // Generated data needs no sync per page; the cases run on what the cache holds either way.
    QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path,
                                               QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    core::TWQdata data;
    core::WQdata = &data;
    data.WQdb.params() = {QStringLiteral("DriverID=FB"), QStringLiteral("DATABASE=") + path,
                          QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("password=masterkey")};
    data.WQdb.open();

    bench::BenchData d;
    d.connection = &data.WQdb;
    d.storeNo =
        data.WQdb.scalar(QStringLiteral("select first 1 store_no from wq_store")).toString().trimmed();
    d.partners = bench::envInt("CORVEX_BENCH_PARTNERS", 100000);
    d.titles = bench::envInt("CORVEX_BENCH_TITLES", 1000000);
    QElapsedTimer timer;
    timer.start();
    bench::generate(d);
    std::fprintf(stderr, "data: %d partners, %d titles generated in %.1f s\n", d.partners, d.titles,
                 timer.elapsed() / 1000.0);

    for (bench::Case& c : bench::Cases()) {
        if (c.setup)
            c.setup(d);
        benchmark::RegisterBenchmark((c.name + QStringLiteral("/project")).toStdString().c_str(),
                                     [&c, &d](benchmark::State& state) {
                                         for (auto _ : state)
                                             c.project(d);
                                     })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((c.name + QStringLiteral("/plain")).toStdString().c_str(),
                                     [&c, &d](benchmark::State& state) {
                                         for (auto _ : state)
                                             c.plain(d);
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (bench::Case& c : bench::Cases())
        if (c.teardown)
            c.teardown();

    std::printf("\n%-34s %14s %14s %8s\n", "case", "project (us)", "plain (us)", "ratio");
    for (const auto& [name, r] : reporter.results)
        std::printf("%-34s %14.1f %14.1f %8.2f\n", qPrintable(name), r.project, r.plain,
                    r.plain > 0 ? r.project / r.plain : 0.0);
    std::fflush(stdout);
    data.WQdb.close();
    core::WQdata = nullptr;
    return 0;
}
