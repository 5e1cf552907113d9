// The criteria pickers the stock query, the order query and the trading history share: stores,
// warehouses and date pickers that stand for a time of day.
#include "StockFixture.h"

#include "stock/QueryPickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QWidget>
#include <gtest/gtest.h>

using namespace stock;

namespace {

// Runs the warehouse and store pickers on a tick box and list of its own, with the counts in
// core::G() deciding whether there is a choice to offer.
class QueryPickersTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        tick = new QCheckBox(&window);
        list = new QComboBox(&window);
    }
    // The entries in the order shown, so a comparison with a whole list also catches an extra or
    // misplaced one.
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    // Owns tick and list as its Qt children and deletes them with itself. It is not shown here, so
    // the tests ask isVisibleTo(&window), which tells whether a widget would appear once its
    // parent does.
    QWidget window;
    QCheckBox* tick = nullptr;
    QComboBox* list = nullptr;
};

TEST_F(QueryPickersTest, WarehousesOfThisStoreWithTheCurrentOneChosen) {
    WQdb().execSql("insert into wq_lib_info (id, lib_name, store_no, remark) values (2, '二号仓', :s, '')",
                   {{"s", store_}});
    // A warehouse of another store: if the picker did not filter by store, items() would hold
    // three names.
    WQdb().execSql(
        "insert into wq_lib_info (id, lib_name, store_no, remark) values (3, '外店仓', 'B0002', '')");
    // Warehouse 2 is the row added above, so a picker that just stayed on its first entry would
    // show 一号仓 and fail.
    core::G().Gi_LibNo = 2;
    core::G().Gi_LibCnt = 2;
    SetUpWarehousePicker(tick, list);
    EXPECT_EQ(items(), (QStringList{"一号仓", "二号仓"}));
    EXPECT_EQ(list->currentText(), "二号仓");
    EXPECT_TRUE(tick->isVisibleTo(&window));
    EXPECT_TRUE(list->isVisibleTo(&window));

    // A single warehouse leaves nothing to choose: tick and list are hidden.
    QWidget other;
    auto* otherTick = new QCheckBox(&other);
    auto* otherList = new QComboBox(&other);
    core::G().Gi_LibCnt = 1;
    SetUpWarehousePicker(otherTick, otherList);
    EXPECT_FALSE(otherTick->isVisibleTo(&other));
    EXPECT_FALSE(otherList->isVisibleTo(&other));
}

TEST_F(QueryPickersTest, StoresAreOfferedTickedOnlyWhereThereAreSeveral) {
    WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (2, 'B0002', '分店', '')");
    core::G().Gi_StoreCnt = 2;
    SetUpStorePicker(tick, list);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), store_.trimmed() + "-本店");
    EXPECT_TRUE(items().contains("B0002-分店"));
    EXPECT_TRUE(tick->isChecked());
    EXPECT_TRUE(list->isVisibleTo(&window));

    // Fresh widgets, because the first pair already carries the entries and the tick of the case
    // with two stores.
    QWidget other;
    auto* otherTick = new QCheckBox(&other);
    auto* otherList = new QComboBox(&other);
    core::G().Gi_StoreCnt = 1;
    SetUpStorePicker(otherTick, otherList);
    EXPECT_FALSE(otherTick->isChecked());
    EXPECT_FALSE(otherTick->isVisibleTo(&other));
    EXPECT_FALSE(otherList->isVisibleTo(&other));
}

TEST_F(QueryPickersTest, APickerKeepsItsTimeOfDayWhenAnotherDateIsPicked) {
    // The two ends of a day, as a period's start and end pickers would hold them.
    for (const QTime keep : {QTime(0, 0, 0), QTime(23, 59, 59)}) {
        SCOPED_TRACE(keep.toString().toStdString());
        QDateTimeEdit edit(QDateTime(QDate(2026, 3, 1), keep));
        KeepTimeOfDay(&edit, keep);
        // A calendar pick arrives with a time of its own.
        edit.setDateTime(QDateTime(QDate(2026, 3, 9), QTime(12, 30)));
        // The date follows the pick and the time does not: 9 March 12:30 becomes 9 March 00:00:00
        // or 23:59:59.
        EXPECT_EQ(edit.dateTime(), QDateTime(QDate(2026, 3, 9), keep));
    }
}

} // namespace
