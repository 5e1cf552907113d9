#pragma once

#include "db/Connection.h"

#include <QString>

namespace test {

// What the workstation tests sell: books 1..count (ISBN 97870000nnnnn, price 10, 1000 copies in
// warehouse 1 of the store) and the credit customer 5, 新华书店.
inline void AddWorkstationBooks(db::Connection& wq, const QString& store, int count) {
    for (int id = 1; id <= count; ++id) {
        wq.execSql("insert into wq_bookinfo(store_no,id,isbn,name,name_jp,publish,price,in_price,"
                   "discount,in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,:n,'',"
                   "'人民',10,6,1,0.6,'图书','',10,0)",
                   {{"s", store},
                    {"id", id},
                    {"isbn", QString("97870000%1").arg(id, 5, 10, QChar('0'))},
                    {"n", QString("书%1").arg(id)}});
        wq.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) "
                   "values(:s,:b,1,1000,'A-1')",
                   {{"s", store}, {"b", id}});
    }
    wq.execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,sts) "
               "values(:s,5,'C','新华书店','',1,'0')",
               {{"s", store}});
}

} // namespace test
