/*
 * Clicks through the partner card as an operator would, then reads the database back to see what
 * add, modify, save, delete and the password button have done. The kind given to the form, P, C or
 * M, picks the labels, boxes and checks. The first group of tests works on the local database; the
 * second builds on the same fixture, switches member sharing on and looks into the sharing
 * server's database instead. Questions and password prompts take their answers from prompts, so an
 * answer is given before the click that asks for it. Operator, store and several switches sit in
 * the shared state behind core::G(), which has to be set before the action that depends on it.
 */
#include "masterdata/ProviderForm.h"

#include "core/MemberSharing.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WindowFactory.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "exchange/MembDM.h"
#include "masterdata/MenuWiring.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using masterdata::TProviderForm;

namespace {

// Every kind of text a user might type that would change a statement built by hand.
const QString kInjection = QStringLiteral("x'); delete from wq_client; --");

// Helpers shared by the local and the member-sharing tests: open a card, put a stored partner into
// it, insert partners past the card's own checks, and read single values back.
class ProviderFormTest : public test::DbTest {
protected:
    // Operator 01 can add, modify and delete in the tests below. A test about missing rights
    // replaces the id and the department after this has run.
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Department = "系统管理";
        core::G().Gs_Operator = "管理员";
    }
    std::unique_ptr<TProviderForm> open(const QString& kind) { return std::make_unique<TProviderForm>(kind); }
    // What the partner query does: one partner into the card, then ShowUptPassBtn.
    void load(TProviderForm& f, const QString& storeNo, int id) {
        // The form may already hold a row, since some tests load the same card twice, so the
        // dataset is closed before it gets a new statement.
        f.TQ_Provider->close();
        f.TQ_Provider->setSql("select * from wq_client where store_no=:store_no and id=:id");
        f.TQ_Provider->setParam("store_no", storeNo);
        f.TQ_Provider->setParam("id", id);
        f.TQ_Provider->open();
        // A fatal check in a helper leaves only the helper, not the test that called it. If the
        // row is missing, ShowUptPassBtn is skipped and the test goes on with the failure
        // recorded.
        ASSERT_EQ(f.TQ_Provider->recordCount(), 1);
        f.ShowUptPassBtn();
    }
    // Writes the row directly, so a test can start from states the card would not produce, such as
    // a partner of another store or one already sent (trans_flag 1). The name follows from the id:
    // 80 becomes 旧名80. The discount starts at 1 and both amounts at 0.
    void addClient(const QString& storeNo, int id, const QString& ctype, const QString& memberNo,
                   const QString& transFlag = "0", const QString& dgNo = {}) {
        WQdb().execSql(
            "insert into wq_client (store_no, id, ctype, name, member_no, trans_flag, sts, dg_no, "
            "ibdiscount, sub_money, tot_money) values (:s, :id, :c, :n, :m, :t, '0', :dg, 1, 0, 0)",
            {{"s", storeNo},
             {"id", id},
             {"c", ctype},
             {"n", "旧名" + QString::number(id)},
             {"m", memberNo},
             {"t", transFlag},
             {"dg", dgNo}});
    }
    // Texts come back trimmed (CHAR columns are blank-padded).
    QVariant clientValue(const QString& column, int id, const QString& storeNo = {}) {
        // A column name cannot be bound as a parameter, so it is joined into the text and callers
        // pass literals. Store and id are bound. Without a store number the partner is looked for
        // in the own store.
        const QVariant v =
            WQdb().scalar("select " + column + " from wq_client where store_no=:s and id=:id",
                          {{"s", storeNo.isEmpty() ? core::G().Gs_StoreNo : storeNo}, {"id", id}});
        // Values that are not text pass through unchanged. The id of a deleted partner therefore
        // still comes back null, which the delete test relies on.
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v;
    }
    int count(const QString& sql, const QVariantMap& params = {}) {
        return WQdb().scalar(sql, params).toInt();
    }
};

} // namespace

TEST_F(ProviderFormTest, CardShowsTheLabelsAndFieldsOfItsKind) {
    // One card to open: its kind and configuration, then what it should show.
    struct Case {
        const char* kind;
        QMap<QString, QString> config;
        const char* caption;
        const char* subMoney;
        const char* foreGift; // empty: hidden
        bool inDate;
        const char* alonePass;
        bool masked;
        const char* bankLabel;
    };
    // Neighbouring rows differ by a switch or by the kind. A supplier gets the deposit box,
    // labelled 点数, only with SELLDISCGETINDISCP. In the last two rows the label change turns 客户编号
    // into 登记编号 for both kinds, and for the member it also wins over 消费密码 while the box stays
    // masked. The configured bank label shows for M but not for C.
    const std::vector<Case> cases{
        {"P", {}, "供应商", "限额", "", false, "客户编号", false, "开户行"},
        {"P", {{"SELLDISCGETINDISCP", "1"}}, "供应商", "限额", "点数", false, "客户编号", false, "开户行"},
        {"C", {}, "客户", "限额", "", false, "客户编号", false, "开户行"},
        {"M", {}, "会员", "购书金额", "押金", true, "客户编号", false, "开户行"},
        {"M", {{"SALEUSEALONEPASS", "1"}}, "会员", "购书金额", "押金", true, "消费密码", true, "开户行"},
        {"M",
         {{"SALEUSEALONEPASS", "1"}, {"CLILBLM_BANK", "开户银行"}, {"USECLIENTLABELCHANGE", "1"}},
         "会员",
         "购书金额",
         "押金",
         true,
         "登记编号",
         true,
         "开户银行"},
        {"C",
         {{"CLILBLM_BANK", "开户银行"}, {"USECLIENTLABELCHANGE", "1"}},
         "客户",
         "限额",
         "",
         false,
         "登记编号",
         false,
         "开户行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + QStringList(c.config.keys()).join(',').toStdString());
        // The global state is shared by all rows, so what the previous row switched on is wiped
        // first. The store number is then read again from the configuration table.
        core::ResetRunState();
        core::G().Gs_StoreNo =
            WQdb().scalar("select myvalue from wq_configure where name='STORE_NO'").toString().trimmed();
        for (auto it = c.config.cbegin(); it != c.config.cend(); ++it) {
            // This switch is read from a field of the global state, so it is set there. The others
            // are set as configuration values.
            if (it.key() == "USECLIENTLABELCHANGE")
                core::G().USECLIENTLABELCHANGE = it.value();
            else
                core::SetConfigValue(it.key(), it.value());
        }
        auto f = open(c.kind);
        EXPECT_EQ(f->windowTitle(), c.caption);
        EXPECT_EQ(f->Lbl_SubMoney->text(), c.subMoney);
        // The form is never shown in this test, so isVisible would be false for each widget.
        // isHidden tells whether the form itself has hidden the box.
        EXPECT_EQ(f->CT_ForeGift->isHidden(), QString(c.foreGift).isEmpty());
        if (!QString(c.foreGift).isEmpty()) {
            EXPECT_EQ(f->LbL_ForeGift->text(), c.foreGift);
        }
        EXPECT_EQ(f->DT_In_Date->isHidden(), !c.inDate);
        // The date is expected for each kind, also where the box is hidden.
        EXPECT_EQ(f->DT_In_Date->date(), QDate(2040, 1, 1));
        EXPECT_EQ(f->lbl_AlonePass->text(), c.alonePass);
        EXPECT_EQ(f->CT_dg_no->echoMode() == QLineEdit::Password, c.masked);
        EXPECT_EQ(f->Label_Bank->text(), c.bankLabel);
        EXPECT_TRUE(f->Btn_UptPass->isHidden());
        // Browsing: nothing to type into, only add, modify and delete.
        EXPECT_FALSE(f->CT_NAME->isEnabled());
        EXPECT_FALSE(f->SaveBtn->isEnabled());
        EXPECT_TRUE(f->AddBtn->isEnabled());
        // Configuration values live in the database and would still be there for the next row: a
        // leftover SALEUSEALONEPASS would mask a box expected to be plain. For
        // USECLIENTLABELCHANGE the loop has stored nothing, so the delete finds no row of its
        // making.
        for (const auto& key : c.config.keys())
            WQdb().execSql("delete from wq_configure where name=:n", {{"n", key}});
    }
}

TEST_F(ProviderFormTest, RightsAndOtherStoresAreRefused) {
    addClient(core::G().Gs_StoreNo, 50, "C", {});
    addClient("80002", 51, "C", {});
    {
        // Operator 01 still has its rights here, so the refusal comes from the partner's store and
        // not from a missing right.
        auto f = open("C");
        load(*f, "80002", 51);
        f->ModifyBtn->click();
        EXPECT_EQ(prompts->lastText(), "不能修改分店的客户/供应商资料!");
        EXPECT_FALSE(f->Editing());
    }
    core::G().Gs_OperatorId = "07"; // no rights at all
    core::G().Gs_Department = "";
    for (const char* kind : {"P", "C", "M"}) {
        SCOPED_TRACE(kind);
        prompts->clear();
        auto f = open(kind);
        f->AddBtn->click();
        EXPECT_FALSE(f->Editing());
        // load looks for store and id but not for the kind, so the same C partner serves all three
        // cards.
        load(*f, core::G().Gs_StoreNo, 50);
        f->ModifyBtn->click();
        f->DeleteBtn->click();
        EXPECT_FALSE(f->Editing());
        // One refusal each for add, modify and delete. The right to delete is checked before the
        // question whether to delete, otherwise that question would be among the texts.
        ASSERT_EQ(prompts->shown().size(), 3u);
        for (const auto& s : prompts->shown())
            EXPECT_TRUE(s.text.startsWith("对不起，你没有[")) << s.text.toStdString();
    }
    EXPECT_EQ(count("select count(*) from wq_client where id=50"), 1);
}

TEST_F(ProviderFormTest, NewPartnerTakesDefaultsAndTheNextNumber) {
    // Read before the save, because saving is expected to use up the next number: with max_id at 7
    // the new partner becomes 8.
    const int next = WQdb().scalar("select max_id from wq_maxid where ctype='CLIENT'").toInt() + 1;
    auto f = open("P");
    // The day is taken before the click and again after it, because a run across midnight would
    // fail against a single date.
    const QDate before = QDate::currentDate();
    f->AddBtn->click();
    ASSERT_TRUE(f->Editing());
    const QDate buildDate = f->CT_Build_Date->date();
    EXPECT_TRUE(test::DayTakenBetween(buildDate, before, QDate::currentDate(), -60));
    // The two texts show how input is cleaned: blanks around the name go, and both kinds of quote
    // vanish from the contact, so 王\"五' is stored as 王五. The short code XHSD is made from the
    // name, one letter for each of its four characters.
    f->CT_NAME->setText("  新华书店 ");
    f->CT_CONTACT->setText("王\"五'");
    f->SaveBtn->click();
    EXPECT_FALSE(f->Editing());
    EXPECT_TRUE(prompts->shown().empty()) << "no success message";
    EXPECT_EQ(f->DBEdit1->text(), QString::number(next));
    EXPECT_EQ(clientValue("name", next).toString(), "新华书店");
    EXPECT_EQ(clientValue("contact", next).toString(), "王五");
    EXPECT_EQ(clientValue("name_jp", next).toString(), "XHSD");
    // No number was typed, so the 1 and the two zeros are what the card itself fills in for a new
    // partner.
    EXPECT_DOUBLE_EQ(clientValue("ibdiscount", next).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(clientValue("sub_money", next).toDouble(), 0);
    EXPECT_DOUBLE_EQ(clientValue("tot_money", next).toDouble(), 0);
    EXPECT_EQ(clientValue("sts", next).toString(), "0");
    EXPECT_EQ(clientValue("trans_flag", next).toString(), "0");
    EXPECT_EQ(clientValue("ctype", next).toString(), "P");
    EXPECT_EQ(clientValue("build_date", next).toDateTime().date(), buildDate);
    EXPECT_EQ(count("select count(*) from jx_uptbooklist"), 0) << "a new partner is not queued";
}

TEST_F(ProviderFormTest, SaveRefusesBadInputAndKeepsEditing) {
    // The number M777 is taken in another store. The last case needs this, since a member number
    // must be unique across stores.
    addClient("80002", 60, "M", "M777");
    // The input for one refused save, the single message expected and the object name of the box
    // that should get the focus.
    struct Case {
        const char* kind;
        const char* name;
        const char* discount;
        const char* memberNo;
        const char* message;
        const char* focus;
    };
    // Each row ends at a different check. 1.2 is a number but above 1, while 八折 is no number at
    // all and is quoted in the message. A member number of one blank counts as empty.
    const std::vector<Case> cases{
        {"C", "  ", "", "", "名称不能为空", "CT_NAME"},
        {"C", "甲", "1.2", "", "折扣不能大于1", "CT_IBDiscount"},
        {"C", "甲", "八折", "", "[折扣]必须是数字，现在是“八折”。", "CT_IBDiscount"},
        {"M", "甲", "0.8", " ", "会员编号不能为空", "CT_Member_No"},
        {"M", "甲", "0.8", "M777", "已有此会员编号！", "CT_Member_No"},
    };
    const int before = count("select count(*) from wq_client");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        prompts->clear();
        auto f = open(c.kind);
        // The form is shown because the test also checks where the focus goes.
        f->show();
        f->AddBtn->click();
        f->CT_NAME->setText(c.name);
        f->CT_IBDiscount->setText(c.discount);
        f->CT_Member_No->setText(c.memberNo);
        f->SaveBtn->click();
        // The whole list is compared, so a second message after the first would fail too.
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
        EXPECT_TRUE(f->Editing());
        EXPECT_TRUE(f->SaveBtn->isEnabled());
        // A refused save leaves the boxes as they were typed: the two blanks of the first row are
        // still there and have not been trimmed away.
        EXPECT_EQ(f->CT_NAME->text(), c.name);
        // The application has no focus widget while none of its windows is active, as can happen
        // on a test machine. The form still knows which child would get the focus, so that one is
        // asked instead.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                              : f->focusWidget()->objectName(),
                  c.focus);
    }
    EXPECT_EQ(count("select count(*) from wq_client"), before);
}

// Texts that Qt reads as numbers but are none ("nan", "inf") are refused in every number box of
// the card, naming the box: a partner's discount, credit limit or deposit never becomes NaN.
TEST_F(ProviderFormTest, NumberBoxesRefuseWhatIsNoFiniteNumber) {
    const int before = count("select count(*) from wq_client");
    for (const char* kind : {"C", "M"}) {
        auto f = open(kind);
        f->show();
        // Two names are read from the labels after the form is open, because they depend on the
        // kind: the credit box is 限额 on a customer card and 购书金额 on a member card.
        const std::pair<QLineEdit*, QString> boxes[] = {{f->CT_IBDiscount, QStringLiteral("折扣")},
                                                        {f->CT_MoneyMax, f->Lbl_SubMoney->text()},
                                                        {f->CT_ForeGift, f->LbL_ForeGift->text()}};
        for (const auto& [box, label] : boxes) {
            // With a comma, 1,5 must be refused as well, not read as 1 or as 15.
            for (const char* text : {"nan", "NaN", "inf", "-inf", "infinity", "1,5"}) {
                SCOPED_TRACE(std::string(kind) + " " + label.toStdString() + " " + text);
                prompts->clear();
                f->AddBtn->click();
                // Name and member number are valid, so the number box is the one thing left to
                // complain about. M900 can be used in each pass because no save gets through.
                f->CT_NAME->setText("甲");
                f->CT_Member_No->setText("M900");
                box->setText(text);
                f->SaveBtn->click();
                EXPECT_EQ(prompts->texts(),
                          QStringList{QStringLiteral("[%1]必须是数字，现在是“%2”。").arg(label, text)});
                EXPECT_TRUE(f->Editing());
                if (box->isVisibleTo(f.get())) { // the deposit box of a customer card is not shown
                    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : f->focusWidget(),
                              box);
                }
                // The same form serves all texts. Cancelling ends the edit, so the next click on
                // add starts a fresh record.
                f->CancelBtn->click();
            }
        }
    }
    EXPECT_EQ(count("select count(*) from wq_client"), before);
    // NaN is the one floating-point value that differs from itself, so the comparison of a column
    // with itself would find it.
    EXPECT_EQ(count("select count(*) from wq_client where ibdiscount<>ibdiscount or sub_money<>sub_money"),
              0);
}

TEST_F(ProviderFormTest, MemberChangeRenamesPrepaymentsLogsAndQueues) {
    WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (2, '80002', '分店', '')");
    // The count goes with the store row inserted above. A change has to be queued once for each
    // store, so two entries are expected further down.
    core::G().Gi_StoreCnt = 2;
    const QString own = core::G().Gs_StoreNo;
    addClient(own, 70, "M", "M001", "1");
    // Two prepayments carry the old number, so a rename that reaches just one row would be
    // noticed.
    for (int rec : {1, 2})
        WQdb().execSql("insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, member_no) "
                       "values (:s, :r, 70, 'M', 10, 'M001')",
                       {{"s", own}, {"r", rec}});
    auto f = open("M");
    load(*f, own, 70);
    // The card keeps the number as it was loaded. Saving needs it to find the prepayments to
    // rename and to write the old number into the log.
    EXPECT_EQ(f->Is_MemberNoOld, "M001");
    f->ModifyBtn->click();
    ASSERT_TRUE(f->Editing());
    EXPECT_EQ(f->CT_Member_No->text(), "M001");
    f->CT_Member_No->setText("M002");
    f->CT_CITY->setText("杭州");
    f->SaveBtn->click();
    ASSERT_FALSE(f->Editing());
    EXPECT_EQ(clientValue("member_no", 70).toString(), "M002");
    EXPECT_EQ(clientValue("city", 70).toString(), "杭州");
    // The flag moves from 1 to 2. The supplier further down starts with 0 and keeps it.
    EXPECT_EQ(clientValue("trans_flag", 70).toString(), "2") << "a sent partner becomes changed";
    EXPECT_EQ(count("select count(*) from jx_payother where member_no='M002'"), 2);
    EXPECT_EQ(count("select count(*) from jx_payother where member_no='M001'"), 0);
    // Old and new number share one column of the log, joined by a colon.
    EXPECT_EQ(WQdb().scalar("select order_no from wq_log where op_type='会员编号修改'").toString(),
              "M001:M002");
    // The queue holds the partner's store as a whole number in repl_book_id, hence the conversion
    // of the store number.
    EXPECT_EQ(count("select count(*) from jx_uptbooklist where ctype='5' and book_id=70 and repl_book_id=:s",
                    {{"s", own.toInt()}}),
              2)
        << "queued for both stores";

    // The number it was saved with is the number before the next change.
    f->ModifyBtn->click();
    // If the card still remembered M001 here, the rename would find no prepayment, as both rows
    // already carry M002, and the count for M003 would be 0 instead of 2.
    f->CT_Member_No->setText("M003");
    f->SaveBtn->click();
    EXPECT_EQ(count("select count(*) from jx_payother where member_no='M003'"), 2);

    // A supplier's change is never queued.
    addClient(own, 71, "P", {}, "0");
    auto p = open("P");
    load(*p, own, 71);
    p->ModifyBtn->click();
    p->CT_NAME->setText("改名");
    p->SaveBtn->click();
    EXPECT_EQ(clientValue("name", 71).toString(), "改名");
    EXPECT_EQ(clientValue("trans_flag", 71).toString(), "0");
    EXPECT_EQ(count("select count(*) from jx_uptbooklist where book_id=71"), 0);
}

// Points and spending written elsewhere while the card is open survive a save of other fields;
// what the operator types in the card is written.
TEST_F(ProviderFormTest, SaveWritesOnlyWhatTheCardChanged) {
    const QString own = core::G().Gs_StoreNo;
    addClient(own, 90, "M", "M090");
    WQdb().execSql("update wq_client set sub_money=100, tot_money=500, phone='111' where id=90");
    auto f = open("M");
    load(*f, own, 90);
    // Editing starts before the row changes underneath, so the card holds 100 and 500 while the
    // table goes on to 300 and 520. A save that wrote all fields back would undo both changes.
    f->ModifyBtn->click();
    // The partner query sets the points meanwhile; the till adds to the spending.
    WQdb().execSql("update wq_client set sub_money=300, tot_money=tot_money+20 where id=90");
    f->CT_PHONE->setText("13800000000");
    f->SaveBtn->click();
    ASSERT_FALSE(f->Editing());
    EXPECT_EQ(clientValue("phone", 90).toString(), "13800000000");
    EXPECT_DOUBLE_EQ(clientValue("sub_money", 90).toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(clientValue("tot_money", 90).toDouble(), 520.0);

    // Loaded again so that the edit starts from the row as it now stands. Typing 150 then replaces
    // the 300, while the 520, which nobody touched in the card, stays.
    load(*f, own, 90);
    f->ModifyBtn->click();
    f->CT_MoneyMax->setText("150");
    f->SaveBtn->click();
    EXPECT_DOUBLE_EQ(clientValue("sub_money", 90).toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(clientValue("tot_money", 90).toDouble(), 520.0);
    EXPECT_EQ(clientValue("phone", 90).toString(), "13800000000");
}

TEST_F(ProviderFormTest, FailedSaveWritesNothingAndKeepsWhatWasTyped) {
    const QString own = core::G().Gs_StoreNo;
    addClient(own, 80, "M", "M080");
    // This prepayment shows whether the rename was undone together with the failed save.
    WQdb().execSql("insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, member_no) "
                   "values (:s, 1, 80, 'M', 10, 'M080')",
                   {{"s", own}});
    // The constraint lets the database itself refuse one name that passes the card's own checks,
    // so the save fails while it is writing. Its name is what the test looks for in the error
    // text.
    WQdb().execSql("alter table wq_client add constraint ck_test_name check (name <> '坏名字')");
    auto f = open("M");
    load(*f, own, 80);
    f->ModifyBtn->click();
    f->CT_NAME->setText("坏名字");
    f->CT_Member_No->setText("M081");
    prompts->clear();
    f->SaveBtn->click(); // the database refuses; the error box says why
    ASSERT_EQ(prompts->texts().size(), 1);
    // Compared without regard to case, because the database may report the name in capitals
    // although it was created in small letters.
    EXPECT_TRUE(prompts->lastText().contains("CK_TEST_NAME", Qt::CaseInsensitive))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(f->Editing());
    EXPECT_EQ(f->CT_NAME->text(), "坏名字");
    EXPECT_EQ(f->CT_Member_No->text(), "M081");
    EXPECT_EQ(clientValue("member_no", 80).toString(), "M080");
    EXPECT_EQ(count("select count(*) from jx_payother where member_no='M080'"), 1)
        << "the rename rolled back";
    EXPECT_EQ(count("select count(*) from wq_log where op_type='会员编号修改'"), 0);

    // Only the name is typed again. The box still says M081, and this save must rename the
    // prepayment, so after the failure the card must still know M080 as the old number.
    f->CT_NAME->setText("好名字");
    f->SaveBtn->click();
    EXPECT_FALSE(f->Editing());
    EXPECT_EQ(clientValue("name", 80).toString(), "好名字");
    EXPECT_EQ(count("select count(*) from jx_payother where member_no='M081'"), 1);
}

TEST_F(ProviderFormTest, DeleteChecksDocumentsVouchersAndPrepayments) {
    WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (2, '80002', '分店', '')");
    core::G().Gi_StoreCnt = 2;
    const QString own = core::G().Gs_StoreNo;
    const QVariantMap s{{"s", own}};
    // Each of these four partners is held by one table filled below: 90 by a stock document, 91 by
    // a sales line, 92 by a payment and 93 by a prepayment.
    addClient(own, 90, "P", {});
    addClient(own, 91, "M", "M091");
    addClient(own, 92, "C", {});
    addClient(own, 93, "M", "M093");
    WQdb().execSql("insert into wq_loading (store_no, order_no, client_id, ctype) values (:s, 'I1', 90, 'I')",
                   s);
    WQdb().execSql("insert into wq_sellmemo (store_no, order_no, seq_no, client_id, ctype) values (:s, 'R1', "
                   "1, 91, 'R')",
                   s);
    WQdb().execSql("insert into wq_pay (store_no, order_no, client_id, ctype) values (:s, 'P1', 92, 'P')", s);
    WQdb().execSql(
        "insert into jx_payother (store_no, rec_no, client_id, ctype, money_m) values (:s, 9, 93, 'M', 1)",
        s);
    // A partner that cannot be deleted, the card that opens it and the reason the operator should
    // read.
    struct Case {
        const char* kind;
        int id;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {"P", 90, "有对应的进销存借单据，不能删除。请把对应的单据删除后再做此操作。"},
             {"M", 91, "有对应的进销存借单据，不能删除。请把对应的单据删除后再做此操作。"},
             {"C", 92, "有对应的收付款单据，不能删除。请把对应的单据删除后再做此操作。"},
             {"M", 93, "有对应的预收预付款记录，不能删除。请把对应的记录删除后再做此操作。"},
         }) {
        SCOPED_TRACE(c.id);
        prompts->clear();
        auto f = open(c.kind);
        load(*f, own, c.id);
        prompts->answer(ui::Answer::Yes);
        f->DeleteBtn->click();
        // The order matters: the question comes first, and the documents are looked for after the
        // operator has said yes.
        EXPECT_EQ(prompts->texts(), (QStringList{"真的想删除记录吗?", c.message}));
        EXPECT_EQ(clientValue("id", c.id).toInt(), c.id);
    }
    // A free member goes, and every store hears of it.
    WQdb().execSql("delete from jx_payother where rec_no=9");
    auto f = open("M");
    load(*f, own, 93);
    // With its prepayment gone, nothing holds partner 93 any more, so from here on the answer
    // alone decides.
    prompts->answer(ui::Answer::No);
    f->DeleteBtn->click();
    EXPECT_EQ(clientValue("id", 93).toInt(), 93) << "No keeps it";
    prompts->answer(ui::Answer::Yes);
    f->DeleteBtn->click();
    // No row is left, so the single value comes back null.
    EXPECT_TRUE(clientValue("id", 93).isNull());
    EXPECT_TRUE(f->TQ_Provider->isEmpty());
    // A deletion is queued under ctype 6, a change under 5. There is one entry for each of the two
    // stores.
    EXPECT_EQ(count("select count(*) from jx_uptbooklist where ctype='6' and book_id=93"), 2);
}

TEST_F(ProviderFormTest, ConsumptionPasswordChangesThroughMaskedPrompts) {
    core::SetConfigValue("SALEUSEALONEPASS", "1");
    const QString own = core::G().Gs_StoreNo;
    // The password is kept in dg_no, so the last argument gives this member 1234.
    addClient(own, 100, "M", "M100", "0", "1234");
    // Without the right to skip it, the old password comes first.
    WQdb().execSql("delete from wq_operatormemo where id='01' and yourright='MEMBERALONEPASS_MODI'");
    auto f = open("M");
    load(*f, own, 100);
    EXPECT_FALSE(f->CT_dg_no->isEnabled());
    ASSERT_FALSE(f->Btn_UptPass->isHidden());
    f->ModifyBtn->click();
    EXPECT_FALSE(f->CT_dg_no->isEnabled()) << "typed only through the prompts";
    // The edit is ended first, since the password is changed while browsing and not as part of an
    // edit.
    f->CancelBtn->click();

    // One answer is enough: a wrong old password ends the dialogue before a new one is asked for.
    prompts->answerInput("9999");
    f->Btn_UptPass->click();
    EXPECT_EQ(prompts->lastText(), "原密码输入不正确!");
    // Old password, new one, new one again. The last two differ, so nothing may be stored.
    for (const char* answer : {"1234", "abc", "abd"})
        prompts->answerInput(answer);
    f->Btn_UptPass->click();
    EXPECT_EQ(prompts->lastText(), "密码输入不一致!");
    // That 1234 is still accepted shows that the two failed attempts changed nothing. The new
    // password is trimmed before it is compared and stored, so both entries count as p'w. Its
    // quote stays, unlike the quotes in a name.
    for (const char* answer : {"1234", " p'w ", "p'w"})
        prompts->answerInput(answer);
    f->Btn_UptPass->click();
    EXPECT_EQ(prompts->lastText(), "修改密码完毕！");
    EXPECT_EQ(clientValue("dg_no", 100).toString(), "p'w");
    // The new password is written at once and leaves no open change in the dataset that a later
    // save would have to send.
    EXPECT_FALSE(f->TQ_Provider->updatesPending());
    for (const auto& s : prompts->shown())
        EXPECT_FALSE(s.text.contains("p'w") || s.text.contains("1234")) << "no password is ever shown";
}

TEST_F(ProviderFormTest, TypedQuotesAndStatementsAreStoredAsText) {
    auto f = open("C");
    f->AddBtn->click();
    const QList<QLineEdit*> edits = f->findChildren<QLineEdit*>();
    // All enabled text boxes are filled, so a box added to the card later is covered too. The
    // three number boxes are left out because they would refuse the text, and the edit inside a
    // combo box because it belongs to the combo. Each text is cut to what its box can hold.
    for (QLineEdit* e : edits)
        if (e->isEnabled() && e != f->CT_IBDiscount && e != f->CT_MoneyMax && e != f->CT_ForeGift &&
            !qobject_cast<QComboBox*>(e->parentWidget()))
            e->setText(kInjection.left(e->maxLength()));
    // The combo box is filled through its own call, with a text cut to 30 characters.
    f->CT_CLASS->setCurrentText(kInjection.left(30));
    f->SaveBtn->click();
    ASSERT_FALSE(f->Editing());
    const int id = f->DBEdit1->text().toInt();
    EXPECT_EQ(clientValue("remark", id).toString(), kInjection);
    EXPECT_EQ(clientValue("bank_no", id).toString(), kInjection);
    EXPECT_EQ(clientValue("cclass", id).toString(), kInjection.left(30));
    EXPECT_EQ(clientValue("name", id).toString(), "x); delete from wq_client; --")
        << "names lose their quotes";
    // Had the delete inside the text been run as a statement, the table would be empty.
    EXPECT_GE(count("select count(*) from wq_client"), 3);
}

TEST_F(ProviderFormTest, EnterMovesOnAndOffersToSaveInTheRemark) {
    auto f = open("C");
    f->show();
    f->AddBtn->click();
    f->CT_NAME->setText("丙");
    // Enter in the remark asks whether to save. With No the card stays in editing and the same key
    // can ask again.
    prompts->answer(ui::Answer::No);
    QTest::keyClick(f->CT_REMARK, Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), "现在就保存吗？");
    EXPECT_TRUE(f->Editing());
    prompts->answer(ui::Answer::Yes);
    QTest::keyClick(f->CT_REMARK, Qt::Key_Return);
    EXPECT_FALSE(f->Editing());
    const int id = f->DBEdit1->text().toInt();

    // Closing while editing asks first; No closes without saving.
    f->ModifyBtn->click();
    f->CT_NAME->setText("丁");
    // Yes means staying to save, so the close is turned down. The question itself saves nothing:
    // the name is still 丙 at the end.
    prompts->answer(ui::Answer::Yes);
    EXPECT_FALSE(f->close());
    EXPECT_EQ(prompts->lastText(), "把内容存了再退出吧.这样安全点！");
    prompts->answer(ui::Answer::No);
    EXPECT_TRUE(f->close());
    EXPECT_EQ(clientValue("name", id).toString(), "丙");
}

TEST_F(ProviderFormTest, MenuOpensTheCardOfEachKind) {
    // The table of window factories is shared by the whole test program, so the entry found here
    // is put back at the end.
    const core::WindowFactory saved = core::FindWindowFactory("TProviderForm");
    masterdata::RegisterMenuWindows();
    const core::WindowFactory factory = core::FindWindowFactory("TProviderForm");
    // Stops here when nothing is registered, because the loop calls the factory.
    ASSERT_TRUE(factory);
    for (const auto& [kind, caption] :
         std::vector<std::pair<QString, QString>>{{"P", "供应商"}, {"C", "客户"}, {"M", "会员"}}) {
        // The factory takes no argument. It learns the kind from the global state, so that is set
        // before each call.
        core::G().Gs_FormOption = kind;
        std::unique_ptr<QWidget> w(factory());
        EXPECT_EQ(w->windowTitle(), caption);
    }
    core::SetWindowFactory("TProviderForm", saved);
}

// ---------------------------------------------------------------------------------------------
// Members on the member-sharing server

namespace {

// The server's store has its own number, so a row can be told to belong to the server and not to
// the local store.
const QString kServerStore = QStringLiteral("80009");

// Runs the member card against a sharing server with its own database, and checks after each test
// that the local partner table has not grown or shrunk.
class SharedMemberTest : public ProviderFormTest {
protected:
    // The order counts: the server comes up and writes network.ini before the client that reads it
    // is created. The 2 is the time limit in seconds that the outage test measures. The local
    // partners are counted last, as the figure TearDown compares with.
    void SetUp() override {
        ProviderFormTest::SetUp();
        server_ =
            std::make_unique<test::MembShareServer>(tempPath("server.fdb"), kServerStore, "mfptmbvnok", "k9");
        server_->writeNetworkIni(2);
        dm_ = std::make_unique<exchange::TMembDM>();
        core::G().USESALEMONEYPRESHARE = "1";
        localClients_ = count("select count(*) from wq_client");
    }
    // The local count is taken while the base fixture's database is still there. The client then
    // goes before the server it talks to, and the base fixture is taken down last.
    void TearDown() override {
        EXPECT_EQ(count("select count(*) from wq_client"), localClients_) << "nothing written locally";
        dm_.reset();
        server_.reset();
        ProviderFormTest::TearDown();
    }
    QVariant serverValue(const QString& sql) { return server_->database().scalar(sql); }
    // Every statement the server received: values only inside quoted literals.
    void expectQuotedValuesOnly() {
        // The text typed in these tests contains both delete and --. If its quote were not
        // doubled, the literal would end early and these pieces would show up outside the quotes.
        for (const QString& sql : server_->statements()) {
            const QString bare = test::MembShareServer::OutsideQuotes(sql);
            EXPECT_FALSE(bare.contains("delete") || bare.contains("--") || bare.contains("unterminated"))
                << sql.toStdString();
        }
    }
    // Declared before dm_, so that also without TearDown the client is destroyed first.
    std::unique_ptr<test::MembShareServer> server_;
    std::unique_ptr<exchange::TMembDM> dm_;
    int localClients_ = 0;
};

} // namespace

TEST_F(SharedMemberTest, CreateChangeRightAfterAndChangePasswordOnTheServer) {
    core::SetConfigValue("SALEUSEALONEPASS", "1");
    auto f = open("M");
    EXPECT_EQ(f->Is_StoreNo, kServerStore) << "the server's own store";
    f->AddBtn->click();
    for (QLineEdit* e : f->findChildren<QLineEdit*>())
        if (e->isEnabled() && e != f->CT_IBDiscount && e != f->CT_MoneyMax && e != f->CT_ForeGift &&
            !qobject_cast<QComboBox*>(e->parentWidget()))
            e->setText(kInjection.left(e->maxLength()));
    // Name, number and discount get usable values after the loop has filled the boxes, because the
    // checks need them and the queries below look for S001.
    f->CT_NAME->setText("张'三");
    f->CT_Member_No->setText("S001");
    f->CT_IBDiscount->setText("0.9");
    // Saving a new member asks for a password twice. There is no old one to ask for.
    prompts->answerInput("p'1");
    prompts->answerInput("p'1");
    f->SaveBtn->click();
    ASSERT_FALSE(f->Editing()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(serverValue("select store_no from wq_client where member_no='S001'").toString().trimmed(),
              kServerStore);
    // The member belongs to the server's store, so the store that entered it is kept in ff_man.
    EXPECT_EQ(serverValue("select ff_man from wq_client where member_no='S001'").toString(),
              core::G().Gs_StoreNo);
    EXPECT_EQ(serverValue("select dg_no from wq_client where member_no='S001'").toString(), "p'1");
    EXPECT_EQ(serverValue("select remark from wq_client where member_no='S001'").toString(), kInjection);
    EXPECT_EQ(serverValue("select name from wq_client where member_no='S001'").toString(), "张三");
    EXPECT_DOUBLE_EQ(serverValue("select ibdiscount from wq_client where member_no='S001'").toDouble(), 0.9);
    const int id = serverValue("select id from wq_client where member_no='S001'").toInt();
    ASSERT_GT(id, 2);

    // A change right after creation reads the id back first, so the update names it.
    server_->database().execSql(
        "insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, member_no) "
        "values ('80009', 1, :id, 'M', 5, 'S001')",
        {{"id", id}});
    // Points set on the server meanwhile survive the change.
    server_->database().execSql("update wq_client set sub_money=300 where id=:id", {{"id", id}});
    // This click fetches the row from the server, which is why the id can be compared before
    // anything is typed.
    f->ModifyBtn->click();
    ASSERT_TRUE(f->Editing());
    EXPECT_EQ(f->DBEdit1->text(), QString::number(id));
    f->CT_Member_No->setText("S002");
    f->CT_CITY->setText("苏州");
    f->SaveBtn->click();
    ASSERT_FALSE(f->Editing());
    EXPECT_EQ(serverValue("select member_no from wq_client where id=" + QString::number(id)).toString(),
              "S002");
    EXPECT_EQ(serverValue("select city from wq_client where id=" + QString::number(id)).toString(), "苏州");
    EXPECT_DOUBLE_EQ(
        serverValue("select sub_money from wq_client where id=" + QString::number(id)).toDouble(), 300);
    EXPECT_EQ(serverValue("select count(*) from wq_client where ctype='M'").toInt(), 1)
        << "changed, not added";
    EXPECT_EQ(serverValue("select member_no from jx_payother where rec_no=1").toString(), "S002");
    EXPECT_EQ(serverValue("select order_no from wq_log where op_type='会员编号修改'").toString(),
              "S001:S002");
    // The flag is overwritten by each matching statement, so it tells about the last update of the
    // member sent so far.
    bool sawUpdateWithId = false;
    for (const QString& sql : server_->statements())
        if (sql.startsWith("update wq_client set "))
            sawUpdateWithId = sql.endsWith(" and id=" + QString::number(id));
    EXPECT_TRUE(sawUpdateWithId);

    // The password changes on the server.
    f->ShowUptPassBtn();
    ASSERT_FALSE(f->Btn_UptPass->isHidden());
    // Two answers are enough because operator 01 still holds the right to skip the old password;
    // the local password test takes that right away.
    prompts->answerInput("n'ew");
    prompts->answerInput("n'ew");
    f->Btn_UptPass->click();
    EXPECT_EQ(prompts->lastText(), "修改密码完毕！");
    EXPECT_EQ(serverValue("select dg_no from wq_client where id=" + QString::number(id)).toString(), "n'ew");
    expectQuotedValuesOnly();

    // Deleting shared members is the server's business.
    f->DeleteBtn->click();
    EXPECT_EQ(prompts->lastText(), "请登录网络库删除会员记录!");
}

TEST_F(SharedMemberTest, SlowOrMissingServerSavesNothing) {
    for (const test::ServerOutage& c : test::ServerOutages()) {
        SCOPED_TRACE(c.name);
        auto f = open("M");
        f->AddBtn->click();
        f->CT_NAME->setText("李四");
        f->CT_Member_No->setText("S100");
        // The outage begins after the form is open and filled in, so it is the save that meets it.
        c.setUp(*server_);
        prompts->clear();
        QElapsedTimer clock;
        clock.start();
        f->SaveBtn->click();
        // The configured two seconds, not the default fifteen: a bound no load reaches.
        EXPECT_LT(clock.elapsed(), 15000);
        ASSERT_EQ(prompts->shown().size(), 1u);
        EXPECT_TRUE(prompts->lastText().contains(QString::fromUtf8(c.says)))
            << prompts->lastText().toStdString();
        EXPECT_TRUE(f->Editing());
        EXPECT_EQ(f->CT_NAME->text(), "李四");
        // Read straight from the server's database, so the answer does not depend on the
        // connection that has just been disturbed.
        EXPECT_EQ(serverValue("select count(*) from wq_client where member_no='S100'").toInt(), 0);
    }
}

// The member-number check meets a reply that is not the protocol's framing: an error, never "no
// rows, so the number is free", and nothing is saved on it.
TEST_F(SharedMemberTest, WrongShapedReplySavesNothing) {
    auto f = open("M");
    f->AddBtn->click();
    f->CT_NAME->setText("李四");
    f->CT_Member_No->setText("S100");
    // The reply is proper JSON and has a result, so only a check of its inner form can tell it
    // from an empty answer.
    server_->answerNext("GetData", R"({"result":"abc","params":"x"})");
    prompts->clear();
    f->SaveBtn->click();
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->lastText().contains("格式不对")) << prompts->lastText().toStdString();
    EXPECT_TRUE(f->Editing());
    EXPECT_EQ(serverValue("select count(*) from wq_client where member_no='S100'").toInt(), 0);
    EXPECT_EQ(server_->statements().filter("insert").size(), 0) << "no save was sent";
}

TEST_F(SharedMemberTest, RenameThatFailsAfterTheMemberIsSavedIsRepeatedByTheNextSave) {
    auto f = open("M");
    f->AddBtn->click();
    f->CT_NAME->setText("王五");
    f->CT_Member_No->setText("R001");
    f->SaveBtn->click();
    ASSERT_FALSE(f->Editing());
    server_->database().execSql(
        "insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, member_no) "
        "values ('80009', 7, 3, 'M', 5, 'R001')");
    f->ModifyBtn->click();
    f->CT_Member_No->setText("R002");
    // Only the next ExecSql call fails. The member itself has been saved by then, as the count for
    // R002 shows, so the failure hits the rename of the prepayment.
    server_->failNext("ExecSql", 500);
    prompts->clear();
    f->SaveBtn->click();
    EXPECT_TRUE(f->Editing());
    EXPECT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->lastText().contains("请再点保存")) << prompts->lastText().toStdString();
    // The halfway state: the member already has R002, while its prepayment still carries R001.
    // Local saves roll back as a whole, but here the card has to stay in editing to finish the
    // job.
    EXPECT_EQ(serverValue("select count(*) from wq_client where member_no='R002'").toInt(), 1);
    EXPECT_EQ(serverValue("select member_no from jx_payother where rec_no=7").toString(), "R001");

    // The member's number no longer differs from the one on the server, so the card must still
    // remember R001 for this save to repeat the rename. The member is updated again and not added
    // a second time.
    f->SaveBtn->click();
    EXPECT_FALSE(f->Editing());
    EXPECT_EQ(serverValue("select member_no from jx_payother where rec_no=7").toString(), "R002");
    EXPECT_EQ(serverValue("select count(*) from wq_client where ctype='M'").toInt(), 1);
    expectQuotedValuesOnly();
}

TEST_F(SharedMemberTest, SharingSwitchedOnWithoutAServerIsRefused) {
    dm_.reset(); // no client: network.ini is not read by anyone
    auto f = open("M");
    f->AddBtn->click();
    f->CT_NAME->setText("赵六");
    f->CT_Member_No->setText("Z1");
    // With sharing on but no client, the save must not fall back to the local table. TearDown
    // checks this through the unchanged count.
    f->SaveBtn->click();
    EXPECT_TRUE(prompts->lastText().contains("会员共享服务器没有设置"));
    EXPECT_TRUE(f->Editing());
}
