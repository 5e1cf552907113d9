#include "core/SystemConfig.h"

#include "core/Convert.h"
#include "core/DateFormat.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Upgrade.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace core {

namespace {

// An empty default is stored as empty text, not as a missing value.
const QString kEmpty = QStringLiteral("");

[[noreturn]] void conversionError(const QString& text, const char* what) {
    throw std::invalid_argument(
        QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)).toStdString());
}

double toFloat(const QString& text) {
    // The settings window writes the machine's decimal separator; the built-in default "1.0"
    // must read on a machine whose separator is a comma too.
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        conversionError(text, "floating point value");
    return value;
}

// "yyyymmdd": characters 1-4 the year, 5-6 the month, 7-8 the day.
QDateTime dateFromDigits(const QString& text) {
    const QDate date(StrToInt(text.mid(0, 4)), StrToInt(text.mid(4, 2)), StrToInt(text.mid(6, 2)));
    if (!date.isValid())
        conversionError(text, "date");
    return QDateTime(date, QTime(0, 0));
}

// A date and time as the locale writes it: the date in the order of the short date format with
// the locale's separator, then optionally h:m[:s[.zzz]]. Texts from other machines use "/" or
// "-", so both become the local separator first.
QDateTime localeDateTime(const QString& stored) {
    const QChar sep = LocaleDateSeparator();
    QString text = stored.trimmed();
    text.replace(u'/', sep).replace(u'-', sep);

    const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        conversionError(stored, "date and time");
    const QStringList dateParts = parts[0].split(sep);
    if (dateParts.size() != 3)
        conversionError(stored, "date and time");

    // Which of the three numbers is year, month and day follows the short date format.
    const QString format = ShortDateFormat();
    std::array<std::pair<qsizetype, char>, 3> order{
        {{format.indexOf(u'y'), 'y'}, {format.indexOf(u'M'), 'M'}, {format.indexOf(u'd'), 'd'}}};
    std::sort(order.begin(), order.end());
    int year = 0, month = 0, day = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int n = dateParts[i].toInt(&ok);
        if (!ok)
            conversionError(stored, "date and time");
        (order[size_t(i)].second == 'y' ? year : order[size_t(i)].second == 'M' ? month : day) = n;
    }
    const QDate date(year, month, day);

    QTime time(0, 0);
    if (parts.size() == 2) {
        static const QRegularExpression clock(
            QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?$"));
        const QRegularExpressionMatch m = clock.match(parts[1]);
        if (!m.hasMatch())
            conversionError(stored, "date and time");
        time = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).leftJustified(3, u'0').toInt());
    }
    if (!date.isValid() || !time.isValid())
        conversionError(stored, "date and time");
    return QDateTime(date, time);
}

// The latest order date of the current store's non-voided orders in an order table; the zero
// date when it has none.
QDateTime latestOrderDate(db::Connection& c, const QString& table) {
    db::Query q = c.exec(
        QStringLiteral("select max(order_date) max_date from %1 where store_no=:store_no and ctype<>'Z'")
            .arg(table),
        {{QStringLiteral("store_no"), G().Gs_StoreNo}});
    if (!q.next())
        return GetServerDateTime();
    const QVariant value = q.value(0);
    return value.isNull() ? ZeroDateTime() : value.toDateTime();
}

// The order-lock date and the earliest date of the last-price look-ups. Mode "1" counts days
// back from the latest order; mode "2" takes a fixed date. A date whose mode is neither keeps
// its value.
void loadLockDates(db::Connection& c) {
    RunState& g = G();
    g.SYS_UPTORDERDAYSEL = GetConfigValue(QStringLiteral("SYS_UPTORDERDAYSEL"), QStringLiteral("0"));
    g.SYS_LASTDISCDAYSEL = GetConfigValue(QStringLiteral("SYS_LASTDISCDAYSEL"), QStringLiteral("0"));

    if (g.SYS_UPTORDERDAYSEL == u"1" || g.SYS_LASTDISCDAYSEL == u"1") {
        const QDateTime latest = std::max(latestOrderDate(c, QStringLiteral("wq_loading")),
                                          latestOrderDate(c, QStringLiteral("wq_sell")));
        if (g.SYS_LASTDISCDAYSEL == u"1")
            g.Gd_LastDiscDate = latest.addDays(
                -StrToInt(GetConfigValue(QStringLiteral("SYS_LASTDISCDAYDATE"), QStringLiteral("0"))));
        if (g.SYS_UPTORDERDAYSEL == u"1")
            g.Gd_UptOrderDate = latest.addDays(
                -StrToInt(GetConfigValue(QStringLiteral("SYS_UPTORDERDAYDATE"), QStringLiteral("0"))));
    }

    // The default of a fixed date is today by the server's clock, like every stored time.
    const auto today = [] { return GetServerDateTime().toString(QStringLiteral("yyyyMMdd")); };
    if (g.SYS_UPTORDERDAYSEL == u"2")
        g.Gd_UptOrderDate = dateFromDigits(GetConfigValue(QStringLiteral("SYS_UPTORDERDAYDATE"), today()));
    if (g.SYS_LASTDISCDAYSEL == u"2")
        g.Gd_LastDiscDate = dateFromDigits(GetConfigValue(QStringLiteral("SYS_LASTDISCDAYDATE"), today()));
}

// Everything after the schema upgrade, in the order the keys have always been read: a value
// that does not convert stops the load there and the later variables keep their values.
void loadSharedSettings(db::Connection& c) {
    RunState& g = G();
    const auto value = [](const char* name, const QString& defaultValue) {
        return GetConfigValue(QLatin1String(name), defaultValue);
    };

    g.PRN_SUBTITLE = value("PRN_SUBTITLE", kEmpty).trimmed();
    g.MULTIBOOKIDTYPE = value("MULTIBOOKIDTYPE", QStringLiteral("0"));
    g.MTICLIENTIDTYPE = value("MTICLIENTIDTYPE", QStringLiteral("0"));
    g.ORDERALLCLIENT = value("ORDERALLCLIENT", QStringLiteral("1"));
    g.Gi_LibNo = StrToInt(value("LIB_NO", QStringLiteral("1")));
    g.ORDERHEAD = value("ORDERHEAD", kEmpty);
    g.CLIENTORDERHEAD = value("CLIENTORDERHEAD", kEmpty);
    g.ORDERHEADSEL = value("ORDERHEADSEL", QStringLiteral("0"));
    g.USECLIENTONO = value("USECLIENTONO", QStringLiteral("0"));
    g.USESALEOPERATORORDERNO = value("USESALEOPERATORORDERNO", QStringLiteral("0"));
    g.ORDERSEQTYPE = StrToInt(value("ORDERSEQTYPE", QStringLiteral("0")));
    g.BUSI_TYPE = value("BUSI_TYPE", QStringLiteral("图书"));
    // "*": an empty machine number stays empty and nothing is written to the registry.
    g.MACHINE_NO = RegValue(QStringLiteral("MACHINE_NO"), QStringLiteral("*"), QStringLiteral("0")).left(30);
    g.BOOK_DISCOUNT = value("BOOK_DISCOUNT", QStringLiteral("1"));
    g.BOOKSALE_DISCOUNT = value("BOOKSALE_DISCOUNT", QStringLiteral("0"));
    g.BOOKSALE_MEMDISCOUNT = value("BOOKSALE_MEMDISCOUNT", QStringLiteral("0"));
    g.SELLIN_LASTDISCOUNT = value("SELLIN_LASTDISCOUNT", QStringLiteral("0"));
    g.SALEUSEPREMONEY = value("SALEUSEPREMONEY", QStringLiteral("0"));
    g.QRY_ISBNANDSELF = value("QRY_ISBNANDSELF", QStringLiteral("1"));
    g.LIB_POSITION = value("LIB_POSITION", QStringLiteral("0"));
    g.BOOK_MEDIA = value("BOOK_MEDIA", QStringLiteral("0"));
    g.USESECONDCLASS = value("USESECONDCLASS", QStringLiteral("0"));
    g.PRN_ORDERTYPE = StrToInt(value("PRN_ORDERTYPE", QStringLiteral("0")));
    g.DEF_USEBOOKCODE = value("DEF_USEBOOKCODE", QStringLiteral("ISBN"));
    g.PROFIT_CAL = value("PROFIT_CAL", QStringLiteral("0"));
    g.USECLIENTLIMT = value("USECLIENTLIMT", QStringLiteral("0"));
    g.FSTLIBDISCOUNT = toFloat(value("FSTLIBDISCOUNT", QStringLiteral("1.0")));
    g.PROFCALUSEINDISC = value("PROFCALUSEINDISC", QStringLiteral("1"));
    g.BOOKSELDEFORDERBY = value("BOOKSELDEFORDERBY", QStringLiteral("b.name,b.input_time desc,a.lib_no"));
    g.ORDERQRYNEGLIB = value("ORDERQRYNEGLIB", QStringLiteral("0"));
    g.USE13ISSNCOV8 = value("USE13ISSNCOV8", QStringLiteral("0"));
    g.USENOTSHOWCLASS = value("USENOTSHOWCLASS", QStringLiteral("0"));
    g.SALEBOOKSELBACK = value("SALEBOOKSELBACK", QStringLiteral("0"));
    g.PRNORDERAVGDISC = value("PRNORDERAVGDISC", QStringLiteral("0"));
    g.PRNORDERMONEYNO = value("PRNORDERMONEYNO", QStringLiteral("0"));
    g.USEBOOKINFOINMODE = value("USEBOOKINFOINMODE", QStringLiteral("0"));
    g.USELIMTDISKNOLOGIN = value("USELIMTDISKNOLOGIN", QStringLiteral("0"));
    g.USESPECTELLMSG = value("USESPECTELLMSG", QStringLiteral("0"));
    g.USEENTERDIRECTBACK = value("USEENTERDIRECTBACK", QStringLiteral("0"));
    g.CREORDERISBNUSEIME = value("CREORDERISBNUSEIME", QStringLiteral("0"));
    g.CREORDERCLIENTUSEIME = value("CREORDERCLIENTUSEIME", QStringLiteral("1"));
    g.PRN_ORDERREMARKMAX = StrToInt(value("PRN_ORDERREMARKMAX", QStringLiteral("80")));
    g.USESALEMONEYPRESHARE = value("USESALEMONEYPRESHARE", QStringLiteral("0"));
    const QString moneyPfLastTime = value("CAL_MONEYPFLASTTIME", QStringLiteral("2000/01/01 00:00:01"));
    g.USEMONEYPFDTLCAL = value("USEMONEYPFDTLCAL", QStringLiteral("0"));
    g.CHARGEACCOUNTDEFID = StrToInt(value("CHARGEACCOUNTDEFID", QStringLiteral("1")));
    g.Gi_RentLibNo = StrToInt(value("USERENTLIBNO", QStringLiteral("0")));
    g.USEORDERINUPTSTS = value("USEORDERINUPTSTS", QStringLiteral("1"));
    g.DBUSEORACLE8I = value("DBUSEORACLE8I", QStringLiteral("0"));
    g.USECLIENTLABELCHANGE = value("USECLIENTLABELCHANGE", QStringLiteral("0"));

    g.Gd_MoneyPfLastTime = localeDateTime(moneyPfLastTime);

    // The own company of the current store heads receipts and printed orders.
    db::Dataset& corp = WQdata->TQ_Corp;
    corp.close();
    corp.setSql(QStringLiteral("select * from wq_client where store_no=:store_no and ctype='U'"));
    corp.setParam(QStringLiteral("store_no"), g.Gs_StoreNo);
    corp.open();

    loadLockDates(c);

    // Parameter list 1: the business classes with their VAT rates.
    if (!c.exec(QStringLiteral("select * from wq_busclass where id=1 or id is null")).next()) {
        c.execSql(QStringLiteral("insert into wq_busclass values(1,'图书',0.13) "));
        c.execSql(QStringLiteral("insert into wq_busclass values(1,'音像',0.17)"));
    }
}

} // namespace

void LoadSystemConfig() {
    db::Connection& c = MainDb();
    RunState& g = G();

    {
        db::Transaction t(c);
        g.LIBWINSIGN = GetConfigValue(QStringLiteral("LIBWINSIGN"), kEmpty);
        g.WQVERSION = GetConfigValue(QStringLiteral("WQVERSION"), QStringLiteral("1.1"));
        t.commit();
    }

    // Before any other setting is read: the keys below may live in columns and tables the
    // upgrade adds. It commits step by step, so it runs outside the load's transaction. The
    // version it reached is the one the main window's caption shows.
    g.WQVERSION = UpgradeDatabase();

    // Every missing key is inserted with its default; one transaction makes that one commit.
    // A value that does not convert keeps what was read before it, as a failed read always did.
    db::Transaction t(c);
    try {
        loadSharedSettings(c);
    } catch (const std::invalid_argument&) {
        t.commit();
        throw;
    }
    t.commit();
}

} // namespace core
