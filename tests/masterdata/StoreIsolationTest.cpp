// The catalogue's and partners' writing actions on the own store (book card, delete, merges,
// memos) leave a second store that mirrors the own store's rows exactly as it was, and work on
// the own store as they do alone.
#include "support/StoreIsolation.h"
#include "core/RunState.h"
#include "masterdata/BookSave.h"
#include "masterdata/BookSelForm.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksForm.h"
#include "masterdata/DataMerge.h"
#include "masterdata/Remarks.h"

#include "db/Dataset.h"

#include <QComboBox>
#include <QLineEdit>

using namespace masterdata;

namespace {

class CatalogueIsolation : public test::StoreIsolation<test::DbTest> {
public:
    using DbTest::prompts;
    using DbTest::WQdb;

    void TearDown() override {
        core::setOpener<core::BookPickListRequest>({});
        core::setOpener<core::BookCardRequest>({});
        StoreIsolation::TearDown();
    }

    QString own() const { return core::G().Gs_StoreNo; }
    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", own());
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    // Two books with stock, count lines and a cover, two suppliers and a customer with
    // documents, lines, prepayments and memos of the own store.
    void seed() {
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Operator = "管理员";
        core::G().MULTIBOOKIDTYPE = "0";
        InstallBookWindows();
        for (auto [id, isbn, name] :
             {std::tuple{101, "9787536600011", "红楼梦"}, {102, "9787536600028", "红楼梦"}})
            exec("insert into wq_bookinfo(store_no,id,isbn,name,publish,price,sts_time,trans_flag) "
                 "values(:s,:id,:isbn,:n,'人民文学',30,:t,'1')",
                 {{"id", id},
                  {"isbn", QLatin1String(isbn)},
                  {"n", QString::fromUtf8(name)},
                  {"t", QDateTime(QDate(2026, 1, 2), QTime(9, 0))}});
        for (auto [book, lib, qty] : {std::tuple{101, 1, 4}, {101, 2, 3}, {102, 1, 6}})
            exec("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,trans_flag) "
                 "values(:s,:b,:l,:q,0,'0')",
                 {{"b", book}, {"l", lib}, {"q", qty}});
        exec(
            "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts) values(:s,101,1,4,0,'9')");
        exec("insert into wq_bookimg(store_no,book_id,btype,trans_flag) values(:s,101,'1','0')");
        for (auto [id, kind] : {std::pair{5, "P"}, {6, "P"}, {7, "C"}})
            exec("insert into wq_client(store_no,id,ctype,name,sts) values(:s,:id,:k,:n,'0')",
                 {{"id", id}, {"k", QLatin1String(kind)}, {"n", QStringLiteral("单位%1").arg(id)}});
        exec("insert into wq_loading(store_no,order_no,client_id,ctype,money_s) values(:s,'I1',5,'I',40)");
        exec("insert into wq_sell(store_no,order_no,client_id,ctype,money_s) values(:s,'S1',7,'S',48)");
        for (auto [table, no, client, kind] :
             {std::tuple{"wq_loadmemo", "I1", 5, "I"}, {"wq_sellmemo", "S1", 7, "S"}})
            WQdb().execSql(
                QStringLiteral("insert into %1(store_no,order_no,seq_no,book_id,book_name,isbn,client_id,"
                               "ctype,price,book_num,money_s) values(:s,:o,1,101,'红楼梦','9787',:c,:k,"
                               "30,2,48)")
                    .arg(QLatin1String(table)),
                {{"s", own()}, {"o", QLatin1String(no)}, {"c", client}, {"k", QLatin1String(kind)}});
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,money_pay) values(:s,'P1',5,'P',40)");
        exec("insert into jx_payother(store_no,rec_no,client_id,ctype,money_m) values(:s,900,5,'P',50)");
        exec("insert into wq_remark(store_no,rec_no,client_id,title,content,sts,trans_flag) "
             "values(:s,900,7,'来电','要书','0','1')");
    }
    // Book 101 held in warehouses 1 (一号仓) and 2 (二号仓) of the own store, two warehouses in use.
    void seedWarehouses() {
        seed();
        core::G().Gi_LibCnt = 2;
        core::G().Gi_LibNo = 1;
        for (auto [id, name] : {std::pair{1, "一号仓"}, {2, "二号仓"}})
            exec("update or insert into wq_lib_info(store_no,id,lib_name,remark) values(:s,:id,:n,'') "
                 "matching (store_no,id)",
                 {{"id", id}, {"n", QString::fromUtf8(name)}});
    }
};

// The window the pick list hands its books to; nothing is picked here.
class NoPicks : public core::IBookReceiver {
public:
    core::BookReceiverKind BookReceiverKindOf() const override { return core::BookReceiverKind::Till; }
    QWidget* ReceiverWindow() override { return nullptr; }
    void AddMemo(const db::Dataset&, const core::BookHandOver&) override { ADD_FAILURE() << "picked"; }
};

using Case = test::IsolationCase<CatalogueIsolation>;
using F = CatalogueIsolation;

QStringList none() {
    return {};
}

const Case kCases[] = {
    {"BookCardChanged", &F::seed,
     [](F& f) {
         TBooksForm form;
         form.LoadBook(f.own(), 101);
         form.ModifyBtnClick();
         form.ct_name->setText("红楼梦 修订");
         form.ct_publish->setCurrentText("人民文学");
         form.CT_self_class->setCurrentText("不区分");
         form.CT_ISBN_class->setCurrentIndex(0);
         EXPECT_TRUE(form.SaveBtnClick()) << f.prompts->texts().join("|").toStdString();
         return none();
     }},
    {"BookDeleted", &F::seed,
     [](F& f) {
         DeleteBookRecord(f.own(), 102, "9787536600028", false);
         // The delete is queued for every other store, as it must be; the rest of theirs stays.
         f.exec("delete from jx_uptbooklist where store_no<>:s");
         return none();
     }},
    {"BooksMerged", &F::seed,
     [](F& f) {
         BookMergeRequest r;
         r.StoreNo = f.own();
         r.ReplBookId = 101;
         r.BookId = 102;
         EXPECT_TRUE(MergeBooks(r));
         return none();
     }},
    {"BooksMergedKeepingTheMerged", &F::seed,
     [](F& f) {
         BookMergeRequest r;
         r.StoreNo = f.own();
         r.ReplBookId = 101;
         r.BookId = 102;
         r.DeleteMerged = false;
         EXPECT_TRUE(MergeBooks(r));
         return none();
     }},
    {"SuppliersMerged", &F::seed,
     [](F& f) {
         PartnerMergeRequest r;
         r.StoreNo = f.own();
         r.CType = "P";
         r.ReplClientId = 5;
         r.ClientId = 6;
         EXPECT_TRUE(MergePartners(r));
         return none();
     }},
    {"MemoWritten", &F::seed,
     [](F& f) {
         const int no = InsertRemark({"回访", "管理员", "已到货", 7}, f.own());
         UpdateRemark({"来电", "管理员", "要书两本", 7}, f.own(), 900);
         SetRemarkStatus(f.own(), 900, 1);
         return QStringList{QString::number(no)};
     }},
    {"MemoDeleted", &F::seed, [](F& f) { return DeleteRemark(f.own(), 900), none(); }},
    // Reading: a member and a merge book of the own store.
    {"Lookups", &F::seed,
     [](F& f) {
         const std::optional<MergeBookInfo> book = FindMergeBook(f.own(), "101");
         return QStringList{book ? QString::number(book->price) + book->name : QString(),
                            QString::number(PartnerHasKind(f.own(), 5, "P"))};
     }},
    // The pick list offers the own store's warehouses, and the one chosen by its name shows the
    // candidates of the own store's warehouse of that name. The own warehouses swapped names after the other
    // store copied them.
    {"PickListWarehouseByName", &F::seedWarehouses,
     [](F& f) {
         db::Dataset books;
         books.setSql("select b.*,w.lib_no,w.lib from wq_bookinfo b join wq_libup w on w.store_no=b.store_no "
                      "and w.book_id=b.id where b.store_no=:s and b.id=101 order by w.lib_no");
         books.setParam("s", f.own());
         books.open();
         NoPicks receiver;
         const int chosenBefore = TBookSelForm::Gi_BookSelLibNo;
         QStringList shown;
         {
             TBookSelForm list(receiver, books);
             for (int i = 0; i < list.cbx_Lib->count(); ++i) // the own store's warehouses offered
                 shown << list.cbx_Lib->itemText(i);
             list.cbx_Lib->setCurrentIndex(list.cbx_Lib->findText(QStringLiteral("二号仓")));
             list.cbx_LibChange();
             for (int row : list.VisibleRows())
                 shown << books.valueAt(row, books.fieldIndex("lib_no")).toString();
         }
         TBookSelForm::Gi_BookSelLibNo = chosenBefore;
         return shown;
     },
     [](F& f) {
         for (auto [id, name] : {std::pair{1, "临时"}, {2, "一号仓"}, {1, "二号仓"}})
             f.exec("update wq_lib_info set lib_name=:n where store_no=:s and id=:id",
                    {{"id", id}, {"n", QString::fromUtf8(name)}});
     }},
};

STORE_ISOLATION_SWEEP(CatalogueIsolation, CatalogueStoreIsolationTest, kCases);

} // namespace
