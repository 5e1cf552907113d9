// The till's saves on the own store leave a second store that mirrors the own store's rows
// exactly as it was, and save the own store's sale as they do alone.
#include "TillFixture.h"

#include "core/Settings.h"
#include "support/StoreIsolation.h"
#include "ui/Prompts.h"

using namespace retail;

namespace {

class TillIsolation : public test::StoreIsolation<TillFixture> {
public:
    using TillFixture::prompts;
    using TillFixture::WQdb;

    // Two books with stock, a member and a stock-in that costs a sale.
    void seed() {
        core::SetConfigValue("NOTPRNSALE", "1");
        core::G().PROFIT_CAL = "1";
        addBook(1, "9787000000001", 20);
        addBook(2, "9787000000002", 30);
        addMember(30, "M001", 0.9);
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,ctype,book_num,sell_num,"
            "pay_num,price,discount,sts_time,client_id,lib_no,exch_rate) values(:s,'IN1',1,1,'书','I',"
            "50,0,0,10,0.5,:t,9,1,0)",
            {{"s", store_}, {"t", QDateTime(QDate(2026, 1, 5), QTime(9, 0))}});
    }
    // A sale of book 1 (3 copies) and book 2 to the member, saved at the till.
    void sell() {
        auto f = open();
        f->Et_MemberNo->setText("M001");
        f->Et_MemberNoKeyPress();
        scan(*f, "9787000000001");
        scan(*f, "9787000000002");
        setNum(*f, 0, 3);
        prompts->answer(ui::Answer::Yes);
        f->SaveBtnClick();
    }
    // The sale above, saved and then costed.
    void seedCostedSale() {
        seed();
        sell();
        WQdb().execSql("update wq_sell set cal_flag='1' where store_no=:s", {{"s", store_}});
    }
    QString saleNo() {
        return WQdb()
            .scalar("select max(order_no) from wq_sell where store_no=:s", {{"s", store_}})
            .toString();
    }
    // The sale's figures: the header's copies, 码洋, 实洋 and cost, then each line's number,
    // copies, 码洋, 实洋 and cost.
    QStringList figures() {
        QStringList out;
        const QVariantMap key{{"s", store_}, {"o", saleNo()}};
        db::Query h = WQdb().exec(
            "select book_sum,money_m,money_s,money_pf from wq_sell where store_no=:s and order_no=:o", key);
        while (h.next())
            out << QStringLiteral("header|%1|%2|%3|%4")
                       .arg(h.value(0).toInt())
                       .arg(h.value(1).toDouble())
                       .arg(h.value(2).toDouble())
                       .arg(h.value(3).toDouble());
        db::Query l = WQdb().exec("select seq_no,book_num,money_m,money_s,exch_rate from wq_sellmemo where "
                                  "store_no=:s and order_no=:o order by seq_no",
                                  key);
        while (l.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(l.value(0).toInt())
                       .arg(l.value(1).toInt())
                       .arg(l.value(2).toDouble())
                       .arg(l.value(3).toDouble())
                       .arg(l.value(4).toDouble());
        return out;
    }
    static void setNum(TBookSaleForm& f, int row, int num) {
        f.TQ_BookSInfo.setCurrentRow(row);
        f.TQ_BookSInfo.edit();
        f.TQ_BookSInfo.setValue("book_num", num);
        f.TQ_BookSInfo.post();
        f.SetMoneyNoDisp();
    }
    // Reopens the saved sale, changes it and saves it without a receipt.
    void reopenAndSave(const std::function<void(TBookSaleForm&)>& change) {
        auto f = open();
        f->OpenSavedSale(store_, saleNo(), "update");
        change(*f);
        prompts->answer(ui::Answer::Yes);
        prompts->answer(ui::Answer::No);
        f->SaveBtnClick();
    }
};

using Case = test::IsolationCase<TillIsolation>;
using F = TillIsolation;

const Case kCases[] = {
    {"NewSaleOfAMember", &F::seed, [](F& f) { return f.sell(), QStringList{}; }},
    // A costed sale reopened: the changed copies are costed at the stock-in's 10 x 0.5, on the
    // line (exch_rate) and the header (money_pf), and the figures follow the new quantity.
    {"ReopenedSaleMoreCopies", &F::seedCostedSale,
     [](F& f) {
         f.reopenAndSave([](TBookSaleForm& t) { F::setNum(t, 0, 5); });
         EXPECT_EQ(f.figures(), QStringList({"header|6|130|117|10", "1|5|100|90|10", "2|1|30|27|0"}));
         return QStringList{};
     }},
    {"ReopenedSaleFewerCopies", &F::seedCostedSale,
     [](F& f) {
         f.reopenAndSave([](TBookSaleForm& t) { F::setNum(t, 0, 1); });
         // The two copies given back were never matched: they come back at the title's price.
         EXPECT_EQ(f.figures(), QStringList({"header|2|50|45|-40", "1|1|20|18|-40", "2|1|30|27|0"}));
         return QStringList{};
     }},
    {"ReopenedSaleLineDeleted", &F::seedCostedSale,
     [](F& f) {
         return f.reopenAndSave([](TBookSaleForm& t) {
             t.TQ_BookSInfo.setCurrentRow(1);
             t.TQ_BookSInfo.remove();
             t.SetMoneyNoDisp();
         }),
                QStringList{};
     }},
    {"ReopenedSaleWithoutMember", &F::seedCostedSale,
     [](F& f) {
         return f.reopenAndSave([](TBookSaleForm& t) {
             t.Et_MemberNo->clear();
             t.Et_MemberNoKeyPress();
         }),
                QStringList{};
     }},
};

STORE_ISOLATION_SWEEP(TillIsolation, TillStoreIsolationTest, kCases);

} // namespace
