#pragma once

namespace core {

// Fills the run-time cache of the shared settings (RunState) from wq_configure, inserting every
// missing key with its default; runs when the main window is created and after the connection
// window connects elsewhere. Reads the database label and the schema version first, brings the
// schema up to date, then the other keys, the lock dates, the own-company row of the current
// store (WQdata->TQ_Corp) and the seed rows of business-class list 1.
//
// Throws db::DbError for a database error and std::invalid_argument for a stored value that is
// not a number or date where one is needed; the load stops at that key, the variables read
// before it keep their new values and the later ones their old.
void LoadSystemConfig();

} // namespace core
