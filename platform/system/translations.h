#pragma once

// Qt's own texts in Russian: the web view's context menu ("Копировать", "Вставить"), the
// standard dialogs and buttons (QMessageBox's "Отмена", QFileDialog), whatever the user's
// locale. Qt's Russian translations come from Debian's qt6-translations-l10n, installed in
// QLibraryInfo::path(QLibraryInfo::TranslationsPath).

#include <QStringList>

namespace velmora {

// Installs qtbase_ru.qm and qtwebengine_ru.qm into the running QCoreApplication (call after
// it is created; the translators live as long as it does). Returns the files it could not
// load, empty when both are in: a missing file leaves those texts in English and is no
// reason to stop the program.
//   both files present -> {}
//   no qtwebengine_ru.qm -> {"qtwebengine_ru.qm"}
QStringList InstallQtTranslations();

}  // namespace velmora
