#pragma once

#include "db/Connection.h"

#include <QSqlDatabase>

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace bench {

// The database every case runs on: a fresh installation with generated partners, titles and
// stock. Every title has stock in warehouse 1 of the store; every tenth (ids divisible by 10) in
// warehouse 2 too; every second (even ids) also in warehouse 1 of the other store. Own barcodes
// are "5" and the id in 12 digits, ISBNs "978" and the id in 10 digits. Every fifth partner
// (ids 105, 110, ...) is a supplier, the others customers.
struct BenchData {
    db::Connection* connection = nullptr;
    QString storeNo;
    QString otherStoreNo;
    int partners = 0;
    int titles = 0;
};

// One case: the project's path beside the fastest plain SQL doing the same database work on the
// same data. setup runs once before either path is timed; each path is called once per
// iteration and must do the whole unit of work (both must leave the data as they found it, or
// leave it in a state the next iteration can repeat on).
struct Case {
    QString name;
    std::function<void(BenchData&)> setup;
    std::function<void(BenchData&)> project;
    std::function<void(BenchData&)> plain;
    // Frees what setup made (widgets must go before the application object); may be empty.
    std::function<void()> teardown = {};
    // Untimed work before every iteration of a path (a window filled with lines, ready to save).
    std::function<void(BenchData&)> prepareProject = {};
    std::function<void(BenchData&)> preparePlain = {};
};

// Stops the running case with a printf-style message: main() reports it as the case's error and
// goes on with the next case, so one failing case does not end the whole run.
class CaseFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

// Runs a statement as it stands, straight to the driver: the generators' execute blocks carry
// their own variables (:i), which the connection's binding would take for parameters.
void RunAsItStands(const db::Connection& c, const QString& sql);

// A transaction of Qt's driver on the connection's handle, which the statements of the plain sides
// and of the generators on that handle join. The connection's own transactions run on the client
// library, and statements on the driver's handle do not join them: the connection's own
// statements run before or after this one, not inside it. Rolled back unless committed; start()
// opens the next one after a commit.
class DriverTransaction {
public:
    enum class Start { Now, Later };
    explicit DriverTransaction(const db::Connection& c, Start when = Start::Now);
    ~DriverTransaction();
    DriverTransaction(const DriverTransaction&) = delete;
    DriverTransaction& operator=(const DriverTransaction&) = delete;
    void start();
    void commit();
    bool isOpen() const { return open_; }

private:
    QSqlDatabase db_;
    bool open_ = false;
};

// Cases register themselves from their own file: static bench::Registration r{{...}};
std::vector<Case>& Cases();
struct Registration {
    explicit Registration(Case c) { Cases().push_back(std::move(c)); }
};

} // namespace bench
