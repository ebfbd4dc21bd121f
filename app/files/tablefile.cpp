#include "app/files/tablefile.h"

namespace velmora {

TableNames OperatorTableNames() {
    return {QStringLiteral("таблицы операторов"), QStringLiteral("таблицу операторов")};
}

MessageBoxSpec UnreadTableNotice(const TableNames& names, const QString& path,
                                 const QString& cause) {
    return NoticeBox(QMessageBox::Warning,
                     QStringLiteral("Файл %1 «%2» есть, но прочитать его не удалось: %3.")
                         .arg(names.genitive, path, cause),
                     QStringLiteral("Программа не заменит этот файл без вашего согласия: если "
                                    "таблицу изменить, при закрытии программы будет задан "
                                    "вопрос."));
}

MessageBoxSpec ReplaceUnreadTableQuestion(const TableNames& names, const QString& path,
                                          const QString& cause) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Question;
    content.text = QStringLiteral(
                       "Файл %1 «%2» при запуске прочитать не удалось (%3). "
                       "Заменить его таблицей, которая сейчас в программе?")
                       .arg(names.genitive, path, cause);
    content.informativeText = QStringLiteral(
        "Если не заменять, файл останется как есть, а изменения таблицы будут потеряны.");
    content.buttons = {{QMessageBox::Yes, QStringLiteral("Заменить файл")},
                       {QMessageBox::No, QStringLiteral("Не заменять")}};
    content.defaultButton = QMessageBox::No;
    return content;
}

MessageBoxSpec ReplaceChangedTableQuestion(const TableNames& names, const QString& path) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Question;
    content.text = QStringLiteral(
                       "Файл %1 «%2» изменился на диске после того, как программа его прочитала "
                       "или сохранила. Заменить его таблицей, которая сейчас в программе?")
                       .arg(names.genitive, path);
    content.informativeText = QStringLiteral(
        "Его изменила, заменила или удалила другая программа. Если не заменять, файл останется "
        "как есть, а изменения таблицы будут потеряны.");
    content.buttons = {{QMessageBox::Yes, QStringLiteral("Заменить файл")},
                       {QMessageBox::No, QStringLiteral("Не заменять")}};
    content.defaultButton = QMessageBox::No;
    return content;
}

MessageBoxSpec SaveFailureBox(const TableNames& names, const QString& path, std::error_code error) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Critical;
    content.text = QStringLiteral("Не удалось сохранить %1 в файл «%2»: %3.")
                       .arg(names.accusative, path, SaveFailureCause(error));
    content.informativeText = QStringLiteral(
                                  "Прежний файл остался без изменений. Повторите попытку%1 или "
                                  "закройте программу без сохранения: изменения таблицы будут "
                                  "потеряны.")
                                  .arg(SaveFailureRemedy(error));
    content.buttons = {{QMessageBox::Retry, QStringLiteral("Повторить")},
                       {QMessageBox::Discard, QStringLiteral("Закрыть без сохранения")}};
    content.defaultButton = QMessageBox::Retry;
    return content;
}

}  // namespace velmora
