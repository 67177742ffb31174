// The registry off Windows: one text file, read afresh for every operation
// and replaced atomically (temporary file, then rename) on every change, so a
// crash never leaves it half-written and two programs see each other's
// writes. The format is meant to be read and edited by hand:
//
//   [VelmoraQRTClient\EThernet]
//   "TCP_IP0"=sz:"0.0.0.0"
//   "Path"=expand:"%HOME%/data"
//   "Limit"=hex:00,00,00,00,00,00,00,40
//   "Count"=dword:0000002a
//   "Names"=hex(7):41,00,00,00
//
// Key paths and value names compare without regard to case, as on Windows.

#ifndef _WIN32

#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <optional>
#include <vector>

namespace velmora::registry {

namespace {

// Windows' type numbers, kept so that a value of a type we do not write
// survives a rewrite of the file unchanged.
constexpr int kString = 1;
constexpr int kExpandString = 2;
constexpr int kBinary = 3;
constexpr int kDword = 4;

struct Value {
    QString name;
    int type = kString;
    QString text;     // kString, kExpandString
    QByteArray data;  // everything else
};

struct Key {
    QString path;  // without leading backslash, components joined by '\'
    std::vector<Value> values;

    Value* find(const QString& name)
    {
        for (auto& v : values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }
};

struct Store {
    std::vector<Key> keys;

    Key* find(const QString& path)
    {
        for (auto& k : keys)
            if (k.path.compare(path, Qt::CaseInsensitive) == 0)
                return &k;
        return nullptr;
    }
    bool exists(const QString& path) const
    {
        if (path.isEmpty())
            return true;
        for (const auto& k : keys)
            if (k.path.compare(path, Qt::CaseInsensitive) == 0 ||
                k.path.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive))
                return true;
        return false;
    }
    // Adds the key and each missing parent.
    Key& create(const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString sofar;
        for (const QString& part : parts) {
            sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
            if (!find(sofar))
                keys.push_back(Key{sofar, {}});
        }
        return *find(path);
    }
};

QString overriddenLocation;

QString quoted(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString hexList(const QByteArray& data)
{
    QStringList bytes;
    for (char b : data)
        bytes << QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
    return bytes.join(QLatin1Char(','));
}

QByteArray serialize(const Store& store)
{
    QString out = QStringLiteral(
        "; Velmora settings of the current user. One [key] per section, one value a line:\n"
        ";   \"name\"=sz:\"text\"  \"name\"=expand:\"text\"  \"name\"=hex:00,01  \"name\"=dword:0000002a\n");
    for (const auto& k : store.keys) {
        out += QStringLiteral("\n[%1]\n").arg(k.path);
        for (const auto& v : k.values) {
            out += quoted(v.name) + QLatin1Char('=');
            switch (v.type) {
            case kString: out += QStringLiteral("sz:") + quoted(v.text); break;
            case kExpandString: out += QStringLiteral("expand:") + quoted(v.text); break;
            case kBinary: out += QStringLiteral("hex:") + hexList(v.data); break;
            case kDword:
                if (v.data.size() == 4) {
                    out += QStringLiteral("dword:%1").arg(qFromLittleEndian<quint32>(v.data.constData()), 8, 16,
                                                          QLatin1Char('0'));
                    break;
                }
                [[fallthrough]];
            default: out += QStringLiteral("hex(%1):").arg(v.type) + hexList(v.data);
            }
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

class Parser {
public:
    Parser(const QString& file, const QString& text) : file_(file), lines_(text.split(QLatin1Char('\n'))) {}

    Store parse()
    {
        Store store;
        Key* key = nullptr;
        for (line_ = 0; line_ < lines_.size(); ++line_) {
            const QString line = lines_[line_].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                if (!line.endsWith(QLatin1Char(']')))
                    fail();
                const QString path = normalized(line.mid(1, line.size() - 2));
                if (path.isEmpty())
                    fail();
                key = &store.create(path);
                continue;
            }
            if (!key)
                fail();
            int pos = 0;
            Value v;
            v.name = readQuoted(line, pos);
            while (pos < line.size() && line[pos].isSpace())
                ++pos;
            if (pos >= line.size() || line[pos] != QLatin1Char('='))
                fail();
            ++pos;
            const int colon = line.indexOf(QLatin1Char(':'), pos);
            if (colon < 0)
                fail();
            const QString kind = line.mid(pos, colon - pos).trimmed();
            const QString rest = line.mid(colon + 1).trimmed();
            if (kind == QLatin1String("sz") || kind == QLatin1String("expand")) {
                v.type = kind == QLatin1String("sz") ? kString : kExpandString;
                int p = 0;
                v.text = readQuoted(rest, p);
                if (p != rest.size())
                    fail();
            } else if (kind == QLatin1String("dword")) {
                bool ok = false;
                const quint32 n = rest.toUInt(&ok, 16);
                if (!ok)
                    fail();
                v.type = kDword;
                v.data.resize(4);
                qToLittleEndian(n, v.data.data());
            } else if (kind == QLatin1String("hex")) {
                v.type = kBinary;
                v.data = readHex(rest);
            } else if (kind.startsWith(QLatin1String("hex(")) && kind.endsWith(QLatin1Char(')'))) {
                bool ok = false;
                v.type = kind.mid(4, kind.size() - 5).toInt(&ok);
                if (!ok || v.type < 0)
                    fail();
                v.data = readHex(rest);
            } else {
                fail();
            }
            if (Value* old = key->find(v.name))
                *old = std::move(v);
            else
                key->values.push_back(std::move(v));
        }
        return store;
    }

    static QString normalized(const QString& path)
    {
        QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        return parts.join(QLatin1Char('\\'));
    }

private:
    [[noreturn]] void fail() const
    {
        throw RegistryError(QStringLiteral("The settings file %1 cannot be read: line %2 is not understood.")
                                .arg(QDir::toNativeSeparators(file_))
                                .arg(line_ + 1));
    }

    QString readQuoted(const QString& s, int& pos) const
    {
        if (pos >= s.size() || s[pos] != QLatin1Char('"'))
            fail();
        QString out;
        for (++pos; pos < s.size(); ++pos) {
            const QChar c = s[pos];
            if (c == QLatin1Char('"')) {
                ++pos;
                return out;
            }
            if (c == QLatin1Char('\\')) {
                if (++pos >= s.size())
                    fail();
                switch (s[pos].unicode()) {
                case 'n': out += QLatin1Char('\n'); break;
                case 'r': out += QLatin1Char('\r'); break;
                case 't': out += QLatin1Char('\t'); break;
                case '\\':
                case '"': out += s[pos]; break;
                default: fail();
                }
            } else {
                out += c;
            }
        }
        fail();
    }

    QByteArray readHex(const QString& s) const
    {
        QByteArray out;
        if (s.isEmpty())
            return out;
        for (const QString& part : s.split(QLatin1Char(','))) {
            bool ok = false;
            const uint b = part.trimmed().toUInt(&ok, 16);
            if (!ok || b > 0xff)
                fail();
            out.append(char(b));
        }
        return out;
    }

    QString file_;
    QStringList lines_;
    qsizetype line_ = 0;
};

Store load()
{
    const QString path = Registry::fileLocation();
    QFile f(path);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw RegistryError(QStringLiteral("The settings file %1 cannot be opened: %2")
                                .arg(QDir::toNativeSeparators(path), f.errorString()));
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    return Parser(path, text).parse();
}

bool save(const Store& store)
{
    const QString path = Registry::fileLocation();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = serialize(store);
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

ValueType typeOf(int type)
{
    switch (type) {
    case kString: return ValueType::String;
    case kExpandString: return ValueType::ExpandString;
    case kBinary: return ValueType::Binary;
    case kDword: return ValueType::Integer;
    default: return ValueType::Other;
    }
}

} // namespace

struct Registry::Impl {
    bool open = false;
    QString path;  // of the open key

    // The value in the open key, from a fresh read of the file.
    std::optional<Value> value(const QString& name) const
    {
        if (!open)
            return std::nullopt;
        Store store = load();
        Key* key = store.find(path);
        if (!key)
            return std::nullopt;
        if (Value* v = key->find(name))
            return *v;
        return std::nullopt;
    }

    void write(Value v)
    {
        const QString name = v.name;
        if (!open)
            throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
        Store store = load();
        Key& key = store.find(path) ? *store.find(path) : store.create(path);
        if (Value* old = key.find(v.name)) {
            v.name = old->name;  // keep the spelling already stored
            *old = std::move(v);
        } else {
            key.values.push_back(std::move(v));
        }
        if (!save(store))
            throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
    }

    QString resolve(const QString& key) const
    {
        if (key.startsWith(QLatin1Char('\\')) || !open || path.isEmpty())
            return Parser::normalized(key);
        return Parser::normalized(path + QLatin1Char('\\') + key);
    }
};

Registry::Registry() : d(std::make_unique<Impl>()) {}
Registry::~Registry() = default;

void Registry::setFileLocation(const QString& path)
{
    overriddenLocation = path;
}

QString Registry::fileLocation()
{
    if (!overriddenLocation.isEmpty())
        return overriddenLocation;
    const QString env = qEnvironmentVariable("VELMORA_REGISTRY_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/velmora/registry.txt");
}

bool Registry::openKey(const QString& key, bool canCreate)
{
    const QString path = d->resolve(key);
    Store store = load();
    if (!store.exists(path)) {
        if (!canCreate)
            return false;
        store.create(path);
        if (!save(store))
            return false;
    }
    d->open = true;
    d->path = path;
    return true;
}

void Registry::closeKey()
{
    d->open = false;
    d->path.clear();
}

QString Registry::currentPath() const
{
    return d->path;
}

bool Registry::keyExists(const QString& key) const
{
    return load().exists(d->resolve(key));
}

bool Registry::valueExists(const QString& name) const
{
    return d->value(name).has_value();
}

ValueType Registry::dataType(const QString& name) const
{
    const auto v = d->value(name);
    return v ? typeOf(v->type) : ValueType::None;
}

int Registry::dataSize(const QString& name) const
{
    const auto v = d->value(name);
    if (!v)
        return -1;
    if (v->type == kString || v->type == kExpandString)
        return int((v->text.size() + 1) * 2);  // UTF-16 with its terminator, as Windows counts
    return int(v->data.size());
}

QString Registry::readString(const QString& name) const
{
    const auto v = d->value(name);
    if (!v)
        return {};
    if (v->type == kString || v->type == kExpandString)
        return v->text;
    if (v->data.isEmpty())
        return {};
    throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
}

QByteArray Registry::readBinaryData(const QString& name) const
{
    const auto v = d->value(name);
    if (!v)
        throw RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v->type != kBinary)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->data;
}

std::int32_t Registry::readInteger(const QString& name) const
{
    const auto v = d->value(name);
    if (!v)
        throw RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v->type != kDword || v->data.size() != 4)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return qFromLittleEndian<qint32>(v->data.constData());
}

void Registry::writeString(const QString& name, const QString& value)
{
    d->write(Value{name, kString, value, {}});
}

void Registry::writeExpandString(const QString& name, const QString& value)
{
    d->write(Value{name, kExpandString, value, {}});
}

void Registry::writeBinaryData(const QString& name, const QByteArray& value)
{
    d->write(Value{name, kBinary, {}, value});
}

void Registry::writeInteger(const QString& name, std::int32_t value)
{
    QByteArray data(4, '\0');
    qToLittleEndian(value, data.data());
    d->write(Value{name, kDword, {}, data});
}

bool Registry::deleteValue(const QString& name)
{
    if (!d->open)
        return false;
    Store store = load();
    Key* key = store.find(d->path);
    if (!key)
        return false;
    const auto before = key->values.size();
    std::erase_if(key->values, [&](const Value& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    return key->values.size() != before && save(store);
}

} // namespace velmora::registry

#endif // _WIN32
