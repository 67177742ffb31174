#pragma once
// The site: what every window of the client shares, one floor below the
// windows. It owns the three database connections, holds the two connection
// flags and the limit values (with their saving to the registry), reads the
// areas' names, and points at the main window's status bar and chart
// previewer.
//
// The shape every window follows:
//
//   - The main window owns the one Site and hands it, with its MDI area, to
//     each child window it opens:
//         auto* window = new TFDataView(*site, mdiArea);
//         window->create();
//   - A child window keeps `velmora::Site& site` and reads it under the
//     names the windows have always used:
//         if (!site.DBReady) ...;
//         query->setConnection(site.DBConnection);
//         site.Limit = newLimit;
//         site.SaveLimitSettings();
//         site.AdvOfficeStatusBar1->setPanelText(3, text);
//   - No window includes the main window (src/shell) or reaches a global for
//     any of this; windows never include one another.
//
// The site keeps the connection settings with their registry values, and
// connects and disconnects; only the main window's connect and disconnect
// commands call those and show their outcome, and the site disconnects
// itself when the server is lost (LinkLost). The windows read the flags and
// attach their queries to the connections (a query opens its closed
// connection itself).

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ChartPreviewer;
class StatusBar;

namespace velmora::data {
class Connection;
}
namespace velmora::registry {
class Registry;
}

namespace velmora {

// The one connection string of the three connections: "Provider=SQLOLEDB.1;
// Network Library=DBMSSOCN;Password=...;User ID=...;Data Source=<address>,
// 1544\ZELVIK_STATION". A value holding ";" or a quote is quoted so that it
// reads back exactly as typed (and adds no setting); other values go in as
// they are.
QString serverConnectionString(const QString& password, const QString& user, const QString& address);

// One row of the Area table of Sensor_ID: an area's letter and its name.
struct AreaName {
    QString id;    // "ID"
    QString name;  // "지역"
};

class Site : public QObject {
    Q_OBJECT
public:
    explicit Site(QObject* parent = nullptr);
    ~Site() override;

    // One connection string for all three (the main window's connect sets it),
    // no login prompt. Owned by the site.
    data::Connection* const SensorIDConnection;  // Sensor_ID: areas, positions, types, sensor names
    data::Connection* const DBConnection;        // ST_Data: the readings; its connected state is
                                                 // the windows' test before querying
    data::Connection* const RawDBConnection;     // ST_DataRaw: the raw readings

    // The three connections are open (set as soon as they are, cleared by a
    // disconnect).
    bool ServerConnected = false;
    // The last connect ran to its end and none has failed since; a disconnect
    // leaves it set.
    bool DBReady = false;

    // The connection settings: the server's address as the login dialog
    // takes it, the SQL login and its password.
    QString ServerAddress;
    QString UserID;
    QString LoginPassword;

    // Reads the server address from "\VelmoraQRTClient\EThernet" "TCP_IP0";
    // an unreadable value, or a key that has to be created, is written as
    // "0.0.0.0". Returns the text to show when the key can be neither opened
    // nor created ("레지스트리 등록 에러!") or the default not written there.
    // A failure to write the default into an existing key is not caught.
    std::optional<QString> LoadServerAddress(registry::Registry& reg);
    // Opens (creating) "\VelmoraQRTClient" in `reg` and reads "UserID0" and
    // "Password0"; an empty one is written as "User" and "7391". Failures
    // are not caught.
    void LoadLogin(registry::Registry& reg);
    // Stores the settings that connected: "TCP_IP0", then "UserID0" and
    // "Password0". Failures are not caught.
    void SaveConnectionSettings();

    // Opens the three connections on the settings, marks the site connected,
    // checks the server's database list ("EXEC sp_helpdb;") and sets each
    // connection's default database; DBReady once all of it ran to its end.
    // A failure leaves DBReady cleared and whatever opened open. The status
    // bar tells "Connected." or "DisConnected.". Returns what the connect
    // ran into, in the order to show it: one text per database the server
    // lacks, then the text of a failure, if any.
    QStringList ConnectServer();
    // Closes the three connections and clears ServerConnected (DBReady
    // stays as it was); the status bar tells "DisConnected.".
    void DisconnectServer();
    // The state after start-up: not connected, not ready.
    void ResetConnectionState();

    // The limits: half-width of the chart window's alarm band, and the
    // displacement limits.
    double Limit = 0.0;
    double VLimitX = 0.0;
    double VLimitY = 0.0;
    double VLimitZ = 0.0;

    // Reads the four limits from the key open in `reg` ("\VelmoraQRTClient"):
    // an unreadable "Limit" is written as 2.0, and one unreadable X, Y or Z
    // limit writes all three as 5.0. Failures to write are not caught.
    void LoadLimitSettings(registry::Registry& reg);
    // Writes Limit, VLimitX, VLimitY, VLimitZ in this order, each as an
    // 8-byte binary double under "\VelmoraQRTClient"; failures are not caught.
    void SaveLimitSettings();

    // The Area table ("select * from Area") in the order of its letters (ID
    // ascending), read through the Sensor_ID connection; failures are not
    // caught.
    std::vector<AreaName> areaNames() const;

    // A statement on one of the three connections found the link to the
    // server lost: all three are closed, both flags cleared and the status
    // bar reads "DisConnected.", as after a disconnect that also forgets the
    // last connect. The statement's error (in Korean, over the driver's
    // words) is what the user sees; the next connect starts afresh.
    void LinkLost();

    // The main window's status bar and chart previewer, set by the main window
    // (which outlives every window that uses them); null without one.
    StatusBar* AdvOfficeStatusBar1 = nullptr;
    ChartPreviewer* ChartPreviewer1 = nullptr;

private:
    // "Connected." or "DisConnected." in the status bar's first panel.
    void showConnectionState(bool connected);
};

} // namespace velmora
