// The registry off Windows: one text file, meant to be read and edited by hand:
//
//   [VelmoraQRTClient\EThernet]
//   "TCP_IP0"=sz:"0.0.0.0"
//   "Path"=expand:"%HOME%/data"
//   "Limit"=hex:00,00,00,00,00,00,00,40
//   "Count"=dword:0000002a
//   "Names"=hex(7):41,00,00,00
//
// Key paths and value names compare without regard to case, as on Windows.
//
// - Read once: the file is parsed when first used and again only when it has
//   changed on disk (another program wrote it, or it was edited by hand), so
//   any number of reads costs one pass over the file.
// - A change rewrites the file once, atomically (a temporary file renamed
//   over it), and changes only the lines it must: comments, blank lines,
//   spacing, values in another encoding and every other value stay byte for
//   byte. A file that cannot be read is never written over.
// - Private to its user: it holds the password, so it is always 0600 and a
//   folder made for it 0700.

#ifndef _WIN32

#include "platform/core/AtomicSave.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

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

// A name as compared: without regard to case.
QString folded(const QString& s)
{
    return s.toCaseFolded();
}

// The file as its lines, and where each key and value stands in them.
struct Document {
    struct Entry {
        Value value;
        std::vector<int> lines;  // every line that set it; the last one counts
    };
    struct Key {
        QString path;
        int lastLine = -1;  // a new value goes after this line; -1: no section of its own
        std::vector<Entry> entries;
        std::unordered_map<QString, std::size_t> byName;

        const Entry* find(const QString& name) const
        {
            const auto it = byName.find(folded(name));
            return it == byName.end() ? nullptr : &entries[it->second];
        }
    };

    std::vector<QByteArray> lines;  // without their '\n' ('\r' kept)
    bool finalNewline = true;
    QByteArray lineEnd = "\n";      // "\r\n" in a file written so
    std::vector<Key> keys;
    std::unordered_map<QString, std::size_t> byPath;  // every listed key and each of its parents

    const Key* find(const QString& path) const
    {
        const auto it = byPath.find(folded(path));
        return it == byPath.end() ? nullptr : &keys[it->second];
    }
    bool exists(const QString& path) const { return path.isEmpty() || find(path); }

    QByteArray bytes() const
    {
        QByteArray out;
        qsizetype size = 0;
        for (const auto& l : lines)
            size += l.size() + 1;
        out.reserve(size);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += lines[i];
            if (i + 1 < lines.size() || finalNewline)
                out += '\n';
        }
        return out;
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

QByteArray valueLine(const Value& v)
{
    QString out = quoted(v.name) + QLatin1Char('=');
    switch (v.type) {
    case kString: out += QStringLiteral("sz:") + quoted(v.text); break;
    case kExpandString: out += QStringLiteral("expand:") + quoted(v.text); break;
    case kBinary: out += QStringLiteral("hex:") + hexList(v.data); break;
    case kDword:
        if (v.data.size() == 4) {
            out += QStringLiteral("dword:%1").arg(qFromLittleEndian<quint32>(v.data.constData()), 8, 16, QLatin1Char('0'));
            break;
        }
        [[fallthrough]];
    default: out += QStringLiteral("hex(%1):").arg(v.type) + hexList(v.data);
    }
    return out.toUtf8();
}

QString normalizedPath(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

class Parser {
public:
    explicit Parser(const QString& file) : file_(file) {}

    // Splits the bytes into lines and finds every key and value in them.
    Document parse(const QByteArray& bytes)
    {
        Document doc;
        if (!bytes.isEmpty()) {
            for (qsizetype start = 0;;) {
                const qsizetype end = bytes.indexOf('\n', start);
                if (end < 0) {
                    doc.lines.push_back(bytes.mid(start));
                    doc.finalNewline = false;
                    break;
                }
                doc.lines.push_back(bytes.mid(start, end - start));
                start = end + 1;
                if (start == bytes.size())
                    break;
            }
            if (doc.lines.front().endsWith('\r'))
                doc.lineEnd = "\r\n";
        }
        index(doc);
        return doc;
    }

    // (Re)builds the keys and values of the document from its lines.
    void index(Document& doc)
    {
        doc.keys.clear();
        doc.byPath.clear();
        std::size_t key = 0;
        bool inKey = false;
        for (line_ = 0; line_ < int(doc.lines.size()); ++line_) {
            QByteArray raw = doc.lines[std::size_t(line_)];
            if (line_ == 0 && raw.startsWith("\xEF\xBB\xBF"))
                raw.remove(0, 3);  // a byte-order mark left by an editor
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                if (!line.endsWith(QLatin1Char(']')))
                    fail();
                const QString path = normalizedPath(line.mid(1, line.size() - 2));
                if (path.isEmpty())
                    fail();
                key = keyFor(doc, path);
                doc.keys[key].lastLine = line_;
                inKey = true;
                continue;
            }
            if (!inKey)
                fail();
            Document::Key& k = doc.keys[key];
            Value v = parseValue(line);
            const QString name = folded(v.name);
            const auto it = k.byName.find(name);
            if (it == k.byName.end()) {
                k.byName.emplace(name, k.entries.size());
                k.entries.push_back({std::move(v), {line_}});
            } else {
                auto& e = k.entries[it->second];
                e.value = std::move(v);
                e.lines.push_back(line_);
            }
            k.lastLine = line_;
        }
    }

private:
    // The key of a path, listed with each of its parents.
    static std::size_t keyFor(Document& doc, const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString sofar;
        std::size_t at = 0;
        for (const QString& part : parts) {
            sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
            const auto [it, added] = doc.byPath.emplace(folded(sofar), doc.keys.size());
            if (added)
                doc.keys.push_back(Document::Key{sofar, -1, {}, {}});
            at = it->second;
        }
        return at;
    }

    Value parseValue(const QString& line) const
    {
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
        return v;
    }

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
    int line_ = 0;
};

// What tells one version of the file from another without reading it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileStamp stampOf(const QString& path)
{
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

// The file as last read, shared by every registry object of the process.
// File times tick coarsely: a file changed within a few milliseconds of our
// reading it may look unchanged, so its bytes are compared again until its
// stamp is old enough to be trusted.
class Cache {
public:
    std::shared_ptr<const Document> current(const QString& path)
    {
        std::lock_guard lock(mutex_);
        const FileStamp stamp = stampOf(path);
        if (doc_ && path == path_ && stamp == stamp_ && !racy(stamp))
            return doc_;
        QByteArray bytes;
        if (stamp.exists) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw RegistryError(QStringLiteral("The settings file %1 cannot be opened: %2")
                                        .arg(QDir::toNativeSeparators(path), f.errorString()));
            bytes = f.readAll();
        }
        if (!doc_ || path != path_ || bytes != bytes_)
            doc_ = std::make_shared<const Document>(Parser(path).parse(bytes));
        path_ = path;
        stamp_ = stamp;
        bytes_ = std::move(bytes);
        return doc_;
    }

    // After our own write: the document as written.
    void remember(const QString& path, std::shared_ptr<const Document> doc, QByteArray bytes)
    {
        std::lock_guard lock(mutex_);
        path_ = path;
        stamp_ = stampOf(path);
        doc_ = std::move(doc);
        bytes_ = std::move(bytes);
    }

private:
    static bool racy(const FileStamp& s)
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return s.exists && now.tv_sec - s.modified.tv_sec < 2;
    }

    std::mutex mutex_;
    QString path_;
    FileStamp stamp_;
    QByteArray bytes_;
    std::shared_ptr<const Document> doc_;
};

Cache& cache()
{
    static Cache c;
    return c;
}

const QByteArray kNewFileHeader =
    "; Velmora settings of the current user. One [key] per section, one value a line:\n"
    ";   \"name\"=sz:\"text\"  \"name\"=expand:\"text\"  \"name\"=hex:00,01  \"name\"=dword:0000002a\n";

// Writes the document's lines over the file and keeps them as the current version.
void save(Document doc)
{
    const QString path = Registry::fileLocation();
    const QByteArray bytes = doc.bytes();
    saveFileAtomically(path, bytes, FileReplacement::Mode::Private);
    Parser(path).index(doc);
    cache().remember(path, std::make_shared<const Document>(std::move(doc)), bytes);
}

// The lines of a new section, at the end of the file.
void appendSection(Document& doc, const QString& path)
{
    if (doc.lines.empty()) {
        for (const QByteArray& line : kNewFileHeader.chopped(1).split('\n'))
            doc.lines.push_back(line);
    }
    if (!doc.finalNewline) {
        doc.finalNewline = true;
        if (doc.lineEnd == "\r\n")
            doc.lines.back() += '\r';
    }
    const QByteArray cr = doc.lineEnd == "\r\n" ? "\r" : "";
    if (!doc.lines.back().trimmed().isEmpty())
        doc.lines.push_back(cr);
    doc.lines.push_back('[' + path.toUtf8() + ']' + cr);
}

// Gives the key a section of its own at the end of the file, with one for
// each parent that is not in the file at all, and indexes the lines again.
// (A missing parent's children are missing too: every listed key lists its
// parents.)
void createKey(Document& doc, const QString& path)
{
    QString sofar;
    bool missing = false;
    for (const QString& part : path.split(QLatin1Char('\\'))) {
        sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
        missing = missing || !doc.exists(sofar);
        if (missing)
            appendSection(doc, sofar);
    }
    if (!missing)  // listed only as a parent of another key
        appendSection(doc, path);
    Parser(Registry::fileLocation()).index(doc);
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

std::shared_ptr<const Document> load()
{
    return cache().current(Registry::fileLocation());
}

} // namespace

struct Registry::Impl {
    bool open = false;
    QString path;         // of the open key
    QString openFailure;  // why the last key could not be created, if it could not

    std::optional<Value> value(const QString& name) const
    {
        if (!open)
            return std::nullopt;
        const auto doc = load();
        const Document::Key* key = doc->find(path);
        const Document::Entry* e = key ? key->find(name) : nullptr;
        return e ? std::optional<Value>(e->value) : std::nullopt;
    }

    void write(Value v)
    {
        const QString name = v.name;
        auto failed = [&](const QString& why) {
            return RegistryError(QStringLiteral("Failed to set data for '%1': %2").arg(name, why));
        };
        if (!open)
            throw failed(openFailure.isEmpty() ? QStringLiteral("no key is open") : openFailure);
        Document doc = *load();  // a file that cannot be read throws here, before anything is written
        const Document::Key* key = doc.find(path);
        if (!key || key->lastLine < 0) {
            createKey(doc, path);
            key = doc.find(path);
        }
        const QByteArray cr = doc.lineEnd == "\r\n" ? "\r" : "";
        if (const Document::Entry* old = key->find(v.name)) {
            v.name = old->value.name;  // keep the spelling already stored
            doc.lines[std::size_t(old->lines.back())] = valueLine(v) + cr;
        } else {
            doc.lines.insert(doc.lines.begin() + key->lastLine + 1, valueLine(v) + cr);
        }
        try {
            save(std::move(doc));
        } catch (const velmora::Error& e) {
            throw failed(e.message());
        }
    }

    QString resolve(const QString& key) const
    {
        if (key.startsWith(QLatin1Char('\\')) || !open || path.isEmpty())
            return normalizedPath(key);
        return normalizedPath(path + QLatin1Char('\\') + key);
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
    const auto doc = load();
    if (!doc->exists(path)) {
        if (!canCreate)
            return false;
        Document changed = *doc;
        createKey(changed, path);
        try {
            save(std::move(changed));
        } catch (const velmora::Error& e) {
            d->open = false;
            d->path.clear();
            d->openFailure = e.message();
            return false;
        }
    }
    d->openFailure.clear();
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
    return load()->exists(d->resolve(key));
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
    Document doc = *load();
    const Document::Key* key = doc.find(d->path);
    const Document::Entry* e = key ? key->find(name) : nullptr;
    if (!e)
        return false;
    std::vector<int> lines = e->lines;
    std::sort(lines.rbegin(), lines.rend());
    for (int line : lines)
        doc.lines.erase(doc.lines.begin() + line);
    try {
        save(std::move(doc));
    } catch (const velmora::Error&) {
        return false;
    }
    return true;
}

} // namespace velmora::registry

#endif // _WIN32
