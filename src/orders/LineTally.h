#pragma once

#include "db/Dataset.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace orders {

// What one order line adds to the order's totals, and which book of which store it holds.
struct LineFigures {
    int bookId = 0;
    QString storeNo; // trimmed
    qint64 bookNum = 0;
    double moneyM = 0;
    double storedMoneyS = 0; // money_s as the line holds it
    double moneyS = 0;       // the net amount the totals count (the window's own rule)
    int seqNo = 0;
};

// The totals and the books of an order window's lines, kept up to date line by line: adding a
// line costs the same whether the order has ten lines or ten thousand (a window recounting
// every line for every new one slowed to a crawl on long orders). Lines added at the end and
// changed lines are counted again when the totals are next read; anything else (a reload, a
// deleted or inserted line) makes the next read count every line afresh.
class LineTally : public QObject {
public:
    // Reads the figures of a row; mode is the caller's rule of the moment (the sales window
    // counts delivered copies while a customer order is converted): a new mode recounts.
    using Reader = std::function<LineFigures(const db::Dataset& lines, int row, int mode)>;

    LineTally(db::Dataset& lines, Reader reader, QObject* parent = nullptr);

    struct Sums {
        int rows = 0;
        qint64 bookNum = 0;
        double moneyM = 0;
        double storedMoneyS = 0;
        double moneyS = 0;
        int maxSeqNo = 0;
    };
    Sums sums(int mode = 0);
    // Adds one line to sums, as the tally does.
    static void Count(Sums& sums, const LineFigures& line);
    // Whether a line of the book in the store is among the lines.
    bool holdsBook(int bookId, const QString& storeNo, int mode = 0);

private:
    struct Entry {
        LineFigures figures;
        bool counted = false;
        bool dirty = true;
    };
    void bringUpToDate(int mode);
    void add(const LineFigures& f, int sign);
    void recountAll();

    db::Dataset& lines_;
    Reader reader_;
    std::vector<Entry> entries_;
    std::vector<int> dirty_;
    QHash<QString, int> books_; // "book id|store" -> lines
    Sums sums_;
    bool valid_ = false;
    bool maxSeqStale_ = false;
    int mode_ = 0;
};

} // namespace orders
