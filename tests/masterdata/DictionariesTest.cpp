#include "masterdata/Dictionaries.h"
#include "core/RunState.h"
#include "db/DbError.h"
#include "masterdata/AddDictForm.h"
#include "masterdata/DictForm.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <map>
#include <set>

using namespace masterdata;

namespace {

using ParamRows = std::map<int, double>; // list id -> taxrate

class DictionariesTest : public test::DbTest {
protected:
    ParamRows paramRows(const QString& word) {
        ParamRows rows;
        db::Query q = WQdb().exec(QStringLiteral("select id, taxrate from wq_busclass where name = :name"),
                                  {{"name", word}});
        while (q.next())
            rows[q.value(0).toInt()] = q.value(1).toDouble();
        return rows;
    }
    QVariant wordOf(const QString& kind, int keyId) {
        return WQdb().scalar(QStringLiteral("select key_word from wq_dict where name = :n and key_id = :k"),
                             {{"n", kind}, {"k", keyId}});
    }
    int entryCount(const QString& kind) {
        return WQdb()
            .scalar(QStringLiteral("select count(*) from wq_dict where name = :n"), {{"n", kind}})
            .toInt();
    }
    std::unique_ptr<TDictForm> openDict(const QString& kind) { return std::make_unique<TDictForm>(kind); }
    static int rowOf(const TDictForm& form, const QString& word) {
        for (int r = 0; r < form.ListView1->count(); ++r)
            if (form.ListView1->text(r, 0) == word)
                return r;
        return -1;
    }
    // Opens the entry dialog with 增加 and saves what is typed.
    bool addThroughWindow(TDictForm& form, const QString& number, const QString& word) {
        bool accepted = false;
        test::DriveModal<TAddDictForm>([&] { form.AddBtn->click(); },
                                       [&](TAddDictForm& d) {
                                           test::TypeText(d.Et_KeyID, number);
                                           test::TypeText(d.Et_KeyWord, word);
                                           d.BitBtn1->click();
                                           accepted = d.result() == QDialog::Accepted;
                                       });
        return accepted;
    }
    // Chooses the row of the word, opens it with 修改 and saves the new number and word.
    bool changeThroughWindow(TDictForm& form, const QString& oldWord, const QString& number,
                             const QString& word) {
        form.ListView1->selectRow(rowOf(form, oldWord));
        bool accepted = false;
        test::DriveModal<TAddDictForm>([&] { form.ModifyBtn->click(); },
                                       [&](TAddDictForm& d) {
                                           d.Et_KeyID->clear();
                                           test::TypeText(d.Et_KeyID, number);
                                           d.Et_KeyWord->clear();
                                           test::TypeText(d.Et_KeyWord, word);
                                           d.BitBtn1->click();
                                           accepted = d.result() == QDialog::Accepted;
                                       });
        return accepted;
    }
    void makeBook(int id, const QString& storeNo, const QString& column, const QString& word) {
        WQdb().execSql(
            QStringLiteral("insert into wq_bookinfo(store_no, id, name, %1) values(:s, :id, 'b', :w)")
                .arg(column),
            {{"s", storeNo}, {"id", id}, {"w", word}});
    }
    int booksWith(const QString& column, const QString& word) {
        return WQdb()
            .scalar(QStringLiteral("select count(*) from wq_bookinfo where %1 = :w").arg(column),
                    {{"w", word}})
            .toInt();
    }
};

} // namespace

TEST_F(DictionariesTest, EveryKindOpensWithItsCaptionAndEntries) {
    const std::map<QString, QString> captions{
        {"WQ_ISBN", "ISBN分类"},
        {"WQ_BOOKIN_STS", "单据状态"},
        {"WQ_SENTMODE", "发货方式"},
        {"WQ_BUSI_CLASS", "经营分类"},
        {"WQ_BOOKCOVER", "图书装帧"},
        {"WQ_BOOKSIZE", "图书开本"},
        {"WQ_ISSUE", "征订期号"},
        {"WQ_BOOKSELF", "图书自定义类别"},
        {"WQ_BOOKOUT", "支付方式"},
        {"WQ_AREA", "地区类别"},
        {"JX_DEPARTMENT", "事业部"},
        {"WQ_BOOKINFO_STS", "图书状态"},
        {"WQ_MEDIA", "类别"},
        {"WQ_UserMode", "客户类别"},
        {"WQ_USERGRADE", "业务部"},
        {"JX_REMARK_STS", "备忘录处理状态"},
        {"JX_BOOKINMODE", "购销方式"},
        {"ORDER_ADDMESG1", "单据附加信息1"},
        {"ORDER_ADDMESG2", "单据附加信息2"},
        {"JX_BOOKCLASS7", "二级分类"},
    };
    EXPECT_EQ(DictKinds().size(), 19);
    for (const QString& kind : DictKinds())
        EXPECT_TRUE(captions.count(kind)) << kind.toStdString();
    for (const auto& [kind, caption] : captions) {
        auto form = openDict(kind);
        EXPECT_EQ(form->windowTitle(), caption) << kind.toStdString();
        EXPECT_EQ(form->ListView1->count(), entryCount(kind)) << kind.toStdString();
    }

    // Rows in number order, system entries below the kind's bound (5 for pay modes).
    auto form = openDict("WQ_BOOKOUT");
    ASSERT_EQ(form->ListView1->count(), 5);
    const QStringList expected[] = {{"挂帐", "1", "系统"},
                                    {"支票", "2", "系统"},
                                    {"汇款", "3", "系统"},
                                    {"现金", "4", "系统"},
                                    {"刷卡", "5", "自定义"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(form->ListView1->text(r, c), expected[r][c]) << r << "," << c;

    // Icon and report views show the same rows and keep the chosen one.
    form->ListView1->selectRow(3);
    form->BIconBtn->click();
    EXPECT_EQ(form->ListView1->currentWidget(), form->ListView1->iconView());
    EXPECT_EQ(form->ListView1->selectedRow(), 3);
    form->ListBtn->click();
    EXPECT_EQ(form->ListView1->currentWidget(), form->ListView1->reportView());
}

TEST_F(DictionariesTest, NewEntryGetsOneParameterRowPerListOfItsKind) {
    struct Case {
        QString kind;
        QString word;
        ParamRows rows;
    };
    const Case cases[] = {
        {"WQ_BOOKOUT", "微信", {{7, 0}, {15, 0}}},
        {"WQ_BOOKSELF", "教辅", {{2, 1.0}, {4, 0}, {5, 0}, {9, 0}, {14, 0}}},
        {"WQ_BUSI_CLASS", "文具", {{10, 0}, {1, 0.17}}},
        {"WQ_AREA", "华东", {}},
    };
    // A row of the word left behind in a list starts over instead of blocking the add.
    WQdb().execSql("insert into wq_busclass values(4, '教辅', 1)");
    for (const Case& c : cases) {
        auto form = openDict(c.kind);
        const int before = form->ListView1->count();
        ASSERT_TRUE(addThroughWindow(*form, "66", c.word)) << c.kind.toStdString();
        EXPECT_EQ(wordOf(c.kind, 66).toString(), c.word);
        EXPECT_EQ(paramRows(c.word), c.rows) << c.kind.toStdString();
        ASSERT_EQ(form->ListView1->count(), before + 1);
        EXPECT_EQ(form->ListView1->text(before, 0), c.word);
        EXPECT_EQ(form->ListView1->text(before, 1), "66");
        EXPECT_EQ(form->ListView1->text(before, 2), "自定义");
    }
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

TEST_F(DictionariesTest, SaveRefusesInOrderAndKeepsTheDialogOpen) {
    struct Case {
        QString kind;
        QString oldId; // "-1": a new entry
        QString oldWord;
        QString typedId;
        QString typedWord;
        QString message;
        const char* focus;
    };
    const Case cases[] = {
        {"WQ_AREA", "-1", "", "", "华北", "编号不能为空", "Et_KeyID"},
        {"WQ_AREA", "-1", "", "x", "华北", "编号不能为空", "Et_KeyID"}, // letters never reach the box
        {"WQ_AREA", "-1", "", "3", "  ", "类别不能为空", "Et_KeyWord"},
        {"WQ_BOOKINFO_STS", "-1", "", "10", "新", "图书状态编号不能大于9!", "Et_KeyID"},
        {"WQ_BOOKOUT", "-1", "", "3", "微信", "请输入5以上的数字", "Et_KeyID"},
        {"WQ_BOOKOUT", "5", "刷卡", "2", "刷卡", "请输入5以上的数字", "Et_KeyID"},
        {"WQ_BOOKOUT", "-1", "", "5", "微信", "已有相同编号记录存在，请重新输入!", "Et_KeyID"},
        {"WQ_BOOKOUT", "-1", "", "9", "刷卡", "已有相同类别名称记录存在，请重新输入!", "Et_KeyWord"},
        {"WQ_UserMode", "-1", "", "9", "A类", "已有相同类别名称记录存在，请重新输入!", "Et_KeyWord"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " / " + c.typedId.toStdString());
        prompts->clear();
        TAddDictForm dialog(c.kind);
        dialog.Is_KeyID_Old = c.oldId;
        dialog.Is_KeyWord_Old = c.oldWord;
        dialog.show();
        test::TypeText(dialog.Et_KeyID, c.typedId);
        test::TypeText(dialog.Et_KeyWord, c.typedWord);
        const int before = entryCount(c.kind);
        dialog.BitBtn1->click();
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget()->objectName(), c.focus);
        EXPECT_EQ(entryCount(c.kind), before);
    }
    EXPECT_EQ(wordOf("WQ_BOOKOUT", 5).toString(), "刷卡");
}

TEST_F(DictionariesTest, ChangeKeepsItsOwnRowAndRenamesTheParameterRows) {
    auto form = openDict("WQ_BOOKOUT");
    // Its own number and word are no duplicates.
    ASSERT_TRUE(changeThroughWindow(*form, "刷卡", "5", "刷卡"));
    ASSERT_TRUE(changeThroughWindow(*form, "刷卡", "7", "银行卡"));
    EXPECT_TRUE(wordOf("WQ_BOOKOUT", 5).isNull());
    EXPECT_EQ(wordOf("WQ_BOOKOUT", 7).toString(), "银行卡");
    EXPECT_EQ(paramRows("银行卡"), (ParamRows{{7, 1}, {15, 0}})); // renamed with their values
    EXPECT_TRUE(paramRows("刷卡").empty());
    const int row = rowOf(*form, "银行卡");
    ASSERT_GE(row, 0);
    EXPECT_EQ(form->ListView1->text(row, 1), "7");
    // Pay modes are not in the catalogue: nothing was asked.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

TEST_F(DictionariesTest, RenameReachesTheCatalogueOnlyWhenTheUserSaysSo) {
    struct Case {
        QString kind;
        QString column;
        QString question;
        ui::Answer answer;
    };
    const Case cases[] = {
        {"WQ_BOOKSELF", "self_class", "是否将书目库中对应记录的自定类别也做修改?", ui::Answer::No},
        {"WQ_BOOKSELF", "self_class", "是否将书目库中对应记录的自定类别也做修改?", ui::Answer::Yes},
        {"WQ_BUSI_CLASS", "busi_class", "是否将书目库中对应记录的营业类别也做修改?", ui::Answer::Yes},
    };
    int bookId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        WQdb().execSql("delete from wq_bookinfo");
        auto form = openDict(c.kind);
        ASSERT_TRUE(addThroughWindow(*form, "20", "旧类"));
        makeBook(bookId++, core::G().Gs_StoreNo, c.column, "旧类");
        makeBook(bookId++, "80009", c.column, "旧类"); // another store's books follow too
        makeBook(bookId++, core::G().Gs_StoreNo, c.column, "别类");
        prompts->clear();
        prompts->answer(c.answer);
        ASSERT_TRUE(changeThroughWindow(*form, "旧类", "20", "新类"));
        EXPECT_EQ(prompts->texts(), QStringList{c.question});
        const bool yes = c.answer == ui::Answer::Yes;
        EXPECT_EQ(booksWith(c.column, "新类"), yes ? 2 : 0);
        EXPECT_EQ(booksWith(c.column, "旧类"), yes ? 0 : 2);
        EXPECT_EQ(booksWith(c.column, "别类"), 1);
        // The entry and its parameter rows have the new word either way.
        EXPECT_EQ(wordOf(c.kind, 20).toString(), "新类");
        EXPECT_FALSE(paramRows("新类").empty());
        EXPECT_TRUE(paramRows("旧类").empty());
        ASSERT_TRUE(changeThroughWindow(*form, "新类", "20", "新类"));
        ASSERT_TRUE(changeThroughWindow(*form, "新类", "21", "新类"));
        EXPECT_EQ(prompts->texts(), QStringList{c.question}) << "no question without a new word";
        form->ListView1->selectRow(rowOf(*form, "新类"));
        prompts->answer(ui::Answer::Yes);
        form->DeleteBtn->click();
    }
}

TEST_F(DictionariesTest, SecondLevelClassRenamesBookClassWithoutADictionaryWindow) {
    Dictionaries(WQdb()).AddEntry("JX_BOOKCLASS2", 1, "小说");
    makeBook(1, core::G().Gs_StoreNo, "book_class", "小说");
    TAddDictForm dialog("JX_BOOKCLASS2");
    dialog.SetCaption("二级分类");
    dialog.Is_KeyID_Old = "1";
    dialog.Is_KeyWord_Old = "小说";
    dialog.Et_KeyID->setText("1");
    dialog.Et_KeyWord->setText("长篇小说");
    prompts->answer(ui::Answer::Yes);
    dialog.BitBtn1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.windowTitle(), "二级分类");
    EXPECT_EQ(dialog.Lb_KeyWord->text(), "二级分类");
    EXPECT_EQ(prompts->texts(), QStringList{"是否将书目库中对应记录的二级分类也做修改?"});
    EXPECT_EQ(wordOf("JX_BOOKCLASS2", 1).toString(), "长篇小说");
    EXPECT_EQ(booksWith("book_class", "长篇小说"), 1);
}

TEST_F(DictionariesTest, SystemEntriesAndProtectedPayModesAreRefusedBeforeAnyQuestion) {
    auto form = openDict("WQ_BOOKOUT");
    // 汇款 is a system entry (below the bound 5).
    form->ListView1->selectRow(rowOf(*form, "汇款"));
    EXPECT_FALSE(test::DriveModal<TAddDictForm>([&] { form->ModifyBtn->click(); }, [](TAddDictForm&) {}));
    form->DeleteBtn->click();
    EXPECT_EQ(prompts->texts(), (QStringList{"系统分类，不能修改", "系统分类，不能删除"}));
    EXPECT_EQ(wordOf("WQ_BOOKOUT", 3).toString(), "汇款");

    // Without the bound, 现金 and 支票 stay protected by their word.
    WQdb().execSql("delete from wq_reserve where name = 'WQ_BOOKOUT'");
    form = openDict("WQ_BOOKOUT");
    EXPECT_EQ(form->ListView1->text(rowOf(*form, "现金"), 2), "自定义");
    for (const QString word : {"现金", "支票"}) {
        prompts->clear();
        form->ListView1->selectRow(rowOf(*form, word));
        EXPECT_FALSE(test::DriveModal<TAddDictForm>([&] { form->ModifyBtn->click(); }, [](TAddDictForm&) {}));
        form->DeleteBtn->click();
        EXPECT_EQ(prompts->texts(), (QStringList{"现金或支票方式，不能修改", "现金或支票方式，不能删除"}));
        EXPECT_GE(rowOf(*form, word), 0);
    }
    EXPECT_EQ(paramRows("现金").size(), 2u);

    // Nothing chosen.
    prompts->clear();
    form->ListView1->reportView()->clearSelection();
    form->ModifyBtn->click();
    form->DeleteBtn->click();
    EXPECT_EQ(prompts->texts(), (QStringList{"请选择一种类型进行修改！", "请选择一个用户类型！"}));
}

TEST_F(DictionariesTest, DeleteAsksThenRemovesTheEntryAndEveryParameterRow) {
    auto form = openDict("WQ_BOOKSELF");
    ASSERT_TRUE(addThroughWindow(*form, "8", "教辅"));
    makeBook(1, core::G().Gs_StoreNo, "self_class", "教辅");
    form->ListView1->selectRow(rowOf(*form, "教辅"));

    prompts->answer(ui::Answer::No);
    form->DeleteBtn->click();
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text, "真的想删除此记录吗？");
    EXPECT_EQ(prompts->shown()[0].caption, "注意");
    EXPECT_EQ(wordOf("WQ_BOOKSELF", 8).toString(), "教辅");
    EXPECT_EQ(paramRows("教辅").size(), 5u);

    prompts->answer(ui::Answer::Yes);
    form->DeleteBtn->click();
    EXPECT_TRUE(wordOf("WQ_BOOKSELF", 8).isNull());
    EXPECT_TRUE(paramRows("教辅").empty());
    EXPECT_EQ(rowOf(*form, "教辅"), -1);
    EXPECT_EQ(booksWith("self_class", "教辅"), 1) << "books keep the word";
    // The other entries' rows stay.
    EXPECT_EQ(paramRows("特价类").size(), 5u);
}

TEST_F(DictionariesTest, EntryAndParameterRowsAreWrittenTogetherOrNotAtAll) {
    Dictionaries dict(WQdb());
    WQdb().exec("create exception corvex_test_refused 'refused'");
    WQdb().exec("create trigger corvex_test_busclass for wq_busclass before insert or update or delete "
                "as begin if (new.name = '拒绝' or old.name = '拒绝' or new.name = '拒绝2') then "
                "exception corvex_test_refused; end");

    EXPECT_THROW(dict.AddEntry("WQ_BOOKOUT", 9, "拒绝"), db::DbError);
    EXPECT_TRUE(wordOf("WQ_BOOKOUT", 9).isNull());
    EXPECT_FALSE(WQdb().inTransaction());

    dict.AddEntry("WQ_BUSI_CLASS", 9, "可改");
    EXPECT_THROW(dict.ChangeEntry("WQ_BUSI_CLASS", 9, "可改", 10, "拒绝2", false), db::DbError);
    EXPECT_EQ(wordOf("WQ_BUSI_CLASS", 9).toString(), "可改");
    EXPECT_EQ(paramRows("可改").size(), 2u);

    WQdb().exec("drop trigger corvex_test_busclass");
    dict.AddEntry("WQ_BOOKSELF", 9, "拒绝");
    WQdb().exec("create trigger corvex_test_busclass for wq_busclass before delete "
                "as begin if (old.name = '拒绝') then exception corvex_test_refused; end");
    EXPECT_THROW(dict.DeleteEntry("WQ_BOOKSELF", 9, "拒绝"), db::DbError);
    EXPECT_EQ(wordOf("WQ_BOOKSELF", 9).toString(), "拒绝");
}

TEST_F(DictionariesTest, QuotesAndSqlTextAreOrdinaryWords) {
    const QStringList words{"O'Reilly's", "x' or '1'='1", "a;--\"b\""};
    auto form = openDict("WQ_BOOKSELF");
    int number = 30;
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        ASSERT_TRUE(addThroughWindow(*form, QString::number(number), word));
        EXPECT_EQ(wordOf("WQ_BOOKSELF", number).toString(), word);
        EXPECT_EQ(paramRows(word).size(), 5u);
        // Its word checks as a duplicate exactly, and nothing else does.
        EXPECT_TRUE(Dictionaries(WQdb()).WordTaken("WQ_BOOKSELF", word, std::nullopt));
        ++number;
    }
    EXPECT_EQ(entryCount("WQ_BOOKSELF"), 2 + words.size());
    makeBook(1, core::G().Gs_StoreNo, "self_class", "x' or '1'='1");
    makeBook(2, core::G().Gs_StoreNo, "self_class", "不区分");
    prompts->answer(ui::Answer::Yes);
    ASSERT_TRUE(changeThroughWindow(*form, "x' or '1'='1", "31", "it's"));
    EXPECT_EQ(booksWith("self_class", "it's"), 1);
    EXPECT_EQ(booksWith("self_class", "不区分"), 1);
    form->ListView1->selectRow(rowOf(*form, "O'Reilly's"));
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtn->click();
    EXPECT_EQ(entryCount("WQ_BOOKSELF"), 2 + words.size() - 1);
    EXPECT_EQ(paramRows("特价类").size(), 5u);
}

TEST_F(DictionariesTest, EnterMovesOnInsteadOfSaving) {
    TAddDictForm dialog("WQ_AREA");
    dialog.show();
    dialog.activateWindow();
    dialog.Et_KeyID->setFocus();
    test::TypeText(dialog.Et_KeyID, "7");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.Et_KeyID, &enter);
    EXPECT_EQ(dialog.focusWidget(), dialog.Et_KeyWord);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(entryCount("WQ_AREA"), 0);
}
