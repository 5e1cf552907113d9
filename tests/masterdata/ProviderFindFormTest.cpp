/*
 * Drives the partner query window against a test database: a test picks a kind, fills criteria
 * boxes, clicks BitBtn2 and reads the rows from TQ_ClientFind. One table of cases serves two
 * fixtures, the first querying the local database and the second a member-sharing server, for
 * which just the member cases are run again. Other tests go on from a found row to its card, the
 * points change or the printed list. Options and store data live in the global core::G(), so they
 * have to be set before the step that depends on them.
 */
#include "masterdata/ProviderFindForm.h"

#include "../printing/PdfText.h"
#include "core/RunState.h"
#include "exchange/MembDM.h"
#include "masterdata/ProviderForm.h"
#include "printing/FM_PrintOrder.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <set>

using masterdata::TProviderFindForm;
using masterdata::TProviderForm;

namespace {

const QString kOther = QStringLiteral("80002");

// One row of wq_client. The ctype letters pair with the kinds given to SetKind: P is found under
// 0, C under 1 and M under 2.
struct Partner {
    const char* store; // empty: the current store
    int id;
    const char* ctype;
    const char* name;
    const char* city;
    const char* salesman;
    const char* memberNo;
    double subMoney;
    const char* cclass;
};

// A few partners of every kind in two stores.
const Partner kPartners[] = {
    {"", 11, "P", "新华书店", "南京", "张", "", 0, "批发"},
    {"", 12, "P", "人民出版社", "北京", "张三", "", 0, "出版"},
    {"", 21, "C", "城东书店", "南京", "张", "", 0, "零售"},
    {"", 22, "C", "大学书店", "苏州", "李四", "", 0, "零售"},
    {"80002", 23, "C", "分店客户", "无锡", "张", "", 0, "零售"},
    {"", 31, "M", "王五", "南京", "", "M001", 150, ""},
    {"", 32, "M", "赵六", "南京", "", "M0012", 80, ""},
    {"", 33, "M", "钱七", "苏州", "", "X100", 300, ""},
};

// Fills whichever database it is given, so the local one and the server can hold the same
// partners. An empty store becomes storeNo. Rows start with trans_flag '1', which lets a test see
// a later change to '2'.
void insertPartners(db::Connection& db, const QString& storeNo) {
    for (const Partner& p : kPartners)
        db.execSql(
            "insert into wq_client (store_no, id, ctype, name, city, salesman, member_no, sub_money, cclass, "
            "trans_flag, sts) values (:s, :id, :c, :n, :city, :man, :m, :sub, :cls, '1', '0')",
            {{"s", *p.store ? QString::fromUtf8(p.store) : storeNo},
             {"id", p.id},
             {"c", p.ctype},
             {"n", QString::fromUtf8(p.name)},
             {"city", QString::fromUtf8(p.city)},
             {"man", QString::fromUtf8(p.salesman)},
             {"m", QString::fromUtf8(p.memberNo)},
             {"sub", p.subMoney},
             {"cls", QString::fromUtf8(p.cclass)}});
}

// One query: the kind, the boxes to fill and the exact ids expected. An empty id set also means
// that the no-match message must appear and SelectBtn must be disabled.
struct Case {
    const char* what;
    int kind;
    std::function<void(TProviderFindForm&)> fill;
    std::set<int> ids;
    bool asks = false; // no condition: the query asks first
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"customers without conditions never list the walk-in customer",
         1,
         [](TProviderFindForm&) {},
         {21, 22, 23},
         true},
        {"name, contained", 0, [](TProviderFindForm& f) { f.NameEdit->setText("书店"); }, {11}},
        {"name, left match",
         1,
         [](TProviderFindForm& f) {
             // The text must begin the name: 城东 begins 城东书店, id 21. Without a mode a name is
             // matched anywhere, as the case before shows with 书店 inside 新华书店.
             f.NameEdit->setText("城东");
             f.cb_QueryType->setCurrentText("左匹配");
         },
         {21}},
        {"city starting with * lists a store",
         1,
         [](TProviderFindForm& f) { f.Et_City->setText("*80002"); },
         {23}},
        {"id", 0, [](TProviderFindForm& f) { f.Et_Code->setText("12"); }, {12}},
        {"member number without a mode is exact",
         2,
         [](TProviderFindForm& f) { f.Et_MemberNo->setText("M001"); },
         {31}},
        {"member number with 模糊查询 contains",
         2,
         [](TProviderFindForm& f) {
             // The same text as in the case before, now matched anywhere: M001 is in both M001 and
             // M0012, so id 32 joins id 31.
             f.Et_MemberNo->setText("M001");
             f.cb_QueryType->setCurrentText("模糊查询");
         },
         {31, 32}},
        {"purchase amount bounds",
         2,
         [](TProviderFindForm& f) {
             // Of the three members, 150 lies between the bounds, while 80 falls below 100 and 300
             // above 200.
             f.Et_BuyMoneyMin->setText("100");
             f.Et_BuyMoneyMax->setText("200");
         },
         {31}},
        {"salesman box contains", 0, [](TProviderFindForm& f) { f.cbx_man->setEditText("张"); }, {11, 12}},
        {"class is equal", 1, [](TProviderFindForm& f) { f.TypeCombo->setEditText("零售"); }, {21, 22, 23}},
        {"typed quotes are only text",
         2,
         [](TProviderFindForm& f) { f.NameEdit->setText("x' or '1'='1"); },
         {}},
    };
    return all;
}

// Collects ids as a set, so comparisons ignore row order and a repeated id counts once.
std::set<int> ids(const db::Dataset& d) {
    std::set<int> out;
    for (int r = 0; r < d.recordCount(); ++r)
        out.insert(d.valueAt(r, d.fieldIndex("id")).toInt());
    return out;
}

class ProviderFindFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Department = "系统管理";
        // This name is the salesman of partner 11 and also the start of 张三, salesman of partner
        // 12; the test of the own-partners option relies on that overlap.
        core::G().Gs_Operator = "张";
        insertPartners(WQdb(), core::G().Gs_StoreNo);
    }
    // Runs the cases that take accepts, each in a new form so that no criteria carry over from the
    // one before.
    void runCases(const std::function<bool(const Case&)>& take) {
        for (const Case& c : cases()) {
            if (!take(c))
                continue;
            TProviderFindForm f;
            f.SetKind(c.kind);
            c.fill(f);
            // The question comes up during the click, so its answer has to be queued beforehand.
            if (c.asks)
                prompts->answer(ui::Answer::Yes);
            // Drops earlier texts, so that lastText below can come from this query alone.
            prompts->clear();
            f.BitBtn2->click();
            EXPECT_EQ(ids(f.TQ_ClientFind), c.ids) << c.what;
            EXPECT_EQ(f.SelectBtn->isEnabled(), !c.ids.empty()) << c.what;
            if (c.ids.empty()) {
                EXPECT_EQ(prompts->lastText(), "没有相符条件记录！") << c.what;
            }
        }
    }
    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }
};

} // namespace

TEST_F(ProviderFindFormTest, CriteriaFindTheirPartners) {
    runCases([](const Case&) { return true; });
    // Two rows besides the eight inserted ones make 10; the queries, the one with typed quotes
    // included, must neither add nor remove a row.
    EXPECT_EQ(count("select count(*) from wq_client"), 2 + int(std::size(kPartners)));
}

TEST_F(ProviderFindFormTest, QueryWithoutConditionsAsksAndNoStops) {
    TProviderFindForm f;
    f.SetKind(1);
    // Kind 1 with empty boxes brings up the question, and No must leave the result empty.
    prompts->answer(ui::Answer::No);
    f.BitBtn2->click();
    EXPECT_EQ(prompts->lastText(), "最好选择一些查询条件，否则如果记录多，查询时间会较长，继续吗？");
    EXPECT_TRUE(f.TQ_ClientFind.isEmpty());
    // A number box holding no number is refused before anything runs.
    f.SetKind(2);
    // Begins with a digit but is not a whole number, so it must be refused rather than read as 1
    // or passed on as a condition.
    f.Et_Code->setText("1 or 1=1");
    f.BitBtn2->click();
    EXPECT_EQ(prompts->lastText(), "编号必须是整数！");
}

TEST_F(ProviderFindFormTest, OperatorLimitedToOwnPartnersSeesNoColleagueWithALongerName) {
    // Set before the form is built, because the salesman box is already expected to be filled and
    // locked right after construction.
    core::G().ONLYSELFMANORDER = "1";
    TProviderFindForm f;
    EXPECT_FALSE(f.cbx_man->isEnabled());
    EXPECT_EQ(f.cbx_man->currentText(), "张");
    f.SetKind(0);
    f.BitBtn2->click();
    // The name is compared as a whole here. Matching by containment, as the unrestricted salesman
    // box does, would also return partner 12 of 张三.
    EXPECT_EQ(ids(f.TQ_ClientFind), std::set<int>{11}) << "张三's partner is not 张's";
    // The option is global, so it is switched off again. A failed EXPECT does not leave the test,
    // so this line is still reached.
    core::G().ONLYSELFMANORDER = "0";
}

TEST_F(ProviderFindFormTest, KindSwitchMovesMemberColumns) {
    TProviderFindForm f;
    QHeaderView* h = f.DBGrid1->horizontalHeader();
    // Maps a column's fixed number in the list to the place where it is currently shown.
    auto pos = [&](int field) { return h->visualIndex(field); };
    const int memberNo = 15, points = 16; // their places in the column list
    // Goes back and forth between kinds, since a move that is not exactly undone would show up as
    // a drift on a later switch.
    for (int kind : {2, 0, 2, 1, 2, 1}) {
        f.SetKind(kind);
        const bool member = kind == 2;
        // Member number moves from place 15 to 2 and points from 16 to 3, which pushes the columns
        // from 2 to 14 two places right. Columns 0 and 17 lie outside that range and must stay
        // put.
        EXPECT_EQ(pos(memberNo), member ? 2 : 15) << kind;
        EXPECT_EQ(pos(points), member ? 3 : 16) << kind;
        EXPECT_EQ(f.DBGrid1->isColumnHidden(points), !member);
        EXPECT_EQ(f.Btn_ClearMoney->isHidden(), !member);
        EXPECT_EQ(pos(0), 0);
        EXPECT_EQ(pos(17), 17);
    }
    EXPECT_TRUE(f.Btn_PreEnv->isEnabled());
}

TEST_F(ProviderFindFormTest, ChosenPartnerOpensInTheCardWhichChangesAndDeletesIt) {
    TProviderFindForm f;
    f.SetKind(1);
    f.NameEdit->setText("城东");
    f.BitBtn2->click();
    ASSERT_EQ(f.TQ_ClientFind.recordCount(), 1);
    f.SelectBtn->click();
    // LastCard refers to the card that SelectBtn opened; the cast also proves that it is the
    // partner card.
    auto* card = qobject_cast<TProviderForm*>(f.LastCard.data());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Is_Type, "C");
    EXPECT_EQ(card->CT_NAME->text(), "城东书店");
    card->ModifyBtn->click();
    ASSERT_TRUE(card->Editing());
    card->CT_NAME->setText("城东新书店");
    card->SaveBtn->click();
    // On failure the joined prompt texts tell why the save was refused.
    EXPECT_FALSE(card->Editing()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(WQdb().scalar("select name from wq_client where id=21").toString(), "城东新书店");
    // The row was inserted with '1', so '2' proves that saving marked the change.
    EXPECT_EQ(WQdb().scalar("select trans_flag from wq_client where id=21").toString().trimmed(), "2");
    prompts->answer(ui::Answer::Yes);
    card->DeleteBtn->click();
    EXPECT_EQ(count("select count(*) from wq_client where id=21"), 0);
    delete card;
}

TEST_F(ProviderFindFormTest, MemberPointsChangeIsLoggedMarkedAndQueued) {
    WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (2, '80002', '分店', '')");
    // With a second store row and a store count of 2, the change must be queued once per store,
    // which the count of 2 at the end checks.
    core::G().Gi_StoreCnt = 2;
    TProviderFindForm f;
    f.SetKind(2);
    f.cbx_store->setChecked(true);
    f.Et_MemberNo->setText("M001");
    f.BitBtn2->click();
    ASSERT_EQ(f.TQ_ClientFind.recordCount(), 1);

    // An answer that is no number changes nothing: "nan" and "inf" included, which Qt reads as numbers.
    for (const char* answer : {"12a", "nan", "inf", "-infinity", "1,5", ""}) {
        SCOPED_TRACE(answer);
        // The click takes two replies, Yes to the question and then the typed points, so both are
        // queued first.
        prompts->answer(ui::Answer::Yes);
        prompts->answerInput(answer);
        f.Btn_ClearMoney->click();
        EXPECT_EQ(prompts->lastText(), "积分必须是数字，没有修改。");
        EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=31").toDouble(), 150);
    }
    // Refused answers must leave no log entry; this also ensures that the entry read below comes
    // from the accepted change.
    EXPECT_EQ(count("select count(*) from wq_log where op_type='积分修改'"), 0);

    prompts->answer(ui::Answer::Yes);
    prompts->answerInput("275.5");
    f.Btn_ClearMoney->click();
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=31").toDouble(), 275.5);
    EXPECT_EQ(WQdb().scalar("select trans_flag from wq_client where id=31").toString().trimmed(), "2")
        << "sent before";
    // The log entry reads member number, colon, old points, hyphen, new points: 150 became 275.5.
    EXPECT_EQ(WQdb().scalar("select order_no from wq_log where op_type='积分修改'").toString(),
              "M001:150-275.5");
    EXPECT_EQ(count("select count(*) from jx_uptbooklist where book_id=31 and ctype='5'"), 2)
        << "every store";
    core::G().Gi_StoreCnt = 1;
}

TEST_F(ProviderFindFormTest, ListPrintsWithItsTitle) {
    // The operator's layout of the partner list, in place of the standard one.
    WQdb().execSql("delete from wq_prn_dict where name='PRN_CLIENT'");
    // The layout has a single column, the name, so the partner's name in the PDF proves that the
    // query rows were printed.
    WQdb().execSql(
        "insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) "
        "values ('PRN_CLIENT', 1, '全称', 'name', 30, 'C', '居左')");
    TProviderFindForm f;
    f.SetKind(1);
    f.NameEdit->setText("书店");
    f.BitBtn2->click();
    // A QPointer turns null if the print window deletes itself, which is why it is tested again
    // before the quit call.
    QPointer<printing::TFM_PrintOrder> prn = f.MakeListPrint();
    ASSERT_TRUE(prn);
    const QString pdf = tempPath("list.pdf");
    ASSERT_TRUE(prn->PrintToPdf(pdf));
    const QString text = test::PdfPages(pdf).join('\n');
    EXPECT_TRUE(text.contains("信息")) << text.toStdString();
    EXPECT_TRUE(text.contains("大学书店")) << text.toStdString();
    if (prn)
        prn->Btn_quitClick();
}

// --- members on the member-sharing server ---

namespace {

// Repeats the partner setup with a sharing server beside the local database, so a test can tell
// which of the two was read or written.
class SharedFindTest : public ProviderFindFormTest {
protected:
    void SetUp() override {
        ProviderFindFormTest::SetUp();
        server_ =
            std::make_unique<test::MembShareServer>(tempPath("server.fdb"), "80009", "mfptmbvnok", "k9");
        // Written before TMembDM is created, so the settings are in place when it starts.
        server_->writeNetworkIni(2);
        insertPartners(server_->database(), core::G().Gs_StoreNo);
        // Only the server has this member: the list must come from there.
        server_->database().execSql("insert into wq_client (store_no, id, ctype, name, member_no, sub_money, "
                                    "trans_flag) values ('80009', 40, 'M', '孙八', 'Z13', 10, '0')");
        dm_ = std::make_unique<exchange::TMembDM>();
        core::G().USESALEMONEYPRESHARE = "1";
    }
    void TearDown() override {
        // Taken down in reverse order: the data module first, then the server it works with, then
        // the local database.
        dm_.reset();
        server_.reset();
        ProviderFindFormTest::TearDown();
    }
    std::unique_ptr<test::MembShareServer> server_;
    std::unique_ptr<exchange::TMembDM> dm_;
};

} // namespace

TEST_F(SharedFindTest, MemberCriteriaRunOnTheServerWithQuotedValuesOnly) {
    // Kind 2 is the member kind; partners of the other kinds are left out here.
    runCases([](const Case& c) { return c.kind == 2; });
    for (const QString& sql : server_->statements()) {
        // With quoted text removed, no typed value may remain: M001 and the " or " of the typed
        // quotes may appear inside quotes alone. A remaining colon would mean a placeholder that
        // was not filled in.
        const QString bare = test::MembShareServer::OutsideQuotes(sql);
        EXPECT_FALSE(bare.contains(" or ") || bare.contains("M001") || bare.contains(":"))
            << sql.toStdString();
    }
    TProviderFindForm f;
    f.SetKind(2);
    f.Et_MemberNo->setText("Z13");
    f.BitBtn2->click();
    EXPECT_EQ(ids(f.TQ_ClientFind), std::set<int>{40}) << "a member only the server has";
}

TEST_F(SharedFindTest, SharedMemberOpensFromTheServerAndPointsChangeThere) {
    TProviderFindForm f;
    f.SetKind(2);
    f.Et_MemberNo->setText("Z13");
    f.BitBtn2->click();
    ASSERT_EQ(f.TQ_ClientFind.recordCount(), 1);
    f.SelectBtn->click();
    auto* card = qobject_cast<TProviderForm*>(f.LastCard.data());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->CT_NAME->text(), "孙八");
    card->ModifyBtn->click();
    ASSERT_TRUE(card->Editing());
    card->CT_CITY->setText("扬州");
    card->SaveBtn->click();
    EXPECT_FALSE(card->Editing()) << prompts->texts().join('|').toStdString();
    // Read from the server's own database, since member 40 does not exist locally.
    EXPECT_EQ(server_->database().scalar("select city from wq_client where id=40").toString(), "扬州");
    delete card;

    prompts->answer(ui::Answer::Yes);
    prompts->answerInput("99");
    f.Btn_ClearMoney->click();
    EXPECT_DOUBLE_EQ(server_->database().scalar("select sub_money from wq_client where id=40").toDouble(),
                     99);
    // The log entry belongs beside the changed row, on the server: 10 points became 99.
    EXPECT_EQ(server_->database().scalar("select order_no from wq_log where op_type='积分修改'").toString(),
              "Z13:10-99");
    // Neither saving the card nor changing the points may create a local copy of the member.
    EXPECT_EQ(count("select count(*) from wq_client where id=40"), 0) << "nothing written locally";
}

// A whole page of text in any text box of the partner query finds nothing, without the engine's
// truncation error.
TEST_F(ProviderFindFormTest, LongTextsFindNothing) {
    // Ten thousand characters, far longer than any name or city in the test data.
    const QString page(10000, u'张');
    using Box = QLineEdit* TProviderFindForm::*;
    // Pointers to members let one loop fill a different box of a new form each time; the names
    // serve the trace.
    const std::pair<Box, const char*> boxes[] = {
        {&TProviderFindForm::NameEdit, "NameEdit"},      {&TProviderFindForm::Et_Name_jp, "Et_Name_jp"},
        {&TProviderFindForm::ProvinceEdit, "Province"},  {&TProviderFindForm::Et_City, "Et_City"},
        {&TProviderFindForm::Et_Contact, "Et_Contact"},  {&TProviderFindForm::Et_Tel, "Et_Tel"},
        {&TProviderFindForm::Et_FFMan, "Et_FFMan"},      {&TProviderFindForm::Et_BusiMan, "Et_BusiMan"},
        {&TProviderFindForm::Et_MemberNo, "Et_MemberNo"}};
    for (const auto& [box, name] : boxes) {
        for (int kind : {1, 2}) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(kind));
            TProviderFindForm f;
            f.SetKind(kind);
            (f.*box)->setText(page);
            prompts->clear();
            f.BitBtn2->click();
            EXPECT_TRUE(f.TQ_ClientFind.isEmpty());
            // The whole list is compared: exactly one message, so neither the question about
            // missing conditions nor an error text may appear. This holds for Et_MemberNo under
            // kind 1 too.
            EXPECT_EQ(prompts->texts(), QStringList{"没有相符条件记录！"});
        }
    }
}
