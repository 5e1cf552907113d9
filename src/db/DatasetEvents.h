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

} // namespace db
