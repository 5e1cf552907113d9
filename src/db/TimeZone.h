#pragma once

namespace db {

// Without TZ the C library reads the zone file again at every local-time conversion, which
// made reading timestamps a third of the cost of loading rows. Pointing TZ at the system zone
// file (the same zone) makes it read once. Call before any thread starts; a TZ already set is
// left alone.
void UseCachedTimeZone();

} // namespace db
