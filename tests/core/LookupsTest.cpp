/*
 * Checks the lookups that turn typed text into partner, dictionary and warehouse ids, and the
 * fillers that load combo boxes from the database. SetUp stores a few partners in two stores; a
 * test adds the other rows it needs, calls a lookup and compares the returned id, the items, the
 * chosen index and the prompts shown. The run state behind G() is a hidden input: its store
 * number, operator and switches change what the same call returns, so a test sets them before the
 * call they should affect.
 */
#include "core/Lookups.h"

#include "core/RunState.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <stdexcept>

using namespace core;

namespace {

// Keeps the list order, so comparing the result checks sorting as well as content. Text typed into
// an editable box is not part of it.
QStringList items(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

// The seeded partners overlap on purpose: 20 and 23 share the initials SD and the salesman 李四, 21
// belongs to 王五, and 30 sits in store 002. Changing a row shifts the expected ids and lists of
// several tests.
class LookupsTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A fatal failure in the base SetUp ends just that function, so without this check the
        // inserts below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Kept as a copy, so a test that switches G().Gs_StoreNo to another store can still name
        // the seeded one.
        own = G().Gs_StoreNo;
        addClient(own, 10, "P", "新华书店", "XHSD", "", 0.6, "");
        addClient(own, 11, "P", "文轩图书", "WXTS", "", 0.65, "");
        addClient(own, 20, "C", "张三书店", "ZSSD", "VIP001", 0.85, "李四");
        addClient(own, 21, "C", "O'Hara 书屋", "OHSW", "AB12", 0.9, "王五");
        addClient(own, 23, "C", "李四书店", "LSSD", "", 0.8, "李四");
        addClient("002", 30, "C", "二店客户", "EDKH", "", 1.0, "");
        client.setEditable(true);
        // The object name decides whether FindClient writes the discount: an edit named
        // CT_DISCOUNT gets it, one named Et_Remark keeps its text.
        discount.setObjectName("CT_DISCOUNT");
    }

    void addClient(const QString& storeNo, int id, const QString& ctype, const QString& name,
                   const QString& nameJp, const QString& memberNo, double discountValue,
                   const QString& salesman) {
        // Values are bound, so a name such as O'Hara 书屋 is stored as written, without doubling the
        // quote.
        WQdb().execSql(
            "insert into wq_client (store_no, id, ctype, name, name_jp, member_no, ibdiscount, salesman)"
            " values (:s, :id, :c, :n, :jp, :m, :d, :sm)",
            {{"s", storeNo},
             {"id", id},
             {"c", ctype},
             {"n", name},
             {"jp", nameJp},
             {"m", memberNo},
             {"d", discountValue},
             {"sm", salesman}});
    }

    // The name groups words into one dictionary; key_id numbers a word within it, so T_KIND and
    // T_OTHER can both have a key 1.
    void addDict(const QString& name, int keyId, const QString& word) {
        WQdb().execSql("insert into wq_dict (name, key_id, key_word) values (:n, :k, :w)",
                       {{"n", name}, {"k", keyId}, {"w", word}});
    }

    // Ids are numbered per store: the warehouse test gives 二号仓 id 2 in one store and id 1 in the
    // other.
    void addLib(const QString& storeNo, int id, const QString& name) {
        WQdb().execSql("insert into wq_lib_info (id, lib_name, store_no) values (:id, :n, :s)",
                       {{"id", id}, {"n", name}, {"s", storeNo}});
    }

    QString own;
    QComboBox client;
    QLineEdit discount;
};

// The partner a row gets shown as chosen, an editable box or a list: this store's of the number,
// another store's of it stored first.
TEST_F(LookupsTest, ShowClientShowsThisStoresPartnerOfTheNumber) {
    addClient("00002", 40, "C", "二店客户", "EDKH", "", 1.0, "");
    addClient(own, 40, "C", "本店客户", "BDKH", "", 1.0, "");
    // An editable box can show text that is not in its list, but a plain list shows one of its
    // items. As the box starts with partner 10 alone, the second round passes only if 40-本店客户 is
    // added as an item.
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        QComboBox box;
        box.setEditable(editable);
        box.addItem("10-新华书店");
        QLineEdit id;
        ShowClient(&box, &id, 40, own);
        EXPECT_EQ(box.currentText(), "40-本店客户");
        EXPECT_EQ(id.text(), "40");
    }
}

// The shape of the input picks the column: a number is an id, letters alone are part of the
// initials, letters with a digit are a whole member number, and other text is part of the name. So
// VIP001 finds 20 while VIP00 finds nothing, though WX is enough to find WXTS.
TEST_F(LookupsTest, FindClientClassifiesTypedInputAndBindsIt) {
    struct Case {
        const char* input;
        const char* ctype;
        int id; // 0: not found
        const char* why;
    };
    const Case cases[] = {
        {"20", "C", 20, "digits: the id"},
        {"020", "C", 20, "digits: the id as a number"},
        {"10", "C", 0, "an id of another kind"},
        {"30", "C", 0, "an id of another store"},
        {"99", "P", 0, "an unknown supplier id"},
        {"zssd", "C", 20, "letters: pinyin initials in capitals"},
        {"WX", "P", 11, "letters: initials contained"},
        {"VIP001", "C", 20, "letters then a digit: the member number"},
        {"VIP00", "C", 0, "a member number matches whole"},
        {"AB12", "C", 21, "another member number"},
        {"书店", "P", 10, "Chinese: part of the name"},
        {"O'Hara 书", "C", 21, "a quote in the name is plain text"},
        {"1 or 1=1", "C", 0, "starts with a digit but is no number"},
        {"' or '1'='1", "C", 0, "an injection attempt is a name part"},
        {"x' or 'x'='x", "C", 0, "an injection attempt after a letter"},
        {"张三'; delete from wq_client; --", "C", 0, "a statement in the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The not-found check compares the full list of prompts, so one left from the previous
        // case would fail it.
        prompts->clear();
        // Starting from other text shows that a failed lookup empties the box instead of leaving
        // the old partner in view.
        client.setEditText("old text");
        const int id = FindClient(QString::fromUtf8(c.input), &client, c.ctype, own, &discount);
        EXPECT_EQ(id, c.id) << c.input;
        if (c.id == 0) {
            EXPECT_EQ(prompts->texts(),
                      QStringList{QString(c.ctype) == "P" ? QStringLiteral("不存在此供应商")
                                                          : QStringLiteral("不存在此客户")});
            EXPECT_EQ(client.currentText(), "");
        } else {
            EXPECT_TRUE(prompts->texts().isEmpty());
            EXPECT_TRUE(client.currentText().startsWith(QString::number(c.id) + "-"));
        }
    }
    // SetUp adds six partners and the other two were in the table before it. An unchanged total
    // shows that the delete statement among the inputs was handled as text.
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_client").toInt(), 8);
}

TEST_F(LookupsTest, FindClientFillsComboTextAndDiscount) {
    EXPECT_EQ(FindClient("VIP001", &client, "C", own, &discount), 20);
    EXPECT_EQ(client.currentText(), "20-张三书店");
    EXPECT_EQ(discount.text(), "0.85");

    // Same call with an edit of another name: the partner is still found and shown, but the edit
    // is left alone.
    QLineEdit other;
    other.setObjectName("Et_Remark");
    other.setText("keep");
    EXPECT_EQ(FindClient("21", &client, "C", own, &other), 21);
    EXPECT_EQ(client.currentText(), "21-O'Hara 书屋");
    EXPECT_EQ(other.text(), "keep");

    // The item equal to the text is chosen when the list holds it.
    FillClientCombo(&client, "C", own);
    EXPECT_EQ(FindClient("lssd", &client, "C", own, nullptr), 23);
    EXPECT_EQ(client.currentIndex(), client.findText("23-李四书店"));
}

// SD is contained in both ZSSD (20) and LSSD (23), so the lookup has to choose, and takes the
// lower id. The supplier initials XHSD contain it too, but are kept out by the type C.
TEST_F(LookupsTest, FindClientWithSeveralMatchesTakesLowestIdAndListsMatchesWhenAsked) {
    FillClientCombo(&client, "C", own);
    const QStringList all = items(client);

    // With "1" the box keeps its full customer list after a lookup; with "0" below, the list is
    // replaced by the matches.
    G().ORDERALLCLIENT = "1";
    EXPECT_EQ(FindClient("SD", &client, "C", own, nullptr), 20);
    EXPECT_EQ(items(client), all);

    G().ORDERALLCLIENT = "0";
    EXPECT_EQ(FindClient("SD", &client, "C", own, nullptr), 20);
    EXPECT_EQ(items(client), (QStringList{"20-张三书店", "23-李四书店"}));
    EXPECT_EQ(client.currentText(), "20-张三书店");

    // With the switch still at "0", no match means an empty list. The single prompt also proves
    // that the lookups with two matches raised none.
    EXPECT_EQ(FindClient("nothing", &client, "C", own, nullptr), 0);
    EXPECT_TRUE(items(client).isEmpty());
    EXPECT_EQ(prompts->texts(), QStringList{"不存在此客户"});

    // Typed text longer than any partner column matches nothing, as any other unknown text.
    prompts->clear();
    // The two long inputs take different paths, 120 Chinese characters as a name and 40 letters as
    // initials. Both must end in the ordinary prompt, not in a database error.
    const QString tooLong = QString(120, u'书');
    EXPECT_EQ(FindClient(tooLong, &client, "C", own, nullptr), 0);
    EXPECT_EQ(FindClient(QString(40, u'A'), &client, "C", own, nullptr), 0);
    EXPECT_EQ(prompts->texts(), (QStringList{"不存在此客户", "不存在此客户"}));
}

// Empty input is a request for the list, not a failed search: the old items go, the suppliers are
// loaded, nothing is chosen and no prompt appears. Partner 11 comes before 10, so the list is not
// in id order.
TEST_F(LookupsTest, EmptyInputRefillsTheCombo) {
    client.addItem("stale");
    EXPECT_EQ(FindClient("", &client, "P", own, &discount), 0);
    EXPECT_EQ(items(client), (QStringList{"11-文轩图书", "10-新华书店"}));
    EXPECT_EQ(client.currentIndex(), -1);
    EXPECT_EQ(client.currentText(), "");
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(LookupsTest, PartnerIdsSharedByStoresDropTheStoreCondition) {
    // Partner 30 belongs to store 002, yet is found and listed while own is passed as the store.
    G().MTICLIENTIDTYPE = "1";
    EXPECT_EQ(FindClient("30", &client, "C", own, nullptr), 30);
    FillClientCombo(&client, "C", own);
    EXPECT_TRUE(items(client).contains("30-二店客户"));
    // Setting the switch back and filling again shows that it is read at the call, and that the
    // fill drops the earlier items.
    G().MTICLIENTIDTYPE = "0";
    FillClientCombo(&client, "C", own);
    EXPECT_FALSE(items(client).contains("30-二店客户"));
}

TEST_F(LookupsTest, OnlyOwnPartnersLimitsCustomerLookupsAndEveryList) {
    G().ONLYSELFMANORDER = "1";
    G().Gs_Operator = "李四";
    EXPECT_EQ(FindClient("21", &client, "C", own, nullptr), 0); // 王五's customer
    EXPECT_EQ(FindClient("SD", &client, "C", own, nullptr), 20);
    FillClientCombo(&client, "C", own);
    EXPECT_EQ(items(client), (QStringList{"20-张三书店", "23-李四书店"}));
    // Suppliers are looked up freely, but lists keep to the operator's own partners.
    EXPECT_EQ(FindClient("10", &client, "P", own, nullptr), 10);
    // The seeded suppliers have an empty salesman, so none of them counts as 李四's and the list
    // ends up empty, although the lookup above found 10.
    FillClientCombo(&client, "P", own);
    EXPECT_TRUE(items(client).isEmpty());
    // A caller's own statement gets the same limit.
    FillClientCombo(&client, "C", {}, "select id,name from wq_client where store_no=:s and ctype='C'",
                    {{"s", own}});
    // Partner 21 meets the statement's own conditions, so its absence comes from the operator
    // limit added to them.
    EXPECT_EQ(items(client), (QStringList{"20-张三书店", "23-李四书店"}));
}

TEST_F(LookupsTest, DictionaryLookupsBindTheWords) {
    // Stored out of key order, so the sorted result at the end cannot come from insertion order.
    addDict("T_KIND", 3, "丙");
    addDict("T_KIND", 1, "甲");
    addDict("T_KIND", 2, "乙'丁");
    addDict("T_OTHER", 1, "乙'丁x");

    // Spaces around the word are trimmed and the quote is matched as a character. The rest must
    // match whole and within the named dictionary: 丙 exists in T_KIND, yet gives -1 for T_OTHER.
    EXPECT_EQ(GetDictKeyId("T_KIND", " 乙'丁 "), 2);
    EXPECT_EQ(GetDictKeyId("T_KIND", "乙' or '1'='1"), -1);
    EXPECT_EQ(GetDictKeyId("T_OTHER", "丙"), -1);
    EXPECT_EQ(GetDictKeyWord("T_KIND", 2), "乙'丁");
    EXPECT_EQ(GetDictKeyWord("T_KIND", 9), "");

    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText("乙'丁 ");
    EXPECT_EQ(GetComboDictKeyId(&combo, "T_KIND"), 2);
    combo.setEditText("戊");
    EXPECT_EQ(GetComboDictKeyId(&combo, "T_KIND"), -1);

    // The words are appended after what the list already holds, in key order.
    QStringList words{"first"};
    LoadDictToStrings(words, "T_KIND");
    EXPECT_EQ(words, (QStringList{"first", "甲", "乙'丁", "丙"}));
}

TEST_F(LookupsTest, LoadDictToComboAddsInKeyOrderAndChoosesTheIndex) {
    addDict("T_KIND", 3, "丙");
    addDict("T_KIND", 1, "甲");
    addDict("T_KIND", 2, "乙");
    struct Case {
        int index;
        int chosen;
    };
    // Three words allow indexes 0 to 2. Both 3 and 5 lie past the end and fall back to the first
    // item, while -1 is kept and means no choice.
    for (const Case c : {Case{1, 1}, Case{5, 0}, Case{3, 0}, Case{-1, -1}}) {
        QComboBox combo;
        LoadDictToCombo(&combo, "T_KIND", c.index);
        EXPECT_EQ(items(combo), (QStringList{"甲", "乙", "丙"}));
        EXPECT_EQ(combo.currentIndex(), c.chosen) << c.index;
    }
    // Existing items stay and count towards the index: with "kept" in front there are four items,
    // so 3 is now valid and chooses 丙.
    QComboBox combo;
    combo.addItem("kept");
    LoadDictToCombo(&combo, "T_KIND", 3);
    EXPECT_EQ(items(combo), (QStringList{"kept", "甲", "乙", "丙"}));
    EXPECT_EQ(combo.currentIndex(), 3);

    // The DBCombo variant treats an index past the end differently: it leaves nothing chosen
    // instead of taking the first item.
    QComboBox bound;
    LoadDictToDBCombo(&bound, "T_KIND", 5);
    EXPECT_EQ(bound.currentIndex(), -1);
    QComboBox empty;
    LoadDictToCombo(&empty, "T_NONE", 0);
    EXPECT_EQ(empty.count(), 0);
}

// The lookup takes two steps: the word in the first box gives its key in WQ_BOOKSELF, and that key
// completes the name of the second dictionary. 教辅 has key 7, so the words come from JX_BOOKCLASS7.
TEST_F(LookupsTest, LoadSecondClassComboFollowsTheOwnClass) {
    addDict("WQ_BOOKSELF", 7, "教辅");
    addDict("WQ_BOOKSELF", 8, "无二级");
    addDict("JX_BOOKCLASS7", 2, "高中");
    addDict("JX_BOOKCLASS7", 1, "初中");
    QComboBox ownClass, second;
    ownClass.setEditable(true);
    second.addItem("old");

    ownClass.setEditText("教辅");
    LoadSecondClassCombo(&ownClass, &second);
    EXPECT_EQ(items(second), QStringList{"old"}) << "second-level classes not in use";

    G().USESECONDCLASS = "1";
    LoadSecondClassCombo(&ownClass, &second);
    EXPECT_EQ(items(second), (QStringList{"初中", "高中"}));
    EXPECT_EQ(second.currentIndex(), -1);

    // Key 8 has no JX_BOOKCLASS8 words, so the second box is emptied rather than left with the
    // classes of key 7.
    ownClass.setEditText("无二级");
    LoadSecondClassCombo(&ownClass, &second);
    EXPECT_EQ(second.count(), 0);

    // A blank first class leaves the second box as it is, unlike a class without second-level
    // words.
    second.addItem("kept");
    ownClass.setEditText(" ");
    LoadSecondClassCombo(&ownClass, &second);
    EXPECT_EQ(items(second), QStringList{"kept"});
}

TEST_F(LookupsTest, FillComboFromSqlClearsAndTakesTheNamedField) {
    addDict("T_KIND", 1, "甲");
    addDict("T_KIND", 2, "乙'丁");
    QComboBox combo;
    combo.addItem("stale");
    // The statement sets the order, here descending, and the field name is matched without regard
    // to case.
    FillComboFromSql(&combo, "select key_id, key_word from wq_dict where name=:kind order by key_id desc",
                     "KEY_word", 1, {{"kind", "T_KIND"}});
    EXPECT_EQ(items(combo), (QStringList{"乙'丁", "甲"}));
    EXPECT_EQ(combo.currentIndex(), 1);

    // The DBCombo variant appends instead of clearing, so the store number becomes the third item
    // and index 2 points at it.
    FillDBComboFromSql(&combo, "select store_no from wq_store", "store_no", 2);
    EXPECT_EQ(items(combo), (QStringList{"乙'丁", "甲", own}));
    EXPECT_EQ(combo.currentIndex(), 2);

    // Asking for a field that the statement does not select is an error, not a list of blank
    // items.
    EXPECT_THROW(FillComboFromSql(&combo, "select key_id from wq_dict", "key_word", 0), db::DbError);
}

TEST_F(LookupsTest, StoreCombosListStoresAndChooseTheWantedOne) {
    WQdb().execSql("insert into wq_store (id, store_no, store_name) values (2, '002', '二店')");
    WQdb().execSql("insert into wq_store (id, store_no, store_name) values (3, '003', 'O''Neil店')");
    const QStringList all{own + "-本店", "002-二店", "003-O'Neil店"};

    QComboBox combo;
    // Without a wanted store the first item is chosen; a wanted store that is not listed, as 009
    // below, leaves nothing chosen.
    FillStoreCombo(&combo);
    EXPECT_EQ(items(combo), all);
    EXPECT_EQ(combo.currentIndex(), 0);
    QComboBox other;
    FillStoreCombo(&other, "003");
    EXPECT_EQ(other.currentIndex(), 2);
    QComboBox missing;
    FillStoreCombo(&missing, "009");
    EXPECT_EQ(missing.currentIndex(), -1);

    const QString others = "select store_no, store_name from wq_store where store_no<>:own order by id";
    QComboBox fromSql;
    // This filler keeps items already present, which lets a caller put an entry for all stores
    // first. The wanted 003 is therefore at index 2, not 1.
    fromSql.addItem("全部");
    FillStoreComboFromSql(&fromSql, others, "003", {{"own", own}});
    EXPECT_EQ(items(fromSql), (QStringList{"全部", "002-二店", "003-O'Neil店"}));
    EXPECT_EQ(fromSql.currentIndex(), 2);
    // The statement leaves out the own store, so the wanted one is missing. Here that falls back
    // to the first item, where FillStoreCombo chooses none.
    QComboBox fallback;
    FillStoreComboFromSql(&fallback, others, own, {{"own", own}});
    EXPECT_EQ(fallback.currentIndex(), 0);
}

TEST_F(LookupsTest, WarehouseCombosKeepToTheCurrentStore) {
    addLib(own, 2, "二号仓");
    addLib(own, 3, "O'仓");
    addLib("002", 1, "二号仓");
    addLib("002", 5, "远方仓");

    QComboBox combo;
    // The wanted value 3 is a warehouse id, not an index: O'仓 has id 3 and stands at index 2. An
    // unknown id, 99 below, chooses the first item.
    FillLibComboFromSql(&combo, "select id, lib_name from wq_lib_info where store_no=:s order by id", 3,
                        {{"s", own}});
    EXPECT_EQ(items(combo), (QStringList{"一号仓", "二号仓", "O'仓"}));
    EXPECT_EQ(combo.currentIndex(), 2);
    QComboBox fallback;
    FillLibComboFromSql(&fallback, "select id, lib_name from wq_lib_info where store_no=:s order by id", 99,
                        {{"s", own}});
    EXPECT_EQ(fallback.currentIndex(), 0);

    QComboBox typed;
    typed.setEditable(true);
    struct Case {
        const char* name;
        int id;
    };
    for (const Case c : {Case{"二号仓", 2}, Case{"O'仓", 3}, Case{"远方仓", -1}, Case{"x' or '1'='1", -1}}) {
        typed.setEditText(QString::fromUtf8(c.name));
        EXPECT_EQ(GetComboLibId(&typed), c.id) << c.name;
    }
    // GetComboLibId takes no store argument but reads it from the run state, so the same name now
    // gives the other store's id.
    G().Gs_StoreNo = "002";
    typed.setEditText("二号仓");
    EXPECT_EQ(GetComboLibId(&typed), 1);
}

TEST_F(LookupsTest, GetComboItemIdTakesTheIdBeforeTheDash) {
    QComboBox combo;
    combo.setEditable(true);
    QLineEdit edit;
    struct Case {
        const char* text;
        int id;
        const char* edit;
    };
    // Outer spaces are trimmed and the text is cut at the first dash, so " 7-A-B " gives 7. Blank
    // text counts as no choice: it gives 0 and empties the edit.
    for (const Case c : {Case{"20-张三书店", 20, "20"}, Case{" 7-A-B ", 7, "7"}, Case{"   ", 0, ""}}) {
        edit.setText("old");
        combo.setEditText(QString::fromUtf8(c.text));
        EXPECT_EQ(GetComboItemId(&combo, &edit), c.id) << c.text;
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.edit));
    }
    // Text whose part before the dash is no number throws, so a caller can tell it from the 0 of a
    // blank box.
    for (const char* bad : {"张三书店", "x1-张三"}) {
        combo.setEditText(QString::fromUtf8(bad));
        EXPECT_THROW(GetComboItemId(&combo, nullptr), std::invalid_argument) << bad;
    }
}

} // namespace
