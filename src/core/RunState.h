#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace core {

// The date-time "0": the day before every real order date. Lock dates and the last costing
// time hold it until a load gives them a value, and an order table without orders reads as it.
inline QDateTime ZeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Run-time state of the program: the connection and store, the logged-in operator, warehouse
// counts, the hand-over slots by which one window tells the next what to open, and the cache of
// the shared settings of wq_configure. One object, so tests can reset it in one call.
//
// A member named after a wq_configure key is its cached copy, filled by LoadSystemConfig; until
// then it holds the initial value given here (the schema upgrade runs before the load and sees
// these). The settings window updates the copies of the keys it writes; SetConfigValue does not.
//
// Hand-over slots (Gs_Ctype, Gs_FormOption, Gs_BookFindMode): the main menu assigns an entry's
// slot just before it creates the window; the window's factory reads it once and hands it to
// the constructor. Windows made in code are given their kind directly. Nobody resets them. Gs_PrnAddQuery is the
// one slot its reader (the print window) clears.
struct RunState {
    QString LIBWINSIGN;                               // database label: caption and status-bar suffix
    QString WQVERSION = QStringLiteral("2.0");        // schema version as C-locale decimal text
    QString Gs_StoreNo;                               // current store; condition of almost every statement
    QString Gs_Operator;                              // logged-in operator's name
    QString Gs_OperatorId;                            // operator id, "01" the administrator
    QString Gs_Department;                            // operator's department: his rights group
    QString Gs_MachineCode;                           // workstation code, computed at login
    QString Gs_BookFindMode = QStringLiteral("Init"); // "UseBookQuery" or "BooksForm"
    QString Gs_FormOption = QStringLiteral("Init");   // dictionary kind, partner type, print type, ...
    QString Gs_Ctype = QStringLiteral("Init");        // order or voucher letter; "0"/"-1" stock query
    int Gi_LibNo = 1;                                 // default warehouse of new order lines
    int Gi_LibCnt = 1;                                // number of warehouses
    int Gi_UserLibNo = 0;                             // the operator's own warehouse; 0 = all
    int Gi_RentLibNo = 0;                             // warehouse of rental books; 0 = none
    int Gi_StoreCnt = 1;                              // number of stores
    QString PRN_SUBTITLE;
    int PRN_ORDERTYPE = 0;
    int ORDERSEQTYPE = 0;
    QString BUSI_TYPE = QStringLiteral("图书");
    QString ORDERHEADSEL = QStringLiteral("0");
    QString ORDERHEAD;
    QString USESALEOPERATORORDERNO = QStringLiteral("0");
    QString CLIENTORDERHEAD;
    QString BOOK_DISCOUNT = QStringLiteral("0");
    QString BOOKSALE_DISCOUNT = QStringLiteral("0");
    QString BOOKSALE_MEMDISCOUNT = QStringLiteral("0");
    QString QRY_ISBNANDSELF = QStringLiteral("0");
    QString LIB_POSITION = QStringLiteral("0");
    QString BOOK_MEDIA = QStringLiteral("0");
    QString Gs_NetType = QStringLiteral("local"); // "local" or "network"
    bool Gs_DefaultDbPath = true; // a local database beside the program (else the status bar marks "*")
    QString Gs_DbType = QStringLiteral("Intrbase"); // "Intrbase" = Firebird, "Mssql" = SQL Server
    QString DEF_USEBOOKCODE = QStringLiteral("ISBN");
    QString Gs_InUpdatePrice = QStringLiteral("0");  // "1": the operator may change purchase prices
    QString Gs_OutUpdatePrice = QStringLiteral("0"); // "1": the operator may change sales prices
    QString MULTIBOOKIDTYPE = QStringLiteral("0");
    QString MTICLIENTIDTYPE = QStringLiteral("0");
    QString ORDERALLCLIENT = QStringLiteral("1");
    QString MACHINE_NO; // this workstation's number, from the registry
    QString PROFIT_CAL = QStringLiteral("1");
    QString USECLIENTONO = QStringLiteral("0");
    QString SELLIN_LASTDISCOUNT = QStringLiteral("0");
    QString Gs_PrnAddQuery; // extra condition for the print window's layout query
    QString Gs_ScreenWidth; // screen width in pixels as decimal text
    double FSTLIBDISCOUNT = 1.0;
    QString PROFCALUSEINDISC = QStringLiteral("0");
    QString USESECONDCLASS = QStringLiteral("0");
    QString USENOTSHOWCLASS = QStringLiteral("0");
    QString SALEBOOKSELBACK = QStringLiteral("0");
    QString ONLYSELFMANORDER = QStringLiteral("0"); // key ONLYSELFMANORDER + operator id, at login
    QString PRNORDERAVGDISC = QStringLiteral("0");
    QString PRNORDERMONEYNO = QStringLiteral("0");
    QString USECLIENTLIMT = QStringLiteral("0");
    QString SALEUSEPREMONEY = QStringLiteral("0");
    QString SYS_UPTORDERDAYSEL = QStringLiteral("0");
    QString SYS_LASTDISCDAYSEL = QStringLiteral("0");
    QString USEBOOKINFOINMODE = QStringLiteral("0");
    QString USELIMTDISKNOLOGIN = QStringLiteral("0");
    QString PRN_OPERATORTEL; // key PRN_OPERATORTEL + operator id, at login
    QString USESPECTELLMSG = QStringLiteral("0");
    QString USEENTERDIRECTBACK = QStringLiteral("1");
    QString CREORDERISBNUSEIME = QStringLiteral("0");
    QString CREORDERCLIENTUSEIME = QStringLiteral("1");
    QString DBUSEORACLE8I = QStringLiteral("0");
    QString USEORDERINUPTSTS = QStringLiteral("1");
    QString USE13ISSNCOV8 = QStringLiteral("0");
    QString ORDERQRYNEGLIB = QStringLiteral("0");
    QString BOOKSELDEFORDERBY = QStringLiteral("0");
    int PRN_ORDERREMARKMAX = 80;
    QString USEMONEYPFDTLCAL = QStringLiteral("0");
    QString USESALEMONEYPRESHARE = QStringLiteral("0");
    QString USECLIENTLABELCHANGE = QStringLiteral("0");
    int CHARGEACCOUNTDEFID = 1;
    // Cost caches of the settlement window, which fills them.
    QString CAL_MONEYPFNOTINCLLIBNO;
    QString CAL_MONEYPFUSEFSTTIME = QStringLiteral("0");
    QString CAL_LIBMONEYLASTTIME = QStringLiteral("2000/01/01 00:00:00");
    QDateTime Gd_UptOrderDate = ZeroDateTime();    // order-lock date
    QDateTime Gd_LastDiscDate = ZeroDateTime();    // earliest date the last-price look-ups consider
    QDateTime Gd_MoneyPfLastTime = ZeroDateTime(); // CAL_MONEYPFLASTTIME: last gross-profit costing
    // Reply of the last member-sharing request; the error flag is cleared before each request.
    QString Gs_MembRespText;
    int Gi_MembRespCode = 0;
    bool Gb_MembError = false;
    // The operator's personal settings: grid background (0 sky blue, 1 white), font size, IME.
    int PERSON_BGCOLOR = 0;
    int PERSON_FONTSIZE = 0;
    int PERSON_IMESEL = 0;
};

RunState& G();
void ResetRunState();

} // namespace core
