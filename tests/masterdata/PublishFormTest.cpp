/*
 * Drives the publisher edit window and its search dialog against the test database and reads
 * wq_publish back to see what was stored. The fixture seeds three publishers, then builds the
 * search dialog on the edit form. A search fills the form's TQ_PublishFind, and the row it finds
 * is the one a later change or delete acts on, so those steps need a search first. Messages and
 * answers go through the fixture's prompts; an answer has to be set before the click that asks for
 * it.
 */
#include "masterdata/PublishForm.h"
#include "core/RunState.h"
#include "masterdata/PublishFindForm.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace masterdata;

namespace {

class PublishFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // The rows are chosen to overlap: two names contain 古籍, two are of class 地方, and one name
        // holds a quote that would break a statement built by pasting text.
        for (auto [code, name, full, cls] : {std::tuple{"5366", "人民文学", "人民文学出版社", "中央"},
                                             std::tuple{"5325", "上海古籍", "上海古籍出版社", "地方"},
                                             std::tuple{"1001", "古籍'社", "某古籍出版社", "地方"}})
            WQdb().execSql("insert into wq_publish(pub_no,name,full_name,pub_class) values(:c,:n,:f,:k)",
                           {{"c", code}, {"n", name}, {"f", full}, {"k", cls}});
        form = new TPublishForm;
        find = new TPublishFindForm(form);
    }
    void TearDown() override {
        // The form goes first, while the database fixture under it is still up.
        delete form.data();
        test::DbTest::TearDown();
    }
    int count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }
    // Codes are trimmed and sorted, so the comparison depends neither on column padding nor on the
    // order the search returns.
    QStringList found() {
        QStringList out;
        db::Dataset& q = form->TQ_PublishFind;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, q.fieldIndex("pub_no")).toString().trimmed();
        out.sort();
        return out;
    }
    QPointer<TPublishForm> form;
    QPointer<TPublishFindForm> find;
};

TEST_F(PublishFormTest, SearchBindsItsCriteria) {
    struct Case {
        // A null cls leaves the class box unticked; otherwise it is ticked and the class chosen.
        const char *name, *code, *full, *cls;
        QStringList expected;
    };
    // 古籍 is matched anywhere in the name: it ends 上海古籍 and begins 古籍'社, so 5325 and 1001 are
    // found. The text ' or ''=' would match every row if it became part of the statement; as a
    // bound value it matches none.
    const Case cases[] = {{"", "", "", nullptr, {"1001", "5325", "5366"}},
                          {"古籍", "", "", nullptr, {"1001", "5325"}},
                          {"古籍'社", "", "", nullptr, {"1001"}},
                          {"' or ''='", "", "", nullptr, {}},
                          {"", "5366", "", nullptr, {"5366"}},
                          {"", "", "上海", nullptr, {"5325"}},
                          {"古籍", "", "", "地方", {"1001", "5325"}},
                          {"", "", "", "中央", {"5366"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        find->NameEdit->setText(c.name);
        find->Pub_No->setText(c.code);
        find->Full_Name->setText(c.full);
        find->TypeCheck->setChecked(c.cls != nullptr);
        find->TypeCombo->setCurrentText(c.cls ? c.cls : "");
        // The click succeeds even when nothing matches; an empty result shows in the disabled
        // select button.
        ASSERT_TRUE(find->BitBtn2Click());
        EXPECT_EQ(found(), c.expected);
        EXPECT_EQ(find->SelectBtn->isEnabled(), !c.expected.isEmpty());
    }
    // A whole page of text in any box finds nothing, without the engine's truncation error.
    const QString page(10000, u'古');
    for (QLineEdit* box : {find->NameEdit, find->Pub_No, find->Full_Name}) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The three boxes are emptied before one is filled, so an empty result can come from the
        // long text alone.
        for (QLineEdit* e : {find->NameEdit, find->Pub_No, find->Full_Name})
            e->clear();
        find->TypeCheck->setChecked(false);
        box->setText(page);
        prompts->clear();
        ASSERT_TRUE(find->BitBtn2Click());
        EXPECT_TRUE(found().isEmpty());
        EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join("|").toStdString();
    }
}

// A code that another publisher has is refused on add and on change; a change to a free code
// moves the row.
TEST_F(PublishFormTest, DuplicateCodesRefusedOnAddAndChange) {
    form->AddBtnClick();
    form->CT_Pub_No->setText("5366");
    form->CT_NAME->setText("新社");
    EXPECT_FALSE(form->SaveBtnClick());
    EXPECT_EQ(prompts->lastText(), "该版别代号已存在,请检测并重新输入一个!");
    // The code box still holds the taken 5366, yet the message is about the name: the empty-name
    // check comes before the duplicate check.
    form->CT_NAME->clear();
    EXPECT_FALSE(form->SaveBtnClick());
    EXPECT_EQ(prompts->lastText(), "简称不能为空");
    // The refusals did not end the add, so the same entry can be corrected and saved without
    // pressing add again.
    form->CT_Pub_No->setText("7777");
    form->CT_NAME->setText("新社");
    ASSERT_TRUE(form->SaveBtnClick());
    EXPECT_EQ(count("select count(*) from wq_publish where pub_no='7777' and name='新社'"), 1);

    // The search makes 5325 the row that the change works on.
    find->Pub_No->setText("5325");
    ASSERT_TRUE(find->BitBtn2Click());
    form->ModifyBtnClick();
    form->CT_Pub_No->setText("5366");
    EXPECT_FALSE(form->SaveBtnClick());
    EXPECT_EQ(prompts->lastText(), "该版别代号已存在,请检测并重新输入一个!");
    EXPECT_EQ(count("select count(*) from wq_publish where pub_no='5325'"), 1);
    form->CT_Pub_No->setText("5399");
    ASSERT_TRUE(form->SaveBtnClick());
    // No row left under 5325 and one under 5399 with the old name show that the row was updated,
    // not copied.
    EXPECT_EQ(count("select count(*) from wq_publish where pub_no='5325'"), 0);
    EXPECT_EQ(count("select count(*) from wq_publish where pub_no='5399' and name='上海古籍'"), 1);
    EXPECT_FALSE(form->IsEditing());
}

TEST_F(PublishFormTest, DeletingAPublisherBooksNameAsksFirst) {
    // Books refer to a publisher by its short name, not its code, so these two count against 5366
    // through 人民文学.
    for (int id : {1, 2})
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,name,publish,price) values(:s,:id,'书','人民文学',1)",
            {{"s", core::G().Gs_StoreNo}, {"id", id}});
    find->Pub_No->setText("5366");
    ASSERT_TRUE(find->BitBtn2Click());
    prompts->answer(ui::Answer::No);
    form->DeleteBtnClick();
    EXPECT_EQ(prompts->lastText(), "还有2种书目的出版社是[人民文学](删除后书目不变),真的想删除记录吗?");
    EXPECT_EQ(count("select count(*) from wq_publish where pub_no='5366'"), 1);
    // The declined delete left the row current, so no new search is needed before asking again.
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtnClick();
    EXPECT_EQ(count("select count(*) from wq_publish where pub_no='5366'"), 0);
    EXPECT_EQ(count("select count(*) from wq_bookinfo where publish='人民文学'"), 2);

    // No book carries the name 上海古籍, so the question comes without the count of titles.
    find->Pub_No->setText("5325");
    ASSERT_TRUE(find->BitBtn2Click());
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtnClick();
    EXPECT_EQ(prompts->lastText(), "真的想删除记录吗?");
    EXPECT_EQ(count("select count(*) from wq_publish where pub_no='5325'"), 0);
}

} // namespace
