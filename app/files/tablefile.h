#pragma once

// A table file as the program finds it at start, the Russian words for why it could not be
// read or written, and the boxes that say so (app/files/tabledocument.h applies them):
//
//   ProbeTableFile("dat.fdf" that is a folder)    -> {exists, not regular, is_a_directory}
//   ReadFailureCause(probe of a 0000 file)        -> "нет прав на чтение"
//   SaveFailureCause(errc::no_space_on_device)    -> "на диске нет свободного места"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/boxes/messagebox.h"

namespace velmora {

// How the boxes name a table, in the two cases they need:
//   {"таблицы операторов", "таблицу операторов"}
//     -> "Файл таблицы операторов «…» есть, но…", "Не удалось сохранить таблицу операторов…"
struct TableNames {
    QString genitive;
    QString accusative;
};

// The operator table's names.
TableNames OperatorTableNames();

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

// What a table file looked like on disk: its identity (device and inode), size and
// modification time, following symbolic links as the load and the save do; or why it could not
// be looked at (ENOENT, ENOTDIR: there is none). Stamps that differ mean that the file was
// written, replaced, created or removed in between:
//
//   FileStamp read = StampTableFile(path);   // before the load
//   ... another program saves path ...
//   StampTableFile(path) == read              // -> false
struct FileStamp {
    int error = 0;  // errno of the failed look, 0 when the fields below hold
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampTableFile(const std::filesystem::path& path);

// Why the file could not be read: from the probe's kind for anything but a regular file, else
// from the error (the probe's or the load's).
QString ReadFailureCause(const TableFileProbe& probe, std::error_code error);

// Why a file was read but not taken whole, for the rows a table refused (each reason as the
// table words it, "Строка 3: …"): the first reason, and how many more there are.
//   {"Строка 3: …"}           -> "одна строка не принята (Строка 3: …)"
//   {"Строка 3: …", "…", "…"} -> "не приняты строки: 3 (первая — Строка 3: …)"
QString RefusedRowsCause(const QStringList& reasons);

// Why a save failed, for the error SaveToFile reported.
QString SaveFailureCause(std::error_code error);
// What the user might do about it, as an example in brackets with a leading blank
// (" (например, освободив место на диске)"), or empty.
QString SaveFailureRemedy(std::error_code error);

// The boxes about a table's file (path as the user reads it): the notice after start that the
// file is there but was not read (cause from ReadFailureCause), the question at close before
// replacing it (Yes replaces, default No), the question before replacing a file that changed
// on disk since it was read or saved (the same answers), and the box after a failed save
// (Retry or Discard, default Retry).
MessageBoxSpec UnreadTableNotice(const TableNames& names, const QString& path,
                                 const QString& cause);
MessageBoxSpec ReplaceUnreadTableQuestion(const TableNames& names, const QString& path,
                                          const QString& cause);
MessageBoxSpec ReplaceChangedTableQuestion(const TableNames& names, const QString& path);
MessageBoxSpec SaveFailureBox(const TableNames& names, const QString& path, std::error_code error);

}  // namespace velmora
