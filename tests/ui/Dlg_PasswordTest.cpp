// The supervisor's password dialog, driven from the keyboard.
#include "ui/Dlg_Password.h"
#include "support/DbFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ui::TDlg_Password;

namespace {
class Dlg_PasswordTest : public test::NoDbTest {};
} // namespace

TEST_F(Dlg_PasswordTest, EnterWalksToOkAndEscCancels) {
    TDlg_Password d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "密码校验");
    EXPECT_EQ(d.Et_Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.focusWidget(), d.Et_ID);
    // The ID is typed with blanks on both sides and the password with one after it. The checks at
    // the end trim both texts, so they hold whether or not the dialog strips blanks itself.
    QTest::keyClicks(d.Et_ID, " 05 ");
    QTest::keyClick(d.Et_ID, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.Et_Password);
    EXPECT_TRUE(d.isVisible());
    QTest::keyClicks(d.Et_Password, "old ");
    // Enter in either box moves the focus on and must leave the dialog open; it is Enter on the
    // button that accepts.
    QTest::keyClick(d.Et_Password, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.OKBtn);
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.OKBtn, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Et_ID->text().trimmed(), "05");
    EXPECT_EQ(d.Et_Password->text().trimmed(), "old");

    TDlg_Password cancelled;
    cancelled.show();
    QTest::keyClick(cancelled.Et_ID, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}
