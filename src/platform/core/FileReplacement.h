#pragma once
// Writing a file so that it is either wholly replaced or left as it was: the
// new contents go to a temporary file beside the target, which is renamed
// over the target once it is complete and on disk.
//
// What the user's file was stays what it is:
// - a symbolic link is written through: its target gets the new contents and
//   the link stays a link;
// - a target the user may not write (no write permission for them, or none
//   for anybody, which refuses even the administrator, as Windows' read-only
//   attribute does) is refused with the system's message, and so is one that
//   is no regular file (a folder, a device);
// - the new file takes the old one's mode (and owner, where allowed), or
//   the mode asked for;
// - the temporary name is short, so any name the file system takes saves.
//
// Every failure is a FileError naming the file as the user gave it and the
// system's reason; the temporary file is removed unless committed. A write
// past the process's file-size limit is such a failure ("File too large"):
// the first replacement sets the limit's signal, SIGXFSZ, to be ignored
// unless the program handles it itself.

#include "platform/core/Error.h"

#include <QString>

#include <cstdio>
#include <string>
#include <sys/types.h>

namespace velmora {

class FileError : public Error {
public:
    FileError(const QString& file, const QString& reason);
    QString file() const { return file_; }
    QString reason() const { return reason_; }

private:
    QString file_;
    QString reason_;
};

// The system's message for errno `code`.
QString systemMessage(int code);

// The file a path ends at once its symbolic links are followed (the last
// one may point at a file that does not exist yet). Throws FileError for a
// loop of links.
QString resolvedTarget(const QString& path);

class FileReplacement {
public:
    enum class Mode {
        Keep,             // the target's mode; a new file the usual one (0666 less the umask)
        KeepElsePrivate,  // the target's mode; a new file 0600
        Private,          // 0600 whatever the target had: the file holds secrets
    };

    explicit FileReplacement(const QString& target, Mode mode = Mode::Keep);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary file, and the folder it and the target are in.
    const std::string& path() const { return path_; }
    std::string folder() const { return folder_; }
    // The temporary file open for writing (writers that open the path
    // themselves call closeFile() first).
    std::FILE* file() { return file_; }
    void closeFile();
    // Writes all of `data` to file(); throws FileError on failure.
    void write(const char* data, std::size_t size);

    // Flushes to disk, closes and renames over the target.
    void commit();

private:
    [[noreturn]] void fail(int code) const;

    QString target_;       // as the user named it, for messages
    std::string resolved_; // where the new contents go
    std::string folder_;
    std::string path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

} // namespace velmora
