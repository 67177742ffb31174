#pragma once
// Opens a site's three connections on a running server directly, as a
// completed connect leaves them (flags set, default databases chosen), for
// tests and benchmarks of the windows without the main window.

#include "platform/data/DataLayer.h"
#include "site/Site.h"

#include <QString>

#include <utility>

namespace velmora::test {

// `server`: the server text as a user types it, "address,port" for a sample
// server (SampleServer::serverText()).
inline void connectSite(velmora::Site& site, const QString& server, const QString& user = QStringLiteral("User"),
                        const QString& password = QStringLiteral("7391"))
{
    const QString text = velmora::serverConnectionString(password, user, server);
    const std::pair<velmora::data::Connection*, const char*> connections[] = {
        {site.SensorIDConnection, "Sensor_ID"}, {site.DBConnection, "ST_Data"}, {site.RawDBConnection, "ST_DataRaw"}};
    for (auto [c, database] : connections) {
        c->setConnectionString(text);
        c->open();
        c->setDefaultDatabase(QString::fromLatin1(database));
    }
    site.ServerConnected = true;
    site.DBReady = true;
}

} // namespace velmora::test
