#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}

namespace stock {

// One row of the count list as it is saved.
struct CountLine {
    int BookId = 0;
    int LibNo = 0;
    int Stock = 0;   // 库存 when the book was listed
    int Counted = 0; // 盘点数
    QString Position;
};

// Saves the counts as open lines (sts "9") of the store, all or none: a line of a book and
// warehouse that already has an open line carries the count as its surplus, since the earlier
// line already took the stock into account; otherwise the surplus is count minus stock. Returns
// the lines written (their row_id), ascending.
std::vector<int> SaveCounts(db::Connection& Db, const QString& StoreNo, const QString& Operator,
                            const std::vector<CountLine>& Lines);

// The zeroing scopes of an ending, in the order of the scope choice.
enum class ZeroScope { Partial, All, ByLib, BySelfClass, ByBusiClass, ByPublish, BySelfClassAndLib };
QStringList ZeroScopeTexts();
ZeroScope ZeroScopeOf(const QString& Text); // Partial for an unknown text
QString ZeroScopeText(ZeroScope Scope);

// The open lines of the store (their row_id), ascending.
std::vector<int> OpenLineIds(db::Connection& Db, const QString& StoreNo);
// Whether the store has an open stock-taking.
bool HasOpenStockTaking(db::Connection& Db, const QString& StoreNo);

// The store's stock-taking as a window shows it when it offers the ending: the open lines and the
// last line of the store written by then (0 when none).
struct StockTakingView {
    std::vector<int> OpenLines;
    int LastLine = 0;
};
StockTakingView ViewStockTaking(db::Connection& Db, const QString& StoreNo);

struct EndRequest {
    QString StoreNo;
    QString Operator;
    ZeroScope Scope = ZeroScope::Partial;
    QString ClassValue;       // the class, business class or publisher of the class scopes
    int LibNo = 0;            // the warehouse of ByLib and BySelfClassAndLib
    bool BookPerStore = true; // MULTIBOOKIDTYPE "0": the class scopes take the store's own books
    // The open lines the operator confirmed the ending for (OpenLineIds when asked).
    std::vector<int> ConfirmedLines;
    // The store's last line when the window offered the ending (StockTakingView::LastLine): a
    // closed line above it means another ending ran since. Not set: not checked.
    std::optional<int> LastLineShown;
    // Runs inside the ending's transaction once the lines are checked, before anything is
    // written; lets a test play another workstation at that moment.
    std::function<void()> OnChecked;
};

// Refusals of an ending: nothing was written.
class StockTakingRefused : public std::runtime_error {
public:
    explicit StockTakingRefused(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

// Ends the stock-taking in one transaction: zeroes the scope, sets every counted book and
// warehouse to the sum of its counts, closes the confirmed lines and logs a zeroing scope.
// Throws StockTakingRefused, with nothing written, when the stock-taking was ended since it was
// offered (a confirmed line or a line after LastLineShown is closed), when the open lines of the
// store are no longer the confirmed ones (another workstation saved meanwhile) or, for ByLib,
// when an open line is of another warehouse.
void EndStockTaking(db::Connection& Db, const EndRequest& Request);

} // namespace stock
