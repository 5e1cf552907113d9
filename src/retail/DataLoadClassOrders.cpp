// 导入临时订单: a sheet of class orders as one temporary order.
#include "retail/DataLoadRows.h"

#include "core/BookChanges.h"
#include "core/BookCodes.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "db/SqlParams.h"
#include "retail/Workbook.h"
#include "ui/ColumnLength.h"

#include <QHash>

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <cmath>
#include <functional>
#include <optional>

namespace retail {

using namespace load;

// Writes each row that has a book name as one line of a single order. A title or class that is not
// found does not stop the row: the line is stored with 0 as that id.
LoadResult DataLoadWork::LoadClassOrders(int first, int last) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const auto cols = ColumnsOf(items_, {"book_name", "class_name", "price", "isbn"});
    const TemplateItem *bookCol = cols[0], *classCol = cols[1], *priceCol = cols[2], *isbnCol = cols[3];
    if (!bookCol || !classCol)
        return Refused(QStringLiteral("书名/班级名称 列数不能为0!"));
    const QSet<QString> columns = TableColumns(QStringLiteral("jx_classorder"));
    // The import or the insert statement sets these columns itself, so the template may not name
    // them.
    static const QSet<QString> ownColumns{"sts_time", "store_no", "class_id", "book_id",
                                          "order_no", "seq_no",   "ctype"};
    QStringList insertCols{QStringLiteral("store_no")};
    // Keyed by the address of the item, so items_ must not change while the rows run.
    QHash<const TemplateItem*, int> lengths;
    for (const TemplateItem& t : items_) {
        if (!columns.contains(t.field_name) || ownColumns.contains(t.field_name))
            return Refused(FieldRefused(t, QStringLiteral("临时订单")));
        // The fields follow store_no in template order, and the row function walks items_ the same
        // way, so the values v1, v2 and so on meet their columns.
        insertCols << t.field_name;
        lengths.insert(&t, ui::ColumnLength(QStringLiteral("jx_classorder"), t.field_name));
    }
    if (!priceCol)
        insertCols << QStringLiteral("price");
    if (!isbnCol)
        insertCols << QStringLiteral("isbn");
    insertCols << QStringLiteral("class_id") << QStringLiteral("book_id") << QStringLiteral("order_no")
               << QStringLiteral("seq_no");
    // The time and the type are written into the statement as SQL text and take no numbered value.
    const QString insertSql = InsertSql(QStringLiteral("jx_classorder"), insertCols,
                                        {{"sts_time", "current_timestamp"}, {"ctype", "'Y'"}});
    // Drawn once before the rows, so all lines share one order number.
    const QString orderNo = core::NewOrderNo(QStringLiteral("TEMP"));
    // Goes up only after an insert, so skipped rows leave no gap: the lines are numbered 0, 1, 2.
    int seq = 0;
    // Kept outside the row function because an empty department cell takes the last one given in a
    // row above.
    QString department;
    RowRunner runner(book_, r, Writing::WholeRange, QStringLiteral("本次没有导入任何数据"));
    runner.Run(first, last, [&](const SheetRow& sheet) {
        auto cell = [&](const TemplateItem* t) { return sheet.text(t); };
        const QString bookName = cell(bookCol);
        // Returns before the department is read, so a row without a book name does not change the
        // one carried down.
        if (bookName.isEmpty())
            return false;
        QVariantMap p{{QStringLiteral("v0"), store}};
        int n = 1;
        QVariant sheetPrice = 0.0;
        for (const TemplateItem& t : items_) {
            QString v = cell(&t);
            QVariant bound;
            // Done before the type is looked at, so a carried department goes through the same
            // length check as a typed one.
            if (t.field_name == u"department") {
                if (v.isEmpty())
                    v = department;
                else
                    department = v;
            }
            if (t.item_type == u"D") {
                // The value stored when the date cell is empty.
                QDateTime d(QDate(2007, 1, 1), QTime(1, 0));
                if (!v.isEmpty()) {
                    QString text = v;
                    // Completes partial dates: 2023 becomes 2023/03/01, and 2023.9 becomes
                    // 2023/9/01. Texts of eight characters or more are taken as complete.
                    if (text.size() == 4)
                        text += QStringLiteral("/03/01");
                    else if (text.size() < 8)
                        text = text.replace(u'.', u'/') + QStringLiteral("/01");
                    d = ParseDateTime(text + QStringLiteral(" 01:00:00"));
                    if (!d.isValid())
                        sheet.refuse(t, v, QStringLiteral("不是日期"));
                }
                bound = d;
            } else if (t.field_name.compare(QStringLiteral("book_num"), Qt::CaseInsensitive) == 0) {
                // A number of copies whatever type the template gives it.
                bound = v.isEmpty() ? 0 : sheet.countOf(t, v);
            } else if (t.item_type == u"F" || t.item_type == u"N") {
                // Discounts fall back to 1.0, which leaves a price unchanged, where other numbers
                // fall back to 0.
                const bool factor =
                    t.field_name.compare(QStringLiteral("discount"), Qt::CaseInsensitive) == 0 ||
                    t.field_name.compare(QStringLiteral("in_discount"), Qt::CaseInsensitive) == 0;
                double d = 0;
                bound = sheet.number(t, v, factor ? 1.0 : 0.0, &d);
                // The price is kept as a number as well, since the title search below compares
                // with it.
                if (&t == priceCol)
                    sheetPrice = d;
            } else {
                sheet.checkLength(t, v, lengths.value(&t));
                bound = v;
            }
            p.insert(QStringLiteral("v%1").arg(n++), bound);
        }
        // The title and the class are this store's.
        QString find =
            QStringLiteral("select first 1 id,price,isbn from wq_bookinfo where store_no=:s and name=:n");
        QVariantMap q{{QStringLiteral("s"), store}, {QStringLiteral("n"), bookName}};
        // With a price column, a title of the same name but another price does not match.
        if (priceCol) {
            find += QStringLiteral(" and price=:p");
            q.insert(QStringLiteral("p"), sheetPrice);
        }
        // These values stand when no title is found: id 0, the sheet's price (0 without a price
        // column) and * as the ISBN.
        int bookId = 0;
        QVariant price = sheetPrice;
        QString isbn = QStringLiteral("*");
        db::Query hit = c.lookup(find, q);
        if (hit.next()) {
            bookId = hit.value(0).toInt();
            price = hit.value(1).isNull() ? 0.0 : hit.value(1).toDouble();
            isbn = hit.value(2).toString().trimmed();
        }
        hit.finish();
        // The catalogue's price and ISBN are stored only where the template has no such column;
        // otherwise the sheet's own values are already bound.
        if (!priceCol)
            p.insert(QStringLiteral("v%1").arg(n++), price);
        if (!isbnCol)
            p.insert(QStringLiteral("v%1").arg(n++), isbn);
        db::Query classRow = c.lookup(
            QStringLiteral("select first 1 id from wq_client where store_no=:s and name=:n and ctype='C'"),
            {{QStringLiteral("s"), store}, {QStringLiteral("n"), cell(classCol)}});
        // A class name unknown in this store gives id 0.
        const int classId = classRow.next() ? classRow.value(0).toInt() : 0;
        classRow.finish();
        // The last four values must keep the order in which the columns were added: class_id,
        // book_id, order_no, seq_no.
        p.insert(QStringLiteral("v%1").arg(n++), classId);
        p.insert(QStringLiteral("v%1").arg(n++), bookId);
        p.insert(QStringLiteral("v%1").arg(n++), orderNo);
        p.insert(QStringLiteral("v%1").arg(n++), seq);
        c.execSql(insertSql, p);
        ++seq;
        return true;
    });
    return r;
}

} // namespace retail
