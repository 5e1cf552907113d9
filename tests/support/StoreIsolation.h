// The store-isolation sweep: each action of a subsystem runs on the own store's rows three
// times, once alone and twice with a second store that mirrors every row of the own store
// (figures shifted; its rows placed once before the own ones, once after them). The second store's rows must
// come out exactly as they were, and the own store's rows and whatever the action read must come out as they
// did alone.
#pragma once

#include "core/RunState.h"
#include "core/WQdata.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/StoreMirror.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace test {

// One row of a subsystem's table: `seed` writes the own store's rows the action works on (and
// may set run-time state), `act` runs the action on the own store and returns what it read or
// showed (empty for an action that only writes). `afterMirror`, when set, changes the own
// store's rows once the mirror is made (the other store keeps what the own one had: a number
// only the other store still knows). Each runs once per database.
template <class Fixture> struct IsolationCase {
    const char* name;
    std::function<void(Fixture&)> seed;
    std::function<QStringList(Fixture&)> act;
    std::function<void(Fixture&)> afterMirror = {};
    // The database and store whose rows are mirrored and watched: by default the main database
    // and the own store; an exchange watches the store it writes on the other site.
    std::function<db::Connection&(Fixture&)> site = {};
    QString store = {};
    // A second database the action reads or writes by store as well (a backup or collecting
    // database the seed fills): mirrored and watched like the site. Left unset where the action
    // reads that database whole, every store's rows, by design.
    std::function<db::Connection&(Fixture&)> second = {};
    // An action on every store of the database by design: the other store's rows change as the
    // own store's do, so only the own store's rows and what the action read are compared.
    bool everyStore = false;
};

template <class Fixture> void PrintTo(const IsolationCase<Fixture>& c, std::ostream* os) {
    *os << c.name;
}

template <class Fixture>
std::string IsolationCaseName(const ::testing::TestParamInfo<IsolationCase<Fixture>>& info) {
    return info.param.name;
}

// Base is the folder's own database fixture (a DbTest).
template <class Base> class StoreIsolation : public Base {
public:
    QString otherStore() const { return QStringLiteral("80009"); }

protected:
    // The database the test started on is replaced by a fresh copy of the template; the
    // run-time state stays as the seed left it.
    void restartDatabase() {
        this->data_.reset();
        const QString path = this->tempPath(QStringLiteral("jxlib-mirrored.fdb"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        this->data_ = std::make_unique<core::TWQdata>();
        this->data_->WQdb.params() = EmbeddedParams(path);
        this->data_->WQdb.open();
    }

    // A program's reading of the day can be shifted before it is shown or stored (a due date two
    // months on), and so escapes the clock marks: a case whose passes did not all run on one
    // calendar day is run again whole on a fresh database, and only a run within one day decides.
    template <class Fixture> void runIsolated(Fixture& f, const IsolationCase<Fixture>& c) {
        QStringList differences;
        bool again = false;
        OnOneDay([] { return QDate::currentDate(); },
                 [&](const QDate&) {
                     if (std::exchange(again, true))
                         restartDatabase();
                     differences.clear();
                     if (!::testing::Test::HasFatalFailure())
                         comparePasses(f, c, differences);
                 });
        if (::testing::Test::HasFatalFailure())
            return;
        for (const QString& d : differences)
            ADD_FAILURE() << d.toStdString();
    }

private:
    // The case's three passes; what differs between them is added to `differences`.
    template <class Fixture>
    void comparePasses(Fixture& f, const IsolationCase<Fixture>& c, QStringList& differences) {
        const QString own = c.store.isEmpty() ? core::G().Gs_StoreNo : c.store;
        auto site = [&]() -> db::Connection& { return c.site ? c.site(f) : this->WQdb(); };
        auto rows = [&](const QString& store, bool withGenerated = true, const QDateTime& now = {}) {
            QStringList out = StoreRows(site(), store, withGenerated, now);
            if (c.second)
                out << StoreRows(c.second(f), store, withGenerated, now);
            return out;
        };
        // What the action read, its readings of the clock (a line stamped as it is taken, the day's
        // date) the same in both runs whichever second or minute each ran in: told from the data's
        // times by the stamps the run wrote and the template's, and by the clock read around it.
        const auto read = [&](const QDateTime& from) {
            const QStringList texts = c.act(f);
            const QDateTime to = QDateTime::currentDateTime();
            QSet<QDateTime> written = StampsWrittenSince(site(), from);
            if (c.second)
                written.unite(StampsWrittenSince(c.second(f), from));
            return ClockReadingsMarked(texts, from, to, written, TemplateStamps());
        };
        QDateTime start = QDateTime::currentDateTime();
        c.seed(f);
        if (c.afterMirror)
            c.afterMirror(f);
        const QStringList readAlone = read(start);
        const QStringList ownAlone = rows(own, false, start);
        ASSERT_FALSE(ownAlone.isEmpty()) << "the seed wrote nothing of the own store";

        for (const MirrorPlace place : {MirrorPlace::Before, MirrorPlace::After}) {
            const QString where = place == MirrorPlace::Before
                                      ? QStringLiteral("(the other store's rows before the own)\n")
                                      : QStringLiteral("(the other store's rows after the own)\n");
            restartDatabase();
            if (::testing::Test::HasFatalFailure())
                return;
            start = QDateTime::currentDateTime();
            c.seed(f);
            MirrorStore(site(), own, otherStore(), place);
            if (c.second)
                MirrorStore(c.second(f), own, otherStore(), place);
            if (c.afterMirror)
                c.afterMirror(f);
            const QStringList otherBefore = rows(otherStore());
            const QStringList readMirrored = read(start);
            const QStringList otherAfter = rows(otherStore());
            const QStringList ownMirrored = rows(own, false, start);

            if (!c.everyStore && otherBefore != otherAfter)
                differences << where + QStringLiteral("the other store's rows changed:\n") +
                                   RowsDiff(otherBefore, otherAfter);
            if (ownAlone != ownMirrored)
                differences << where +
                                   QStringLiteral(
                                       "the own store's rows differ when another store mirrors them:\n") +
                                   RowsDiff(ownAlone, ownMirrored);
            if (readAlone != readMirrored)
                differences << where +
                                   QStringLiteral(
                                       "what the action read differs when another store mirrors it:\n") +
                                   RowsDiff(readAlone, readMirrored);
        }
    }
};

} // namespace test

// The parameterized test of a folder's table: suite Suite runs every case of `cases` on Fixture
// (a StoreIsolation), one test each, named by its case.
#define STORE_ISOLATION_SWEEP(Fixture, Suite, cases)                                                         \
    class Suite : public Fixture, public ::testing::WithParamInterface<test::IsolationCase<Fixture>> {};     \
    TEST_P(Suite, TheOtherStoreIsLeftAsItWas) {                                                              \
        runIsolated(static_cast<Fixture&>(*this), GetParam());                                               \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Actions, Suite, ::testing::ValuesIn(cases), test::IsolationCaseName<Fixture>)
