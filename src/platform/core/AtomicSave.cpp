/*
 * Saves bytes over a file in one step. On Windows, a link is followed to its target, the folder is
 * made with mkpath, and QSaveFile writes and commits. Elsewhere, the missing folders are made
 * first, and FileReplacement writes, syncs and renames; its FileError becomes an Error naming the
 * file as the caller gave it.
 */
#include "platform/core/AtomicSave.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <QSaveFile>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace velmora {

namespace {

[[noreturn]] void fail(const QString& fileName, const QString& reason)
{
    throw Error(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

#ifndef _WIN32
void makeFolders(const QString& folder)
{
    QStringList missing;
    // Walks up from the folder until a path exists, prepending each one so the outermost missing
    // folder is made first. A root is its own parent, which ends the walk.
    for (QString f = QDir::cleanPath(folder); !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        missing.prepend(f);
        if (QFileInfo(f).absolutePath() == f)
            break;
    }
    for (const QString& f : missing)
        if (::mkdir(QFile::encodeName(f).constData(), 0700) != 0 && errno != EEXIST)
            throw Error(QStringLiteral("Cannot create the folder %1: %2")
                            .arg(QDir::toNativeSeparators(f), systemMessage(errno)));
}
#endif

} // namespace

void saveFileAtomically(const QString& fileName, const QByteArray& bytes, FileReplacement::Mode mode)
{
#ifdef _WIN32
    (void)mode;
    QFileInfo info(fileName);
    if (info.isSymLink())  // write through the link, keeping it
        info = QFileInfo(info.symLinkTarget());
    QDir().mkpath(info.absolutePath());
    QSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        fail(fileName, file.errorString());
#else
    try {
        // The folders are those of the link's final target, because FileReplacement puts its
        // temporary file beside that target.
        makeFolders(QFileInfo(resolvedTarget(fileName)).absolutePath());
        FileReplacement out(fileName, mode);
        out.write(bytes.constData(), std::size_t(bytes.size()));
        out.commit();
    } catch (const FileError& e) {
        fail(fileName, e.reason());
    }
#endif
}

} // namespace velmora
