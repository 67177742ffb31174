#pragma once
// Opens the main window's three connections on a running sample server
// directly, as a completed connect leaves them, for the search programs here.

#include "platform/data/DataLayer.h"
#include "shell/Main.h"

#include <QString>
#include <utility>

inline void connectMainForm(TMainForm& main, const QString& address, const QString& port)
{
    const QString cs = QStringLiteral("Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=7391;User ID=User;"
                                      "Data Source=%1,%2\\ZELVIK_STATION")
                           .arg(address, port);
    const std::pair<velmora::data::Connection*, const char*> connections[] = {
        {main.SensorIDConnection, "Sensor_ID"}, {main.DBConnection, "ST_Data"}, {main.RawDBConnection, "ST_DataRaw"}};
    for (auto [c, db] : connections) {
        c->setConnectionString(cs);
        c->open();
        c->setDefaultDatabase(QString::fromLatin1(db));
    }
    main.DBReady = main.ServerConnected = true;
}
