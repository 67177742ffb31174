#pragma once
// The connection string of the three database connections.

#include <QString>

// "Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=...;User ID=...;
// Data Source=<address>,1544\ZELVIK_STATION". A value holding ";" or a quote
// is quoted so that it reads back exactly as typed; other values go in as
// they are.
QString serverConnectionString(const QString& password, const QString& user, const QString& address);
