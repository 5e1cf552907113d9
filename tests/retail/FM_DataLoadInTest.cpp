// The import window as the clerk drives it: start checks, a run, the restart fields and styles.
#include "retail/FM_DataLoadIn.h"
#include "XlsxSheet.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "retail/MenuWiring.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace retail;

namespace {

// Fixture for the import window tests. Each test starts with operator 01, the right to enter books
// and a window of its own. The tests set the widgets and click the buttons, then read the last
// prompt and the rows left in the database.
class FM_DataLoadInTest : public test::DbTest {
protected:
    // The base goes first because Grant needs the database and the store number. The window is
    // built last, with the operator and the right already in place, so rows a test inserts later
    // are not there when it is constructed.
    void SetUp() override {
        DbTest::SetUp();
        core::G().Gs_OperatorId = QStringLiteral("01");
        Grant("BOOKINFO_INPUT", "Y");
        w = std::make_unique<TFM_DataLoadIn>();
    }
    // The window is destroyed before the base takes the fixture down, so its destructor still runs
    // with everything it was built on.
    void TearDown() override {
        w.reset();
        DbTest::TearDown();
    }
    // Deletes before inserting, so a second call for the same right replaces the flag instead of
    // adding a row; tests use this to turn a Y into an N halfway through. The id 01 must stay
    // equal to Gs_OperatorId set in SetUp.
    void Grant(const char* right, const char* flag) {
        const QVariantMap p{
            {"s", core::G().Gs_StoreNo}, {"r", QLatin1String(right)}, {"f", QLatin1String(flag)}};
        WQdb().execSql("delete from wq_operatormemo where id='01' and yourright=:r and store_no=:s", p);
        WQdb().execSql("insert into wq_operatormemo (id,yourright,cflag,store_no) values ('01',:r,:f,:s)", p);
    }
    QString Sheet(const test::XRows& rows) {
        // The counter gives each workbook its own name, w1.xlsx, w2.xlsx and so on, so a later
        // sheet in the same test does not overwrite an earlier one.
        const QString path = tempPath(QStringLiteral("w%1.xlsx").arg(++n));
        test::WriteXlsx(path, rows);
        return path;
    }
    // Sets a template column (列数) in the grid by field.
    void Column(const char* field, int column) {
        // Rows are found by the field key kept as user data in the first cell, not by the caption
        // shown. A field that is not in the grid changes nothing and raises no error, so a
        // misspelt name passes silently.
        for (int r = 0; r < w->DBGrid2->rowCount(); ++r)
            if (w->DBGrid2->item(r, 0)->data(Qt::UserRole).toString() == QLatin1String(field))
                w->DBGrid2->item(r, 2)->setText(QString::number(column));
    }
    // Reads the first value as an integer; a value that does not convert gives 0.
    int Count(const char* sql) { return WQdb().scalar(QString::fromUtf8(sql)).toInt(); }

    std::unique_ptr<TFM_DataLoadIn> w;
    int n = 0;
};

} // namespace

TEST_F(FM_DataLoadInTest, TheMenuOpensTheWindowWithTheStandardTitleTemplate) {
    RegisterMenuWindows();
    const core::WindowFactory make = core::FindWindowFactory(QStringLiteral("TFM_DataLoadIn"));
    // Stops here if the name was not registered, since calling an empty factory would fail.
    ASSERT_TRUE(make);
    std::unique_ptr<QWidget> opened(make());
    EXPECT_EQ(opened->windowTitle(), "数据导入");
    // From here the checks look at the fixture's own window, not the one the factory made.
    EXPECT_EQ(w->cb_OpType->currentText(), "导入书目");
    EXPECT_EQ(w->cbx_ModeSel->currentText(), "标准样式");
    ASSERT_GT(w->DBGrid2->rowCount(), 0);
    EXPECT_EQ(w->DBGrid2->item(1, 1)->text(), "书名");
    EXPECT_TRUE(w->Et_FileName->text().startsWith(QDir::homePath()));
}

TEST_F(FM_DataLoadInTest, StartChecksRefuseWithTheirMessages) {
    // A valid workbook, so a case that uses it can be refused only for its row numbers and, at the
    // end, for the missing right.
    const QString ok = Sheet({{"ISBN", "书名"}, {"1", "书"}});
    struct Case {
        QString file, first, last;
        const char* message;
    } cases[] = {
        {"  ", "2", "5", "文件名不能为空"},
        {ok, "", "5", "起始行序或导入行数不能为空"},
        {tempPath("none.xlsx"), "2", "5", "数据文件不存在"},
        {ok, "5", "2", "起始行不能大于结束行!"},
    };
    // One window serves all the cases, so each sets all three fields and inherits nothing from the
    // case before. The first shows that a file name of blanks counts as empty.
    for (const Case& c : cases) {
        w->Et_FileName->setText(c.file);
        w->Et_BegSeqNo->setText(c.first);
        w->Et_MaxRow->setText(c.last);
        w->Btn_Load->click();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.message));
    }
    // The right is withdrawn after the window was built, and the click must still refuse. File and
    // rows are valid now, so the right is the only reason left.
    Grant("BOOKINFO_INPUT", "N");
    w->Et_FileName->setText(ok);
    w->Et_BegSeqNo->setText("2");
    w->Et_MaxRow->setText("2");
    w->Btn_Load->click();
    EXPECT_EQ(prompts->lastText(), "对不起，你没有[书目录入]这个权限！");
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), 0);
}

TEST_F(FM_DataLoadInTest, ARunCountsAndABadRowSetsTheRestartFields) {
    // The sheet has just three columns, so these fields are set to 0 and the stock is read from
    // column 3.
    for (const char* f : {"price", "publish", "author"})
        Column(f, 0);
    Column("lib", 3);
    // Emptied so that the 1 expected below can only come from the run.
    w->Et_TabNo->clear();
    w->cbx_alllib->setChecked(true);
    w->Et_FileName->setText(
        Sheet({{"ISBN", "书名", "库存"}, {"1", "甲", 2}, {"2", "乙", "x"}, {"3", "丙", 1}}));
    // Row 1 is the header, so the data are rows 2 to 4, and the x that is no number stands in row
    // 3.
    w->Et_BegSeqNo->setText("2");
    w->Et_MaxRow->setText("4");
    w->Btn_Load->click();
    EXPECT_EQ(w->Et_TabNo->text(), "1");
    EXPECT_EQ(w->st_BookRec->text(), "1");
    // Row 2 went in and row 3 failed, so the restart begins at 3 while the end stays at 4.
    EXPECT_EQ(w->Et_BegSeqNo->text(), "3");
    EXPECT_EQ(w->Et_MaxRow->text(), "4");
    EXPECT_FALSE(w->cbx_alllib->isChecked()); // zeroing ran once and is not repeated by the restart
    EXPECT_TRUE(prompts->lastText().contains("第3行")) << prompts->lastText().toStdString();
    w->Et_FileName->setText(
        Sheet({{"ISBN", "书名", "库存"}, {"1", "甲", 2}, {"2", "乙", 5}, {"3", "丙", 1}}));
    // The row fields are left as the failed run set them, so this run takes rows 3 and 4 only and
    // counts 2 books, not 3.
    w->Btn_Load->click();
    EXPECT_EQ(w->st_BookRec->text(), "2");
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), 3);
    // 2 from the first run plus 5 and 1 from the second. A repeated zeroing would have lost the
    // first 2 and left 6.
    EXPECT_EQ(Count("select sum(lib) from wq_libup"), 8);
}

TEST_F(FM_DataLoadInTest, StylesAreSavedCopiedAndDeleted) {
    Column("lib", 7);
    w->cbx_ModeSel->setEditText("我的");
    w->Btn_ModeSave->click();
    // A style is stored under the import type's code followed by the style name. The 7 must be
    // found there and, by the next check, not in the standard template.
    EXPECT_EQ(Count("select count(*) from wq_prn_dict where name='DATALOADBOOK我的' and field_name='lib' and "
                    "item_len=7"),
              1);
    EXPECT_EQ(
        Count(
            "select count(*) from wq_prn_dict where name='DATALOADBOOK' and field_name='lib' and item_len=7"),
        0);
    // Index 0 belongs to the standard style, so a saved one comes at 1 or later.
    EXPECT_GE(w->cbx_ModeSel->findText("我的"), 1);
    w->cbx_ModeSel->setEditText(QString(60, u'长'));
    w->Btn_ModeSave->click();
    EXPECT_TRUE(prompts->lastText().startsWith("样式名称太长"));
    w->cbx_ModeSel->setEditText("  ");
    w->Btn_ModeSave->click();
    EXPECT_EQ(prompts->lastText(), "样式名称不能为空");
    w->cbx_ModeSel->setCurrentIndex(0);
    w->Btn_ModeDel->click();
    EXPECT_EQ(prompts->lastText(), "标准样式不能删除");
    w->cbx_ModeSel->setCurrentIndex(w->cbx_ModeSel->findText("我的"));
    w->Btn_ModeDel->click();
    EXPECT_EQ(Count("select count(*) from wq_prn_dict where name='DATALOADBOOK我的'"), 0);
    EXPECT_EQ(w->cbx_ModeSel->findText("我的"), -1);
    EXPECT_EQ(w->cbx_ModeSel->currentText(), "标准样式");

    // A missing standard template comes back at first use; a stored one is never overwritten.
    WQdb().execSql("delete from wq_prn_dict where name='DATALOADCLIENT'");
    // The 9 is a marker: switching to another type and back loads the book template again, and the
    // marker must survive that.
    WQdb().execSql("update wq_prn_dict set item_len=9 where name='DATALOADBOOK' and field_name='name'");
    w->cb_OpType->setCurrentText("导入客户/供应商");
    w->cb_OpTypeClick();
    EXPECT_GT(Count("select count(*) from wq_prn_dict where name='DATALOADCLIENT'"), 0);
    w->cb_OpType->setCurrentText("导入书目");
    w->cb_OpTypeClick();
    EXPECT_EQ(Count("select item_len from wq_prn_dict where name='DATALOADBOOK' and field_name='name'"), 9);
}

TEST_F(FM_DataLoadInTest, CheckDigitAndFileFormats) {
    w->Et_Isbn->setText("73020432");
    w->Btq_LastChar->click();
    EXPECT_EQ(prompts->lastText(), "ISBN输入不对");
    // Nine digits are needed; the eight above were refused. Weighted 10 down to 2 they sum to 157,
    // which leaves 3 on division by 11, and 11 - 3 gives the check digit 8.
    w->Et_Isbn->setText("730204324");
    w->Btq_LastChar->click();
    EXPECT_EQ(w->ST_LastChar->text(), "8");
    w->cb_FileFormat->setCurrentText("清华大学");
    w->cb_FileFormatClick();
    EXPECT_EQ(w->ET_PubNo->text(), "302");
    // The example is the number used above: 7, then 302, then 04324 with check digit 8.
    EXPECT_EQ(w->ST_Example->text(), "例:4324或04324-8");
}

TEST_F(FM_DataLoadInTest, TheOrderImportTakesItsKindPartnerAndHeaderBoxes) {
    Grant("BOOKOUT_INPUT", "Y");
    const QVariantMap s{{"s", core::G().Gs_StoreNo}};
    WQdb().execSql(
        "insert into wq_bookinfo (store_no,id,isbn,name,price) values (:s,1,'9787111213147','数据库',20)", s);
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name) values (:s,6,'C','三中')", s);
    w->cb_OpType->setCurrentText("导入单据");
    w->cb_OpTypeClick();
    EXPECT_EQ(w->Is_KindCode, "DATALOADORDER");
    ASSERT_EQ(w->DBGrid2->rowCount(), 12); // the standard order template
    w->Et_FileName->setText(Sheet({{"ISBN", "数量", "折扣"}, {"9787111213147", 4, 80}}));
    w->Et_BegSeqNo->setText("2");
    w->Et_MaxRow->setText("2");

    // 批销单 without a partner is refused and the partner box takes the focus, before the file is
    // looked at.
    w->show();
    w->cb_OrderType->setCurrentIndex(3);
    w->cb_OrderTypeClick();
    EXPECT_EQ(w->Is_OrderKind, "S");
    EXPECT_EQ(w->Is_PartnerType, "C");
    const QString sheet = w->Et_FileName->text();
    // With a file that does not exist, the partner message shows that the partner is checked
    // first.
    w->Et_FileName->setText(sheet + QStringLiteral(".missing"));
    w->Btn_Load->click();
    EXPECT_EQ(prompts->lastText(), "单位不能为空");
    w->Et_FileName->setText(sheet);
    w->Btn_Load->click();
    EXPECT_EQ(prompts->lastText(), "单位不能为空");
    EXPECT_EQ(Count("select count(*) from wq_sell"), 0);

    // The partner typed by id and Enter, the pay and send modes and the remark from their boxes.
    w->CT_Client_ID->setText("6");
    // Calls the Enter handler directly; it looks up the typed id and leaves the partner found in
    // Ii_ClientId.
    w->CT_Client_IDKeyPress();
    EXPECT_EQ(w->Ii_ClientId, 6);
    w->CT_Mode->setCurrentText("挂帐");
    w->cb_SendMode->setCurrentText("送货");
    w->Et_OrderRemark->setText("月底结");
    w->Btn_Load->click();
    EXPECT_EQ(prompts->lastText(), "选上了：检索书名，书名列数不能为0"); // the sheet has no title column
    // With the title search off, the sheet can run without a title column and the book is found by
    // its ISBN.
    w->cbx_BookName->setChecked(false);
    w->Btn_Load->click();
    EXPECT_EQ(w->st_BookRec->text(), "1") << prompts->texts().join(u'|').toStdString();
    ASSERT_FALSE(w->LastOrderNo.isEmpty());
    db::Query q = WQdb().exec("select client_id,sent_mode,remark,money_s,money_no,mode_id from wq_sell where "
                              "order_no=:o",
                              {{"o", w->LastOrderNo}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 6);
    EXPECT_EQ(q.value(1).toString().trimmed(), "送货");
    EXPECT_EQ(q.value(2).toString().trimmed(), "月底结");
    // 4 copies at 20 with a discount of 80 percent: 4 * 20 * 0.8 = 64.
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 64);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 64);
    EXPECT_EQ(q.value(5).toInt(), 1);
    q.finish();

    // Another side's kind drops the chosen partner; a kind the operator may not write is refused.
    w->cb_OrderType->setCurrentIndex(0);
    w->cb_OrderTypeClick();
    EXPECT_EQ(w->Ii_ClientId, 0);
    EXPECT_EQ(w->Is_PartnerType, "P");
    // A valid partner for the new kind, so the refusal below can come only from the missing right.
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name) values (:s,7,'P','新华发行')", s);
    w->CT_Client_ID->setText("7");
    w->CT_Client_IDKeyPress();
    EXPECT_EQ(w->Ii_ClientId, 7);
    Grant("BOOKIN_INPUT", "N");
    w->Btn_Load->click();
    EXPECT_TRUE(prompts->lastText().contains("权限")) << prompts->lastText().toStdString();
    EXPECT_EQ(Count("select count(*) from wq_loading"), 0);
}

// The order import's partner box typed into as the keyboard sends it: a number refused with Enter
// leaves no partner, and one typed over the partner found without Enter is looked up as Enter would,
// so the order goes to the partner the box shows or is not written.
TEST_F(FM_DataLoadInTest, TheOrderImportTakesThePartnerTheBoxShows) {
    Grant("BOOKOUT_INPUT", "Y");
    const QVariantMap s{{"s", core::G().Gs_StoreNo}};
    // Another store's customer under the refused number, stored first.
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name) values ('99999',9999,'C','外店')");
    WQdb().execSql(
        "insert into wq_bookinfo (store_no,id,isbn,name,price) values (:s,1,'9787111213147','数据库',20)", s);
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name) values (:s,6,'C','三中')", s);
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name) values (:s,9,'C','四中')", s);
    w->cb_OpType->setCurrentText("导入单据");
    w->cb_OpTypeClick();
    w->Et_FileName->setText(Sheet({{"ISBN", "数量", "折扣"}, {"9787111213147", 4, 80}}));
    w->Et_BegSeqNo->setText("2");
    w->Et_MaxRow->setText("2");
    w->cbx_BookName->setChecked(false);
    w->cb_OrderType->setCurrentIndex(3); // 批销单
    w->cb_OrderTypeClick();
    w->CT_Mode->setCurrentText("挂帐");
    test::ShowActive(w.get());
    // Typed keys need a window that holds the keyboard, so the test stops here if it does not get
    // it.
    ASSERT_TRUE(test::HasKeyboardSoon(w.get()));
    // Lists the partners of all sales orders written so far: empty means none, and a lone 9 means
    // one order, for partner 9.
    const auto sales = [this] {
        return WQdb().scalar("select list(client_id) from wq_sell where ctype='S'").toString();
    };
    // The case that books must stay last, because its order remains in the table and would show up
    // in the cases after it.
    const struct {
        const char* typed;
        bool enter;
        const char* told; // the last word of the run
        const char* booked;
    } cases[] = {
        {"9999", true, "单位不能为空", ""},
        {"9999", false, "不存在此客户", ""},
        {"9", false, nullptr, "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.enter ? " with Enter" : " without Enter"));
        // Each case starts with partner 6 found, so a run that kept the old partner would book 6
        // and fail the check.
        test::Retype(w->CT_Client_ID, "6", true);
        ASSERT_EQ(w->Ii_ClientId, 6);
        test::Retype(w->CT_Client_ID, c.typed, c.enter);
        // Drops whatever the typing itself prompted, so the last text comes from the run.
        prompts->clear();
        w->Btn_Load->click();
        if (c.told) {
            EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.told));
        }
        EXPECT_EQ(sales(), QLatin1String(c.booked)) << prompts->texts().join(u'|').toStdString();
    }
}

// The warehouse list offers this store's warehouses only: another store's, stored first, is not one
// an import may put stock into.
TEST_F(FM_DataLoadInTest, TheWarehouseListIsThisStores) {
    WQdb().execSql("insert into wq_lib_info (id,lib_name,store_no) values (2,'外店仓','99999')");
    WQdb().execSql("insert into wq_lib_info (id,lib_name,store_no) values (3,'二号仓',:s)",
                   {{"s", core::G().Gs_StoreNo}});
    // A new window is needed, as the fixture's was built before these warehouses were inserted.
    auto fresh = std::make_unique<TFM_DataLoadIn>();
    EXPECT_LT(fresh->cbx_Lib->findText("外店仓"), 0);
    EXPECT_GE(fresh->cbx_Lib->findText("二号仓"), 0);
}
