#pragma once

#include "db/Dataset.h"

namespace db {

// Silences a dataset's events for a scope: the saves stamp and copy rows in code, where the
// window's reactions to typing (amounts, stock figures per scrolled line, post checks) would
// only cost time or refuse what the save itself sets. Restored when the scope ends.
class DatasetEventsPaused {
public:
    explicit DatasetEventsPaused(Dataset& d)
        : d_(d), beforePost_(d.BeforePost), afterPost_(d.AfterPost), beforeScroll_(d.BeforeScroll),
          afterScroll_(d.AfterScroll), onNewRecord_(d.OnNewRecord), onFieldChange_(d.OnFieldChange) {
        d.BeforePost = d.AfterPost = d.BeforeScroll = d.AfterScroll = d.OnNewRecord = nullptr;
        d.OnFieldChange = nullptr;
    }
    ~DatasetEventsPaused() {
        d_.BeforePost = beforePost_;
        d_.AfterPost = afterPost_;
        d_.BeforeScroll = beforeScroll_;
        d_.AfterScroll = afterScroll_;
        d_.OnNewRecord = onNewRecord_;
        d_.OnFieldChange = onFieldChange_;
    }
    DatasetEventsPaused(const DatasetEventsPaused&) = delete;
    DatasetEventsPaused& operator=(const DatasetEventsPaused&) = delete;

private:
    Dataset& d_;
    Dataset::Event beforePost_, afterPost_, beforeScroll_, afterScroll_, onNewRecord_;
    decltype(Dataset::OnFieldChange) onFieldChange_;
};

// Holds back a dataset's signals while code changes many rows (a save stamping every line), and
// says it once when the scope ends: one rowsChanged over all rows, then the state and the current
// row. A grid and the window's totals would otherwise react to every single row, which for a
// long document costs more than writing it.
class DatasetRowsBatched {
public:
    explicit DatasetRowsBatched(Dataset& d) : d_(d), wasBlocked_(d.blockSignals(true)) {}
    ~DatasetRowsBatched() {
        d_.blockSignals(wasBlocked_);
        if (wasBlocked_ || !d_.isOpen())
            return;
        if (d_.recordCount() > 0)
            emit d_.rowsChanged(0, d_.recordCount() - 1);
        emit d_.stateChanged(d_.state());
        emit d_.currentChanged(d_.currentRow());
    }
    DatasetRowsBatched(const DatasetRowsBatched&) = delete;
    DatasetRowsBatched& operator=(const DatasetRowsBatched&) = delete;

private:
    Dataset& d_;
    bool wasBlocked_;
};

} // namespace db
