#include "site/Site.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/DataLayer.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/StatusBar.h"

namespace velmora {

namespace {

data::Connection* connection(QObject* site, const char* name)
{
    auto* c = new data::Connection(site);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

const QString kClientKey = QStringLiteral("\\VelmoraQRTClient");

} // namespace

QString serverConnectionString(const QString& password, const QString& user, const QString& address)
{
    // The address is quoted together with its port and instance, which make
    // one value.
    return QStringLiteral("Provider=SQLOLEDB.1;") + QStringLiteral("Network Library=DBMSSOCN;") +
           QStringLiteral("Password=") + data::quoteConnectionValue(password) + QStringLiteral(";") +
           QStringLiteral("User ID=") + data::quoteConnectionValue(user) + QStringLiteral(";") +
           QStringLiteral("Data Source=") +
           data::quoteConnectionValue(address + QStringLiteral(",1544\\ZELVIK_STATION"));
}

Site::Site(QObject* parent)
    : QObject(parent),
      SensorIDConnection(connection(this, "SensorIDConnection")),
      DBConnection(connection(this, "DBConnection")),
      RawDBConnection(connection(this, "RawDBConnection"))
{
    setObjectName(QStringLiteral("Site"));
    for (data::Connection* c : {SensorIDConnection, DBConnection, RawDBConnection})
        connect(c, &data::Connection::linkLost, this, &Site::LinkLost);
}

void Site::LinkLost()
{
    SensorIDConnection->close();
    DBConnection->close();
    RawDBConnection->close();
    ServerConnected = false;
    DBReady = false;
    if (AdvOfficeStatusBar1)
        AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
}

Site::~Site() = default;

void Site::LoadLimitSettings(registry::Registry& reg)
{
    bool limitRead = true;
    try {
        Limit = reg.readFloat(QStringLiteral("Limit"));
    } catch (const registry::RegistryError&) {
        limitRead = false;
    }
    if (!limitRead) {
        reg.writeFloat(QStringLiteral("Limit"), 2.0);
        Limit = 2.0;
    }

    bool vlimitsRead = true;
    try {
        VLimitX = reg.readFloat(QStringLiteral("VLimitX"));
        VLimitY = reg.readFloat(QStringLiteral("VLimitY"));
        VLimitZ = reg.readFloat(QStringLiteral("VLimitZ"));
    } catch (const registry::RegistryError&) {
        vlimitsRead = false;
    }
    if (!vlimitsRead) {
        reg.writeFloat(QStringLiteral("VLimitX"), 5.0);
        reg.writeFloat(QStringLiteral("VLimitY"), 5.0);
        reg.writeFloat(QStringLiteral("VLimitZ"), 5.0);
        VLimitX = VLimitY = VLimitZ = 5.0;
    }
}

void Site::SaveLimitSettings()
{
    registry::Registry reg;
    reg.openKey(kClientKey, true);
    reg.writeFloat(QStringLiteral("Limit"), Limit);
    reg.writeFloat(QStringLiteral("VLimitX"), VLimitX);
    reg.writeFloat(QStringLiteral("VLimitY"), VLimitY);
    reg.writeFloat(QStringLiteral("VLimitZ"), VLimitZ);
}

std::vector<AreaName> Site::areaNames() const
{
    data::Query q;
    q.setConnection(SensorIDConnection);
    q.setSql(QStringLiteral("select * from Area"));
    q.open();
    q.sort(QStringLiteral("ID ASC"));
    std::vector<AreaName> areas;
    for (q.first(); !q.eof(); q.next())
        areas.push_back({q.asString(QStringLiteral("ID")), q.asString(QStringLiteral("지역"))});
    q.close();
    return areas;
}

} // namespace velmora
