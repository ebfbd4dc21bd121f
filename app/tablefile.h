#pragma once

// The operator table file as the window finds it at start, and the Russian words for why it
// could not be read or written, as the window's boxes show them:
//
//   ProbeTableFile("dat.fdf" that is a folder)    -> {exists, not regular, is_a_directory}
//   ReadFailureCause(probe of a 0000 file)        -> "нет прав на чтение"
//   SaveFailureCause(errc::no_space_on_device)    -> "на диске нет свободного места"

#include <QString>

#include <filesystem>
#include <system_error>

#include "platform/boxes/messagebox.h"

namespace velmora {

struct TableFileProbe {
    enum Kind { kMissing, kRegular, kDirectory, kFifo, kDevice, kSocket, kOther, kUnknown };
    Kind kind = kMissing;
    // Why the kind could not be learnt (kUnknown: no access to the folder, a symlink loop...).
    std::error_code error;

    // Something is there (or may be) that is not simply absent.
    bool Exists() const { return kind != kMissing; }
};

// Looks at path without opening it (so a FIFO never blocks), following symlinks. A dangling
// symlink and a missing file are kMissing.
TableFileProbe ProbeTableFile(const std::filesystem::path& path);

// Why the file could not be read: from the probe's kind for anything but a regular file, else
// from the error (the probe's or the load's).
QString ReadFailureCause(const TableFileProbe& probe, std::error_code error);

// Why a save failed, for the error SaveToFile reported.
QString SaveFailureCause(std::error_code error);
// What the user might do about it, as an example in brackets with a leading blank
// (" (например, освободив место на диске)"), or empty.
QString SaveFailureRemedy(std::error_code error);

// The boxes the window shows about its table file (path as the user reads it):
// the notice after start that the file is there but was not read (cause from
// ReadFailureCause), the question at close before replacing it (Yes replaces, default No),
// and the box after a failed save (Retry or Discard, default Retry; its text is also what the
// window's save-failure prompt receives).
MessageBoxSpec UnreadTableNotice(const QString& path, const QString& cause);
MessageBoxSpec ReplaceUnreadTableQuestion(const QString& path, const QString& cause);
MessageBoxSpec SaveFailureBox(const QString& path, std::error_code error);

}  // namespace velmora
