// The keys of the accounts windows: Esc closes the window from its boxes, Enter moves on from a
// plain box and looks the typed partner code up in the partner box.
#include "accounts/FM_Account.h"
#include "accounts/FM_CompAccount.h"
#include "accounts/FM_FstOrder.h"
#include "accounts/FM_MoneyPfDtl.h"
#include "accounts/FM_PayOther.h"
#include "accounts/MonthCheckForm.h"
#include "core/RunState.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowKeys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace accounts;

namespace {

// Signs an operator in and stores partner 5 for the current store before each test, so that the
// windows are built with an operator set and the typed code 5 has a row to find.
class AccountsKeysTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:s,5,'C','新华书店','','0')",
            {{"s", core::G().Gs_StoreNo}});
    }
    // A member, so the scripted prompts are in place for the whole test body, including the
    // windows' closing.
    test::ScriptedPromptsGuard prompts;
};

TEST_F(AccountsKeysTest, EscClosesAndEnterMovesOnFromAPlainBox) {
    struct Case {
        const char* window;
        std::function<QWidget*()> make;
        const char* box; // a box whose Enter only moves on
    };
    // Factories rather than ready windows: each window is built inside the loop, after SetUp has
    // prepared the database and after the previous window is gone.
    const Case cases[] = {
        {"Account", [] { return new TFM_Account; }, "Et_NameMatch"},
        {"CompAccount", [] { return new TFM_CompAccount; }, "DTP_From"},
        {"FstOrder", [] { return new TFM_FstOrder; }, "Et_MoneyM"},
        {"MoneyPfDtl", [] { return new TFM_MoneyPfDtl; }, "Et_OrderNoOut"},
        {"PayOther", [] { return new TFM_PayOther; }, "CT_Money"},
        {"MonthCheck", [] { return new TMonthCheckForm; }, "DTP_DBeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // QPointer turns null if the window destroys itself on closing, which makes the delete
        // below a harmless delete of null; a window that is merely hidden is still freed there.
        QPointer<QWidget> w = c.make();
        test::ExpectEnterMovesOnAndEscCloses(w, c.box);
        delete w.data();
    }
}

TEST_F(AccountsKeysTest, EnterInThePartnerCodeLooksThePartnerUp) {
    {
        QPointer<TFM_Account> w = new TFM_Account;
        test::ShowActive(w);
        w->CT_Client_ID->setText(QStringLiteral("5"));
        // A real key press on the box, so the test covers the way from the key to the lookup and
        // not just the lookup method.
        QTest::keyClick(w->CT_Client_ID, Qt::Key_Return);
        EXPECT_EQ(w->Ii_ClientId, 5);
        EXPECT_TRUE(w->ClientNameFind->currentText().contains(QStringLiteral("新华书店")));
        delete w.data();
    }
    {
        QPointer<TFM_CompAccount> w = new TFM_CompAccount;
        test::ShowActive(w);
        w->CT_Client_ID->setText(QStringLiteral("5"));
        QTest::keyClick(w->CT_Client_ID, Qt::Key_Return);
        EXPECT_EQ(w->Ii_ClientID, 5);
        // The name box must show the partner as well as the id being set; contains() leaves room
        // for other text around the name.
        EXPECT_TRUE(w->CT_Client_Name->currentText().contains(QStringLiteral("新华书店")));
        delete w.data();
    }
}

} // namespace
