/*
 * Copies one store's rows to a second store and turns database rows, query results and window
 * contents into text that can be compared, so that a test can tell whether an action keeps to its
 * own store. StoreTables reads the schema and tells the other functions which columns name a
 * store, hold figures or times, or are generated. MirrorStore writes the copy, StoreRows takes the
 * snapshots and RowsDiff tells two of them apart. Clock times would differ between runs, so
 * cellText and ClockReadingsMarked replace them with marks, using TemplateStamps to know which
 * times were in the data beforehand.
 */
#include "support/StoreMirror.h"

#include "core/SqlText.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/RetriedTransaction.h"
#include "support/DbFixture.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace test {

namespace {

// Keys the database fills by a generator: a copy leaves them out and gets its own.
bool isGenerated(const QString& table, const QString& column) {
    return column == u"ROW_ID" || (table == u"JX_MONEYPFMEMO" && column == u"SEQ_NO");
}

// A member's number is unique over every store; a sale and a movement carry it too.
bool isMemberNumber(const QString& column) {
    return column == u"MEMBER_NO" || column == u"CLIENT_ONO";
}

// A row belongs to the store if any of its store columns names it, so a row between two stores is
// found from either side. The table must have a store column, as those from StoreTables do; with
// none, the clause would end after "where". A caller adding a condition must put the or-terms in
// brackets first.
QString whereStore(const StoreTable& t) {
    QStringList terms;
    for (const QString& s : t.storeColumns)
        terms << s + QStringLiteral("=:store");
    return QStringLiteral(" where ") + terms.join(QStringLiteral(" or "));
}

// How many whole days `stamp` lies from a reading of the clock between from and to (both taken
// around the run): 0 for a reading of the run itself, N for one the program moved by N days (a
// due date twenty days on, stamped with the time it was set); nullopt for any other time.
std::optional<qint64> DaysFromRun(const QDateTime& stamp, const QDateTime& from, const QDateTime& to) {
    // Both days are tried because a run may pass midnight. With a run from 23:59:58 on 1 March to
    // 00:00:03 on 2 March, a stamp of 22 March 00:00:01 lies 21 days from the first day, but moved
    // back it falls before the run; from the second day it lies 20 days on and falls within it, so
    // the result is 20.
    for (const QDate& day : {from.date(), to.date()}) {
        const qint64 days = day.daysTo(stamp.date());
        const QDateTime back = stamp.addDays(-days);
        if (back >= from && back <= to)
            return days;
    }
    return std::nullopt;
}

// The distance stays in the mark, so two runs that move the clock by different amounts still
// differ: 20 gives <now+20d>, -3 gives <now-3d>.
QString RunMark(qint64 days) {
    if (days == 0)
        return QStringLiteral("<now>");
    return QStringLiteral("<now%1%2d>")
        .arg(days > 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(days > 0 ? days : -days);
}

// Null gets a mark of its own so that it does not read like an empty text. An invalid `now`
// switches the clock marks off and every time is written out to the millisecond.
QString cellText(const QVariant& v, const QDateTime& now, const QDateTime& until) {
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Twelve significant digits hide the noise of binary fractions: 0.1 + 0.2 and 0.3 both
        // read 0.3.
        return QString::number(v.toDouble(), 'g', 12);
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        // The template's own stamps read as they are whenever the case began: they are the same
        // in every copy of it. Of the others, only a reading of the clock taken while the case ran
        // is marked, moved by whole days or not; every other date (a due date on a day) reads as
        // it is, so two runs that set it to two days differ.
        if (now.isValid() && !TemplateStamps().contains(t))
            if (const std::optional<qint64> days = DaysFromRun(t, now, until))
                return RunMark(*days);
        return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toHex());
    default:
        // Trimmed so that the padding of fixed-length columns makes no difference.
        return v.toString().trimmed();
    }
}

} // namespace

QStringList ClockReadingsMarked(QStringList texts, const QDateTime& from, const QDateTime& to,
                                const QSet<QDateTime>& written, const QSet<QDateTime>& kept) {
    // A date with one separator used twice, then optionally hours and minutes, seconds, and a
    // fraction. The groups that are missing decide below how long a span the reading covers.
    static const QRegularExpression reading(QStringLiteral(
        "(\\d{4})([-/])(\\d\\d)\\2(\\d\\d)(?:[ T](\\d\\d):(\\d\\d)(?::(\\d\\d)(?:\\.(\\d+))?)?)?"));
    // The span is half open: `next` already belongs to the following reading, so a stamp on the
    // border counts for one of them only.
    const auto holds = [](const QSet<QDateTime>& stamps, const QDateTime& first, const QDateTime& next) {
        return std::any_of(stamps.cbegin(), stamps.cend(),
                           [&](const QDateTime& t) { return t >= first && t < next; });
    };
    // Of the stamps the run wrote, those it read from the clock while it ran tell a reading of the
    // run; the others (a due date sixty days on) are dates like any in the data, unless the run
    // stamped them with its clock moved by whole days.
    QSet<QDateTime> clock;
    QHash<QDateTime, qint64> moved;
    for (const QDateTime& t : written)
        if (const std::optional<qint64> days = DaysFromRun(t, from, to)) {
            if (*days == 0)
                clock.insert(t);
            else
                moved.insert(t, *days);
        }
    for (QString& text : texts) {
        QString marked;
        // `done` is the end of the last reading replaced. A reading that is skipped leaves it
        // alone, so its text is carried over unchanged with the next piece copied.
        qsizetype done = 0;
        for (auto it = reading.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QDate day(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            // The span the reading stands for: a day, a minute, a second or a part of one.
            QDateTime first(day, QTime(0, 0));
            QDateTime next = first.addDays(1);
            // A reading to the minute, such as 10:15, covers 10:15:00 up to 10:16:00; 10:15:07
            // covers one second.
            if (m.capturedLength(5) > 0) {
                first = QDateTime(day, QTime(m.captured(5).toInt(), m.captured(6).toInt(),
                                             m.capturedLength(7) > 0 ? m.captured(7).toInt() : 0));
                next = first.addSecs(m.capturedLength(7) > 0 ? 1 : 60);
                // The fraction is filled up to milliseconds and its length sets the span: .25
                // becomes 250 ms and covers 10 ms, .2 covers 100 ms, and three or more digits
                // cover 1 ms.
                if (const QString fraction = m.captured(8); !fraction.isEmpty()) {
                    // Milliseconds are the finest a stamp comes back in.
                    first = first.addMSecs(
                        QStringView(fraction).left(3).toString().leftJustified(3, u'0').toInt());
                    next = first.addMSecs(fraction.size() >= 3 ? 1 : (fraction.size() == 2 ? 10 : 100));
                }
            }
            // Digits that only look like a date, such as month 13, stay as they are.
            if (!day.isValid() || !first.isValid())
                continue;
            QString mark;
            // A stamp the run took from the clock settles it. Without one, a span that overlaps
            // the run is marked too, for a reading shown but never stored, unless a kept stamp
            // lies in the same span and may be what was shown. Only a reading with a time of day
            // is compared with the moved stamps; a bare date twenty days on stays as written.
            if (holds(clock, first, next) || (!holds(kept, first, next) && next > from && first <= to))
                mark = RunMark(0);
            else if (m.capturedLength(5) > 0)
                for (auto t = moved.cbegin(); t != moved.cend() && mark.isEmpty(); ++t)
                    if (t.key() >= first && t.key() < next)
                        mark = RunMark(t.value());
            if (mark.isEmpty())
                continue;
            marked += text.mid(done, m.capturedStart() - done) + mark;
            done = m.capturedEnd();
        }
        // A mark ends past position 0, so zero means nothing was replaced and the text is already
        // right.
        if (done > 0)
            text = marked + text.mid(done);
    }
    return texts;
}

// Read once from a copy of the template (another process may hold the template itself).
const QSet<QDateTime>& TemplateStamps() {
    // The set is built on the first call and shared by all later ones. If building it throws, the
    // static stays uninitialised and the next call tries again.
    static const QSet<QDateTime> stamps = [] {
        QSet<QDateTime> out;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("template.fdb"));
        if (!dir.isValid() || !QFile::copy(TemplateDatabasePath(), path))
            throw std::runtime_error("cannot copy the template database");
        // QFile::copy carries the permissions over, so the copy of a read-only template has to be
        // made writable.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db::Connection c(QStringLiteral("TemplateStamps"));
        c.params() = EmbeddedParams(path);
        c.open();
        // Only tables that StoreTables returns are read, but in those the rows of every store
        // count.
        for (const StoreTable& t : StoreTables(c)) {
            if (t.times.isEmpty())
                continue;
            db::Query q =
                c.exec(QStringLiteral("select ") + t.times.join(u',') + QStringLiteral(" from ") + t.name);
            while (q.next())
                for (int i = 0; i < t.times.size(); ++i)
                    if (!q.value(i).isNull())
                        out.insert(q.value(i).toDateTime());
        }
        // Closed before `dir` goes out of scope and deletes the file under the connection.
        c.close();
        return out;
    }();
    return stamps;
}

// Also returns times set ahead of the clock, such as a due date; ClockReadingsMarked sorts those
// from true readings. Stamps of the template are left out even when they are later than `since`.
QSet<QDateTime> StampsWrittenSince(db::Connection& c, const QDateTime& since) {
    QSet<QDateTime> out;
    for (const StoreTable& t : StoreTables(c)) {
        if (t.times.isEmpty())
            continue;
        QStringList sinceTerms;
        for (const QString& column : t.times)
            sinceTerms << column + QStringLiteral(">=:since");
        db::Query q = c.exec(QStringLiteral("select ") + t.times.join(u',') + QStringLiteral(" from ") +
                                 t.name + QStringLiteral(" where ") + sinceTerms.join(QStringLiteral(" or ")),
                             {{QStringLiteral("since"), since}});
        while (q.next())
            for (int i = 0; i < t.times.size(); ++i)
                if (const QDateTime stamp = q.value(i).toDateTime();
                    stamp.isValid() && stamp >= since && !TemplateStamps().contains(stamp))
                    out.insert(stamp);
    }
    return out;
}

// Describes the tables that carry a store number, by reading the database's own catalogue, so a
// new table or column is picked up without a change here. Views and system tables are left out.
std::vector<StoreTable> StoreTables(db::Connection& c) {
    // Field types: 10 float, 27 double; 7, 8, 16 integers that hold a scaled number when the
    // scale is below 0.
    db::Query q = c.exec(QStringLiteral(
        "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_scale "
        "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name=rf.rdb$relation_name "
        "join rdb$fields f on f.rdb$field_name=rf.rdb$field_source "
        "where coalesce(r.rdb$system_flag,0)=0 and r.rdb$view_blr is null "
        "order by rf.rdb$relation_name, rf.rdb$field_position"));
    std::vector<StoreTable> all;
    while (q.next()) {
        const QString table = q.value(0).toString();
        const QString column = q.value(1).toString();
        // Relies on the query's order: the columns of one table come together, so a new name
        // starts a new entry.
        if (all.empty() || all.back().name != table)
            all.push_back({table, {}, {}, {}, {}, {}});
        StoreTable& t = all.back();
        t.columns << column;
        if (column == u"STORE_NO" || column.endsWith(u"_STORE_NO"))
            t.storeColumns << column;
        if (isGenerated(table, column))
            t.generated << column;
        const int type = q.value(2).toInt();
        // A whole number without a scale is not a figure, since it may be a key or a count;
        // shifting it could break the link to another row.
        if (type == 10 || type == 27 || ((type == 7 || type == 8 || type == 16) && q.value(3).toInt() < 0))
            t.figures << column;
        if (type == 35)
            t.times << column;
    }
    std::vector<StoreTable> out;
    // WQ_STORE is left out because MirrorStore adds the second store's row there itself, and a
    // mirrored row would come on top of it.
    for (StoreTable& t : all)
        if (!t.storeColumns.isEmpty() && t.name != u"WQ_STORE")
            out.push_back(std::move(t));
    return out;
}

// Everything the transaction builds is local to the lambda, so a repeated attempt starts afresh.
// The place only changes the order in which rows are written: the values of the copies are the
// same either way.
void MirrorStore(db::Connection& c, const QString& from, const QString& to, MirrorPlace place) {
    const std::vector<StoreTable> tables = StoreTables(c);
    db::RunInRetriedTransaction(c, [&] {
        if (c.scalar(QStringLiteral("select count(*) from wq_store where store_no=:s"),
                     {{QStringLiteral("s"), to}})
                .toInt() == 0)
            c.execSql(QStringLiteral("insert into wq_store(store_no,store_name) values(:s,:n)"),
                      {{QStringLiteral("s"), to}, {QStringLiteral("n"), QStringLiteral("镜像店") + to}});
        for (const StoreTable& t : tables) {
            std::vector<QVariantList> rows;
            db::Query q = c.exec(QStringLiteral("select ") + t.columns.join(u',') + QStringLiteral(" from ") +
                                     t.name + whereStore(t),
                                 {{QStringLiteral("store"), from}});
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < t.columns.size(); ++i)
                    row << q.value(i);
                // The whole result is held in memory before the table is written, as the own rows
                // may be deleted below and must be put back from here.
                rows.push_back(row);
            }
            q.finish();
            if (rows.empty())
                continue;
            // To get the copies in front, the own rows are taken out, the copies written and the
            // own rows inserted again after them. For MirrorPlace::After the own rows are never
            // touched.
            if (place == MirrorPlace::Before)
                c.execSql(QStringLiteral("delete from ") + t.name + whereStore(t),
                          {{QStringLiteral("store"), from}});
            auto insert = [&](const QVariantList& row, bool copy) {
                QStringList names, marks;
                QVariantMap params;
                for (int i = 0; i < t.columns.size(); ++i) {
                    const QString& column = t.columns[i];
                    QVariant value = row[i];
                    if (copy && t.generated.contains(column))
                        continue;
                    // Only columns that name the copied store change. A transfer from that store
                    // to a third one becomes a transfer from the mirror store to the same third
                    // one.
                    if (copy && t.storeColumns.contains(column) && value.toString().trimmed() == from)
                        value = to;
                    // Shifted figures make a leak visible: a sum that takes in the other store's
                    // rows or a price read from them no longer matches. Null stays null.
                    if (copy && t.figures.contains(column) && !value.isNull())
                        value = value.toDouble() + kMirrorShift;
                    // The same prefix goes on both member columns, so a copied sale still points
                    // at the copied member. A blank number stays blank, as a sale without a member
                    // must.
                    if (copy && isMemberNumber(column) && !value.toString().trimmed().isEmpty())
                        value = kMirrorMemberPrefix + value.toString();
                    names << column;
                    // Parameters are numbered by column position. A generated column left out
                    // leaves a gap, as in c0, c2, which does no harm because names and marks grow
                    // together.
                    marks << QStringLiteral(":c%1").arg(i);
                    params.insert(QStringLiteral("c%1").arg(i), value);
                }
                c.execSql(QStringLiteral("insert into ") + t.name + QStringLiteral("(") + names.join(u',') +
                              QStringLiteral(") values(") + marks.join(u',') + QStringLiteral(")"),
                          params);
            };
            for (const QVariantList& row : rows)
                insert(row, true);
            // With copy false the row goes back with all its columns, the generated ones included,
            // so it keeps its old keys.
            if (place == MirrorPlace::Before)
                for (const QVariantList& row : rows)
                    insert(row, false);
        }
    });
}

// Gives every time column of the store's rows the same time, including columns that were null.
// Rows of another store that name this one in any store column are stamped too.
void StampStoreTimes(db::Connection& c, const QString& store, const QDateTime& at) {
    const std::vector<StoreTable> tables = StoreTables(c);
    db::RunInRetriedTransaction(c, [&] {
        for (const StoreTable& t : tables) {
            QStringList sets;
            for (const QString& column : t.times)
                sets << column + QStringLiteral("=:at");
            // A table without times would give an update with an empty set list, which is not
            // valid SQL.
            if (!sets.isEmpty())
                c.execSql(QStringLiteral("update ") + t.name + QStringLiteral(" set ") + sets.join(u',') +
                              whereStore(t),
                          {{QStringLiteral("store"), store}, {QStringLiteral("at"), at}});
        }
    });
}

// Each row becomes one line of the table's name and its column=value cells, for example with
// store_no=80009 among them. Leave out the generated columns to compare two databases, whose
// generators may stand at different numbers.
QStringList StoreRows(db::Connection& c, const QString& store, bool withGenerated, const QDateTime& now,
                      const QDateTime& to) {
    // Every stamp the clock gave the rows was taken before this reading of it.
    const QDateTime until = to.isValid() ? to : QDateTime::currentDateTime();
    QStringList out;
    for (const StoreTable& t : StoreTables(c)) {
        QStringList columns;
        for (const QString& column : t.columns)
            if (withGenerated || !t.generated.contains(column))
                columns << column;
        db::Query q = c.exec(QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from ") +
                                 t.name + whereStore(t),
                             {{QStringLiteral("store"), store}});
        QStringList rows;
        while (q.next()) {
            QStringList cells{t.name};
            for (int i = 0; i < columns.size(); ++i)
                cells << columns[i].toLower() + u'=' + cellText(q.value(i), now, until);
            rows << cells.join(u'|');
        }
        // The select gives no order, and mirroring changes the order in which rows are stored, so
        // they are sorted within each table.
        rows.sort();
        out << rows;
    }
    return out;
}

// Compares the lists as bags of rows. From A, A, B to A, C the counts are A 1, B 1 and C -1, which
// gives "- A", "- B" and "+ C". Lists that differ only in order give an empty text.
QString RowsDiff(const QStringList& before, const QStringList& after) {
    QHash<QString, int> count;
    for (const QString& r : before)
        ++count[r];
    for (const QString& r : after)
        --count[r];
    QStringList lines;
    for (const QString& r : before)
        if (count.value(r) > 0) {
            lines << QStringLiteral("- ") + r;
            --count[r];
        }
    for (const QString& r : after)
        if (count.value(r) < 0) {
            lines << QStringLiteral("+ ") + r;
            ++count[r];
        }
    return lines.join(u'\n');
}

// Rows keep the order the statement returns, so a change of order shows as a difference. Values
// are plain text, without cellText's mark for null or its rounding.
QStringList ResultRows(const core::SqlCondition& statement) {
    db::Dataset d;
    d.setSql(statement.text);
    for (auto it = statement.params.cbegin(); it != statement.params.cend(); ++it)
        d.setParam(it.key(), it.value());
    d.open();
    QStringList rows;
    for (int r = 0; r < d.recordCount(); ++r) {
        QStringList cells;
        for (int i = 0; i < d.fieldCount(); ++i)
            cells << d.valueAt(r, i).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Walks all descendants, hidden ones too, but not the window itself. A widget of another kind adds
// nothing, and the object name in front tells apart widgets with equal texts.
QStringList ShownTexts(const QWidget* window) {
    QStringList out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        const QString name = w->objectName() + u'=';
        if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            QStringList items;
            // All items are listed, not the chosen one, so another store's entry in the list is
            // seen even when it is not selected.
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            out << name + items.join(u'|');
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            out << name + label->text();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            out << name + edit->text();
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* m = view->model();
            // Only top-level rows are read, one line each, with the text the model gives for
            // display.
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->index(r, c).data().toString();
                out << name + cells.join(u'|');
            }
        }
    }
    return out;
}

} // namespace test
