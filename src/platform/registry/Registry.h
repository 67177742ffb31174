#pragma once
// The current user's registry as the windows use it: a key is opened (or
// created) by an absolute path with a leading backslash, or by a path relative
// to the key open at the moment; values are read and written by name.
//
// Reading follows the rules the settings load relies on:
// - a plain or an expandable string reads as text;
// - a missing value, or one of zero length, reads as empty text;
// - a value of another type cannot be read as text (RegistryError);
// - a double is an 8-byte binary value in little-endian order; anything else
//   (missing, another type, another length) cannot be read as one.
// Every write is stored at once; a failing write is a RegistryError.
//
// Off Windows the registry is one human-readable file in the user's config
// folder, replaced atomically on every change. On Windows it is the real
// HKEY_CURRENT_USER.

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace velmora::registry {

class RegistryError : public velmora::Error {
public:
    using velmora::Error::Error;
};

enum class ValueType { None, String, ExpandString, Binary, Integer, Other };

class Registry {
public:
    Registry();  // rooted at the current user
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Opens a key; with canCreate a missing key (and its parents) is created.
    // False when the key does not exist (and may not be created) or cannot be
    // created.
    bool openKey(const QString& key, bool canCreate);
    void closeKey();
    QString currentPath() const;  // without leading backslash; empty: the root
    bool keyExists(const QString& key) const;

    bool valueExists(const QString& name) const;
    ValueType dataType(const QString& name) const;  // None when missing
    int dataSize(const QString& name) const;         // -1 when missing

    QString readString(const QString& name) const;
    QByteArray readBinaryData(const QString& name) const;  // missing or not binary: RegistryError
    double readFloat(const QString& name) const;            // see above
    std::int32_t readInteger(const QString& name) const;   // a 4-byte integer value

    void writeString(const QString& name, const QString& value);
    void writeExpandString(const QString& name, const QString& value);
    void writeBinaryData(const QString& name, const QByteArray& value);
    void writeFloat(const QString& name, double value);
    void writeInteger(const QString& name, std::int32_t value);
    bool deleteValue(const QString& name);

    // Where the file lives off Windows: the path set here, else the
    // environment variable VELMORA_REGISTRY_FILE, else
    // <XDG config folder>/velmora/registry.txt. An empty path restores the
    // default lookup.
    static void setFileLocation(const QString& path);
    static QString fileLocation();

    // The 8 bytes of a double in little-endian order, and back.
    static QByteArray encodeFloat(double value);
    static bool decodeFloat(const QByteArray& bytes, double& value);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace velmora::registry
