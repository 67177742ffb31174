#pragma once
// Opens a site's connections on a running server directly, as a completed
// connect leaves them (flags set, default databases chosen), for tests and
// benchmarks of the windows without the main window.

#include "platform/data/Connection.h"
#include "site/Site.h"

#include <QString>

#include <utility>

namespace velmora::test {

// Opens one connection on the server with `database` as its default.
// `server`: the server text as a user types it, "address,port" for a sample
// server (SampleServer::serverText()).
inline void connectOne(velmora::data::Connection* connection, const char* database, const QString& server,
                       const QString& user = QStringLiteral("User"), const QString& password = QStringLiteral("7391"))
{
    connection->setConnectionString(velmora::serverConnectionString(password, user, server));
    connection->open();
    connection->setDefaultDatabase(QString::fromLatin1(database));
}

// All three connections of the site, and the flags a completed connect sets.
inline void connectSite(velmora::Site& site, const QString& server, const QString& user = QStringLiteral("User"),
                        const QString& password = QStringLiteral("7391"))
{
    const std::pair<velmora::data::Connection*, const char*> connections[] = {
        {site.SensorIDConnection, "Sensor_ID"}, {site.DBConnection, "ST_Data"}, {site.RawDBConnection, "ST_DataRaw"}};
    for (auto [c, database] : connections)
        connectOne(c, database, server, user, password);
    site.ServerConnected = true;
    site.DBReady = true;
}

} // namespace velmora::test
