// The store numbers a saved row may carry are those wq_store lists: a blank number or one no store has
// is named, and the shared document writer and the stock movement refuse such rows with nothing written.
#include "core/StoreNumbers.h"
#include "core/DocumentWriter.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"

#include <QDateTime>

namespace {

class StoreNumbersTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        WQdb().execSql("insert into wq_store(store_no,store_name) values('80002','分店')");
    }

    // A new purchase header of the store given, in a dataset as a window holds it.
    std::unique_ptr<db::Dataset> header(const QString& store) {
        auto head = std::make_unique<db::Dataset>(QStringLiteral("WQbase"));
        head->setSql(QStringLiteral("select store_no,order_no,ctype,client_id,order_date from wq_loading "
                                    "where order_no='GUARD'"));
        head->setUpdateTable(QStringLiteral("wq_loading"),
                             {QStringLiteral("store_no"), QStringLiteral("order_no")});
        head->open();
        head->append();
        head->setValue(QStringLiteral("store_no"), store);
        head->setValue(QStringLiteral("order_no"), QStringLiteral("GUARD"));
        head->setValue(QStringLiteral("ctype"), QStringLiteral("I"));
        head->setValue(QStringLiteral("client_id"), 7);
        head->setValue(QStringLiteral("order_date"), QDateTime::currentDateTime());
        head->post();
        return head;
    }
    int stockRows() { return WQdb().scalar("select count(*) from wq_libup").toInt(); }
    int headers() { return WQdb().scalar("select count(*) from wq_loading where order_no='GUARD'").toInt(); }

    QString store_;
};

TEST_F(StoreNumbersTest, ABlankOrUnlistedStoreIsNamed) {
    struct Case {
        QString store;
        QString told; // empty: taken
    };
    const Case cases[] = {{QString(), QStringLiteral("本单的店号为空，不能保存。")},
                          {QStringLiteral("     "), QStringLiteral("本单的店号为空，不能保存。")},
                          {QStringLiteral("80077"), QStringLiteral("本单的店号不存在：80077，不能保存。")},
                          {QStringLiteral("80002"), QString()},
                          {QStringLiteral("80002 "), QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(("'" + c.store + "'").toStdString());
        EXPECT_EQ(core::UnknownStoreText(c.store), c.told);
    }
    EXPECT_EQ(core::UnknownStoreText(store_), QString());
}

// The writer takes rows of a listed store and refuses a new row, or a row changed, to a blank or
// unlisted one before anything of the save is written; the datasets keep their changes.
TEST_F(StoreNumbersTest, TheWriterRefusesRowsOfNoStoreWithNothingWritten) {
    const int before = stockRows();
    for (const QString& store : {QString(), QStringLiteral("     "), QStringLiteral("80077")}) {
        SCOPED_TRACE(("'" + store + "'").toStdString());
        auto head = header(store);
        bool moved = false;
        core::DocumentSave save;
        save.header = head.get();
        save.effects = [&](db::Connection& c) {
            core::UpdateLibOn(c, store_, 1, 1, 1, QStringLiteral("+"), {});
            moved = true;
        };
        EXPECT_THROW(core::DocumentWriter().write(save), core::StoreRefusedError);
        EXPECT_FALSE(moved);
        EXPECT_EQ(headers(), 0);
        EXPECT_TRUE(head->updatesPending()) << "the window may save again";
    }
    EXPECT_EQ(stockRows(), before);
    // The own store's header is written; changed to a blank store it is refused and stays as saved.
    auto head = header(store_);
    core::DocumentSave save;
    save.header = head.get();
    core::DocumentWriter().write(save);
    ASSERT_EQ(headers(), 1);
    head->edit();
    head->setValue(QStringLiteral("store_no"), QString());
    head->post();
    EXPECT_THROW(core::DocumentWriter().write(save), core::StoreRefusedError);
    EXPECT_EQ(WQdb().scalar("select store_no from wq_loading where order_no='GUARD'").toString().trimmed(),
              store_);
}

TEST_F(StoreNumbersTest, AStockMovementOfABlankStoreIsRefused) {
    const int before = stockRows();
    for (const QString& store : {QString(), QStringLiteral("     ")}) {
        SCOPED_TRACE(("'" + store + "'").toStdString());
        EXPECT_THROW(core::UpdateLibOn(WQdb(), store, 1, 1, 1, QStringLiteral("+"), {}),
                     core::StoreRefusedError);
        EXPECT_THROW(core::CreateLibOn(WQdb(), store, 1, 1, 1, QStringLiteral("+"), {}),
                     core::StoreRefusedError);
    }
    EXPECT_EQ(stockRows(), before);
    core::UpdateLibOn(WQdb(), store_, 1, 1, 2, QStringLiteral("+"), {});
    EXPECT_EQ(core::GetLibQty(store_, 1, 1), 2);
}

} // namespace
