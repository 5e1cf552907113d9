// The keys of the analysis windows: Esc closes the window from its boxes, Enter moves on from a
// plain box and runs a box's own action where it has one.
#include "core/BookCodes.h"
#include "core/Settings.h"
#include "stock/ClassToTForm.h"
#include "stock/LibTotCalForm.h"
#include "stock/SaleAnalyzingForm.h"
#include "stock/StockFixture.h"
#include "stock/TotCheckForm.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowKeys.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace stock;

namespace {

class AnalysisKeysTest : public test::StockTest {
protected:
    test::ScriptedPromptsGuard prompts;
};

TEST_F(AnalysisKeysTest, EscClosesAndEnterMovesOnFromAPlainBox) {
    struct Case {
        const char* window;
        std::function<QWidget*()> make;
        const char* box; // a box whose Enter only moves on
    };
    const Case cases[] = {
        {"ClassToT", [] { return new TFM_ClassToT; }, "cb_ClassType"},
        {"TotCheck", [] { return new TFM_TotCheck; }, "Et_LastLibNum"},
        {"LibTotCal", [] { return new TFM_LibTotCal; }, "Et_AvgDisc"},
        {"SaleAnalyzing", [] { return new TSaleAnalyzingForm; }, "Et_OrderNo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QPointer<QWidget> w = c.make();
        test::ExpectEnterMovesOnAndEscCloses(w, c.box);
        delete w.data();
    }
}

TEST_F(AnalysisKeysTest, EnterInTheCodeBoxTurnsAnIssnBarcodeIntoTheIssnAndMovesOn) {
    core::SetConfigValue(QStringLiteral("USE13ISSNCOV8"), QStringLiteral("1"));
    QPointer<TSaleAnalyzingForm> w = new TSaleAnalyzingForm;
    test::ShowActive(w);
    auto* isbn = w->findChild<QLineEdit*>(QStringLiteral("Et_ISBN"));
    ASSERT_NE(isbn, nullptr);
    const QString code = QStringLiteral("9771671216009");
    isbn->setText(code);
    isbn->setFocus();
    QTest::keyClick(isbn, Qt::Key_Return);
    EXPECT_EQ(isbn->text(), core::EanToIssn(code));
    EXPECT_NE(isbn->text(), code);
    EXPECT_FALSE(isbn->hasFocus());
    delete w.data();
}

} // namespace
