/*
 * Loads Qt's own Russian texts into the running application, whatever the locale, and reports by
 * name each file that did not go in.
 */
#include "platform/system/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace velmora {

QStringList InstallQtTranslations() {
    QStringList missing;
    QCoreApplication* app = QCoreApplication::instance();
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_ru", "qtwebengine_ru"}) {
        auto* translator = new QTranslator(app);
        if (app == nullptr || !translator->load(QString::fromLatin1(name), dir) ||
            !QCoreApplication::installTranslator(translator)) {
            // Otherwise app would keep the failed translator as a child; without an application
            // both names are reported.
            delete translator;
            missing << QString::fromLatin1(name) + QStringLiteral(".qm");
        }
    }
    return missing;
}

}  // namespace velmora
