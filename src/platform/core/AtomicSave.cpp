#include "platform/core/AtomicSave.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <QSaveFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

void makeFolders(const QString& folder)
{
    QStringList missing;
    for (QString f = QDir::cleanPath(folder); !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        missing.prepend(f);
        if (QFileInfo(f).absolutePath() == f)
            break;
    }
    for (const QString& f : missing)
        if (!QDir().mkdir(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(f)));
}

[[noreturn]] void fail(const QString& fileName, const QString& reason)
{
    throw Error(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

} // namespace

void saveFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    QFileInfo info(fileName);
    if (info.isSymLink())  // write through the link, keeping it
        info = QFileInfo(info.symLinkTarget());
    makeFolders(info.absolutePath());
    const QString target = info.absoluteFilePath();
#ifdef _WIN32
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        fail(fileName, file.errorString());
#else
    const QByteArray targetName = QFile::encodeName(target);
    QByteArray tempName = targetName + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());  // created 0600
    if (fd < 0)
        fail(fileName, qt_error_string(errno));
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(tempName.constData());
        fail(fileName, qt_error_string(error));
    };
    struct stat existing{};
    if (::stat(targetName.constData(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0)
        abandon(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            abandon(errno);
        done += n;
    }
    if (::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        fail(fileName, qt_error_string(error));
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        fail(fileName, qt_error_string(error));
    }
    // The rename itself is made durable with the folder.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
#endif
}

} // namespace velmora
