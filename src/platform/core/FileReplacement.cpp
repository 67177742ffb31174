#include "platform/core/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace {

// A chain of links longer than this is taken for a loop, as the system does.
constexpr int kMostLinks = 40;

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ,
// whose default ends the process. Ignored, the write fails with EFBIG ("File
// too large") like any other failed write, and the save reports it.
void ignoreFileSizeSignal()
{
    static const bool ignored = [] {
        struct sigaction now {};
        if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

} // namespace

FileError::FileError(const QString& file, const QString& reason)
    : Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), reason)), file_(file), reason_(reason)
{
}

QString systemMessage(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString resolvedTarget(const QString& path)
{
    std::string current = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return QFile::decodeName(QByteArray::fromStdString(current));
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size() - 1);
        if (n < 0)
            return QFile::decodeName(QByteArray::fromStdString(current));
        const std::string to(link.data(), std::size_t(n));
        current = !to.empty() && to.front() == '/' ? to : folderOf(current) + "/" + to;
    }
    throw FileError(path, systemMessage(ELOOP));
}

FileReplacement::FileReplacement(const QString& target, Mode mode) : target_(target)
{
    ignoreFileSizeSignal();
    resolved_ = QFile::encodeName(resolvedTarget(target)).toStdString();
    folder_ = folderOf(resolved_);

    struct stat old {};
    const bool exists = ::stat(resolved_.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            fail(EISDIR);
        if (!S_ISREG(old.st_mode))
            throw FileError(target_, QStringLiteral("not a regular file"));
        if (::access(resolved_.c_str(), W_OK) != 0)
            fail(errno);
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            fail(EACCES);  // read-only for everybody: even the administrator leaves it alone
    } else if (errno != ENOENT) {
        fail(errno);
    }

    // A short name of its own: any name the folder takes leaves room for it.
    std::string pattern = folder_ + "/.velmora-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        fail(errno);
    path_ = pattern;
    mode_t wanted = 0600;  // mkstemp's own
    if (mode != Mode::Private && exists) {
        wanted = old.st_mode & 07777;
        // The owner too, where the system lets us (the administrator saving
        // a user's file); otherwise the file becomes ours, as any save would.
        const bool owned = ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
        (void)owned;
    } else if (mode == Mode::Keep) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        wanted = 0666 & ~mask;
    }
    ::fchmod(fd, wanted);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        ::close(fd);
        ::unlink(path_.c_str());
        fail(error);
    }
}

FileReplacement::~FileReplacement()
{
    if (file_)
        std::fclose(file_);
    if (!committed_ && !path_.empty())
        ::unlink(path_.c_str());
}

void FileReplacement::fail(int code) const
{
    throw FileError(target_, systemMessage(code));
}

void FileReplacement::closeFile()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void FileReplacement::write(const char* data, std::size_t size)
{
    errno = 0;
    if (!file_ || std::fwrite(data, 1, size, file_) != size)
        fail(errno ? errno : EIO);
}

void FileReplacement::commit()
{
    if (file_) {
        std::FILE* f = file_;
        file_ = nullptr;
        const bool written = std::fflush(f) == 0 && !std::ferror(f) && ::fsync(::fileno(f)) == 0;
        const int error = errno;
        const bool closed = std::fclose(f) == 0;
        if (!written || !closed)
            fail(written ? errno : error);
    } else {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd >= 0) {
            const bool synced = ::fsync(fd) == 0;
            const int error = errno;
            ::close(fd);
            if (!synced)
                fail(error);
        }
    }
    if (::rename(path_.c_str(), resolved_.c_str()) != 0)
        fail(errno);
    committed_ = true;
    // The new name is on disk too once the folder is synced (best effort: the
    // file itself is complete already).
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace velmora
