#include "platform/system/datadir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

namespace {

constexpr char kStartPage[] = "html/msms.htm";
constexpr char kTableFile[] = "dat.fdf";
constexpr char kInstalledData[] = "../share/velmora";
constexpr char kInstalledShippedTable[] = "shipped/dat.fdf";
constexpr char kUserFolder[] = "velmora";

QString& Override() {
    static QString path;
    return path;
}

// The web engine's environment is prepared before the QApplication exists, when
// applicationDirPath() has nothing to go by yet; the kernel knows the executable all along.
QString ExecutableDir() {
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool HoldsPages(const QString& dir) { return QFileInfo(QDir(dir).filePath(kStartPage)).isFile(); }

QString UserTable(const QString& userDataDir) {
    return QDir(userDataDir).filePath(QStringLiteral("%1/%2").arg(kUserFolder, kTableFile));
}

}  // namespace

ProgramFiles LocateProgramFiles(const QString& exeDir, bool exeDirWritable,
                                const QString& userDataDir) {
    const QString portable = QDir::cleanPath(exeDir);
    const QString shippedBeside = QDir(portable).filePath(kTableFile);
    ProgramFiles files;
    if (!HoldsPages(portable)) {
        const QString installed = QDir::cleanPath(QDir(portable).filePath(kInstalledData));
        if (HoldsPages(installed)) {
            files.dataDir = installed;
            files.installed = true;
            files.tablePath = UserTable(userDataDir);
            files.shippedTable = QDir(installed).filePath(kInstalledShippedTable);
            return files;
        }
    }
    files.dataDir = portable;
    if (exeDirWritable) {
        // The table beside the program is both the shipped and the user's one.
        files.tablePath = shippedBeside;
    } else {
        files.tablePath = UserTable(userDataDir);
        files.shippedTable = shippedBeside;
    }
    return files;
}

ProgramFiles LocateProgramFiles() {
    const QString exeDir = ExecutableDir();
    ProgramFiles files =
        LocateProgramFiles(exeDir, QFileInfo(exeDir).isWritable(),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (!Override().isEmpty()) files.dataDir = Override();
    return files;
}

bool SeedUserTable(const ProgramFiles& files) {
    if (QFileInfo::exists(files.tablePath)) return true;
    if (files.shippedTable.isEmpty() || !QFileInfo(files.shippedTable).isFile()) return false;
    if (!QDir().mkpath(QFileInfo(files.tablePath).absolutePath())) return false;
    // The copy goes to a temporary name first and is renamed without replacing, so that a table
    // written meanwhile (a second start) is never overwritten and no half copy is ever read.
    const QString partial = files.tablePath + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(files.shippedTable, partial)) return false;
    QFile::setPermissions(
        partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const bool renamed = QFile::rename(partial, files.tablePath);
    if (!renamed) QFile::remove(partial);
    return QFileInfo::exists(files.tablePath);
}

QString DataDir() {
    if (!Override().isEmpty()) return Override();
    return LocateProgramFiles().dataDir;
}

void SetDataDirOverride(const QString& path) { Override() = path; }

}  // namespace velmora
