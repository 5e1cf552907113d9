/*
 * Holds the fixed table of operator rights and answers three questions from it: the whole table,
 * the rows of one list, and the caption of one code. The table is constant and lives as long as
 * the program, so the two span functions hand out views into it without copying. Both the order of
 * the rows and the spelling of the codes carry meaning: the first decides what a list contains,
 * the second whether a stored right is found.
 */
#include "core/RightCodes.h"

#include <algorithm>
#include <array>

namespace core {

namespace {

// The rows run without gaps: Input is No. 1 to 21, Select 22 to 46, Modify 47 to 79, Delete 80 to
// 100 and Other 101 to 112. A new row belongs inside its list's run, with the numbers after it
// moved up and the array size raised; a size larger than the rows compiles but leaves zeroed
// entries at the end. Codes are matched as stored text, so respelling one, even TIMELIMT_INPUT,
// cuts it off from rights already saved. The list field decides the group, not the suffix:
// TRANS_SELE belongs to Other. Captions may repeat, as No. 17 and 41 do, so they cannot serve as
// keys.
constexpr std::array<RightCode, 112> kRightCodes{{
    {1, RightList::Input, "BOOKIN_INPUT", "进货录入"},
    {2, RightList::Input, "BOOKOUT_INPUT", "批销录入"},
    {3, RightList::Input, "RECEIVEORDER_INPUT", "收订录入"},
    {4, RightList::Input, "MADEORDER_INPUT", "报订录入"},
    {5, RightList::Input, "BOOKBACK_INPUT", "退货录入"},
    {6, RightList::Input, "RECEIVEMONEY_INPUT", "收款录入"},
    {7, RightList::Input, "PAYMONEY_INPUT", "付款录入"},
    {8, RightList::Input, "TRANSFERSTORE_INPUT", "转仓录入"},
    {9, RightList::Input, "BOOKDIST_INPUT", "分发录入"},
    {10, RightList::Input, "BOOKSALE_INPUT", "零售录入"},
    {11, RightList::Input, "BOOKINFO_INPUT", "书目录入"},
    {12, RightList::Input, "PROVIDER_INPUT", "供应商录入"},
    {13, RightList::Input, "CLIENT_INPUT", "客户录入"},
    {14, RightList::Input, "ONLYSALE_INPUT", "仅限零售"},
    {15, RightList::Input, "BOOKRENT_INPUT", "租借录入"},
    {16, RightList::Input, "BOOKDISTBACK_INPUT", "分发退货录入"},
    {17, RightList::Input, "TIMELIMT_INPUT", "不受时限限制"},
    {18, RightList::Input, "MONEYPAYPRE_INPUT", "预收预付录入"},
    {19, RightList::Input, "SALEPAYPRE_INPUT", "零售预收录入"},
    {20, RightList::Input, "ININVOICE_INPUT", "进货发票录入"},
    {21, RightList::Input, "OUTINVOICE_INPUT", "批销发票录入"},
    {22, RightList::Select, "QUERYORDER", "单据查询"},
    {23, RightList::Select, "BOOKIN_SELE", "进货查询"},
    {24, RightList::Select, "BOOKOUT_SELE", "销售查询"},
    {25, RightList::Select, "BOOKSALE_SELE", "零售查询"},
    {26, RightList::Select, "RECEIVEORDER_SELE", "收订查询"},
    {27, RightList::Select, "MADEORDER_SELE", "报订查询"},
    {28, RightList::Select, "BOOKBACK_SELE", "退货查询"},
    {29, RightList::Select, "RECEIVEMONEY_SELE", "收款查询"},
    {30, RightList::Select, "PAYMONEY_SELE", "付款查询"},
    {31, RightList::Select, "TRANSFERSTORE_SELE", "转仓查询"},
    {32, RightList::Select, "BOOKDIST_SELE", "分发查询"},
    {33, RightList::Select, "ORDERINCANCEL_SELE", "进报退转废单查询"},
    {34, RightList::Select, "ORDEROUTCANCEL_SELE", "销订退分废单查询"},
    {35, RightList::Select, "BOOKRENT_SELE", "租借查询"},
    {36, RightList::Select, "PROVIDER_SELE", "供应商查询"},
    {37, RightList::Select, "CLIENT_SELE", "客户查询"},
    {38, RightList::Select, "MEMBER_SELE", "会员查询"},
    {39, RightList::Select, "BOOKDISTBACK_SELE", "分发退货查询"},
    {40, RightList::Select, "SUBSTOREDATA_SELE", "分店数据查询"},
    {41, RightList::Select, "TIMELIMT_SELE", "不受时限限制"},
    {42, RightList::Select, "MONEYPAYPRE_SELE", "预收预付查询"},
    {43, RightList::Select, "SALEPAYPRE_SELE", "零售预收查询"},
    {44, RightList::Select, "MONEYPFDTL_SELE", "毛利成本详细查询"},
    {45, RightList::Select, "ININVOICE_SELE", "进货发票查询"},
    {46, RightList::Select, "OUTINVOICE_SELE", "批销发票查询"},
    {47, RightList::Modify, "BOOKIN_MODI", "进货修改"},
    {48, RightList::Modify, "BOOKOUT_MODI", "销售修改"},
    {49, RightList::Modify, "RECEIVEORDER_MODI", "收订修改"},
    {50, RightList::Modify, "MADEORDER_MODI", "报订修改"},
    {51, RightList::Modify, "BOOKBACK_MODI", "退货修改"},
    {52, RightList::Modify, "RECEIVEMONEY_MODI", "收款/发票修改"},
    {53, RightList::Modify, "PAYMONEY_MODI", "付款/发票修改"},
    {54, RightList::Modify, "TRANSFERSTORE_MODI", "转仓修改"},
    {55, RightList::Modify, "BOOKDIST_MODI", "分发修改"},
    {56, RightList::Modify, "INUPDATEPRICE", "进货单价修改"},
    {57, RightList::Modify, "OUTUPDATEPRICE", "销售单价修改"},
    {58, RightList::Modify, "BOOKINFO_MODI", "书目资料修改"},
    {59, RightList::Modify, "UPDATEDISCOUNT", "零售折扣修改"},
    {60, RightList::Modify, "PROVIDER_MODI", "供应商资料删改"},
    {61, RightList::Modify, "CLIENT_MODI", "客户资料删改"},
    {62, RightList::Modify, "MEMBER_MODI", "会员资料删改"},
    {63, RightList::Modify, "TRANSORDER_MODI", "已传送单据修改"},
    {64, RightList::Modify, "BOOKDISTBACK_MODI", "分发退货修改"},
    {65, RightList::Modify, "ORDERMMSTSNORM_MODI", "收订分发正常状态修改"},
    {66, RightList::Modify, "ORDERMEMOSTS2_MODI", "单据明细状态修改2"},
    {67, RightList::Modify, "TIMELIMT_MODI", "删改不受时限限制"},
    {68, RightList::Modify, "CHECKEDORDER_MODI", "已核单据修改状态"},
    {69, RightList::Modify, "TELLMSGOUT_MODI", "回告报订"},
    {70, RightList::Modify, "TELLMSGIN_MODI", "回告收订"},
    {71, RightList::Modify, "MEMBERTOTMONEY_MODI", "会员积分修改"},
    {72, RightList::Modify, "MEMBERALONEPASS_MODI", "会员消费密码修改"},
    {73, RightList::Modify, "ORDERADDMESG_MODI", "总单备注附加信息修改"},
    {74, RightList::Modify, "ORDERADDMESG1_MODI", "总单附加信息1修改"},
    {75, RightList::Modify, "ORDERADDMESG2_MODI", "总单附加信息2修改"},
    {76, RightList::Modify, "PAYORDERINVOICE_MODI", "发票单发票号修改"},
    {77, RightList::Modify, "UPTLOADDISCOUNT_MODI", "仅修改进货明细折扣"},
    {78, RightList::Modify, "UPTSELLDISCOUNT_MODI", "仅修改批销明细折扣"},
    {79, RightList::Modify, "MONEYPAYPRE_MODI", "预收预付修改"},
    {80, RightList::Delete, "BOOKIN_DELE", "进货删除"},
    {81, RightList::Delete, "BOOKOUT_DELE", "销售删除"},
    {82, RightList::Delete, "RECEIVEORDER_DELE", "收订删除"},
    {83, RightList::Delete, "MADEORDER_DELE", "报订删除"},
    {84, RightList::Delete, "BOOKBACK_DELE", "退货删除"},
    {85, RightList::Delete, "RECEIVEMONEY_DELE", "收款删除"},
    {86, RightList::Delete, "PAYMONEY_DELE", "付款删除"},
    {87, RightList::Delete, "TRANSFERSTORE_DELE", "转仓删除"},
    {88, RightList::Delete, "BOOKDIST_DELE", "分发删除"},
    {89, RightList::Delete, "ORDERINCANCEL_DELE", "进报退转废单删除"},
    {90, RightList::Delete, "ORDEROUTCANCEL_DELE", "销订退分废单删除"},
    {91, RightList::Delete, "BOOKRENT_DELE", "租借删除"},
    {92, RightList::Delete, "MONEYPAYPRE_DELE", "预收预付款删除"},
    {93, RightList::Delete, "MONEYPAYOTHER_DELE", "其它费用删除"},
    {94, RightList::Delete, "TRANSORDER_DELE", "已传送单据删除"},
    {95, RightList::Delete, "BOOKINFO_DELE", "书目删除"},
    {96, RightList::Delete, "BOOKDISTBACK_DELE", "分发退货删除"},
    {97, RightList::Delete, "UNMODILIB_DELE", "删单不变库存"},
    {98, RightList::Delete, "INVENTORY_DELE", "删除盘点记录"},
    {99, RightList::Delete, "ININVOICE_DELE", "进货发票删除"},
    {100, RightList::Delete, "OUTINVOICE_DELE", "批销发票删除"},
    {101, RightList::Other, "OPERATOR_SET", "人员权限"},
    {102, RightList::Other, "SYSTEM_SET", "系统设置"},
    {103, RightList::Other, "FST_LIB", "设计期初"},
    {104, RightList::Other, "PRN_CLIENT", "通讯名录"},
    {105, RightList::Other, "COUNT_LIB", "盘点处理"},
    {106, RightList::Other, "BROW_LOG", "日志查询"},
    {107, RightList::Other, "BACKUPDATA", "备份恢复"},
    {108, RightList::Other, "CLASSCHECK", "类别结算"},
    {109, RightList::Other, "ALLCHECK", "全部结算"},
    {110, RightList::Other, "LIBCHECK", "库存盘点"},
    {111, RightList::Other, "DATAMERGE", "合并资料"},
    {112, RightList::Other, "TRANS_SELE", "传送选择"},
}};

} // namespace

// The span points straight at the static table, so callers may keep it, and the row at index i has
// No. i + 1.
std::span<const RightCode> RightCodes() {
    return kRightCodes;
}

std::span<const RightCode> RightCodesOf(RightList list) {
    // Each list is one run of the table, so its codes are a sub-span.
    const auto first = std::find_if(kRightCodes.begin(), kRightCodes.end(),
                                    [list](const RightCode& r) { return r.list == list; });
    // The search starts at first and stops at the first row of a different list. For Select, first
    // is No. 22 and last is No. 47, which gives 25 rows; for Other no such row follows, so last is
    // the table's end. A row placed outside its list's run would be left out without any error.
    const auto last =
        std::find_if(first, kRightCodes.end(), [list](const RightCode& r) { return r.list != list; });
    // A list value with no rows leaves both iterators at the end, which makes an empty span.
    return {first, last};
}

// Scans the table for an exact, case-sensitive match: "BOOKIN_INPUT" gives "进货录入", while
// "bookin_input" gives an empty string. HasRight falls back on this when the operator's row is
// missing or has a blank name, so a code added there without a row here would show a refusal with
// empty brackets.
QString RightCaption(const QString& code) {
    for (const RightCode& r : kRightCodes)
        if (code == QLatin1String(r.code))
            return QString::fromUtf8(r.caption);
    return {};
}

} // namespace core
