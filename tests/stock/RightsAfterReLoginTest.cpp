// The stock windows left open when another operator logs in decide again what they took from
// the rights of the operator who opened them.
#include "StockFixture.h"
#include "core/RunState.h"
#include "stock/BookInFindForm.h"
#include "stock/CheckForm.h"
#include "stock/LibQueryForm.h"

#include <QCheckBox>
#include <QPushButton>
#include <functional>
#include <memory>

namespace {

class RightsAfterReLoginTest : public test::StockTest {};

TEST_F(RightsAfterReLoginTest, TheStockWindowsFollowTheOperatorLoggedInNow) {
    // Made while "01", who holds every right, is logged in.
    auto check = std::make_unique<stock::TCheckForm>();
    auto orders = std::make_unique<stock::TBookInFindForm>();
    auto records = std::make_unique<stock::TLibQueryForm>(true);
    struct Case {
        const char* window;
        const char* right;
        core::IOperatorRights* target;
        std::function<bool()> offered; // whether the window offers the action
    };
    const Case cases[] = {
        {"盘点 开始", "LIBCHECK", check.get(), [&] { return check->BTN_Start->isEnabled(); }},
        {"盘点 保存", "LIBCHECK", check.get(), [&] { return check->BTN_Inventory->isEnabled(); }},
        {"单据查询 删单不变库存", "UNMODILIB_DELE", orders.get(),
         [&] { return orders->cbx_UnDoLib->isEnabled(); }},
        {"盘盈亏历史查询 删除", "LIBCHECK", records.get(),
         [&] { return !records->Btn_DelCheckRec->isHidden(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.right);
        EXPECT_TRUE(c.offered());
        core::G().Gs_OperatorId = "02"; // no rights at all
        c.target->OperatorChanged();
        EXPECT_FALSE(c.offered());
        core::G().Gs_OperatorId = "01";
        c.target->OperatorChanged();
        EXPECT_TRUE(c.offered());
    }
}

} // namespace
