#pragma once
// The permission bits of a file as the system keeps them, for tests of what a
// save leaves of a file's mode.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace velmora::test {

// The permission bits (07777) of a file or folder, of its target for a link;
// -1 when there is none.
inline int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace velmora::test
