// The administration's routines on the own store leave a second store that mirrors the own
// store's rows exactly as it was, and work on the own store as they do alone; the backup of the
// own store copies nothing of the other.
#include "admin/Backup.h"
#include "admin/Maintenance.h"

#include "AdminFixture.h"
#include "support/StoreIsolation.h"

namespace {

QDateTime day(int d, int hour = 9) {
    return QDateTime(QDate(2024, 1, d), QTime(hour, 0));
}

class AdminIsolation : public test::StoreIsolation<test::AdminTest> {
public:
    using AdminTest::connectedSecond;
    using AdminTest::store_;
    using AdminTest::tempPath;
    using AdminTest::window_;
    using AdminTest::WQdb;

    void line(const QString& table, const QString& orderNo, const QString& ctype, int book, int libNo,
              int num, const QDateTime& when, int from = 0, const QString& sts = "0",
              const QString& resp = {}) {
        WQdb().execSql(
            "insert into " + table +
                " (store_no, order_no, seq_no, book_id, isbn, book_name, price, discount, book_num, "
                "money_m, money_s, ctype, client_id, sts_time, lib_no, tempnumber, sts, resp_no, "
                "exch_rate) values (:s, :o, :q, :b, '9787', '书''名', 10, 0.8, :n, :n*10, :n*8, :c, 7, "
                ":d, :l, :t, :sts, :r, 3)",
            {{"s", store_},
             {"o", orderNo},
             {"q", ++seq_},
             {"b", book},
             {"n", num},
             {"c", ctype},
             {"d", when},
             {"l", libNo},
             {"t", from},
             {"sts", sts},
             {"r", resp}});
    }
    // Books with stock and opening stock in two warehouses, partners, orders of every kind with
    // their lines, count lines, vouchers and prepayments of the own store.
    void seed() {
        seq_ = 0;
        for (int id = 1; id <= 3; ++id) {
            addBook(store_, id, "978730000000" + QString::number(id),
                    {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", "S" + QString::number(id)}});
            for (int lib : {1, 2})
                WQdb().execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, "
                               "sts_time, trans_flag) values (:s, :b, :l, :lib, 2, 1, '0', :d, '1')",
                               {{"s", store_}, {"b", id}, {"l", lib}, {"lib", 5 * id + lib}, {"d", day(1)}});
        }
        // Titles for the catalogue routines: ten-digit ISBNs without an own number, a quote in
        // a name, and a title with empty stock rows and no history.
        for (int id : {4, 5})
            addBook(store_, id, "753000000" + QString::number(id),
                    {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", ""}, {"n", "红'楼"}});
        addBook(store_, 6, "9787300000006",
                {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", "S6"}});
        WQdb().execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, sts_time, "
            "trans_flag) values (:s, 6, 1, 0, 0, 0, '0', :d, '0')",
            {{"s", store_}, {"d", day(1)}});
        // A title with an empty stock row whose only sale the own store drops after the mirror.
        addBook(store_, 7, "9787300000007",
                {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", "S7"}});
        WQdb().execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, sts_time, "
            "trans_flag) values (:s, 7, 1, 0, 0, 0, '0', :d, '0')",
            {{"s", store_}, {"d", day(1)}});
        addPartner(WQdb(), store_, 7, "P");
        addPartner(WQdb(), store_, 8, "C");
        addPartner(WQdb(), store_, 9, "M", "M001", 120);
        addOrder("wq_loading", "wq_loadmemo", store_, "P1", "I", 7, {}, day(5), "1");
        addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 8, {}, day(9), "1");
        line("wq_loadmemo", "P0", "I", 1, 1, 100, day(1));
        line("wq_loadmemo", "P1", "I", 1, 1, 10, day(5));
        line("wq_loadmemo", "T1", "L", 1, 1, 5, day(6), 2);
        line("wq_loadmemo", "B1", "B", 1, 1, 2, day(7));
        line("wq_sellmemo", "D1", "D", 1, 1, 3, day(8), 0, "2", "S1");
        line("wq_sellmemo", "S1", "S", 1, 1, 3, day(9));
        line("wq_sellmemo", "C1", "C", 1, 1, 1, day(10));
        line("wq_sellmemo", "S2", "S", 2, 1, 2, day(12));
        line("wq_loadmemo", "P7", "I", 7, 1, 1, day(2));
        line("wq_sellmemo", "S3", "S", 7, 1, 1, day(12));
        for (int book : {1, 2})
            WQdb().execSql(
                "insert into wq_libup_history (store_no, book_id, lib_no, lib, lib_low, sts, sts_time, "
                "trans_flag) values (:s, :b, 1, 4, -1, '0', :d, '0')",
                {{"s", store_}, {"b", book}, {"d", day(3)}});
        WQdb().execSql(
            "insert into wq_pay (store_no, order_no, client_id, order_date, ctype, money_pay, sts_time, "
            "trans_flag) values (:s, 'G1', 8, :d, 'G', 20, :d, '1')",
            {{"s", store_}, {"d", day(11)}});
        WQdb().execSql(
            "insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, log_time, member_no, "
            "trans_flag) values (:s, 1, 9, 'M', 50, :d, 'M001', '1')",
            {{"s", store_}, {"d", day(11)}});
    }
    // Once mirrored, the own store moves on: title 5 gets its own number, title 6 loses its
    // stock rows, title 4 gets one and title 7 loses its purchase and sale, while the other store's copies
    // keep what they had. A routine that selects the other store's title of the same id then
    // writes the own one.
    void diverge() {
        const QVariantMap own{{"s", store_}};
        WQdb().execSql("update wq_bookinfo set self_no='S5' where store_no=:s and id=5", own);
        WQdb().execSql("delete from wq_libup where store_no=:s and book_id=6", own);
        WQdb().execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
            "values (:s, 4, 1, 2, 0, 0, '0', '0')",
            own);
        WQdb().execSql("delete from wq_loadmemo where store_no=:s and book_id=7", own);
        WQdb().execSql("delete from wq_sellmemo where store_no=:s and book_id=7", own);
    }
    // Runs a routine of the maintenance window on the own store; a routine that stops says why.
    QStringList maintain(const QString& name, const QString& classType, const QString& second = {}) {
        admin::MaintenanceInputs in;
        in.ProcessData = name;
        in.ClassType = classType;
        in.QryStr2 = second;
        in.CheckLibNo = "1";
        in.Other = &window().wqback_src;
        const admin::MaintenanceEntry* routine = admin::FindMaintenanceRoutine(name);
        if (!routine) {
            ADD_FAILURE() << "no routine " << name.toStdString();
            return {};
        }
        try {
            return {routine->run(in).status};
        } catch (const admin::MaintenanceStop& stop) {
            return {stop.message};
        }
    }
    int seq_ = 0;
};

using Case = test::IsolationCase<AdminIsolation>;
using F = AdminIsolation;

// A routine of the maintenance window, named as the operator types it, with its two values.
#define ROUTINE(id, name, classType, second)                                                                 \
    Case {                                                                                                   \
#id, &F::seed, [](F & f) { return f.maintain(QStringLiteral(name), classType, second); },            \
                                                                                               &F::diverge   \
    }

const Case kCases[] = {
    // The backup of the own store: what the target holds of either store. (The operators go
    // whole, every store's, so their group is left out here.)
    {"Backup", &F::seed,
     [](F& f) {
         db::Connection& target = f.connectedSecond();
         admin::BackupOptions o;
         o.groups = {admin::BackupGroup::BookInfo,     admin::BackupGroup::Libup,
                     admin::BackupGroup::LibupHistory, admin::BackupGroup::Client,
                     admin::BackupGroup::Loading,      admin::BackupGroup::Order,
                     admin::BackupGroup::Pay,          admin::BackupGroup::PayOther};
         o.storeNo = f.store_;
         admin::BackupData(f.WQdb(), target, o, {});
         QStringList copied =
             test::StoreRows(target, f.store_, false) + test::StoreRows(target, f.otherStore());
         f.window_.reset();
         QFile::remove(f.tempPath("jxlib000.fdb"));
         return copied;
     }},
    // The maintenance routines that work on the own store. Left out, since they work on every
    // store by design: 清除已传单据, 处理单据引号, 重新生成总单, 重新生成总单1 and 同步数据.
    ROUTINE(MakePublisherList, "生成出版社", "", ""),
    ROUTINE(MergeDuplicateBooks, "按ISBN单价出版社合并书目", "", ""),
    ROUTINE(ConvertIsbn13To10, "转换ISBN:13位转10位", "", ""),
    ROUTINE(AddIsbnCheckDigits, "生成书目校验位", "", ""),
    ROUTINE(ConvertIsbn10To13, "转换ISBN:10位转13位", "", ""),
    ROUTINE(ConvertIsbnToSelfNo, "转换ISBN到自编号:10转13", "", ""),
    ROUTINE(ConvertLineIsbn13To10, "单据转换ISBN:13转10", "", ""),
    ROUTINE(StripBookNameQuotes, "处理书名引号", "", ""),
    ROUTINE(MakeIsbn, "生成isbn", "", ""),
    ROUTINE(ZeroStockByBusiClass, "按图书营业类别库存清零", "图书", ""),
    ROUTINE(ZeroStockBySelfClass, "按图书自定类别库存清零", "文学", ""),
    ROUTINE(ZeroStockByPublisher, "按图书出版社库存清零", "人民出版社", ""),
    ROUTINE(SetIsbnClassFromSelfClass, "修改isbn类别", "", ""),
    ROUTINE(SetInDiscountFromPurchases, "修改图书进货折扣", "", ""),
    ROUTINE(RebuildMemberDeductions, "重算会员预收扣费记录", "", ""),
    ROUTINE(AddMemberPoints, "重算会员积分", "100", ""),
    ROUTINE(DeleteZeroStockBooksByDate, "按日期删除零库存书目", "2030/01/01", ""),
    ROUTINE(DeleteUnusedBooksByDate, "按日期删除无进销史无库存书目", "2030/01/01", ""),
    ROUTINE(DeleteBooksByRange, "按范围删除书目", "3", "3"),
    ROUTINE(DeleteBooksWithoutStock, "按库存为0删除书目", "", ""),
    ROUTINE(RestoreBooks, "检查书目", "", ""),
    ROUTINE(RestoreBooksOfDistribution, "按分发单检查书目", "", ""),
    ROUTINE(RestoreBooksOfHistory, "按进销史检查书目", "", ""),
    ROUTINE(AddMissingStockRows, "检查库存记录", "", ""),
    ROUTINE(CheckPrices, "检查单价", "", ""),
    ROUTINE(CheckPricesInStock, "比对有库存单价", "", ""),
    ROUTINE(CheckLinePrices, "比对进出单据单价", "", ""),
    ROUTINE(CopyPurchasePrices, "同步进货价", "", ""),
    ROUTINE(CopyEarlierOtherFees, "同步以前其它费用", "", ""),
    ROUTINE(UpperCaseIsbnX, "转换ISBN小写x为大写X", "", ""),
    ROUTINE(UpperCaseIsbn, "转换ISBN小写为大写", "", ""),
    ROUTINE(MergeLocalStock, "合并本地库存", "2", ""),
    ROUTINE(RecalculateStock, "重算库存", "2024/01/02", ""),
    ROUTINE(RecalculateDefaultWarehouse, "重算库存1", "2024/01/02", ""),
    ROUTINE(RecalculateBySupplierOrder, "按供应商单号重算库存", "P1", "2024/01/02"),
    ROUTINE(RecalculateByCustomerOrder, "按客户单号重算库存", "S1", "2024/01/02"),
    ROUTINE(RecalculateBySupplier, "按供应商编号重算库存", "7", "2024/01/02"),
    ROUTINE(RecalculateByCustomer, "按客户编号重算库存", "8", "2024/01/02"),
    ROUTINE(RecalculateByCounts, "按盘点记录重算库存", "2024/01/01", ""),
    ROUTINE(CheckStockIntoOpening, "检验库存", "", ""),
    ROUTINE(RecalculateCountDifferences, "重算盈亏", "2024/01/01", ""),
    ROUTINE(ResetCosting, "重算毛利", "2024/01/01", ""),
    ROUTINE(RestoreStockFromCounts, "盈亏数恢复库存", "2024/01/01", "1, 2"),
    ROUTINE(SubtractOpeningStock, "清除期初库存", "", ""),
    ROUTINE(CopySalesHeaders, "复制总单", "", ""),
    ROUTINE(RenumberHeaderlessPurchases, "重新生成总单abcd", "", ""),
    ROUTINE(ReplaceStockByOpening, "期初库存替换现在库存", "", ""),
};

STORE_ISOLATION_SWEEP(AdminIsolation, AdminStoreIsolationTest, kCases);

} // namespace
