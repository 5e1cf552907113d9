#pragma once

// What the window tests that type into a grid as a clerk does stand on: books to scan, the
// partners an order names, the program's own boxes instead of the scripted ones, and a window
// shown with the keyboard and the first book scanned in.

#include "db/Connection.h"
#include "support/WindowKeys.h"
#include "ui/Prompts.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QString>
#include <QTime>
#include <QWidget>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace test {

// Books of the ids given (ISBN 978700000000<id>, named by the id, price 20, bought at 0.6), 50
// copies of each in warehouse 1 of the store.
inline void AddShopBooks(db::Connection& wq, const QString& store, std::initializer_list<int> ids) {
    for (int id : ids) {
        wq.execSql("insert into "
                   "wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
                   "in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) values(:s,:id,"
                   ":isbn,'',:n,'','人民',20,12,1,0.6,1,1,'图书','',0,0)",
                   {{"s", store}, {"id", id}, {"isbn", QStringLiteral("978700000000%1").arg(id)}, {"n", id}});
        wq.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:id,1,50,'A1')",
                   {{"s", store}, {"id", id}});
    }
}

// The customer 1001 (新华书店) and the supplier 7 (人民社) of the store.
inline void AddShopPartners(db::Connection& wq, const QString& store) {
    wq.execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,sts) "
               "values(:s,1001,'C','新华书店','',1,'0')",
               {{"s", store}});
    wq.execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
               "values(:s,7,'P','人民社','',0.6,0,'0')",
               {{"s", store}});
}

// The member 70 (card M070, 读者) with 50 on the card, valid until 2099.
inline void AddShopMember(db::Connection& wq, const QString& store) {
    wq.execSql("insert into wq_client(store_no,id,ctype,member_no,name,cclass,tot_money,ibdiscount,"
               "sub_money,in_date,trans_flag) values(:s,70,'M','M070','读者','普通',50,1,0,:d,'0')",
               {{"s", store}, {"d", QDateTime(QDate(2099, 1, 1), QTime(0, 0))}});
}

// How many rows the table holds, as text (a failed expectation shows it as it reads).
inline QString RowCount(db::Connection& wq, const char* table) {
    return wq.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toString();
}

// The program's own boxes while it lives; the scripted ones again after.
class ProgramBoxes {
public:
    ProgramBoxes() : scripted_(ui::setPromptService(nullptr)) {}
    ~ProgramBoxes() { ui::setPromptService(std::move(scripted_)); }
    ProgramBoxes(const ProgramBoxes&) = delete;
    ProgramBoxes& operator=(const ProgramBoxes&) = delete;

private:
    std::unique_ptr<ui::PromptService> scripted_;
};

// The window shown with the keyboard in its code box, book 1 scanned in.
inline void ShowAndScan(QWidget* window, QLineEdit* codeBox) {
    window->setAttribute(Qt::WA_DeleteOnClose, false); // a close the test did not want is seen
    ShowActive(window);
    ASSERT_TRUE(HasKeyboardSoon(window));
    codeBox->setFocus();
    TypeAndEnter("9787000000001");
}

} // namespace test
