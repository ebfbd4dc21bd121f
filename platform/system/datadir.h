#pragma once

// Where the program finds the data it ships (its local pages, the shipped operator table,
// dictionaries, page scripts) and where it keeps the user's operator table.
//
// Two layouts, told apart by the files present, never by a permission check alone (root can
// write anywhere):
//   portable   <exe dir>/html/msms.htm exists (a build tree, an unpacked folder):
//              data = <exe dir>; table = <exe dir>/dat.fdf while <exe dir> is writable,
//              otherwise <user data>/velmora/dat.fdf
//   installed  <exe dir>/../share/velmora/html/msms.htm exists (bin/ + share/velmora/):
//              data = <prefix>/share/velmora; table = <user data>/velmora/dat.fdf; the shipped
//              table is <data>/shipped/dat.fdf, so that with the prefix ~/.local the user's table
//              and the shipped one are still two files and a new install never replaces the user's
//   neither    treated as portable, so the program behaves as it did before it was installable.
// <user data> is $XDG_DATA_HOME, by default ~/.local/share. A table kept in the user's folder
// starts as a copy of the shipped one (SeedUserTable); an existing user table is never replaced.

#include <QString>

namespace velmora {

struct ProgramFiles {
    QString dataDir;       // shipped data, without a trailing separator
    QString tablePath;     // dat.fdf read at start and written at close
    QString shippedTable;  // copied to tablePath when that is missing; empty: nothing to copy
    bool installed = false;
};

// The layout for an executable in exeDir. exeDirWritable says whether exeDir may hold the
// table; userDataDir is the user's data folder (without "velmora").
ProgramFiles LocateProgramFiles(const QString& exeDir, bool exeDirWritable,
                                const QString& userDataDir);

// The layout of this process: the executable's folder, its writability and the user's data
// folder from the environment. The data folder honours SetDataDirOverride.
ProgramFiles LocateProgramFiles();

// Creates the table's folder and copies the shipped table there when no table exists yet.
// Returns true when a table file exists afterwards. Never overwrites an existing file.
bool SeedUserTable(const ProgramFiles& files);

// The folder that holds the program's shipped data (LocateProgramFiles().dataDir). Without a
// trailing separator. Works before the QApplication exists too (the web engine's environment is
// prepared then).
QString DataDir();

// Makes DataDir() return path from now on (tests); an empty path restores the lookup.
void SetDataDirOverride(const QString& path);

}  // namespace velmora
