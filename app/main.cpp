#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <filesystem>

#include "app/osnovn.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"
#include "platform/translations.h"
#include "platform/webengineenv.h"

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    velmora::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));

    velmora::SingleInstance instance;
    if (!instance.TryLock()) {
        QMessageBox::information(nullptr, QStringLiteral("Velmora"),
                                 QStringLiteral("Velmora уже запущена."));
        return 0;
    }

    velmora::TMainForm form(std::filesystem::path(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()));
    velmora::CloseOnTerminationSignals(&form);
    form.show();
    return QApplication::exec();
}
