/*
 * Puts the till's sale form on top of a database test. Books and members are inserted by SQL under
 * the store number that SetUp records, and the form is then driven through its widgets, key
 * handlers and line dataset. Rows have to be in the database before the scan or member entry that
 * looks them up. SharedMembers adds a second database behind a server for tests whose members are
 * kept there.
 */
#pragma once

// The till with a database: books with stock, members, and the cashier's moves.
#include "core/RunState.h"
#include "exchange/MembDM.h"
#include "orders/SellLinesModel.h"
#include "retail/BookSaleForm.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"

#include <QLineEdit>
#include <memory>
#include <vector>

namespace retail {

class TillFixture : public test::DbTest {
protected:
    // The store number is copied once, after the base has set up, so rows added later carry this
    // copy even if a test changes Gs_StoreNo.
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("收银员");
        core::G().Gs_Ctype = QStringLiteral("S");
    }

    // The purchase price is 0.6 of the list price: a book at 20 gets in_price 12. Five copies go
    // to lib_no 1.
    void addBook(int id, const QString& isbn, double price, const QString& selfClass = {},
                 double saleDiscount = 1, double fst = 1, const QString& selfNo = {}) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
            "sale_discount,fst_price,busi_class,self_class,cover) values(:s,:id,:isbn,:sn,:n,'','人民',"
            ":p,:ip,:sd,:f,'图书',:c,0)",
            {{"s", store_},
             {"id", id},
             {"isbn", isbn},
             {"sn", selfNo},
             {"n", QStringLiteral("书%1").arg(id)},
             {"p", price},
             {"ip", price * 0.6},
             {"sd", saleDiscount},
             {"f", fst},
             {"c", selfClass}});
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:b,1,5,'A1')",
            {{"s", store_}, {"b", id}});
    }
    // Without a valid expiry the member runs to 1 January 2099, so only a test that passes a date
    // gets a member near or past the end.
    void addMember(int id, const QString& no, double discount, const QDateTime& expiry = {}) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
            "values(:s,:id,'M',:no,:n,:d,0,:e)",
            {{"s", store_},
             {"id", id},
             {"no", no},
             {"n", QStringLiteral("会员%1").arg(id)},
             {"d", discount},
             {"e", expiry.isValid() ? QVariant(expiry) : QVariant(QDateTime(QDate(2099, 1, 1), {}))}});
    }
    // The operator may top up and withdraw prepaid money at the till (the box shows only then).
    void allowTopUps() {
        // Matching on store, operator and right makes a repeated call update the one row instead
        // of adding a second.
        WQdb().execSql("update or insert into wq_operatormemo(store_no,id,yourright,cflag) "
                       "values(:s,:id,'SALEPAYPRE_INPUT','Y') matching (store_no,id,yourright)",
                       {{"s", store_}, {"id", core::G().Gs_OperatorId}});
    }
    std::unique_ptr<TBookSaleForm> open() { return std::make_unique<TBookSaleForm>(QStringLiteral("S")); }
    // The handler is called directly because setText sends no key press.
    static void scan(TBookSaleForm& f, const QString& code) {
        f.CT_ISBN->setText(code);
        f.CT_ISBNKeyPress();
    }
    static QVariant at(TBookSaleForm& f, int row, const char* field) {
        return f.TQ_BookSInfo.valueAt(row, f.TQ_BookSInfo.fieldIndex(QLatin1String(field)));
    }
    static std::vector<double> discounts(TBookSaleForm& f) {
        std::vector<double> out;
        for (int r = 0; r < f.TQ_BookSInfo.recordCount(); ++r)
            out.push_back(at(f, r, "discount").toDouble());
        return out;
    }
    // Writes through the model's setData on the current row, so select the row first; the result
    // tells whether the model took the value.
    static bool setCell(TBookSaleForm& f, const QString& field, const QVariant& value) {
        auto* m = f.LinesModel();
        return m->setData(m->index(f.TQ_BookSInfo.currentRow(), m->columnOfField(field)), value);
    }

    QString store_;
};

// A member-sharing server on the loopback (its own database, store 80009), this program's client
// switched to it, and prepaid money used and shared.
struct SharedMembers {
    explicit SharedMembers(const QString& databasePath)
        : server(databasePath, QStringLiteral("80009"), QStringLiteral("mfptmbvnok"), QStringLiteral("k9")) {
        server.writeNetworkIni(2);
        client = std::make_unique<exchange::TMembDM>();
        core::G().USESALEMONEYPRESHARE = QStringLiteral("1");
        core::G().SALEUSEPREMONEY = QStringLiteral("1");
    }
    // Declared first: it is built before the constructor body uses it, and members are destroyed
    // in reverse order, so it outlives the client.
    test::MembShareServer server;
    std::unique_ptr<exchange::TMembDM> client; // goes before the server
};

} // namespace retail
