/*
 * Sets TZ for the whole process, then applies it with tzset.
 */
#include "db/TimeZone.h"

#include <cstdlib>
#include <ctime>

namespace db {

void UseCachedTimeZone() {
    if (std::getenv("TZ"))
        return;
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

} // namespace db
