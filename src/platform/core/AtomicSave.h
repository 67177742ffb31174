#pragma once
// Replaces a settings file's whole contents so that a crash or a full disk
// never leaves it half-written: the bytes go to a temporary file beside it,
// which is flushed, synced and renamed over the file (FileReplacement). On a
// failure (the folder cannot be written, the disk is full, the file is
// read-only) the earlier file stays whole, the temporary file is removed and
// velmora::Error carries the file and the system's message.
//
// Missing folders on the way are created open to their owner only (0700); a
// new file is readable and writable by its owner only (0600); an existing file
// keeps the permissions it has, unless `mode` says otherwise.
//
// A link is written through: its target is replaced, the link stays.
//
// (Off Windows this is done with the system calls themselves: Qt 6.4's
// QSaveFile renames a file into place truncated, and reports success, when
// its buffer cannot be written at commit, as on a full disk.)

#include "platform/core/FileReplacement.h"

#include <QByteArray>
#include <QString>

namespace velmora {

void saveFileAtomically(const QString& fileName, const QByteArray& bytes,
                        FileReplacement::Mode mode = FileReplacement::Mode::KeepElsePrivate);

} // namespace velmora
