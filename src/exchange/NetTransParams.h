#pragma once

#include <QString>
#include <QStringList>

namespace exchange {

// The other site's connection settings as stored (wq_configure): the main site's keys, or the
// second site's DB2_ keys.
struct SiteSettings {
    QString kind;          // DATABASETYPE: "Intrbase", "Mssql", "Mysql", ...
    QString address;       // the server address box, or DB2_SERVERIP
    QString port;          // SERVERPORT (main site only)
    QString databaseName;  // ConnectionName / DB2_DATABASENAME
    QString interbasePath; // INTERBASEPATH / DB2_INTERBASEPATH
    QString user;
    QString password; // as stored
};

// The password to connect with: the server kinds keep theirs scrambled (key "0"); a value that
// is not in the scrambled form was typed as it is and is used so.
QString SitePassword(const SiteSettings& site);

// The parameter lines of Database_Desc for the main site (secondSite false) or the second site.
QStringList DescConnectionParams(const SiteSettings& site, bool secondSite);

// Everything the settings lack to connect to the site, named in one line so that the clerk can
// set it all at once; empty when nothing is missing. The main site's address is the window's box,
// refused before this.
QString MissingSiteSetting(const SiteSettings& site, bool secondSite);

// The site could not be reached: which one, and the engine's own message.
QString UnreachedSite(const SiteSettings& site, bool secondSite, const QString& engineMessage);

} // namespace exchange
