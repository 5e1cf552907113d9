#pragma once

#include "db/TotalsReader.h"

#include <QTest>

namespace test {

// Turns the event loop until the reader's totals arrived (or its failure did), as a window
// gets them; false when they took longer than the time given.
inline bool WaitForTotals(const db::TotalsReader& reader, int timeoutMs = 30000) {
    return QTest::qWaitFor([&reader] { return !reader.pending(); }, timeoutMs);
}

} // namespace test
