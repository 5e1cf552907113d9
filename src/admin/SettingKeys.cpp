/*
 * Describes the settings pages as tables and saves their values in one go. Each table row ties a
 * stored key to a control, to the place it is kept (configuration or registry) and, for some, to a
 * member of the shared core::RunState. ReadSetting fetches one value; changed values are queued in
 * a SettingsWrite, and commitWith writes them all and then refreshes RunState through UpdateCache.
 * Nothing here converts or checks what the user typed, so a value must already be in its stored
 * form when it is queued.
 */
#include "admin/SettingKeys.h"

#include "core/Registry.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <algorithm>
#include <stdexcept>

namespace admin {

namespace {

using F = SettingKey::Form;
using S = SettingKey::Store;
using C = SettingKey::Check;
using RS = core::RunState;

// Designated initialisers must follow the order in which SettingKey declares its fields; what a
// row leaves out takes the declared default. The cache fields are pointers to members, so the
// table needs no RunState object until UpdateCache applies them. PROFIT_CAL has the Index form but
// a text cache, so its index is held as text, while FSTLIBDISCOUNT is cached as a double: "0.65"
// becomes 0.65. MACHINE_NO is the one row here kept in the registry.
const SettingKey kSystemParam[] = {
    {.key = "DEF_USEBOOKCODE",
     .control = "CB_DefBookCode",
     .form = F::Choice,
     .shownDefault = "ISBN",
     .textCache = &RS::DEF_USEBOOKCODE},
    {.key = "LIB_POSITION", .control = "cbx_libposition", .textCache = &RS::LIB_POSITION},
    {.key = "BOOK_MEDIA", .control = "cbx_BookMedia", .textCache = &RS::BOOK_MEDIA},
    {.key = "PROFCALUSEINDISC", .control = "cbx_ProfCalUseInDiscount", .textCache = &RS::PROFCALUSEINDISC},
    {.key = "BUSI_TYPE",
     .control = "cb_busitype",
     .form = F::Choice,
     .shownDefault = "图书",
     .textCache = &RS::BUSI_TYPE},
    {.key = "MACHINE_NO",
     .control = "LET_MachineNo",
     .store = S::Registry,
     .form = F::Text,
     .shownDefault = "",
     .textCache = &RS::MACHINE_NO},
    {.key = "LIBWINSIGN", .control = "LET_LIBWINSIGN", .form = F::Typed, .shownDefault = ""},
    {.key = "PROFIT_CAL", .control = "cb_ProfitCal", .form = F::Index, .textCache = &RS::PROFIT_CAL},
    {.key = "SELLQRYINDISCOUNT", .control = "cb_SellQryInDiscount", .form = F::Index},
    {.key = "USESAVEINUPTINDISC", .control = "cbx_SaveInUptInDisc"},
    {.key = "FSTLIBDISCOUNT",
     .control = "Et_FstLibDiscount",
     .form = F::Text,
     .shownDefault = "1.0",
     .blankAs = "1.0",
     .check = C::Number,
     .caption = "无进货史毛利计算及检查使用平均进货折扣",
     .numberCache = &RS::FSTLIBDISCOUNT},
};

// ORDERHEADSEL is the one row with the inverted form. The same text goes to the store and to the
// cache, so the inversion has to be done before the value is queued. The letter keys pair with
// numbered controls only through this table (ORDERHEADI with LE_OrderHead1, ORDERHEADB with
// LE_OrderHead2), in no alphabetical order; shifting one column would save prefixes under the
// wrong keys. ORDERSEQTYPE is cached as an int, and the letter keys have no cache.
const SettingKey kOrderNum[] = {
    {.key = "ORDERHEADSEL",
     .control = "cbx_OrderHead",
     .form = F::InvertedFlag,
     .textCache = &RS::ORDERHEADSEL},
    {.key = "USECLIENTONO", .control = "cbx_UseclientOno", .textCache = &RS::USECLIENTONO},
    {.key = "USESALEOPERATORORDERNO",
     .control = "cbx_UseSaleOperatorOrderNo",
     .textCache = &RS::USESALEOPERATORORDERNO},
    {.key = "ORDERHEAD",
     .control = "LE_OrderHead",
     .form = F::Text,
     .shownDefault = "",
     .textCache = &RS::ORDERHEAD},
    {.key = "CLIENTORDERHEAD",
     .control = "LE_ClientOrderHead",
     .form = F::Text,
     .shownDefault = "",
     .textCache = &RS::CLIENTORDERHEAD},
    {.key = "ORDERSEQTYPE", .control = "RG_OrderSeqType", .form = F::Index, .intCache = &RS::ORDERSEQTYPE},
    {.key = "ORDERHEADI", .control = "LE_OrderHead1", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADB", .control = "LE_OrderHead2", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADX", .control = "LE_OrderHead3", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADL", .control = "LE_OrderHead4", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADS", .control = "LE_OrderHead5", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADC", .control = "LE_OrderHead6", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADY", .control = "LE_OrderHead7", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADA", .control = "LE_OrderHead8", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADP", .control = "LE_OrderHead9", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADG", .control = "LE_OrderHead10", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADD", .control = "LE_OrderHead11", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADK", .control = "LE_OrderHead12", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADR", .control = "LE_OrderHead13", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADE", .control = "LE_OrderHead14", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADF", .control = "LE_OrderHead15", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADM", .control = "LE_OrderHead16", .form = F::Text, .shownDefault = ""},
    {.key = "ORDERHEADN", .control = "LE_OrderHead17", .form = F::Text, .shownDefault = ""},
    {.key = "SELFBARHEAD", .control = "LE_SelfBarHead", .form = F::Text, .shownDefault = "5"},
};

// The POS_ rows are all kept in the registry, since ports and printers such as COM1 or LPT1 belong
// to one machine; the other rows go to the configuration. The prefix alone does nothing: a new row
// needs its own S::Registry. PRN_ORDERREMARKMAX is cached as an int, so "80" becomes 80, but
// "80.5" would become 0; hence the Whole check. The PRN_MARK texts are single values, colons
// included, and are not split here.
const SettingKey kPrint[] = {
    {.key = "PRN_ORDERTYPE", .control = "RG_PrnOrderType", .form = F::Index, .intCache = &RS::PRN_ORDERTYPE},
    {.key = "PRN_TAILSELL", .control = "Et_PrnTailSell", .form = F::Text, .shownDefault = ""},
    {.key = "PRN_TAILSALE", .control = "Et_PrnTailSale", .form = F::Text, .shownDefault = "欢迎惠顾"},
    {.key = "PRN_TAILORDE", .control = "Et_PrnTailOrde", .form = F::Text, .shownDefault = ""},
    {.key = "PRN_TAILBACK", .control = "Et_PrnTailBack", .form = F::Text, .shownDefault = ""},
    {.key = "PRN_TAILRECV", .control = "Et_PrnTailRecv", .form = F::Text, .shownDefault = ""},
    {.key = "PRN_ORDERREMARKMAX",
     .control = "Et_PrnOrderRemarkMax",
     .form = F::Text,
     .shownDefault = "80",
     .blankAs = "80",
     .check = C::Whole,
     .caption = "单据总单备注打印折行字数",
     .intCache = &RS::PRN_ORDERREMARKMAX},
    {.key = "PRN_MARKSELL",
     .control = "Et_PrnMarkSell",
     .form = F::Text,
     .shownDefault = "制单:发货:复核:收货人"},
    {.key = "PRN_MARKIN", .control = "Et_PrnMarkIn", .form = F::Text, .shownDefault = "制单:复核"},
    {.key = "PRN_MARKMONEY", .control = "Et_PrnMarkMoney", .form = F::Text, .shownDefault = "制单:收款"},
    {.key = "PRN_MARKOTHER", .control = "Et_PrnMarkOther", .form = F::Text, .shownDefault = "制单"},
    {.key = "RMKHEAD_COV", .control = "Et_RmkHead_Cov", .form = F::Text, .shownDefault = ""},
    {.key = "RMKHEAD_NOCOV", .control = "Et_RmkHead_NoCov", .form = F::Text, .shownDefault = ""},
    {.key = "POS_PAGETAILHEAD", .control = "cbx_PrnPageTailHead", .store = S::Registry},
    {.key = "PRNINSHOWMESG", .control = "cbx_PrnInShowMesg"},
    {.key = "PRNSALEDISCOUNT", .control = "cbx_PrnSaleDiscount"},
    {.key = "PRNMEMPREMONEY", .control = "cbx_PrnMemPreMoney"},
    {.key = "POS_PRNDOUBLE", .control = "cbx_PrnPageDouble", .store = S::Registry},
    {.key = "POS_PAGESIZE57", .control = "cbx_PrnPageSize57", .store = S::Registry},
    {.key = "POS_MONEYBOX", .control = "cbx_MoneyBox", .store = S::Registry},
    {.key = "POS_LEDDRVTYPE",
     .control = "cb_LedDrvType",
     .store = S::Registry,
     .form = F::Choice,
     .shownDefault = "打印驱动"},
    {.key = "POS_CUSTLED", .control = "cbx_CustLed", .store = S::Registry},
    {.key = "POS_DISPLAY", .control = "cbx_PosDisplay", .store = S::Registry},
    {.key = "POS_CUSTLEDPORT",
     .control = "cb_PosLedPort",
     .store = S::Registry,
     .form = F::Choice,
     .shownDefault = "COM1"},
    {.key = "POS_COMPRINTER", .control = "cbx_PosPrinter", .store = S::Registry},
    {.key = "POS_PRNPORT",
     .control = "cb_PosPrnPort",
     .store = S::Registry,
     .form = F::Choice,
     .shownDefault = "LPT1"},
    {.key = "NOTPRNSALE", .control = "cbx_NotPrnSale"},
    {.key = "PRNSALEAUTO", .control = "cbx_PrnSaleAuto"},
    {.key = "PRNSELLAUTO", .control = "cbx_PrnSellAuto"},
    {.key = "PRNORDERAVGDISC", .control = "cbx_PrnOrderAvgDisc", .textCache = &RS::PRNORDERAVGDISC},
    {.key = "PRNORDERMONEYNO", .control = "cbx_PrnOrderMoneyNo", .textCache = &RS::PRNORDERMONEYNO},
    {.key = "POS_PRNTERINDEX",
     .control = "cb_Printers",
     .store = S::Registry,
     .form = F::Choice,
     .shownDefault = ""},
    {.key = "POS_FIXPRNWIDTH",
     .control = "Et_FixPrnWidth",
     .store = S::Registry,
     .form = F::Text,
     .blankAs = "0",
     .check = C::Whole,
     .caption = "小票固定打印宽度"},
};

// No row here has a cache, so saving changes only the stored value, and code that needs it must
// read it again. DIALTIME carries "30" as its default but "0" for a blank, while TRANS_UPDESCLIBNO
// has "1" for both, so the two fields cannot be merged into one. ConnectionName is the one key in
// mixed case; it is handed on exactly as spelled. In the INTERBASEPATH default each doubled
// backslash stands for one in the value.
const SettingKey kDial[] = {
    {.key = "TRANS_UPCOVORDERTYPE", .control = "cbx_UpCovOrderType"},
    {.key = "UPORDERBTOC", .control = "cbx_UpOrderBToC", .shownDefault = "1"},
    {.key = "DOWNDISTTOIN", .control = "cbx_DownDistToIn"},
    {.key = "DOWNADDDEFTLIBNO", .control = "cbx_DownAddDeftLibNo", .shownDefault = "1"},
    {.key = "AUTOCONNECT", .control = "cbx_autoconnect"},
    {.key = "AUTOHANGUP", .control = "cbx_hangup"},
    {.key = "TRANS_ADDMEMBERMONEYS", .control = "cbx_AddMemberMoneyS"},
    {.key = "TRANS_GETLIBPOSITION", .control = "cbx_GetLibPosition"},
    {.key = "TRANS_UPORDERONLYAUTHED", .control = "cbx_UpOrderOnlyAuthed"},
    {.key = "TRANS_UPBOOKSTOC", .control = "cbx_UpBookSToC"},
    {.key = "TRANS_UPDESCLIBNO",
     .control = "Et_UpDescLibNo",
     .form = F::Text,
     .shownDefault = "1",
     .blankAs = "1",
     .check = C::Whole,
     .caption = "上传单据转单时加总店仓库存指定仓号"},
    {.key = "DIALTIME",
     .control = "Et_DialTime",
     .form = F::Text,
     .shownDefault = "30",
     .blankAs = "0",
     .check = C::Whole,
     .caption = "拔号时间"},
    {.key = "LINETYPE", .control = "Cbx_LineType"},
    {.key = "SERVERIP", .control = "Et_ServerIP", .form = F::Text, .shownDefault = ""},
    {.key = "SERVERPORT", .control = "Et_ServerPort", .form = F::Text, .shownDefault = ""},
    {.key = "DATABASETYPE", .control = "CBX_DatabaseType", .form = F::Choice, .shownDefault = "Intrbase"},
    {.key = "ConnectionName", .control = "Et_DatabaseName", .form = F::Typed, .shownDefault = "wqbase"},
    {.key = "USERNAME", .control = "Et_UserName", .form = F::Typed, .shownDefault = "SYSDBA"},
    {.key = "INTERBASEPATH",
     .control = "Et_SetupPath",
     .form = F::Text,
     .shownDefault = "c:\\program files\\vazaze\\data\\jxlib"},
};

// USERENTLIBNO is cached in Gi_RentLibNo, so a search for the key name does not lead to the code
// that uses the cached value. It is also the one row with the StoreLib check, and its blank text
// "0" becomes the int 0. BOOKDAYRENT needs Number because its own default, "0.5", is not whole;
// CALRENTDAYS counts days and takes Whole. Rows such as USE_DISCOUNT_M give "1" as default, so
// changing that text changes what a missing key means.
const SettingKey kDiscount[] = {
    {.key = "USECLIENTLIMT",
     .control = "cbx_UseClientLimt",
     .shownDefault = "1",
     .textCache = &RS::USECLIENTLIMT},
    {.key = "BOOK_DISCOUNT", .control = "cbx_Discount", .shownDefault = "1", .textCache = &RS::BOOK_DISCOUNT},
    {.key = "SELLIN_LASTDISCOUNT", .control = "cbx_SILASTDISCOUNT", .textCache = &RS::SELLIN_LASTDISCOUNT},
    {.key = "BOOKSALE_DISCOUNT", .control = "cbx_saleDiscount", .textCache = &RS::BOOKSALE_DISCOUNT},
    {.key = "USESALEMONEYPRESHARE",
     .control = "cbx_UseSaleMoneyPreShare",
     .textCache = &RS::USESALEMONEYPRESHARE},
    {.key = "BOOKSALE_MEMDISCOUNT", .control = "cbx_MemberDiscount", .textCache = &RS::BOOKSALE_MEMDISCOUNT},
    {.key = "SALEUSEPREMONEY", .control = "cbx_SaleUsePreMOney", .textCache = &RS::SALEUSEPREMONEY},
    {.key = "SALEUSEALONEPASS", .control = "cbx_SaleUseAlonePass"},
    {.key = "RENTUSEPREMONEY", .control = "cbx_RentUsePreMOney"},
    {.key = "USE_DISCOUNT_M", .control = "cbx_dis_m", .shownDefault = "1"},
    {.key = "SALECHANGESAVE", .control = "cbx_otherfee"},
    {.key = "SALEUSEROUND", .control = "cbx_SaleUseRound"},
    {.key = "SALEROUNDOTHERFEE", .control = "cbx_SaleRoundOtherFee", .shownDefault = "1"},
    {.key = "RENTMONEYCAL", .control = "cbx_RentMoneyCal"},
    {.key = "SALEDISCONDISC", .control = "cbx_SaleDiscOnDisc"},
    {.key = "USEMONEYPFDTLCAL", .control = "cbx_MoneyPfDtl_Cal", .textCache = &RS::USEMONEYPFDTLCAL},
    {.key = "SALEDISCOUNT",
     .control = "Et_SaleDiscount",
     .form = F::Text,
     .shownDefault = "1.0",
     .blankAs = "1.0",
     .check = C::Number,
     .caption = "零售统一默认折扣"},
    {.key = "BOOKDAYRENT",
     .control = "Et_DayRent",
     .form = F::Typed,
     .shownDefault = "0.5",
     .check = C::Number,
     .caption = "租书每天每本租金[非A类会员]"},
    {.key = "CALRENTDAYS",
     .control = "Et_RentCalDays",
     .form = F::Typed,
     .shownDefault = "1",
     .check = C::Whole,
     .caption = "租书计算基本天数"},
    {.key = "SALEPREMONEYTYPE", .control = "cb_SalePreMoneyType", .form = F::Index, .shownDefault = "1"},
    {.key = "USERENTLIBNO",
     .control = "Et_RentLibNo",
     .form = F::Text,
     .blankAs = "0",
     .check = C::StoreLib,
     .caption = "租书使用指定仓号",
     .intCache = &RS::Gi_RentLibNo},
};

// All rows go to the configuration, so saving these keys alone never opens the registry. The
// cached switches are held as text, not as bool, so code that uses them compares strings. The last
// two rows are typed texts with an empty default rather than switches. A row without a cache is
// not wrong: its value has to be read from the store where it is needed.
const SettingKey kOther1[] = {
    {.key = "QRY_ISBN", .control = "cbx_isbn", .shownDefault = "1"},
    {.key = "USENETSTORE", .control = "cbx_UseNetStore"},
    {.key = "CLEARORDERDATA", .control = "cbx_ClearOrderData", .shownDefault = "1"},
    {.key = "OPERATORGROUP", .control = "cbx_OperatorGroup"},
    {.key = "BOOKALLPUBLISH", .control = "cbx_AllPUblish", .shownDefault = "1"},
    {.key = "IPT_ISBNPOS", .control = "cbx_Ipt_ISBNPOS"},
    {.key = "USEQUICKSHOWFORM", .control = "cbx_QuickShowForm"},
    {.key = "SALESAMESHOWMSG", .control = "cbx_SaleSameShowMsg", .shownDefault = "1"},
    {.key = "SALESAMEAUTOADD", .control = "cbx_SaleSameAutoAdd", .shownDefault = "1"},
    {.key = "UNINUMQRYLIB", .control = "cbx_UniNumQryLib"},
    {.key = "USESELLDISPINDISC", .control = "cbx_SellDispInDisc"},
    {.key = "ORDERCOVERTONLYAUTHED", .control = "cbx_OrderCovertOnlyAuthed"},
    {.key = "SALESAMECLASSQUERY", .control = "cbx_SaleSameClassQuery"},
    {.key = "INPUTINDISCSELLDISC", .control = "cbx_InputInDiscSellDisc"},
    {.key = "QRY_BACKLASTNUM", .control = "cbx_BackLastNum"},
    {.key = "SAVESELLSUBMEMPREMONEY", .control = "cbx_SaveSellSubMemPreMoney"},
    {.key = "DISTCRESELLLOCK", .control = "cbx_DistCreSellLock"},
    {.key = "ONLYUSEORDERFILTER", .control = "cbx_OnlyUseOrderFilter", .shownDefault = "1"},
    {.key = "ORDERQRYNEGLIB", .control = "cbx_OrderQryNegLib", .textCache = &RS::ORDERQRYNEGLIB},
    {.key = "USEBOOKINFOINMODE", .control = "cbx_UseBookInfoInMode", .textCache = &RS::USEBOOKINFOINMODE},
    {.key = "ORDERALLCLIENT",
     .control = "cbx_OrderAllClient",
     .shownDefault = "1",
     .textCache = &RS::ORDERALLCLIENT},
    {.key = "QRY_ISBNANDSELF",
     .control = "cbx_QryIsbnASelf",
     .shownDefault = "1",
     .textCache = &RS::QRY_ISBNANDSELF},
    {.key = "USESECONDCLASS", .control = "cbx_SecClass", .textCache = &RS::USESECONDCLASS},
    {.key = "SALEBOOKSELBACK", .control = "cbx_SaleBookSelBack", .textCache = &RS::SALEBOOKSELBACK},
    {.key = "USENOTSHOWCLASS", .control = "cbx_UseNotShowBook", .textCache = &RS::USENOTSHOWCLASS},
    {.key = "USESPECTELLMSG", .control = "cbx_UseSpecTellMsg", .textCache = &RS::USESPECTELLMSG},
    {.key = "USEUPTORDERONLYBYSELF", .control = "cbx_UseUptOrderOnlyBySelf"},
    {.key = "USEENTERDIRECTBACK", .control = "cbx_UseEnterDirectBack", .textCache = &RS::USEENTERDIRECTBACK},
    {.key = "USEORDERINUPTSTS",
     .control = "cbx_UseOrderInUptSts",
     .shownDefault = "1",
     .textCache = &RS::USEORDERINUPTSTS},
    {.key = "USE13ISSNCOV8", .control = "cbx_Use13IssnCov8", .textCache = &RS::USE13ISSNCOV8},
    {.key = "SALEPREMONEYCCLASS",
     .control = "Et_SalePremoneyNotChkCclass",
     .form = F::Typed,
     .shownDefault = ""},
    {.key = "RENTNOTCHKCCLASS", .control = "Et_RentNotChkCclass", .form = F::Typed, .shownDefault = ""},
};

// JXRUNONLYSALE and POS_JXRUNONLYINST look like a pair but live apart: the first in the
// configuration, the second in the registry, the only such row in this table. Queuing the second
// makes the whole save depend on a writable registry key. NOBOOKINSELLSALE and NOBOOKINSELLSELL
// are factors, so their "1" leaves a price unchanged. The two ORDERADDMESG names repeat their
// default as the blank text, so that an emptied caption has something to fall back on.
const SettingKey kOther2[] = {
    {.key = "SELLDISCGETINDISCP", .control = "cbx_SellDiscGetInDiscP"},
    {.key = "SELLDISCGETINDISC", .control = "cbx_SellDiscGetInDisc"},
    {.key = "SALENOTUSEDELE", .control = "cbx_SaleNotUseDele"},
    {.key = "JXRUNONLYSALE", .control = "cbx_JxRunOnlySale"},
    {.key = "SALELIBWARNING", .control = "cbx_SaleLibWarning"},
    {.key = "CREORDERISBNUSEIME", .control = "cbx_CreOrderIsbnUseIme", .textCache = &RS::CREORDERISBNUSEIME},
    {.key = "CREORDERCLIENTUSEIME",
     .control = "cbx_CreOrderClientUseIme",
     .shownDefault = "1",
     .textCache = &RS::CREORDERCLIENTUSEIME},
    {.key = "POS_JXRUNONLYINST", .control = "cbx_JxRunOnlyInst", .store = S::Registry},
    {.key = "USENOBOOKINSELLCALPRICE", .control = "RG_UseNoBookInSellCalPrice", .form = F::Index},
    {.key = "NOBOOKINSELLPRICESEL", .control = "RG_NoBookInSellPriceSel", .form = F::Index},
    {.key = "NOBOOKINSELLCLASS", .control = "Et_NoBookInSellClass", .form = F::Typed, .shownDefault = ""},
    {.key = "NOBOOKINSELLSALE",
     .control = "Et_NoBookInSellSale",
     .form = F::Text,
     .shownDefault = "1",
     .blankAs = "1",
     .check = C::Number,
     .caption = "零售单价设定比例"},
    {.key = "NOBOOKINSELLSELL",
     .control = "Et_NoBookInSellSell",
     .form = F::Text,
     .shownDefault = "1",
     .blankAs = "1",
     .check = C::Number,
     .caption = "批销单价设定比例"},
    {.key = "ORDERADDMESG1DISPNAME",
     .control = "Et_OrderAddmesg1Disp",
     .form = F::Text,
     .shownDefault = "总单附加信息1",
     .blankAs = "总单附加信息1"},
    {.key = "ORDERADDMESG2DISPNAME",
     .control = "Et_OrderAddmesg2Disp",
     .form = F::Text,
     .shownDefault = "总单附加信息2",
     .blankAs = "总单附加信息2"},
};

} // namespace

// These accessors return views of the static tables, not copies. The length comes from the array,
// so a new row needs no change here, and the views and their elements stay valid while the program
// runs, which SettingsWrite relies on when it keeps a pointer to a key.
std::span<const SettingKey> SystemParamKeys() {
    return kSystemParam;
}
std::span<const SettingKey> OrderNumKeys() {
    return kOrderNum;
}
std::span<const SettingKey> PrintKeys() {
    return kPrint;
}
std::span<const SettingKey> DialKeys() {
    return kDial;
}
std::span<const SettingKey> DiscountKeys() {
    return kDiscount;
}
std::span<const SettingKey> Other1Keys() {
    return kOther1;
}
std::span<const SettingKey> Other2Keys() {
    return kOther2;
}

// Leaves RunState alone; only UpdateCache fills it. Settings readers also store the default of a
// missing configuration key, so a later change to a default in the tables does not reach a
// database where that key has already been read.
QString ReadSetting(const SettingKey& key) {
    if (key.store == SettingKey::Store::Registry)
        return core::RegValue(key.name(), key.defaultValue(), QStringLiteral("0"));
    return core::GetConfigValue(key.name(), key.defaultValue());
}

void UpdateCache(const SettingKey& key, const QString& value) {
    core::RunState& g = core::G();
    if (key.textCache)
        g.*key.textCache = value;
    if (key.intCache)
        g.*key.intCache = value.trimmed().toInt();
    if (key.numberCache)
        g.*key.numberCache = value.trimmed().toDouble();
}

// Only queues; nothing is stored before commitWith. The item keeps the address of the key, so the
// key must live until then, as the rows of the static tables do. If a key is queued twice, both
// values are written in order and the later one stays.
void SettingsWrite::set(const SettingKey& key, const QString& value) {
    items_.push_back({&key, key.name(), value, key.store == SettingKey::Store::Registry});
}

// For names built at run time that have no table row. The null key means that no cache is
// refreshed, so a caller with a cached copy must update it itself.
void SettingsWrite::setConfig(const QString& name, const QString& value) {
    items_.push_back({nullptr, name, value, false});
}

// As setConfig, but the true sends the item to the registry loop, and its presence alone makes
// commitWith open the key for writing.
void SettingsWrite::setRegistry(const QString& name, const QString& value) {
    items_.push_back({nullptr, name, value, true});
}

// The order is: open the registry, commit the database, write the registry, refresh the caches,
// empty the queue. If a step throws, the queue is still full, so a second call writes everything
// again.
void SettingsWrite::commitWith(const std::function<void()>& extra) {
    // The registry file is opened before the database is touched, so a machine whose key cannot
    // be written refuses the whole 确定 instead of keeping half of it.
    core::RegistryKey registry;
    // Asked first so that a save with configuration items alone also works on a machine whose
    // registry key cannot be written.
    const bool anyRegistry =
        std::any_of(items_.begin(), items_.end(), [](const Item& i) { return i.registry; });
    if (anyRegistry && !registry.open(core::RegistryKey::Access::Write))
        throw std::runtime_error(registry.errorText().toStdString());
    {
        // The inner block ends the transaction object before the registry is written. The work of
        // extra belongs to the same transaction: if it throws, commit is not reached, and registry
        // and caches are still untouched.
        db::Transaction tx(core::MainDb());
        for (const Item& i : items_)
            if (!i.registry)
                core::SetConfigValue(i.name, i.value);
        // Calling an empty std::function throws, so a caller with nothing to add may pass one.
        if (extra)
            extra();
        tx.commit();
    }
    // Registry values cannot be rolled back with the database, so they wait until the commit has
    // succeeded.
    for (const Item& i : items_)
        if (i.registry)
            registry.write(i.name, i.value);
    // Last of the writes, so the running program does not work with values that a failed save
    // never stored. Items without a key are skipped.
    for (const Item& i : items_)
        if (i.key)
            UpdateCache(*i.key, i.value);
    // Reached only after full success; the object can then take the next set of changes without
    // writing the old ones again.
    items_.clear();
}

} // namespace admin
