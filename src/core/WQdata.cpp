#include "core/WQdata.h"

#include "db/DbError.h"

#include "core/AppPaths.h"
#include "core/Secrets.h"

namespace core {

TWQdata* WQdata = nullptr;

db::Connection& MainDb() {
    if (!WQdata)
        throw db::DbError(QStringLiteral("数据库未连接"));
    return WQdata->WQdb;
}

TWQdata::TWQdata(QObject* parent) : QObject(parent) {
    WQdata = this;
    ui::SetGridLayoutStore(&GridLayouts);

    VaZazeLib.params() = {QStringLiteral("DriverID=FB"),
                          QStringLiteral("DATABASE=") + ProgramFolder() + QStringLiteral("booklib/jxbooklib"),
                          QStringLiteral("USER_NAME=SYSDBA"),
                          QStringLiteral("PASSWORD=") + DefaultDbPassword(),
                          QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT")};

    TQ_Order.setSql(QStringLiteral("select * from wq_loading where store_no=''"));
    TQ_OrderMemo.setSql(QStringLiteral("select * from wq_loadmemo where store_no=''"));
    TQ_OrderMemo.addAggregate(QStringLiteral("agg_moneys"), QStringLiteral("sum(money_s)"));
    TQ_OrderMemo.addAggregate(QStringLiteral("agg_moneym"), QStringLiteral("sum(money_m)"));
    TQ_OrderMemo.addAggregate(QStringLiteral("agg_booknum"), QStringLiteral("sum(book_num)"));
    TQ_OrderMemo.addAggregate(QStringLiteral("agg_avediscount"), QStringLiteral("sum(money_s)/sum(money_m)"));

    // Only ever used to add a row: opening it must not pull every stored picture into memory.
    TB_BookImg.setSql(QStringLiteral("select store_no, book_id, btype, bcontent from wq_bookimg where 1=0"));
    TB_BookImg.setUpdateTable(
        QStringLiteral("wq_bookimg"),
        {QStringLiteral("store_no"), QStringLiteral("book_id"), QStringLiteral("btype")});
    TB_BookImg.setCachedUpdates(false);

    // The row is found by the query's own parameters, as its select does; a post writes at once.
    TQ_BookImg.setSql(
        QStringLiteral("select bcontent,trans_flag from wq_bookimg where store_no = :store_no and  \n"
                       " book_id = :book_id and btype = :btype"));
    TQ_BookImg.setParam(QStringLiteral("store_no"), QVariant(QMetaType::fromType<QString>()));
    TQ_BookImg.setParam(QStringLiteral("book_id"), QVariant(QMetaType::fromType<int>()));
    TQ_BookImg.setParam(QStringLiteral("btype"), QVariant(QMetaType::fromType<QString>()));
    TQ_BookImg.setUpdateSql(
        {{},
         QStringLiteral("update wq_bookimg set bcontent = :bcontent, trans_flag = :trans_flag "
                        "where store_no = :store_no and book_id = :book_id and btype = :btype"),
         {}});
    TQ_BookImg.setCachedUpdates(false);
}

TWQdata::~TWQdata() {
    if (WQdata == this)
        WQdata = nullptr;
    if (ui::GridLayoutStore() == &GridLayouts)
        ui::SetGridLayoutStore(nullptr);
}

} // namespace core
