// The book search for "书" over the whole generated catalogue (every title's name holds it): the
// time until the search has its rows to show, beside the plain select of the first 50 rows of the
// same statement. The search reads its whole result into a dataset before anything is shown.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "db/Dataset.h"
#include "masterdata/BooksFind.h"

#include <memory>

namespace bench {
namespace {

constexpr int kFirstRows = 50;

struct State {
    core::SqlCondition sql;
    std::unique_ptr<db::Dataset> result;
    Plain plain;
};
State& state() {
    static State s;
    return s;
}

Registration firstRows{{
    QStringLiteral("Book search first rows, name 书 on all titles"),
    [](BenchData& d) {
        masterdata::BookFindCriteria c;
        c.Name = QStringLiteral("书");
        c.StoreNo = d.storeNo;
        c.SortText = QStringLiteral("书目编号");
        State& s = state();
        s.sql = masterdata::BuildBooksFindSql(c);
        s.result = std::make_unique<db::Dataset>();
        s.plain = PreparePlain(d, s.sql.text, s.sql.params);
    },
    [](BenchData&) {
        // As the search window runs it.
        State& s = state();
        s.result->close();
        s.result->setSql(s.sql.text);
        s.result->setParams(s.sql.params);
        s.result->open();
        if (s.result->recordCount() < kFirstRows)
            qFatal("the search found too few titles");
        s.result->close();
    },
    [](BenchData&) { RunPlain(state().plain, kFirstRows); },
    [] { state() = {}; },
}};

} // namespace
} // namespace bench
