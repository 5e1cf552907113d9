#pragma once

#include <QString>

namespace core {

// Passwords and names that the program needs before any operator has typed one. Each is a
// registry value that an installation may set; the built-in value is only its default.
QString DefaultDbPassword();       // database password when none is stored ("DB_DEFAULTPASS")
QString FixedServerPassword();     // Firebird server reached by alias ("DB_SERVERPASS")
QString ReplacementDbPassword();   // network.ini password beginning with "m" ("DB_REPLACEPASS")
QString MembShareUser();           // member-sharing REST user ("MEMBSHARE_USER")
QString MembSharePassword();       // its password while network.ini gives none ("MEMBSHARE_PASS")
QString InitialOperatorPassword(); // operator "01" of a new installation ("INIT_OPERATORPASS")

} // namespace core
