#include "core/StoreLibs.h"

#include "core/RunState.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"
#include "support/RecordReads.h"

#include <QSqlField>
#include <QSqlRecord>

namespace {

class StoreLibsTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        own = core::G().Gs_StoreNo;
        // Another store's warehouses first, 9 among them; the own store has 1 (seed) and 2.
        for (int id : {1, 9})
            addLib("88", id);
        addLib(own, 2);
    }
    void addLib(const QString& store, int id) {
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(:id,:n,:s,'')",
                       {{"id", id}, {"n", store + QString::number(id)}, {"s", store}});
    }
    QString own;
};

} // namespace

// The store's warehouses are read once: a number of them costs no read; a number none of them has is
// looked for afresh before it is refused, so one added meanwhile (on another workstation) is taken;
// another store's is not the own store's.
TEST_F(StoreLibsTest, AreReadOnceAndAfreshBeforeARefusal) {
    EXPECT_TRUE(core::IsStoreLib(2));
    EXPECT_EQ(test::RecordReads(WQdb(), [] { EXPECT_TRUE(core::IsStoreLib(1)); }), 0);
    EXPECT_FALSE(core::IsStoreLib(9)) << "another store's warehouse 9 was taken for the own store's";
    EXPECT_EQ(core::UnknownLibText(9), QStringLiteral("仓号不存在：9"));
    EXPECT_EQ(core::UnknownLibText(QStringLiteral("x")), QStringLiteral("仓号不存在：x"));
    EXPECT_EQ(core::UnknownLibText(QVariant()), QString()) << "an empty warehouse is the line rule's";
    EXPECT_EQ(core::UnknownLibText(2), QString());
    addLib(own, 9);
    EXPECT_TRUE(core::IsStoreLib(9)) << "a warehouse added since the first read is refused";
}

// The save's guard: the first line of each field naming no warehouse of the store is named, made
// current and the cursor put on its cell; lines of the store's warehouses, and empty ones, pass.
TEST_F(StoreLibsTest, NamesTheFirstLineOfAnUnknownWarehouse) {
    QSqlRecord shape;
    shape.append(QSqlField(QStringLiteral("book_name"), QMetaType(QMetaType::QString)));
    for (const char* f : {"lib_no", "tempnumber"})
        shape.append(QSqlField(QLatin1String(f), QMetaType(QMetaType::Int)));
    db::Dataset lines;
    lines.openRows(shape, {{QStringLiteral("红岩"), 1, 2},
                           {QStringLiteral("边城"), QVariant(), 9},
                           {QStringLiteral("家"), 9, 9}});
    const std::vector<std::pair<QString, QString>> fields{
        {QStringLiteral("lib_no"), QStringLiteral("转入仓")},
        {QStringLiteral("tempnumber"), QStringLiteral("转出仓")}};
    QString shownAt;
    EXPECT_FALSE(core::LinesNameStoreLibs(lines, fields, [&](const QString& f) { shownAt = f; }));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第3行《家》的转入仓不存在：9")});
    EXPECT_EQ(lines.currentRow(), 2);
    EXPECT_EQ(shownAt, QStringLiteral("lib_no"));

    prompts->clear();
    lines.setCurrentRow(2);
    lines.setValue(QStringLiteral("lib_no"), 2);
    lines.post();
    EXPECT_FALSE(core::LinesNameStoreLibs(lines, fields, {}));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第2行《边城》的转出仓不存在：9")});

    prompts->clear();
    for (int r : {1, 2}) {
        lines.setCurrentRow(r);
        lines.setValue(QStringLiteral("tempnumber"), 1);
        lines.post();
    }
    EXPECT_TRUE(core::LinesNameStoreLibs(lines, fields, {}));
    EXPECT_TRUE(prompts->texts().isEmpty());
}
