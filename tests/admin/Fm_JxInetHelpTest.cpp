// The online-support window against a loopback service that records what it is sent.
#include "admin/Fm_JxInetHelp.h"
#include "admin/JxInetHelp.h"
#include "core/Settings.h"
#include "support/DbFixture.h"
#include "support/LoopbackHttpServer.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringEncoder>

using namespace admin;

namespace {

// Runs the online-support window against a local HTTP server and checks the forms it sends, the
// messages it shows and the rows it leaves in wq_dict and wq_prn_dict. SetUp points the host
// setting at the server; a button click then posts a form, the handler picks the answer, and the
// window decodes it, splits it into statements, runs those it accepts and reports in Lbl_Msg or a
// prompt. The handler reads answers_, raw_ and contentType_ at each request, so a test can change
// them between clicks.
class Fm_JxInetHelpTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        core::SetConfigValue("TRANSSEL_JXNETURL", server_.hostAndPort());
        server_.setHandler([this](const test::LoopbackHttpServer::Request& r) {
            const QUrlQuery form = r.form();
            const QString op = form.queryItemValue("op_type");
            // The catalogue request is looked up by its op_type, a layout request by the name it
            // asks for.
            const QString key = op == u"getcnamelist" ? op : form.queryItemValue("cname");
            test::LoopbackHttpServer::Response res;
            res.contentType = contentType_;
            // A key without an answer gives an empty body, which the window treats as nothing to
            // run, not as a failure.
            res.body = answers_.value(key).toUtf8();
            // Raw bytes take the place of the text answer, for bodies that are not UTF-8.
            if (raw_.contains(key))
                res.body = raw_.value(key);
            return res;
        });
    }
    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }
    int layoutRows(const QString& name) {
        return WQdb().scalar("select count(*) from wq_prn_dict where name=:n", {{"n", name}}).toInt();
    }
    // Stores a catalogue entry directly, so that the window has names to offer without a request
    // to the service.
    void addCatalogue(int id, const QString& name) {
        WQdb().execSql("insert into wq_dict (name,key_id,key_word) values ('JX_PRNHELP',:i,:w)",
                       {{"i", id}, {"w", name}});
    }
    // Names in the order the requests came in. A catalogue request would add an empty one, as it
    // has no cname.
    QStringList sentNames() const {
        QStringList names;
        for (const auto& r : server_.requests())
            names << r.form().queryItemValue("cname");
        return names;
    }

    test::LoopbackHttpServer server_;
    QHash<QString, QString> answers_;
    QHash<QString, QByteArray> raw_;
    QByteArray contentType_ = "text/html";
};

const QString kInsertA = QStringLiteral(
    "insert into wq_prn_dict (name,seq_no,item_name,field_name,item_len,item_type,item_align) values "
    "('PRN_WEB',1,'书名','book_name',50,'C','居左')");
const QString kInsertB = QStringLiteral(
    "insert into wq_prn_dict (name,seq_no,item_name,field_name,item_len,item_type,item_align) values "
    "('PRN_WEB',2,'定价','price',14,'F','居右')");

TEST_F(Fm_JxInetHelpTest, InitialisingSendsTheHighestIdAndStoresTheCatalogue) {
    // Covers both accepted forms of the insert, with and without a column list, a doubled quote
    // inside a literal, and blanks after the last semicolon, which must not count as a statement.
    answers_["getcnamelist"] =
        QStringLiteral("insert into wq_dict(name,key_id,key_word) values('JX_PRNHELP',1,'批销单格式');\n"
                       "insert into wq_dict values ('JX_PRNHELP', 2, '零售''小票');\r\n  ");
    TFm_JxInetHelp w;
    EXPECT_EQ(w.cb_SelList->currentText(), QStringLiteral("全部检查"));
    w.Btn_InitClick();
    ASSERT_EQ(server_.requests().size(), 1);
    const auto& first = server_.requests().at(0);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, "/bookip/getprninfo.php");
    EXPECT_EQ(first.header("accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(first.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(first.form().queryItemValue("op_type"), "getcnamelist");
    EXPECT_EQ(first.form().queryItemValue("max_id"), "0");
    EXPECT_EQ(w.Lbl_Msg->text(), QStringLiteral("初始化完毕"));
    EXPECT_EQ(count("select count(*) from wq_dict where name='JX_PRNHELP'"), 2);
    // Two names from the answer and the entry that stands for all of them.
    ASSERT_EQ(w.cb_SelList->count(), 3);
    // The entry with id 2 comes first, so the box is not ordered by id. The doubled quote has
    // become a single one.
    EXPECT_EQ(w.cb_SelList->itemText(1), QStringLiteral("零售'小票"));
    EXPECT_EQ(w.cb_SelList->currentText(), QStringLiteral("全部检查"));

    answers_["getcnamelist"].clear();
    w.Btn_InitClick();
    // max_id is the highest id stored so far: 0 for the empty catalogue, 2 after the first answer.
    EXPECT_EQ(server_.requests().at(1).form().queryItemValue("max_id"), "2");
}

TEST_F(Fm_JxInetHelpTest, AllNamesAskOneRequestEachInTheBoxsOrder) {
    // The & has to be escaped in the form, or the name would end after its first character.
    addCatalogue(1, QStringLiteral("甲&格式"));
    addCatalogue(2, QStringLiteral("乙格式"));
    TFm_JxInetHelp w;
    w.Btn_QueryClick();
    // The box still stands on the entry for all, which is itself not sent as a name.
    EXPECT_EQ(sentNames(), (QStringList{QStringLiteral("甲&格式"), QStringLiteral("乙格式")}));
    EXPECT_EQ(w.Lbl_Msg->text(), QStringLiteral("处理完毕"));

    // A typed name goes as it stands.
    server_.clearRequests();
    w.cb_SelList->setCurrentText(QStringLiteral("不在目录"));
    w.Btn_QueryClick();
    EXPECT_EQ(sentNames(), QStringList{QStringLiteral("不在目录")});
}

TEST_F(Fm_JxInetHelpTest, ALayoutRunsItsStatementsButNotThePieceAfterTheLastSemicolon) {
    // The second insert is cut off after 60 characters and has no semicolon, as when an answer
    // breaks off in transit. The delete and the first insert run; the rest is dropped without an
    // error, so one row is left.
    answers_["网上格式"] =
        QStringLiteral("delete from wq_prn_dict where name='PRN_WEB';") + kInsertA + u';' + kInsertB.left(60);
    TFm_JxInetHelp w;
    w.cb_SelList->setCurrentText(QStringLiteral("网上格式"));
    w.Btn_QueryClick();
    EXPECT_EQ(layoutRows("PRN_WEB"), 1);
    EXPECT_EQ(w.Lbl_Msg->text(), QStringLiteral("处理完毕"));

    // ";" inside a literal is text; an update of the layout is one of its forms.
    answers_["网上格式"] =
        QStringLiteral("update wq_prn_dict set item_name='书;名', item_len=60 where name='PRN_WEB' "
                       "and seq_no=1;");
    w.Btn_QueryClick();
    EXPECT_EQ(WQdb().scalar("select item_name from wq_prn_dict where name='PRN_WEB'").toString(),
              QStringLiteral("书;名"));
}

TEST_F(Fm_JxInetHelpTest, AFailingMiddleStatementLeavesTheLayoutAsItWas) {
    // The layout is there beforehand, so an undone delete can be told from one that stayed.
    WQdb().execSql(kInsertA);
    answers_["网上格式"] = QStringLiteral("delete from wq_prn_dict where name='PRN_WEB';") +
                           QStringLiteral("insert into wq_prn_dict (name,seq_no,item_name) values "
                                          "('PRN_WEB',1,'"
                                          "这一段文字远远超过了列的宽度这一段文字远远超过了列的宽度这一段文字"
                                          "远远超过了列的宽度这一段文字远远超过了列的宽度');") +
                           kInsertB + u';';
    TFm_JxInetHelp w;
    w.cb_SelList->setCurrentText(QStringLiteral("网上格式"));
    w.Btn_QueryClick();
    EXPECT_EQ(layoutRows("PRN_WEB"), 1);
    EXPECT_EQ(WQdb().scalar("select item_name from wq_prn_dict where name='PRN_WEB'").toString(),
              QStringLiteral("书名"));
    EXPECT_NE(w.Lbl_Msg->text(), QStringLiteral("处理完毕"));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("失败"))) << prompts->lastText().toStdString();
}

TEST_F(Fm_JxInetHelpTest, StatementsOutsideTheJobsFormsNeverRun) {
    // Gives the refused deletes and updates a row they could hit; a count of 1 afterwards also
    // shows that no insert got through.
    WQdb().execSql(kInsertA);
    const int books = count("select count(*) from wq_bookinfo");
    const QString adminPass = WQdb().scalar("select pass from wq_operator where id='01'").toString();
    // Many of these are close to an accepted form and break it in one point: another table, no
    // condition on the name, an added "or", "like" in place of "=", a change of the name itself, a
    // column not in the list, a select as the source, a trailing comment.
    const char* refused[] = {
        "drop table wq_bookinfo",
        "delete from wq_bookinfo",
        "update wq_operator set pass='x' where id='01'",
        "delete from wq_prn_dict",
        "delete from wq_prn_dict where seq_no=1",
        "delete from wq_prn_dict where name='PRN_WEB' or 1=1",
        "update wq_prn_dict set item_len=1 where name like 'P%'",
        "update wq_prn_dict set name='X' where name='PRN_WEB'",
        "insert into wq_prn_dict (name,pass) values ('PRN_WEB','x')",
        "insert into wq_prn_dict (name,seq_no) select name,seq_no from wq_prn_dict",
        "delete from wq_prn_dict where name='PRN_WEB' -- comment",
        "execute block as begin delete from wq_bookinfo; end",
    };
    TFm_JxInetHelp w;
    w.cb_SelList->setCurrentText(QStringLiteral("网上格式"));
    for (const char* s : refused) {
        SCOPED_TRACE(s);
        // The check is called directly with the whole statement first, then reached through the
        // window. The two differ for the execute block, whose inner semicolon splits it in the
        // answer.
        EXPECT_FALSE(AcceptRemoteStatement(QString::fromUtf8(s), RemoteJob::Layout).has_value());
        // The semicolon is needed here: a last piece without one is dropped before any check, and
        // no refusal would be shown.
        answers_["网上格式"] = QString::fromUtf8(s) + u';';
        // Cleared so that the text checked below comes from this click and not from the statement
        // before.
        prompts->clear();
        w.Btn_QueryClick();
        EXPECT_EQ(layoutRows("PRN_WEB"), 1);
        EXPECT_NE(w.Lbl_Msg->text(), QStringLiteral("处理完毕"));
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("不接受")))
            << prompts->lastText().toStdString();
    }
    EXPECT_EQ(count("select count(*) from wq_bookinfo"), books);
    EXPECT_EQ(WQdb().scalar("select pass from wq_operator where id='01'").toString(), adminPass);
    // The catalogue takes JX_PRNHELP entries only; a refused entry is counted, the rest run.
    const RemoteRunReport r =
        RunRemoteAnswer("insert into wq_dict(name,key_id,key_word) values('WQ_BOOKSELF',9,'x');"
                        "insert into wq_dict(name,key_id,key_word) values('JX_PRNHELP',9,'y');",
                        RemoteJob::Catalogue);
    // A catalogue answer goes on past a refused entry, and the report counts the two kinds
    // separately.
    EXPECT_EQ(r.run, 1);
    EXPECT_EQ(r.refused, 1);
}

TEST_F(Fm_JxInetHelpTest, UnreachableSilentOrFailingServiceIsToldAndNothingChanges) {
    addCatalogue(1, QStringLiteral("甲格式"));
    struct Case {
        const char* what;
        std::function<void(test::LoopbackHttpServer&)> setUp;
        const char* says;
    };
    // The order matters, as the cases share one server: the second has to end the first one's
    // silence, and the third stops the server, which is not started again.
    const Case cases[] = {
        {"silent", [](test::LoopbackHttpServer& s) { s.setHang(true); }, "没有应答"},
        {"error status",
         [](test::LoopbackHttpServer& s) {
             s.setHang(false);
             s.setHandler([](const auto&) {
                 return test::LoopbackHttpServer::Response{500, "text/html", "x"};
             });
         },
         "HTTP 500"},
        {"gone", [](test::LoopbackHttpServer& s) { s.stop(); }, "无法连接"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp(server_);
        TFm_JxInetHelp w;
        // Set before the first click, so that each silent request costs half a second.
        w.TimeoutMs = 500;
        prompts->clear();
        QElapsedTimer clock;
        clock.start();
        w.Btn_InitClick();
        EXPECT_TRUE(prompts->lastText().contains(QString::fromUtf8(c.says)))
            << prompts->lastText().toStdString();
        // Only the silent service has to use up the time limit; an error status or a refused
        // connection may be told at once.
        if (QByteArray(c.what) == "silent") {
            EXPECT_GE(clock.elapsed(), w.TimeoutMs) << "the service gets all its time";
        }
        EXPECT_TRUE(prompts->lastText().contains(server_.hostAndPort()));
        prompts->clear();
        w.Btn_QueryClick();
        EXPECT_TRUE(prompts->lastText().contains(QString::fromUtf8(c.says)));
        EXPECT_NE(w.Lbl_Msg->text(), QStringLiteral("处理完毕"));
        // The one entry added at the start is still there, so the failed request neither removed
        // nor added any.
        EXPECT_EQ(count("select count(*) from wq_dict where name='JX_PRNHELP'"), 1);
    }
}

TEST_F(Fm_JxInetHelpTest, WithoutTheHostSettingNothingIsSent) {
    // Takes back the host that SetUp stored, before the window is built.
    core::SetConfigValue("TRANSSEL_JXNETURL", "");
    TFm_JxInetHelp w;
    w.Btn_InitClick();
    EXPECT_TRUE(prompts->lastText().contains("TRANSSEL_JXNETURL"));
    w.Btn_QueryClick();
    // Covers both clicks: neither the catalogue nor the layout request reached the server.
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(Fm_JxInetHelpTest, AGbkAnswerNamedOrNotStoresTheRightNames) {
    const QString sql =
        QStringLiteral("insert into wq_dict(name,key_id,key_word) values('JX_PRNHELP',%1,'批销单格式');");
    QStringEncoder gbk("GBK");
    // The second type names no charset, so there the encoding has to be recognised from the bytes
    // themselves.
    for (const char* type : {"text/html; charset=GBK", "text/html"}) {
        SCOPED_TRACE(type);
        // Each round stores the same entry, so the one before is removed; otherwise the name read
        // below could be left over from it.
        WQdb().execSql("delete from wq_dict where name='JX_PRNHELP'");
        contentType_ = type;
        // Encoded here and passed as raw bytes, because the handler turns the text answers into
        // UTF-8.
        raw_["getcnamelist"] = gbk.encode(sql.arg(1));
        TFm_JxInetHelp w;
        w.Btn_InitClick();
        EXPECT_EQ(WQdb().scalar("select key_word from wq_dict where name='JX_PRNHELP'").toString(),
                  QStringLiteral("批销单格式"));
    }
    // The opposite case: UTF-8 bytes without a named charset are still read as UTF-8, so GBK is
    // not simply assumed when none is given.
    EXPECT_EQ(DecodeAnswer(QStringLiteral("格式").toUtf8(), "text/plain"), QStringLiteral("格式"));
}

} // namespace
