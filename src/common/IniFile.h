#pragma once
// The settings ini file: chart ranges, series colours and base dates. A
// window creates an IniFile, reads and writes what it needs and lets it go,
// so the file is opened and closed around each use.
//
// - Sections and keys compare without regard to (ASCII) letter case; a key
//   written twice reads as its last line.
// - A missing value, or one that does not read as the number asked for,
//   gives the caller's default. Integers are decimal, or hexadecimal after
//   "0x", "0X" or "$" (up to 32 bits, so "$FF000003" reads as a system
//   colour); floating-point numbers are in the user's notation
//   (QLocale::system()).
// - Every write saves at once: the new file goes to a temporary file beside
//   the target and is renamed over it. A failed save leaves the earlier file
//   whole and throws IniError with the system's message. Between beginBatch
//   and saveBatch writes are only read back (and checked) at once; saveBatch
//   makes them all on the file as it is then and saves it once, in the same
//   way. A batch not saved when the IniFile goes is dropped.
// - A write changes the one line of its key (or adds a line, or a section at
//   the end); every other line, comment and byte stays as it was. A file that
//   is not valid ini text is read as far as it goes (up to a NUL byte, lines
//   that are neither sections, entries nor comments passed over) and is never
//   saved with less than it held.
//
// Where the file lives: VELMORA_INI_FILE when set (tests and demos); else on
// Windows the program's path with the extension ".INI"; elsewhere
// "VelmoraClient.INI" in the folder of the registry file (created 0700 when
// missing, the file itself 0600).

#include "platform/core/Error.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class IniError : public Error {
public:
    using Error::Error;
};

class IniFile {
public:
    // Reads the file (missing: empty). Throws IniError when it exists and
    // cannot be read.
    explicit IniFile(const QString& fileName = fileLocation());
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& fileName() const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    std::int32_t readInteger(const QString& section, const QString& key, std::int32_t fallback) const;
    double readFloat(const QString& section, const QString& key, double fallback) const;

    // A key or section may not be empty nor hold a line break, a key no "=",
    // a section no "]", a value no line break (IniError).
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, std::int32_t value);  // decimal
    // The shortest general form with the user's decimal separator
    // (velmora::formatGeneral): 24.0 is written "24", -2.5 "-2.5".
    void writeFloat(const QString& section, const QString& key, double value);

    // A batch of writes saved once (see above); beginBatch within a batch
    // and saveBatch without one do nothing.
    void beginBatch();
    void saveBatch();

    // The settings file's place (see above); setFileLocation overrides it
    // until called with an empty path.
    static QString fileLocation();
    static void setFileLocation(const QString& path);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// An integer as the file holds one: decimal, or hexadecimal after "0x", "0X"
// or "$" (up to 32 bits, read as signed), with an optional sign and blanks
// around it; no value when the text is anything else or out of range.
// (Floating-point values read with velmora::parseNumber.)
std::optional<std::int32_t> parseIniInteger(QStringView text);

} // namespace velmora
