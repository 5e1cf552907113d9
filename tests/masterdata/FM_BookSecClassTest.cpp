#include "masterdata/FM_BookSecClass.h"
#include "core/RunState.h"
#include "masterdata/AddDictForm.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QLineEdit>
#include <QPointer>

using namespace masterdata;

namespace {

class FM_BookSecClassTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // Own classes 1 不区分 and 2 特价类 are seeded; second-level classes of both share number 5.
        for (auto [dict, id, word] :
             {std::tuple{"JX_BOOKCLASS1", 5, "小说"}, std::tuple{"JX_BOOKCLASS1", 3, "散文"},
              std::tuple{"JX_BOOKCLASS2", 5, "教辅"}})
            WQdb().execSql("insert into wq_dict(name,key_id,key_word) values(:n,:k,:w)",
                           {{"n", dict}, {"k", id}, {"w", word}});
        for (int id : {1, 2, 3})
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,name,price,self_class,book_class) values(:s,:id,'书',1,"
                ":sc,'小说')",
                {{"s", core::G().Gs_StoreNo}, {"id", id}, {"sc", id == 3 ? "特价类" : "不区分"}});
        form = new TFM_BookSecClass;
    }
    void TearDown() override {
        delete form.data();
        test::DbTest::TearDown();
    }
    QStringList words() {
        QStringList out;
        for (int r = 0; r < form->TQ_BookClass.recordCount(); ++r)
            out << form->TQ_BookClass.valueAt(r, form->TQ_BookClass.fieldIndex("key_word")).toString();
        return out;
    }
    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }
    QPointer<TFM_BookSecClass> form;
};

TEST_F(FM_BookSecClassTest, ListsFollowTheOwnClassAndDeleteInUseAsks) {
    EXPECT_EQ(words(), (QStringList{"散文", "小说"})); // ordered by number
    form->TQ_SelfClass.setRecNo(2);
    EXPECT_EQ(words(), QStringList{"教辅"});
    form->TQ_SelfClass.setRecNo(1);

    form->TQ_BookClass.locate("key_id", 5);
    prompts->answer(ui::Answer::No);
    form->Btn_DelClick();
    EXPECT_EQ(prompts->lastText(), "此分类有2种书目在使用(删除后书目的二级分类不变)，真的想删除此分类吗?");
    EXPECT_EQ(count("select count(*) from wq_dict where name='JX_BOOKCLASS1' and key_id=5"), 1);
    prompts->answer(ui::Answer::Yes);
    form->Btn_DelClick();
    EXPECT_EQ(words(), QStringList{"散文"});
    EXPECT_EQ(count("select count(*) from wq_dict where name='JX_BOOKCLASS2' and key_id=5"), 1);
    EXPECT_EQ(count("select count(*) from wq_bookinfo where book_class='小说'"), 3);

    prompts->answer(ui::Answer::Yes);
    form->Btn_DelClick();
    EXPECT_EQ(prompts->lastText(), "真的想删除此分类吗?");
    EXPECT_TRUE(words().isEmpty());
    // Nothing left to change or delete: nothing happens.
    prompts->clear();
    form->Btn_DelClick();
    form->Button1Click();
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(FM_BookSecClassTest, AddAndChangeGoThroughTheDictionaryDialog) {
    form->TQ_SelfClass.setRecNo(2);
    EXPECT_TRUE(test::DriveModal<TAddDictForm>([&] { form->Btn_AddClick(); },
                                               [](TAddDictForm& d) {
                                                   EXPECT_EQ(d.Is_DictOption, "JX_BOOKCLASS2");
                                                   d.Et_KeyID->setText("7");
                                                   d.Et_KeyWord->setText("试卷");
                                                   d.BitBtn1Click();
                                               }));
    EXPECT_EQ(words(), (QStringList{"教辅", "试卷"}));
    form->TQ_BookClass.locate("key_id", 7);
    prompts->answer(ui::Answer::No); // the renamed word stays out of the catalogue
    EXPECT_TRUE(test::DriveModal<TAddDictForm>([&] { form->Button1Click(); },
                                               [](TAddDictForm& d) {
                                                   EXPECT_EQ(d.Et_KeyWord->text(), "试卷");
                                                   d.Et_KeyWord->setText("练习册");
                                                   d.BitBtn1Click();
                                               }));
    EXPECT_EQ(words(), (QStringList{"教辅", "练习册"}));
}

} // namespace
