/*
 * Keeps running totals and a count of lines per book for a dataset of order lines. The dataset's
 * signals count nothing themselves: they mark a row dirty or clear valid_, and the next sums() or
 * holdsBook() does the work through bringUpToDate(). That either recounts all rows or, for each
 * dirty row, takes the old figures off and adds freshly read ones. entries_ runs parallel to the
 * dataset, so its index is the row number.
 */
#include "orders/LineTally.h"
#include "ui/GuardedConnect.h"

#include <algorithm>

namespace orders {

namespace {

QString bookKey(int bookId, const QString& storeNo) {
    return QString::number(bookId) + u'|' + storeNo;
}

} // namespace

LineTally::LineTally(db::Dataset& lines, Reader reader, QObject* parent)
    : QObject(parent), lines_(lines), reader_(std::move(reader)) {
    const auto invalidate = [this] { valid_ = false; };
    ui::connectGuarded(&lines_, &db::Dataset::reset, this, invalidate);
    ui::connectGuarded(&lines_, &db::Dataset::rowRemoved, this, invalidate);
    ui::connectGuarded(&lines_, &db::Dataset::rowInserted, this, [this](int row) {
        if (!valid_)
            return;
        if (row != int(entries_.size())) {
            valid_ = false; // a line put between others: the positions after it move
            return;
        }
        // A new Entry starts dirty and not counted, so the next read adds it without first taking
        // anything off.
        entries_.push_back({});
        dirty_.push_back(row);
    });
    // Many rows at once: counted again in full when next asked.
    ui::connectGuarded(&lines_, &db::Dataset::rowsChanged, this, [this] { valid_ = false; });
    ui::connectGuarded(&lines_, &db::Dataset::rowChanged, this, [this](int row) {
        if (!valid_ || row < 0)
            return;
        if (row >= int(entries_.size())) {
            valid_ = false;
            return;
        }
        Entry& e = entries_[size_t(row)];
        // The flag keeps a row from being listed twice when it changes again before the next read.
        if (!e.dirty) {
            e.dirty = true;
            dirty_.push_back(row);
        }
    });
}

void LineTally::Count(Sums& sums, const LineFigures& f) {
    ++sums.rows;
    sums.bookNum += f.bookNum;
    sums.moneyM += f.moneyM;
    sums.storedMoneyS += f.storedMoneyS;
    sums.moneyS += f.moneyS;
    sums.maxSeqNo = std::max(sums.maxSeqNo, f.seqNo);
}

void LineTally::add(const LineFigures& f, int sign) {
    sums_.rows += sign;
    sums_.bookNum += sign * f.bookNum;
    sums_.moneyM += sign * f.moneyM;
    sums_.storedMoneyS += sign * f.storedMoneyS;
    sums_.moneyS += sign * f.moneyS;
    // A sum can be reduced, a maximum cannot: with seqNo 1, 2 and 3, taking off 3 does not tell
    // that 2 is next, so the maximum is marked stale and searched for once the dirty rows are
    // done.
    if (sign > 0)
        sums_.maxSeqNo = std::max(sums_.maxSeqNo, f.seqNo);
    else if (f.seqNo >= sums_.maxSeqNo)
        maxSeqStale_ = true;
    int& count = books_[bookKey(f.bookId, f.storeNo)];
    count += sign;
}

void LineTally::recountAll() {
    entries_.assign(size_t(lines_.isOpen() ? lines_.recordCount() : 0), {});
    dirty_.clear();
    books_.clear();
    sums_ = {};
    maxSeqStale_ = false;
    for (int row = 0; row < int(entries_.size()); ++row) {
        Entry& e = entries_[size_t(row)];
        e.figures = reader_(lines_, row, mode_);
        e.counted = true;
        e.dirty = false;
        add(e.figures, +1);
    }
    valid_ = true;
}

void LineTally::bringUpToDate(int mode) {
    // The number of rows is compared too, so that entries_ matches the dataset before single rows
    // are updated; a closed dataset counts as 0 rows.
    if (!valid_ || mode != mode_ || int(entries_.size()) != (lines_.isOpen() ? lines_.recordCount() : 0)) {
        mode_ = mode;
        recountAll();
        return;
    }
    for (const int row : dirty_) {
        Entry& e = entries_[size_t(row)];
        if (!e.dirty)
            continue;
        if (e.counted)
            add(e.figures, -1);
        e.figures = reader_(lines_, row, mode_);
        e.counted = true;
        e.dirty = false;
        add(e.figures, +1);
    }
    dirty_.clear();
    if (maxSeqStale_) {
        sums_.maxSeqNo = 0;
        for (const Entry& e : entries_)
            sums_.maxSeqNo = std::max(sums_.maxSeqNo, e.figures.seqNo);
        maxSeqStale_ = false;
    }
}

LineTally::Sums LineTally::sums(int mode) {
    bringUpToDate(mode);
    return sums_;
}

bool LineTally::holdsBook(int bookId, const QString& storeNo, int mode) {
    bringUpToDate(mode);
    // A book whose lines are gone stays in books_ with a count of 0, hence the test for more than
    // 0.
    return books_.value(bookKey(bookId, storeNo.trimmed())) > 0;
}

} // namespace orders
