// 导入客户/供应商 and 导入会员预收款: partners and members' prepaid money from a sheet.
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
#include "db/TypedNumber.h"
#include "retail/Workbook.h"
#include "ui/ColumnLength.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <cmath>
#include <functional>
#include <optional>

namespace retail {

using namespace load;

// Builds one insert from the template's fields and runs it for each row that is not skipped.
// Values are bound by position: v0 is the id, then come the template's fields in order, then
// name_jp, store_no and ctype. With the fields name and discount, those last three are v3, v4 and
// v5.
LoadResult DataLoadWork::LoadClients(int first, int last) {
    LoadResult r;
    db::Connection& c = Db();
    const auto cols = ColumnsOf(items_, {"name", "member_no", "id"});
    const TemplateItem *nameCol = cols[0], *memberCol = cols[1], *idCol = cols[2];
    if (!nameCol)
        return Refused(QStringLiteral("名称的列数不能为0"));
    // Field names go into the statement as text, so only names the table really has are accepted.
    // name_jp, store_no and ctype are filled in by this method, and a template naming one would
    // put the column into the insert twice.
    const QSet<QString> columns = TableColumns(QStringLiteral("wq_client"));
    static const QSet<QString> ownColumns{"name_jp", "store_no", "ctype"};
    std::vector<const TemplateItem*> written;
    QStringList insertCols{QStringLiteral("id")};
    for (const TemplateItem& t : items_) {
        if (t.field_name == u"id")
            continue;
        if (!columns.contains(t.field_name.toLower()) || ownColumns.contains(t.field_name.toLower()))
            return Refused(FieldRefused(t, QStringLiteral("客户/供应商")));
        written.push_back(&t);
        insertCols << t.field_name.toLower();
    }
    std::vector<int> lengths;
    for (const TemplateItem* t : written)
        lengths.push_back(ui::ColumnLength(QStringLiteral("wq_client"), t->field_name));
    insertCols << QStringLiteral("name_jp") << QStringLiteral("store_no") << QStringLiteral("ctype");
    const QString insertSql = InsertSql(QStringLiteral("wq_client"), insertCols);
    const QString type = o_.ClientType;
    NewIds ids(QStringLiteral("CLIENT"), idCol != nullptr, last);
    // Nothing a row does reaches outside the transaction, so a batch runs under one savepoint.
    RowRunner runner(book_, r, Writing::Batched);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const QString name = sheet.text(nameCol);
        const QString memberNo = sheet.text(memberCol);
        int id = 0;
        if (idCol) {
            bool ok = false;
            id = sheet.text(idCol).toInt(&ok);
            if (!ok || id <= 0)
                sheet.refuse(*idCol, sheet.text(idCol), QStringLiteral("不是编号"));
        }
        QVariantMap p;
        for (size_t i = 0; i < written.size(); ++i) {
            const TemplateItem& t = *written[i];
            const QString v = sheet.text(&t);
            QVariant bound;
            // Only the day comes from the sheet, and the hour is set to one: 2024/3/5 is bound as
            // 5 March 2024 01:00, an empty cell as 1 January 2005 01:00.
            if (t.item_type == u"D") {
                const QDateTime d = v.isEmpty() ? QDateTime(QDate(2005, 1, 1), QTime(1, 0))
                                                : ParseDateTime(v + QStringLiteral(" 01:00:00"));
                if (!d.isValid())
                    sheet.refuse(t, v, QStringLiteral("不是日期"));
                bound = d;
            } else if (t.item_type == u"F" || t.item_type == u"N") {
                // An empty discount counts as the factor 1, an empty cell of another number field
                // as 0.
                const bool factor =
                    t.field_name.compare(QStringLiteral("discount"), Qt::CaseInsensitive) == 0;
                bound = sheet.number(t, v, factor ? 1.0 : 0.0);
            } else {
                sheet.checkLength(t, v, lengths[i]);
                bound = v;
            }
            p.insert(QStringLiteral("v%1").arg(i + 1), bound);
        }
        // Members keep unique numbers whatever the box says; the others are looked for when asked.
        if (type == u"M" && !memberNo.isEmpty() &&
            c.scalar(QStringLiteral("select count(*) from wq_client where member_no=:m and ctype='M'"),
                     {{QStringLiteral("m"), memberNo}})
                    .toInt() > 0)
            return false;
        // Both checks run on the connection that does the inserts, so they also see rows added
        // earlier in this run: the second of two equal rows in the sheet is skipped too.
        if (o_.QueryClient && type != u"M" &&
            c.scalar(QStringLiteral("select count(*) from wq_client where name=:n and ctype=:t"),
                     {{QStringLiteral("n"), name}, {QStringLiteral("t"), type}})
                    .toInt() > 0)
            return false;
        // The number is asked for after the skips and marked as taken only after the insert, so a
        // skipped row uses none up. A batch that is run again draws further numbers, so drawn ids
        // can have gaps.
        const int newId = ids.id(id, sheet.index());
        int n = static_cast<int>(written.size()) + 1;
        p.insert(QStringLiteral("v0"), newId);
        p.insert(QStringLiteral("v%1").arg(n++), core::GetPinyinInitials(name));
        p.insert(QStringLiteral("v%1").arg(n++), o_.StoreNo);
        p.insert(QStringLiteral("v%1").arg(n++), type);
        // Noted before it runs, so that a failure can be shown with this row's values.
        runner.Statement(insertSql, p);
        c.execSql(insertSql, p);
        ids.taken(newId);
        return true;
    });
    // Needed after a stopped run as well, because the rows before the failure stay in the table
    // with their ids.
    ids.finish();
    return r;
}

LoadResult DataLoadWork::LoadPreMoney(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    LoadResult r;
    const auto cols = ColumnsOf(items_, {"member_no", "premoney"});
    const TemplateItem *memberCol = cols[0], *moneyCol = cols[1];
    if (!memberCol || !moneyCol)
        return Refused(memberCol ? QStringLiteral("预收款的列数不能为0")
                                 : QStringLiteral("会员号的列数不能为0"));
    db::Connection& c = Db();
    std::vector<UnmatchedRow> found;
    // This mode calls the callback once for each row. A batch run again would put its unmatched
    // rows into found twice.
    RowRunner runner(book_, r, Writing::RowByRow);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        // raw does not look at the cell's format as text does; for the amount that check is made
        // below, with its own message. A row lacking either value is skipped without being listed.
        const QString memberNo = sheet.raw(*memberCol);
        const QString money = sheet.raw(*moneyCol);
        if (memberNo.isEmpty() || money.isEmpty())
            return false;
        if (!db::TypedNumberProblem(money, moneyCol->item_name, MoneyRange()).isEmpty() ||
            !sheet.cell(*moneyCol).unsupportedFormat.isEmpty())
            sheet.refuse(*moneyCol, money, QStringLiteral("不是金额"));
        // A member number longer than the column finds no member.
        db::Query member =
            c.lookup(QStringLiteral(
                         "select first 1 id from wq_client where store_no=:s and member_no=:m and ctype='M'"),
                     {{QStringLiteral("s"), o_.StoreNo}, {QStringLiteral("m"), memberNo}});
        if (!member.next()) {
            found.push_back({sheet.index(), memberNo, money});
            return false;
        }
        const int clientId = member.value(0).toInt();
        member.finish();
        // The amount was checked as a number above but is handed on as the sheet's text.
        core::AddPayOther(memberNo, clientId, QString(), 4, QStringLiteral("M"), o_.StoreNo, money,
                          QStringLiteral("导入"), QString());
        return true;
    });
    // Listed rows are held back until the run is over, because only then is it known which of them
    // come before a failed row.
    KeepListedBeforeFailure(found, r, unmatched);
    return r;
}

} // namespace retail
