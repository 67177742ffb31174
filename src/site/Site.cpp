// The site's settings: the connection settings and the limits with their
// registry values (every key and value name of the client's settings is
// written here once), the connection string, and the areas' names. The
// connect and disconnect routines are in SiteConnection.cpp.

#include "site/Site.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/StatusBar.h"

namespace velmora {

namespace {

// Each connection is a child of the site, so it is freed with the site.
data::Connection* connection(QObject* site, const char* name)
{
    auto* c = new data::Connection(site);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Settings sit under two keys: the address under the Ethernet subkey, and the user, password and
// limits under the client key.
const QString kClientKey = QStringLiteral("\\VelmoraQRTClient");
const QString kEthernetKey = QStringLiteral("\\VelmoraQRTClient\\EThernet");
const QString kAddressValue = QStringLiteral("TCP_IP0");
const QString kUserValue = QStringLiteral("UserID0");
const QString kPasswordValue = QStringLiteral("Password0");
const QString kLimitValue = QStringLiteral("Limit");
const QString kLimitXValue = QStringLiteral("VLimitX");
const QString kLimitYValue = QStringLiteral("VLimitY");
const QString kLimitZValue = QStringLiteral("VLimitZ");
const QString kDefaultAddress = QStringLiteral("0.0.0.0");

// A string value of the open key; an empty one is written as `fallback`.
QString readOrWriteDefault(registry::Registry& reg, const QString& name, const QString& fallback)
{
    // A missing or empty value is written back with the fallback, so the next read finds it.
    const QString value = reg.readString(name);
    if (!value.isEmpty())
        return value;
    reg.writeString(name, fallback);
    return fallback;
}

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
    // Losing the link on any of the three connections goes to LinkLost.
    for (data::Connection* c : {SensorIDConnection, DBConnection, RawDBConnection})
        connect(c, &data::Connection::linkLost, this, &Site::LinkLost);
}

Site::~Site() = default;

// Returns nothing on success, or a message to show. An existing key whose value can't be read gets
// the default written back; an empty value that reads without error is kept as it is.
std::optional<QString> Site::LoadServerAddress(registry::Registry& reg)
{
    if (reg.openKey(kEthernetKey, false)) {
        QString address;
        bool readable = true;
        try {
            address = reg.readString(kAddressValue);
        } catch (const registry::RegistryError&) {
            readable = false;
        }
        if (!readable) {
            reg.writeString(kAddressValue, kDefaultAddress);
            address = kDefaultAddress;
        }
        ServerAddress = address;
        return std::nullopt;
    }
    // The key is created only here, and a failure to create it becomes a message.
    if (!reg.openKey(kEthernetKey, true))
        return QStringLiteral("레지스트리 등록 에러!");
    try {
        reg.writeString(kAddressValue, kDefaultAddress);
        ServerAddress = kDefaultAddress;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

void Site::LoadLogin(registry::Registry& reg)
{
    reg.openKey(kClientKey, true);

    UserID = readOrWriteDefault(reg, kUserValue, QStringLiteral("User"));
    LoginPassword = readOrWriteDefault(reg, kPasswordValue, QStringLiteral("7391"));
}

// Writes to the same keys the load routines read, each through a fresh Registry.
void Site::SaveConnectionSettings()
{
    registry::Registry reg;
    reg.openKey(kEthernetKey, true);
    reg.writeString(kAddressValue, ServerAddress);
    reg.openKey(kClientKey, true);
    reg.writeString(kUserValue, UserID);
    reg.writeString(kPasswordValue, LoginPassword);
}

// Reads from whatever key reg has open, while SaveLimitSettings writes under the client key.
void Site::LoadLimitSettings(registry::Registry& reg)
{
    bool limitRead = true;
    try {
        Limit = reg.readFloat(kLimitValue);
    } catch (const registry::RegistryError&) {
        limitRead = false;
    }
    if (!limitRead) {
        reg.writeFloat(kLimitValue, 2.0);
        Limit = 2.0;
    }

    bool vlimitsRead = true;
    try {
        VLimitX = reg.readFloat(kLimitXValue);
        VLimitY = reg.readFloat(kLimitYValue);
        VLimitZ = reg.readFloat(kLimitZValue);
    } catch (const registry::RegistryError&) {
        vlimitsRead = false;
    }
    // One missing V limit resets all three. For example, with VLimitX stored as 3 and VLimitY
    // missing, X is read as 3, then set to 5.0 and rewritten along with Y and Z.
    if (!vlimitsRead) {
        reg.writeFloat(kLimitXValue, 5.0);
        reg.writeFloat(kLimitYValue, 5.0);
        reg.writeFloat(kLimitZValue, 5.0);
        VLimitX = VLimitY = VLimitZ = 5.0;
    }
}

void Site::SaveLimitSettings()
{
    registry::Registry reg;
    reg.openKey(kClientKey, true);
    reg.writeFloat(kLimitValue, Limit);
    reg.writeFloat(kLimitXValue, VLimitX);
    reg.writeFloat(kLimitYValue, VLimitY);
    reg.writeFloat(kLimitZValue, VLimitZ);
}

std::vector<AreaName> Site::areaNames() const
{
    data::Query q;
    q.setConnection(SensorIDConnection);
    q.setSql(QStringLiteral("select * from Area"));
    q.open();
    // Rows are sorted by ID after the query is opened, so the captions follow ascending IDs. An
    // empty table gives an empty list.
    q.sort(QStringLiteral("ID ASC"));
    std::vector<AreaName> areas;
    for (q.first(); !q.eof(); q.next())
        areas.push_back({q.asString(QStringLiteral("ID")), q.asString(QStringLiteral("지역"))});
    q.close();
    return areas;
}

} // namespace velmora
