#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace core {
struct SqlCondition;
}

namespace db {
class Connection;
}

namespace test {

// A table of the database that holds rows of a store: a column STORE_NO, or one ending in
// _STORE_NO (the two stores of a cost detail row).
struct StoreTable {
    QString name;
    QStringList storeColumns;
    QStringList columns;   // every column, in the table's order
    QStringList generated; // keys the database fills (a copy gets its own)
    QStringList figures;   // floating columns: money, prices, discounts, rates
    QStringList times;     // timestamps
};

// Every table of the database with a store column, read from the system tables, so a table an
// upgrade adds is covered as soon as it exists. wq_store itself is left out: it lists the stores.
std::vector<StoreTable> StoreTables(db::Connection& c);

// Where the copies go: before the rows of `from` (these are taken out and put back after their
// copies), so a statement that forgets its store term meets the other store's row first, or
// after them, so one that keeps the last row it read ends on the other store's.
enum class MirrorPlace { Before, After };

// Gives store `to` a mirror of every row of store `from` in every store table (same order
// numbers, ids, dates), placed before or after them. The copies' figures are shifted by kMirrorShift, so a
// row read from the wrong store shows in every result built from it; a statement that also writes the other
// store's row shows in StoreRows. Member numbers are unique over every store: the copies' get a prefix (on
// the member, its movements and its sales alike). `to` is added to wq_store when missing. One transaction.
void MirrorStore(db::Connection& c, const QString& from, const QString& to,
                 MirrorPlace place = MirrorPlace::Before);
constexpr double kMirrorShift = 1000;
inline const QString kMirrorMemberPrefix = QStringLiteral("Y");

// Every row of a store in every store table, one line per row ("table|column=value|..."),
// sorted within its table; the keys the database fills are left out when withGenerated is false
// (they differ between two databases filled alike). Timestamps from `now` (the clock read before
// the work under test) to `to` (by default the clock read as the rows are taken; a work that stamps
// rows ahead of the clock names its latest) read "<now>": the clock's stamps of the work, which
// differ between two runs of it. Such a stamp moved by whole days (a due date set from the time)
// reads "<now+20d>". Every other timestamp reads as it is, a future due date too, so two runs that
// set it to two days differ. A stamp the template database holds reads as it is, however shortly
// before `now` the template was made.
QStringList StoreRows(db::Connection& c, const QString& store, bool withGenerated = true,
                      const QDateTime& now = {}, const QDateTime& to = {});

// What a window showed or a statement read, its readings of the clock marked "<now>": a date and
// time (to the minute, the second or a fraction of it, "-" or "/" between the date's parts) or a
// date alone. Which readings are the run's own is told by what the run did, never by a margin of
// time: a reading whose span holds a stamp the run wrote (`written`) from `from` (the clock read
// before it began) to `to` (read after it ended) is the run's; one whose span holds a stamp of the
// data (`kept`: the template's, which every copy holds) is the data's; any other reading is the
// run's where its span meets the run. A date and time that holds a stamp the run wrote as its clock
// moved by whole days reads "<now+20d>". Every other date reads as it is, one the run wrote too (a
// due date on a day): two runs that set it to two days differ. Two runs of one action compare alike
// whichever second, minute or day each ran in; a time of the data the seed wrote stays as it is.
QStringList ClockReadingsMarked(QStringList texts, const QDateTime& from, const QDateTime& to,
                                const QSet<QDateTime>& written = {}, const QSet<QDateTime>& kept = {});

// Every stamp of the store tables of the template database: the data's own, the same in every copy
// of it, whenever it was made.
const QSet<QDateTime>& TemplateStamps();

// Every stamp of every store table of `c`, of any store, from `since` on that the template does not
// hold: what a run that began at `since` wrote.
QSet<QDateTime> StampsWrittenSince(db::Connection& c, const QDateTime& since);

// Sets every timestamp of every row of a store, in every store table, to `at`: a period's sums
// must take rows on its first instant and at its last moment and leave rows on the first instant
// after it. One transaction.
void StampStoreTimes(db::Connection& c, const QString& store, const QDateTime& at);

// The lines of two dumps that differ, for a readable failure: "- " lines only in `before`,
// "+ " lines only in `after`.
QString RowsDiff(const QStringList& before, const QStringList& after);

// Every row a statement of the program reads on the main database, its cells joined by "|".
QStringList ResultRows(const core::SqlCondition& statement);

// What a window shows, one line per widget in the order they were made: every list's items,
// every label's and box's text and every grid's cells. A reading window compares it.
QStringList ShownTexts(const QWidget* window);

} // namespace test
