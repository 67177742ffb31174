#pragma once
// Opens the main window's three connections on a running sample server
// directly, as a completed connect leaves them, for the search programs here.

#include "platform/data/DataLayer.h"
#include "shell/Main.h"
#include "shell/MainConnect.h"

#include <QString>
#include <utility>

// The server listens on port 1544, where the client always looks.
inline void connectMainForm(TMainForm& main, const QString& address)
{
    const QString cs = serverConnectionString(QStringLiteral("7391"), QStringLiteral("User"), address);
    const std::pair<velmora::data::Connection*, const char*> connections[] = {
        {main.SensorIDConnection, "Sensor_ID"}, {main.DBConnection, "ST_Data"}, {main.RawDBConnection, "ST_DataRaw"}};
    for (auto [c, db] : connections) {
        c->setConnectionString(cs);
        c->open();
        c->setDefaultDatabase(QString::fromLatin1(db));
    }
    main.DBReady = main.ServerConnected = true;
}
