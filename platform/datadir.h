#pragma once

// Where the program finds the data it ships (its local pages, the shipped operator table,
// dictionaries, page scripts): one folder, looked up once per process.

#include <QString>

namespace velmora {

// The folder that holds the program's shipped data: the executable's own folder when it holds
// html/msms.htm (a build tree or an unpacked portable folder). Without a trailing separator.
// Works before the QApplication exists too (the web engine's environment is prepared then).
QString DataDir();

// Makes DataDir() return path from now on (tests); an empty path restores the lookup.
void SetDataDirOverride(const QString& path);

}  // namespace velmora
