// The partner (member) code box of every window that books money, an order or a note to a partner,
// typed into as the keyboard sends it: a number refused with Enter, or typed over the partner found
// without Enter, never leaves the save with the partner found before.
#include "accounts/FM_FstOrder.h"
#include "accounts/FM_PayOther.h"
#include "accounts/PayForm.h"
#include "core/RunState.h"
#include "masterdata/RemarkForm.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <functional>
#include <memory>

namespace {

// A window with its code box, what else a save needs once the partner is found, its save button
// and the partners of what it saved ("" for nothing saved).
struct Scene {
    std::unique_ptr<QWidget> window;
    QLineEdit* box = nullptr;
    std::function<void()> fill;
    QAbstractButton* save = nullptr;
    std::function<QString()> saved;
};

class PartnerBoxKeysTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        // Another store's partners under the refused number, stored first: they answer nothing here.
        partner("99999", 9999, "C", "外店客户");
        partner("99999", 9998, "M", "外店会员", "9999");
        partner(store_, 4, "C", "育才中学图书馆");
        partner(store_, 99, "C", "新华书店");
        partner(store_, 7, "P", "人民社");
        partner(store_, 77, "P", "远方书社");
        partner(store_, 81, "M", "读者甲", "8001");
        partner(store_, 82, "M", "读者乙", "8002");
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
                       "discount,in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) "
                       "values(:s,1,'9787000000001','','边城','','人民',20,12,1,0.6,1,1,'图书','',0,0)",
                       {{"s", store_}});
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,1,1,50,'A1')",
            {{"s", store_}});
        // Customer 4's open sale, which the receipt picks.
        WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_m,money_s,"
                       "money_no,invoice_mno,sts) values(:s,'S100',4,'S',:d,200,180,180,180,'0')",
                       {{"s", store_}, {"d", QDateTime(QDate(2026, 1, 5), QTime(9, 0))}});
    }
    void partner(const QString& store, int id, const char* kind, const char* name,
                 const char* memberNo = "") {
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,member_no,ibdiscount,tot_money,"
                       "sts) values(:s,:id,:k,:n,'',:m,1,0,'0')",
                       {{"s", store},
                        {"id", id},
                        {"k", QLatin1String(kind)},
                        {"n", QString::fromUtf8(name)},
                        {"m", QLatin1String(memberNo)}});
    }
    QString ids(const char* sql) {
        QStringList out;
        db::Query q = WQdb().exec(QLatin1String(sql), {{"s", store_}});
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out.join(u',');
    }

public:
    Scene otherFee() {
        auto* f = new accounts::TFM_PayOther;
        f->SetInKind(QStringLiteral("U"));
        f->RG_InUType->button(0)->click(); // 客户
        return {std::unique_ptr<QWidget>(f), f->CT_ClientID, [f] { f->CT_Money->setText("30"); }, f->Btn_Save,
                [this] { return ids("select client_id from jx_payother where store_no=:s and ctype='U'"); }};
    }
    Scene memberPrepaid() {
        auto* f = new accounts::TFM_PayOther;
        f->SetInKind(QStringLiteral("M"));
        return {std::unique_ptr<QWidget>(f), f->CT_ClientID, [f] { f->CT_Money->setText("50"); }, f->Btn_Save,
                [this] {
                    return ids(
                        "select client_id||'/'||member_no from jx_payother where store_no=:s and ctype='M'");
                }};
    }
    Scene saleReceipt() {
        auto* f = new accounts::TPayForm(QStringLiteral("G"));
        return {std::unique_ptr<QWidget>(f), f->CT_ClientID, [f] { f->Btn_AllClick(); }, f->BtnSave,
                [this] { return ids("select client_id from wq_pay where store_no=:s"); }};
    }
    Scene openingSale() {
        auto* f = new accounts::TFM_FstOrder;
        f->SetKind(QStringLiteral("F"));
        return {std::unique_ptr<QWidget>(f), f->CT_Client_ID, [f] { f->Et_MoneyS->setText("100"); },
                f->Btn_Save,
                [this] { return ids("select client_id from wq_sell where store_no=:s and ctype='F'"); }};
    }
    Scene sale() {
        auto* f = new orders::TBookSellForm(QStringLiteral("S"));
        return {std::unique_ptr<QWidget>(f), f->CT_Client_ID,
                [f] {
                    f->CT_ISBN->setText("9787000000001");
                    f->CT_ISBNKeyPress();
                },
                f->SaveBtn,
                [this] {
                    return ids(
                        "select client_id from wq_sell where store_no=:s and ctype='S' and order_no<>'S100'");
                }};
    }
    Scene purchase() {
        auto* f = new orders::TBookInForm(QStringLiteral("I"));
        return {std::unique_ptr<QWidget>(f), f->CT_Client_ID,
                [f] {
                    f->CT_ISBN->setText("9787000000001");
                    f->CT_ISBNKeyPress();
                },
                f->SaveBtn, [this] { return ids("select client_id from wq_loading where store_no=:s"); }};
    }
    Scene memberNote() {
        auto* f = new masterdata::TRemarkForm;
        f->RG_ClientType->button(2)->click(); // 会员
        return {std::unique_ptr<QWidget>(f), f->CT_Client_ID,
                [f] {
                    f->Et_Title->setText("续卡");
                    f->Et_RemarkMan->setText("张三");
                },
                f->SaveBtn, [this] { return ids("select client_id from wq_remark"); }};
    }

    Scene customerNote() {
        auto* f = new masterdata::TRemarkForm; // 客户 from the start
        return {std::unique_ptr<QWidget>(f), f->CT_Client_ID,
                [f] {
                    f->Et_Title->setText("回访");
                    f->Et_RemarkMan->setText("张三");
                },
                f->SaveBtn, [this] { return ids("select client_id from wq_remark"); }};
    }

protected:
    QString store_;
};

// Passes every box on to the scripted prompts, telling of each text first, so that a case sees
// the window as it stands while the box is open.
class NotingPrompts final : public ui::PromptService {
public:
    explicit NotingPrompts(std::function<void(const QString&)> seen) : seen_(std::move(seen)) {}
    ui::Answer ask(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) override {
        seen_(text);
        return inner->ask(text, caption, buttons, icon);
    }
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& defaultValue,
                                 bool masked) override {
        seen_(prompt);
        return inner->input(caption, prompt, defaultValue, masked);
    }
    std::unique_ptr<ui::PromptService> inner;

private:
    std::function<void(const QString&)> seen_;
};

// Installs NotingPrompts over the scripted ones for the guard's life.
class NotingPromptsGuard {
public:
    explicit NotingPromptsGuard(std::function<void(const QString&)> seen) {
        auto noting = std::make_unique<NotingPrompts>(std::move(seen));
        noting_ = noting.get();
        noting_->inner = ui::setPromptService(std::move(noting));
    }
    ~NotingPromptsGuard() { ui::setPromptService(std::move(noting_->inner)); }

private:
    NotingPrompts* noting_;
};

} // namespace

// Each window's partner found with Enter, then a number refused with Enter, or another typed over it
// without Enter, then the save: the refused number leaves no partner (a fee goes to the own store,
// partner 2; a note to none, which is the own store too; the rest save nothing), and the number typed
// is looked up as Enter would, so the save books to the partner the box shows or to none.
TEST_F(PartnerBoxKeysTest, TheSaveTakesThePartnerTheBoxShowsOrNone) {
    using F = PartnerBoxKeysTest;
    const struct {
        const char* window;
        Scene (F::*make)();
        const char *found, *refused, *typed;
        const char* afterRefused; // what the save books after the refusal
        const char* afterTyped;   // what it books with the number typed without Enter
    } cases[] = {
        {"其它费用", &F::otherFee, "4", "9999", "99", "2", "99"},
        {"会员预收", &F::memberPrepaid, "8001", "9999", "8002", "", "82/8002"},
        {"销售收款单", &F::saleReceipt, "4", "9999", "99", "", ""}, // 99's own orders: none picked
        {"期初批销单", &F::openingSale, "4", "9999", "99", "", "99"},
        {"批销单", &F::sale, "4", "9999", "99", "", "99"},
        {"进货单", &F::purchase, "7", "9999", "77", "", "77"},
        {"备忘录", &F::memberNote, "8001", "9999", "8002", "2", "82"},
    };
    for (const auto& c : cases) {
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(std::string(c.window) + (refused ? " refused" : " typed without Enter"));
            Scene s = (this->*c.make)();
            s.window->setAttribute(Qt::WA_DeleteOnClose, false);
            test::ShowActive(s.window.get());
            ASSERT_TRUE(test::HasKeyboardSoon(s.window.get()));
            test::Retype(s.box, c.found, true);
            s.fill();
            prompts->clear();
            test::Retype(s.box, refused ? c.refused : c.typed, refused);
            EXPECT_EQ(s.box->text(), QLatin1String(refused ? c.refused : c.typed));
            prompts->answer(ui::Answer::Yes); // 确认保存吗？ where the save gets that far
            prompts->answerCautiously();
            s.save->click();
            prompts->dropAnswers();
            EXPECT_EQ(s.saved(), QLatin1String(refused ? c.afterRefused : c.afterTyped))
                << prompts->texts().join(" | ").toStdString();
            s.window.reset();
            for (const char* table : {"jx_payother", "wq_pay", "wq_remark", "wq_sellmemo", "wq_loadmemo"})
                WQdb().execSql(QStringLiteral("delete from %1").arg(QLatin1String(table)));
            WQdb().execSql("delete from wq_sell where order_no<>'S100'");
            WQdb().execSql("delete from wq_loading");
            WQdb().execSql("update wq_sell set money_no=180 where order_no='S100'");
        }
    }
}

// A fee or a note left with no partner by a refused number goes to the own store, partner 2: the
// window shows that partner (and, for a fee, the side 本店 with the pay mode kept) when the save is
// asked, or told where the note window asks nothing, not the refused number over an empty list.
// Another store's partner 2, stored first, is neither shown nor booked.
TEST_F(PartnerBoxKeysTest, ARowLeftWithoutItsPartnerShowsTheOwnStoreItGets) {
    WQdb().execSql("delete from wq_client where store_no=:s and id=2", {{"s", store_}});
    partner("99999", 2, "U", "外店本部");
    partner(store_, 2, "U", "城东书店");
    const auto otherStoresPartners = [this] {
        return WQdb()
            .scalar("select list(id||ctype||name,',') from (select id,ctype,name from wq_client where "
                    "store_no='99999' order by id)")
            .toString();
    };
    const QString othersBefore = otherStoresPartners();
    using F = PartnerBoxKeysTest;
    const auto feeOfSide = [](int side) {
        return [side](F& t) {
            Scene s = t.otherFee();
            static_cast<accounts::TFM_PayOther*>(s.window.get())->RG_InUType->button(side)->click();
            return s;
        };
    };
    // Customer 4's fee, listed and opened for change.
    const auto feeOpenedForChange = [this](F&) {
        WQdb().execSql("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,"
                       "remark,operator,trans_flag) values(:s,9,4,4,'U',30,current_timestamp,'',:o,'0')",
                       {{"s", store_}, {"o", core::G().Gs_Operator}});
        auto* f = new accounts::TFM_PayOther;
        f->SetQryKind(QStringLiteral("U"));
        f->RG_QUType->button(0)->click(); // the fees of customers
        f->cbx_From->setChecked(false);
        f->cbx_To->setChecked(false);
        f->Btn_QueryClick();
        f->DBGrid1DblClick();
        return Scene{
            std::unique_ptr<QWidget>(f), f->CT_ClientID, [] {}, f->Btn_Save,
            [this] { return ids("select client_id from jx_payother where store_no=:s and ctype='U'"); }};
    };
    const struct {
        const char* what;
        std::function<Scene(F&)> make;
        const char* allPartners; // ORDERALLCLIENT: the partner list holds every partner of the side
        const char* found;       // typed with Enter first; "" for none
        bool enter;              // the refused number typed with Enter, else looked up by the save
        const char* refusal;
        const char* atSave; // the question, or the word of a save that asks none
    } cases[] = {
        {"其它费用 of a customer", feeOfSide(0), "1", "4", true, "不存在此客户", "确认保存吗？"},
        {"其它费用 of a customer, lists filled as typed", feeOfSide(0), "0", "4", true, "不存在此客户",
         "确认保存吗？"},
        {"其它费用 of a supplier, typed without Enter", feeOfSide(1), "1", "7", false, "不存在此供应商",
         "确认保存吗？"},
        {"其它费用 of the own store typed over", feeOfSide(2), "1", "", true, "不存在此客户", "确认保存吗？"},
        {"其它费用 opened for change", feeOpenedForChange, "1", "", true, "不存在此客户", "确认保存吗？"},
        {"备忘录 of a customer", &F::customerNote, "1", "4", true, "不存在此客户", "保存完毕"},
        {"备忘录 of a member", &F::memberNote, "1", "8001", true, "没有此编号的会员", "保存完毕"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::G().ORDERALLCLIENT = QLatin1String(c.allPartners);
        Scene s = c.make(*this);
        s.window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* fee = qobject_cast<accounts::TFM_PayOther*>(s.window.get());
        auto* names = fee ? fee->CT_Client : s.window->findChild<QComboBox*>("CT_Client_Name");
        ASSERT_NE(names, nullptr);
        test::ShowActive(s.window.get());
        ASSERT_TRUE(test::HasKeyboardSoon(s.window.get()));
        if (*c.found) {
            test::Retype(s.box, c.found, true);
            ASSERT_EQ(s.box->text(), QLatin1String(c.found));
        }
        s.fill();
        const QString payMode = fee ? QString::number(fee->CT_Mode->currentIndex()) : QString();
        const QString before = s.saved();
        prompts->clear();
        QStringList screen; // code box, partner list, side and pay mode while the save is asked
        NotingPromptsGuard noting([&](const QString& text) {
            if (text == QString::fromUtf8(c.atSave))
                screen = {s.box->text(), names->currentText(),
                          fee ? QString::number(fee->RG_InUType->checkedId()) : QString(),
                          fee ? QString::number(fee->CT_Mode->currentIndex()) : QString()};
        });
        test::Retype(s.box, "9999", c.enter);
        if (!c.enter)
            s.save->click(); // looks the number up and stops there
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(s.saved(), before);
        if (fee)
            prompts->answer(ui::Answer::Yes); // 确认保存吗？
        s.save->click();
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        EXPECT_EQ(screen.join(u'|').toStdString(),
                  QStringList({"2", "2-城东书店", fee ? "2" : "", payMode}).join(u'|').toStdString())
            << prompts->texts().join(" | ").toStdString();
        EXPECT_EQ(s.saved(), "2");
        EXPECT_EQ(
            WQdb().scalar("select count(*) from jx_payother where store_no<>:s", {{"s", store_}}).toInt(), 0);
        EXPECT_EQ(otherStoresPartners(), othersBefore);
        s.window.reset();
        WQdb().execSql("delete from wq_remark");
        WQdb().execSql("delete from jx_payother");
    }
}
