#pragma once
// Settings of a run's own for benchmarks and pictures: the registry file and
// the settings ini file in a temporary folder, removed with it, so that a run
// neither reads nor changes the user's settings.

#include "common/IniFile.h"
#include "platform/registry/Registry.h"

#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

class PrivateSettings {
public:
    PrivateSettings()
    {
        velmora::registry::Registry::setFileLocation(dir_.filePath(QStringLiteral("registry.txt")));
        velmora::IniFile::setFileLocation(dir_.filePath(QStringLiteral("VelmoraClient.INI")));
    }
    ~PrivateSettings()
    {
        velmora::registry::Registry::setFileLocation(QString());
        velmora::IniFile::setFileLocation(QString());
    }
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

    bool isValid() const { return dir_.isValid(); }
    // A file in the same temporary folder.
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace velmora::test
