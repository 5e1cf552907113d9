#include "ui/ColumnLength.h"

#include "support/DbFixture.h"

#include <QLineEdit>

namespace {

class ColumnLengthTest : public test::DbTest {};

// The limit follows the database, so a column widened by an upgrade widens its entry field.
TEST_F(ColumnLengthTest, EntryFieldsTakeTheirLimitFromTheColumn) {
    WQdb().execSql("alter table wq_dict alter key_word type varchar(44)");
    EXPECT_EQ(ui::ColumnLength("wq_dict", "key_word"), 44);
    EXPECT_EQ(ui::ColumnLength("WQ_STORE", "Store_Name"), 50);
    EXPECT_EQ(ui::ColumnLength("wq_dict", "no_such_column"), 0);

    QLineEdit edit;
    ui::SetMaxLengthFromColumn(&edit, "wq_dict", "key_word", 30);
    EXPECT_EQ(edit.maxLength(), 44);
    ui::SetMaxLengthFromColumn(&edit, "wq_dict", "no_such_column", 30);
    EXPECT_EQ(edit.maxLength(), 30) << "unknown columns keep the window's own limit";
}

} // namespace
