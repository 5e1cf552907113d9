/*
 * Saves a stock-in through its form with the prompts answered in advance, then checks the PDF and
 * the database. A printer callback installed before the save receives the print job, prepares the
 * print window, writes the PDF and presses quit. The text is then read back from the PDF and the
 * print count from wq_loading.
 */
#include "app/OrderPrinting.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "orders/BookInForm.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/DbFixture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

class OrderPrintingTest : public test::DbTest {};

// A saved stock-in printed from its window: the print window gets the header lines and the lines
// and writes a PDF that shows them; the print counts on the header.
TEST_F(OrderPrintingTest, PurchaseOrderPrintsItsHeaderLinesAndLinesToPdf) {
    const QString s = core::G().Gs_StoreNo;
    core::G().Gs_Operator = QStringLiteral("管理员");
    core::G().Gs_OperatorId = QStringLiteral("01");
    core::G().PRN_ORDERTYPE = 1;
    db::Connection& db = core::MainDb();
    db.execSql(
        "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
        "in_discount,busi_class,self_class,pack,cover) values(:s,101,'9787000000001','','红楼梦','','人民',"
        "50,30,1,0.6,'图书','',10,0)",
        {{"s", s}});
    db.execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
               "values(:s,7,'P','新华书店','',0.6,0,'0')",
               {{"s", s}});
    core::SetConfigValue("PRNINSHOWMESG", "1"); // I orders ask before printing
    const QString pdf = tempPath("order.pdf");
    // The callback holds pdf by reference, so it is replaced by an empty one after the save,
    // before that local goes out of scope.
    orders::SetPurchaseOrderPrinter([&pdf](QWidget* owner, const orders::PurchasePrintJob& job) {
        QPointer<printing::TFM_PrintOrder> prn = app::PreparePurchaseOrderPrint(owner, job);
        ASSERT_TRUE(prn);
        EXPECT_TRUE(prn->PrintToPdf(pdf));
        // The QPointer turns null if the window is deleted while printing, so it is tested again.
        // The ASSERT above leaves just the callback; a missing window would show later as a file
        // size of 0.
        if (prn)
            prn->Btn_quitClick();
    });
    // Set before the form is built; the print count is later looked up under the same ctype.
    core::G().Gs_Ctype = QStringLiteral("I");
    orders::TBookInForm f;
    f.CT_Client_ID->setText("7");
    f.CT_Client_IDEnter();
    f.CT_ISBN->setText("9787000000001");
    f.CT_ISBNKeyPress();
    auto* m = f.LinesModel();
    ASSERT_TRUE(m->setData(m->index(0, m->columnOfField("book_num")), 3));
    // The prompts come up inside the click, so the answers are queued beforehand, in the order the
    // questions appear.
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::Ok);  // 成功保存记录
    prompts->answer(ui::Answer::Yes); // 打印单据吗？
    f.SaveBtnClick();
    orders::SetPurchaseOrderPrinter({});
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    const QString text = test::PdfPages(pdf).join('\n');
    EXPECT_TRUE(text.contains("进货单")) << text.toStdString();
    EXPECT_TRUE(text.contains("单位名称:新华书店")) << text.toStdString();
    EXPECT_TRUE(text.contains("红楼梦")) << text.toStdString();
    EXPECT_EQ(db.scalar("select print_num from wq_loading where ctype='I'").toInt(), 1);
    EXPECT_TRUE(f.TQ_BookInInfo.isEmpty()) << "printing resets to a new order";
}
