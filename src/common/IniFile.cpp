// The settings ini file. The file is kept as its lines, byte for byte; a
// small scanner tells section lines, entries, comments and everything else
// apart, SimpleIni parses what is ini text and answers the look-ups, and a
// write edits the one line it concerns and saves the whole atomically.

#include "common/IniFile.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/NumberText.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SimpleIni.h>

#include <vector>

namespace velmora {

namespace {

QString overriddenLocation;

const QByteArray utf8Signature("\xEF\xBB\xBF");

// One line of the file: its bytes and the line break that ended it (empty for
// a last line without one).
struct Line {
    QByteArray text;
    QByteArray end;
};

enum class Kind { Blank, Comment, Section, Entry, Other };

// What a line is, the way SimpleIni reads it: blanks are spaces and tabs; a
// comment starts with ";" or "#"; a section is "[name]" (blanks around the
// name dropped, anything after "]" ignored); an entry is "key=value" with a
// non-empty key (blanks around both dropped). Anything else (a "[" without
// "]", a line without "=") is passed over.
struct Scanned {
    Kind kind = Kind::Blank;
    QByteArray name;  // section or key
    qsizetype valueStart = 0, valueEnd = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(QByteArray text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    while (text.size() > start && isBlank(text.back()))
        text.chop(1);
    return text.mid(start);
}

Scanned scan(const QByteArray& text)
{
    Scanned s;
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i == text.size())
        return s;
    if (text[i] == ';' || text[i] == '#') {
        s.kind = Kind::Comment;
        return s;
    }
    if (text[i] == '[') {
        const qsizetype close = text.indexOf(']', i);
        if (close < 0) {
            s.kind = Kind::Other;
            return s;
        }
        s.kind = Kind::Section;
        s.name = trimBlanks(text.mid(i + 1, close - i - 1));
        return s;
    }
    const qsizetype equals = text.indexOf('=', i);
    const QByteArray key = equals < 0 ? QByteArray() : trimBlanks(text.mid(i, equals - i));
    if (key.isEmpty()) {
        s.kind = Kind::Other;
        return s;
    }
    s.kind = Kind::Entry;
    s.name = key;
    s.valueStart = equals + 1;
    while (s.valueStart < text.size() && isBlank(text[s.valueStart]))
        ++s.valueStart;
    s.valueEnd = text.size();
    while (s.valueEnd > s.valueStart && isBlank(text[s.valueEnd - 1]))
        --s.valueEnd;
    return s;
}

// Names compare as SimpleIni compares them: ASCII letters without regard to case.
bool sameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The file as it is stored: a leading UTF-8 signature, the lines that are
// read, and from the first NUL byte on a rest that is kept but never read.
struct Document {
    QByteArray signature;
    std::vector<Line> lines;
    QByteArray rest;

    static Document parse(const QByteArray& bytes)
    {
        Document doc;
        QByteArray body = bytes;
        if (body.startsWith(utf8Signature)) {
            doc.signature = utf8Signature;
            body.remove(0, utf8Signature.size());
        }
        const qsizetype nul = body.indexOf('\0');
        if (nul >= 0) {
            doc.rest = body.mid(nul);
            body.truncate(nul);
        }
        qsizetype start = 0;
        while (start < body.size()) {
            qsizetype end = start;
            while (end < body.size() && body[end] != '\n' && body[end] != '\r')
                ++end;
            qsizetype next = end;
            if (next < body.size())
                next += (body[next] == '\r' && next + 1 < body.size() && body[next + 1] == '\n') ? 2 : 1;
            doc.lines.push_back({body.mid(start, end - start), body.mid(end, next - end)});
            start = next;
        }
        return doc;
    }

    QByteArray bytes() const
    {
        QByteArray out = signature;
        for (const Line& line : lines)
            out += line.text + line.end;
        return out + rest;
    }

    // What SimpleIni parses: the same lines, with those that are no ini text
    // left blank.
    QByteArray iniText() const
    {
        QByteArray out;
        for (const Line& line : lines)
            out += (scan(line.text).kind == Kind::Other ? QByteArray() : line.text) + '\n';
        return out;
    }

    // The line break new lines take: the file's first, else the platform's.
    QByteArray lineBreak() const
    {
        for (const Line& line : lines)
            if (!line.end.isEmpty())
                return line.end;
#ifdef _WIN32
        return "\r\n";
#else
        return "\n";
#endif
    }

    // Sets key's value in section: the key's (last) line is edited, or a line
    // is added after the section's last entry, or the section is added after
    // the last line that is read.
    void set(const QByteArray& section, const QByteArray& key, const QByteArray& value)
    {
        QByteArray current;  // "" before the first section line
        std::ptrdiff_t keyLine = -1, sectionEnd = -1;
        qsizetype valueStart = 0, valueEnd = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Scanned s = scan(lines[i].text);
            if (s.kind == Kind::Section)
                current = s.name;
            if ((s.kind != Kind::Section && s.kind != Kind::Entry) || !sameName(current, section))
                continue;
            sectionEnd = std::ptrdiff_t(i);
            if (s.kind == Kind::Entry && sameName(s.name, key)) {
                keyLine = std::ptrdiff_t(i);
                valueStart = s.valueStart;
                valueEnd = s.valueEnd;
            }
        }
        const QByteArray eol = lineBreak();
        if (keyLine >= 0) {
            lines[std::size_t(keyLine)].text.replace(valueStart, valueEnd - valueStart, value);
            return;
        }
        const Line entry{key + '=' + value, eol};
        if (sectionEnd >= 0) {
            Line& before = lines[std::size_t(sectionEnd)];
            if (before.end.isEmpty())
                before.end = eol;
            lines.insert(lines.begin() + sectionEnd + 1, entry);
            return;
        }
        if (!lines.empty() && lines.back().end.isEmpty())
            lines.back().end = eol;
        lines.push_back({'[' + section + ']', eol});
        lines.push_back(entry);
    }
};

QByteArray readBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw IniError(QStringLiteral("Cannot read the settings file %1: %2")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return file.readAll();
}

QByteArray checkedName(const QString& name, const char* what, char forbidden)
{
    const QByteArray bytes = name.toUtf8();
    if (trimBlanks(bytes).isEmpty() || bytes.contains('\n') || bytes.contains('\r') || bytes.contains('\0') ||
        bytes.contains(forbidden))
        throw IniError(QStringLiteral("The %1 \"%2\" cannot be written into the settings file.")
                           .arg(QLatin1String(what), name));
    return bytes;
}

} // namespace

struct IniFile::Impl {
    QString fileName;
    CSimpleIniA ini;

    void load(const QByteArray& bytes)
    {
        ini.Reset();
        const QByteArray text = Document::parse(bytes).iniText();
        if (ini.LoadData(text.constData(), size_t(text.size())) < 0)
            throw IniError(QStringLiteral("The settings file %1 cannot be read.").arg(QDir::toNativeSeparators(fileName)));
    }

    const char* stored(const QString& section, const QString& key) const
    {
        return ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    }

    // One write as the file takes it: names checked, value encoded.
    struct Write {
        QByteArray section;
        QByteArray key;
        QByteArray value;
    };
    // The writes of an open batch, and the text they make of the file as it
    // was when the batch began.
    std::optional<std::vector<Write>> batch;
    QByteArray batchText;

    void write(const QString& section, const QString& key, const QString& value)
    {
        const Write w{checkedName(section, "section", ']'), checkedName(key, "key", '='), value.toUtf8()};
        if (w.value.contains('\n') || w.value.contains('\r') || w.value.contains('\0'))
            throw IniError(QStringLiteral("A value with a line break cannot be written into the settings file."));
        // Start from the file as it is now, so nothing written since it was
        // opened is lost; within a batch, from the batch's text.
        const QByteArray before = batch ? batchText : readBytes(fileName);
        Document doc = Document::parse(before);
        doc.set(w.section, w.key, w.value);
        const QByteArray after = doc.bytes();
        load(after);
        const char* readBack = stored(section, key);
        if (!readBack || QByteArray(readBack) != trimBlanks(w.value))
            throw IniError(QStringLiteral("The settings file %1 cannot take the value of %2 in [%3].")
                               .arg(QDir::toNativeSeparators(fileName), key, section));
        if (batch) {
            batch->push_back(w);
            batchText = after;
            return;
        }
        save(before, after);
    }

    void beginBatch()
    {
        if (batch)
            return;
        batchText = readBytes(fileName);
        load(batchText);
        batch.emplace();
    }

    // The batch's writes again on the file as it is now, saved once.
    void saveBatch()
    {
        if (!batch)
            return;
        const std::vector<Write> writes = std::move(*batch);
        batch.reset();
        batchText.clear();
        const QByteArray before = readBytes(fileName);
        Document doc = Document::parse(before);
        for (const Write& w : writes)
            doc.set(w.section, w.key, w.value);
        const QByteArray after = doc.bytes();
        load(after);
        save(before, after);
    }

    void save(const QByteArray& before, const QByteArray& after) const
    {
        if (after == before)
            return;
        try {
            saveFileAtomically(fileName, after);
        } catch (const Error& e) {
            throw IniError(e.message());
        }
    }
};

IniFile::IniFile(const QString& fileName) : d(std::make_unique<Impl>())
{
    d->fileName = fileName;
    d->load(readBytes(fileName));
}

IniFile::~IniFile() = default;

const QString& IniFile::fileName() const
{
    return d->fileName;
}

bool IniFile::sectionExists(const QString& section) const
{
    return d->ini.GetSectionSize(section.toUtf8().constData()) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return d->stored(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const
{
    const char* v = d->stored(section, key);
    return v ? QString::fromUtf8(v) : fallback;
}

std::int32_t IniFile::readInteger(const QString& section, const QString& key, std::int32_t fallback) const
{
    const char* v = d->stored(section, key);
    return v ? parseIniInteger(QString::fromUtf8(v)).value_or(fallback) : fallback;
}

double IniFile::readFloat(const QString& section, const QString& key, double fallback) const
{
    const char* v = d->stored(section, key);
    return v ? parseNumber(QString::fromUtf8(v), QLocale::system()).value_or(fallback) : fallback;
}

void IniFile::beginBatch()
{
    d->beginBatch();
}

void IniFile::saveBatch()
{
    d->saveBatch();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    d->write(section, key, value);
}

void IniFile::writeInteger(const QString& section, const QString& key, std::int32_t value)
{
    d->write(section, key, QString::number(value));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    d->write(section, key, formatGeneral(value, QLocale::system().decimalPoint()));
}

QString IniFile::fileLocation()
{
    if (!overriddenLocation.isEmpty())
        return overriddenLocation;
    const QString env = qEnvironmentVariable("VELMORA_INI_FILE");
    if (!env.isEmpty())
        return env;
#ifdef _WIN32
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".INI");
#else
    return QFileInfo(registry::Registry::fileLocation()).absolutePath() + QStringLiteral("/VelmoraClient.INI");
#endif
}

void IniFile::setFileLocation(const QString& path)
{
    overriddenLocation = path;
}

std::optional<std::int32_t> parseIniInteger(QStringView text)
{
    QStringView t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    } else if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    }
    if (t.isEmpty())
        return std::nullopt;
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (QChar c : t) {
        const int digit = c.isDigit() ? c.digitValue()
                          : (base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                              ? c.toLower().unicode() - 'a' + 10
                              : -1;
        if (digit < 0 || digit >= base || c.unicode() > 0x7f)
            return std::nullopt;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
        if (magnitude > limit)
            return std::nullopt;
    }
    const auto bits = std::uint32_t(negative ? 0u - std::uint32_t(magnitude) : std::uint32_t(magnitude));
    return std::int32_t(bits);
}

} // namespace velmora
