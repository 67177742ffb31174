// The registry on Windows: HKEY_CURRENT_USER itself.

#ifdef _WIN32

#include "platform/registry/Registry.h"

#include <windows.h>

#include <QtEndian>

#include <vector>

namespace velmora::registry {

// Holds the one subkey of HKEY_CURRENT_USER that is currently open, plus its normalized path.
// Value reads report "missing" and writes throw until openKey has succeeded.
struct Registry::Impl {
    HKEY key = nullptr;
    QString path;

    ~Impl() { close(); }
    void close()
    {
        if (key)
            RegCloseKey(key);
        key = nullptr;
        path.clear();
    }
    QString resolve(const QString& k) const
    {
        // A leading backslash, no open key or an empty path makes k absolute under
        // HKEY_CURRENT_USER; otherwise k is relative to the open path. With "Software\App" open,
        // "Prefs" becomes "Software\App\Prefs", and "\\A\\\\B\\" collapses to "A\B" because empty
        // segments are dropped.
        QString full = k.startsWith(QLatin1Char('\\')) || !key || path.isEmpty() ? k : path + QLatin1Char('\\') + k;
        return full.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
    }
    // Type and bytes of a value; false when missing or no key is open.
    bool query(const QString& name, DWORD& type, QByteArray& data) const
    {
        if (!key)
            return false;
        const auto wname = reinterpret_cast<LPCWSTR>(name.utf16());
        DWORD size = 0;
        // The first call passes no buffer and only learns the size; the second call fills the
        // buffer. If the value grew in between, the second call fails and the value counts as
        // missing.
        if (RegQueryValueExW(key, wname, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        data.resize(qsizetype(size));
        if (RegQueryValueExW(key, wname, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS)
            return false;
        // The second call writes back the byte count it actually stored, so the buffer is trimmed
        // to that count.
        data.resize(qsizetype(size));
        return true;
    }
    void set(const QString& name, DWORD type, const void* bytes, DWORD size)
    {
        if (!key || RegSetValueExW(key, reinterpret_cast<LPCWSTR>(name.utf16()), 0, type,
                                   static_cast<const BYTE*>(bytes), size) != ERROR_SUCCESS)
            throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
    }
    void setText(const QString& name, DWORD type, const QString& value)
    {
        set(name, type, value.utf16(), DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
};

Registry::Registry() : d(std::make_unique<Impl>()) {}
Registry::~Registry() = default;

// The registry has no file, so the location cannot be changed and fileLocation always names the
// hive.
void Registry::setFileLocation(const QString&) {}
QString Registry::fileLocation()
{
    return QStringLiteral("HKEY_CURRENT_USER");
}

bool Registry::openKey(const QString& key, bool canCreate)
{
    const QString path = d->resolve(key);
    const auto wpath = reinterpret_cast<LPCWSTR>(path.utf16());
    HKEY opened = nullptr;
    // With canCreate the key is opened, or created if missing; otherwise it must already exist.
    // Both ask for full access.
    LONG rc = canCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, wpath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &opened, nullptr)
                        : RegOpenKeyExW(HKEY_CURRENT_USER, wpath, 0, KEY_ALL_ACCESS, &opened);
    // On failure the key that was open before stays open and current.
    if (rc != ERROR_SUCCESS)
        return false;
    // The old handle is released only after the new key has opened.
    d->close();
    d->key = opened;
    d->path = path;
    return true;
}

void Registry::closeKey()
{
    d->close();
}

QString Registry::currentPath() const
{
    return d->path;
}

bool Registry::keyExists(const QString& key) const
{
    // Resolves the key the same way openKey does but only probes it with read access, leaving the
    // current key untouched.
    HKEY probe = nullptr;
    const QString path = d->resolve(key);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(path.utf16()), 0, KEY_READ, &probe) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(probe);
    return true;
}

bool Registry::valueExists(const QString& name) const
{
    DWORD type = 0;
    QByteArray data;
    return d->query(name, type, data);
}

ValueType Registry::dataType(const QString& name) const
{
    DWORD type = 0;
    QByteArray data;
    if (!d->query(name, type, data))
        return ValueType::None;
    switch (type) {
    case REG_SZ: return ValueType::String;
    case REG_EXPAND_SZ: return ValueType::ExpandString;
    case REG_BINARY: return ValueType::Binary;
    case REG_DWORD: return ValueType::Integer;
    // Any other registry type, such as a multi-string or 64-bit value, is reported as Other.
    default: return ValueType::Other;
    }
}

int Registry::dataSize(const QString& name) const
{
    DWORD type = 0;
    QByteArray data;
    // Returns the size in bytes, including any stored NUL, or -1 when the value is missing.
    return d->query(name, type, data) ? int(data.size()) : -1;
}

QString Registry::readString(const QString& name) const
{
    DWORD type = 0;
    QByteArray data;
    // Unlike the binary and integer readers, a missing or empty value yields an empty string
    // rather than an error.
    if (!d->query(name, type, data) || data.isEmpty())
        return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    // The bytes are read as UTF-16 units, and an odd trailing byte is dropped. The text is cut at
    // the first NUL, so 6 stored bytes "a", "b", NUL give "ab".
    QString text(reinterpret_cast<const QChar*>(data.constData()), data.size() / 2);
    const qsizetype nul = text.indexOf(QChar(0));
    return nul >= 0 ? text.left(nul) : text;
}

QByteArray Registry::readBinaryData(const QString& name) const
{
    DWORD type = 0;
    QByteArray data;
    if (!d->query(name, type, data))
        throw RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (type != REG_BINARY)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return data;
}

std::int32_t Registry::readInteger(const QString& name) const
{
    DWORD type = 0;
    QByteArray data;
    if (!d->query(name, type, data))
        throw RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
    // A REG_DWORD value must hold exactly four bytes; these are read as little-endian.
    if (type != REG_DWORD || data.size() != 4)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return qFromLittleEndian<qint32>(data.constData());
}

void Registry::writeString(const QString& name, const QString& value)
{
    d->setText(name, REG_SZ, value);
}

void Registry::writeExpandString(const QString& name, const QString& value)
{
    d->setText(name, REG_EXPAND_SZ, value);
}

void Registry::writeBinaryData(const QString& name, const QByteArray& value)
{
    d->set(name, REG_BINARY, value.constData(), DWORD(value.size()));
}

void Registry::writeInteger(const QString& name, std::int32_t value)
{
    // Stores the four bytes of the value exactly as they sit in memory.
    d->set(name, REG_DWORD, &value, sizeof value);
}

bool Registry::deleteValue(const QString& name)
{
    // Returns false when no key is open or when the deletion fails, for example because the value
    // does not exist.
    return d->key && RegDeleteValueW(d->key, reinterpret_cast<LPCWSTR>(name.utf16())) == ERROR_SUCCESS;
}

} // namespace velmora::registry

#endif // _WIN32
