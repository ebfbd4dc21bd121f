#pragma once

// The boxes that say what the file rules decided (app/files/filerules.h; TableDocument shows
// them), and how they name a table.

#include <QString>

#include <system_error>

#include "app/files/filerules.h"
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
