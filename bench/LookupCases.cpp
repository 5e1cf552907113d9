// Partner lookup as the order windows call it when the operator types a partner code.
#include "BenchCase.h"

#include "core/Lookups.h"

#include <QComboBox>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

const QString kPlainById =
    QStringLiteral("select id,name,ibdiscount from wq_client where store_no=? and ctype=? and id=?");
const QString kPlainByInitials = QStringLiteral(
    "select id,name,ibdiscount from wq_client where store_no=? and ctype=? and name_jp like ?");

struct Lookup {
    std::unique_ptr<QComboBox> combo;
    std::unique_ptr<QSqlQuery> plain;
};

Lookup& byId() {
    static Lookup l;
    return l;
}
Lookup& byInitials() {
    static Lookup l;
    return l;
}

void prepare(Lookup& l, BenchData& d, const QString& sql) {
    l.combo = std::make_unique<QComboBox>();
    l.combo->setEditable(true);
    l.plain = std::make_unique<QSqlQuery>(d.connection->database());
    l.plain->setForwardOnly(true);
    if (!l.plain->prepare(sql))
        Fail("prepare failed: %s", qPrintable(sql));
}

void runPlain(QSqlQuery& q, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec() || !q.next())
        Fail("plain lookup found nothing");
}

// A customer in the middle of the generated ones (generated ids are 101 on, every fifth a supplier).
constexpr int kCustomerId = 50101;

Registration findById{{
    QStringLiteral("FindClient by id"),
    [](BenchData& d) { prepare(byId(), d, kPlainById); },
    [](BenchData& d) {
        if (core::FindClient(QString::number(kCustomerId), byId().combo.get(), QStringLiteral("C"), d.storeNo,
                             nullptr) != kCustomerId)
            Fail("FindClient by id missed");
    },
    [](BenchData& d) {
        runPlain(*byId().plain, {d.storeNo, QStringLiteral("C"), kCustomerId});
    },
    [] { byId() = {}; },
}};

// "KB" is the initials code of a tenth of all partners, all of them customers.
Registration findByInitials{{
    QStringLiteral("FindClient by initials"),
    [](BenchData& d) { prepare(byInitials(), d, kPlainByInitials); },
    [](BenchData& d) {
        if (core::FindClient(QStringLiteral("KB"), byInitials().combo.get(), QStringLiteral("C"), d.storeNo,
                             nullptr) <= 0)
            Fail("FindClient by initials missed");
    },
    [](BenchData& d) {
        runPlain(*byInitials().plain, {d.storeNo, QStringLiteral("C"), QStringLiteral("%KB%")});
    },
    [] { byInitials() = {}; },
}};

} // namespace
} // namespace bench
