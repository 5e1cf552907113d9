// The start-up load of the shared settings, as the main window runs it once connected.
#include "BenchCase.h"

#include "core/SystemConfig.h"

#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

std::unique_ptr<QSqlQuery>& plainSettings() {
    static std::unique_ptr<QSqlQuery> q;
    return q;
}

// Plain SQL reads every stored setting in one prepared select; the project reads them key by key
// (inserting missing ones with their defaults), as the settings routines do.
Registration loadSettings{{
    QStringLiteral("LoadSystemConfig"),
    [](BenchData& d) {
        core::LoadSystemConfig(); // the first run stores the missing keys; the timed ones only read
        plainSettings() = std::make_unique<QSqlQuery>(d.connection->database());
        plainSettings()->setForwardOnly(true);
        if (!plainSettings()->prepare(QStringLiteral("select name,myvalue from wq_configure")))
            Fail("prepare failed");
    },
    [](BenchData&) { core::LoadSystemConfig(); },
    [](BenchData&) {
        QSqlQuery& q = *plainSettings();
        if (!q.exec())
            Fail("plain settings load failed");
        int rows = 0;
        while (q.next())
            ++rows;
        if (rows == 0)
            Fail("no settings stored");
    },
    [] { plainSettings().reset(); },
}};

} // namespace
} // namespace bench
