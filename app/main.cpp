#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include <filesystem>

#include "app/window/osnovn.h"
#include "platform/boxes/messagebox.h"
#include "platform/system/datadir.h"
#include "platform/system/singleinstance.h"
#include "platform/system/terminationsignals.h"
#include "platform/system/translations.h"
#include "platform/system/webengineenv.h"

namespace {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The icon the build renders from data/velmora.svg, at every size it ships.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/velmora-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    velmora::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    // The menu entry velmora.desktop: its StartupWMClass is the window class "Velmora" that the
    // application name gives, and Wayland matches the window to it by this name.
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
    QApplication::setWindowIcon(ProgramIcon());

    velmora::SingleInstance instance;
    const bool locked = instance.TryLock();
    if (!locked && instance.HeldElsewhere()) {
        velmora::MessageBoxSpec notice;
        notice.text = QStringLiteral("Velmora уже запущена.");
        velmora::AskMessageBox(nullptr, notice);
        return 0;
    }

    // Installed, or in a folder it cannot write, the program keeps its table in the user's data
    // folder, which starts as a copy of the shipped table.
    const velmora::ProgramFiles files = velmora::LocateProgramFiles();
    velmora::SeedUserTable(files);
    // Where no copy could be made (the user's data folder cannot be created), the buttons are
    // the shipped table's all the same.
    velmora::TMainForm form(
        ToPath(files.dataDir), ToPath(files.tablePath),
        files.shippedTable.isEmpty() ? std::filesystem::path() : ToPath(files.shippedTable));
    velmora::CloseOnTerminationSignals(&form);
    // Every close ends the program, also one while a box is open (a signal during a start
    // notice): Qt's own quit after the last window waits for every window, and a box that is
    // hidden rather than closed never tells it. exit() ends the boxes' loops too, and any box
    // asked for later returns at once.
    QObject::connect(
        &form, &velmora::TMainForm::closed, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    form.show();
    if (!locked) {
        // No lock could be made: the program runs all the same, and says so over its window.
        QTimer::singleShot(0, &form, [&form, &instance] {
            if (!form.isVisible()) return;
            velmora::AskMessageBox(&form, velmora::SingleInstance::UnavailableNotice(
                                              instance.Directory(), instance.Failure()));
        });
    }
    return QApplication::exec();
}
