/*
 * Turns a script dialog into a box and the user's reply into a Result. Ask has Box describe the
 * dialog, hands that to AskForPage and translates the button pressed; when no box can be shown,
 * DefaultResult supplies the reply. The count of answered boxes and the block last from one call
 * to the next until Reset, so one object has to serve a page throughout.
 */
#include "platform/web/policy/scriptdialogs.h"

#include <optional>

#include <QMessageBox>

#include "platform/boxes/pagebox.h"

namespace velmora {

namespace {

QString SiteCaption(const QUrl& site) {
    const QString host = site.host();
    // Addresses such as file: or data: ones have no host to name.
    if (host.isEmpty()) return QStringLiteral("Страница без адреса");
    return site.port() != -1 ? host + u':' + QString::number(site.port()) : host;
}

}  // namespace

ScriptDialogs::Result ScriptDialogs::Ask(QWidget* view, Kind kind, const QUrl& site,
                                         const QString& message, const QString& defaultText) {
    if (blocked_) return DefaultResult(kind, defaultText);
    // Read before the count goes up: the first dialog sees 0 and gets no check box, the second
    // sees 1 and does.
    const bool offerBlock = shown_ > 0;
    const std::optional<BoxAnswer> answer =
        AskForPage(view, Box(kind, site, message, defaultText, offerBlock));
    // A dialog that got no box is not counted, so it does not bring the check box any nearer.
    if (!answer.has_value()) return DefaultResult(kind, defaultText);
    ++shown_;
    // The block starts with the next dialog; this one still returns what the user chose.
    if (offerBlock && answer->checked) blocked_ = true;
    Result result;
    switch (kind) {
        case Kind::kAlert:
            result.accepted = true;
            break;
        case Kind::kConfirm:
        case Kind::kPrompt:
            result.accepted = answer->button == QMessageBox::Ok;
            // Filled after Cancel as well, so accepted has to be looked at before the text is
            // used.
            result.text = answer->text;
            break;
        case Kind::kLeave:
            // Has to match the Yes and No buttons Box gives this kind; the others use Ok and
            // Cancel.
            result.accepted = answer->button == QMessageBox::Yes;
            break;
    }
    return result;
}

void ScriptDialogs::Reset() {
    // With the count back at 0, the next dialog comes without the check box, even if the user had
    // blocked the page before.
    shown_ = 0;
    blocked_ = false;
}

MessageBoxSpec ScriptDialogs::Box(Kind kind, const QUrl& site, const QString& message,
                                  const QString& defaultText, bool offerBlock) {
    MessageBoxSpec content;
    content.caption = SiteCaption(site);
    // The page's own words, shown as plain text like every box's.
    content.text = message;
    const QString ok = QStringLiteral("ОК");
    const QString cancel = QStringLiteral("Отмена");
    switch (kind) {
        case Kind::kAlert:
            content.icon = QMessageBox::Information;
            content.buttons = {{QMessageBox::Ok, ok}};
            content.defaultButton = QMessageBox::Ok;
            break;
        case Kind::kConfirm:
            content.icon = QMessageBox::Question;
            content.buttons = {{QMessageBox::Ok, ok}, {QMessageBox::Cancel, cancel}};
            content.defaultButton = QMessageBox::Cancel;
            break;
        case Kind::kPrompt:
            content.icon = QMessageBox::Question;
            content.buttons = {{QMessageBox::Ok, ok}, {QMessageBox::Cancel, cancel}};
            content.defaultButton = QMessageBox::Cancel;
            content.input = defaultText;
            break;
        case Kind::kLeave:
            content.icon = QMessageBox::Question;
            // The engine's own text is in English; the page's reason is never shown by browsers.
            content.text = QStringLiteral(
                "Покинуть страницу? Изменения, которые вы внесли, могут "
                "не сохраниться.");
            content.buttons = {{QMessageBox::Yes, QStringLiteral("Покинуть страницу")},
                               {QMessageBox::No, QStringLiteral("Остаться")}};
            content.defaultButton = QMessageBox::Yes;
            // Escape means "stay" everywhere else; Enter keeps the default the box shows.
            content.escapeButton = QMessageBox::No;
            break;
    }
    // Comes after the switch, so every kind can carry the check box, the leave question included.
    if (offerBlock) content.checkBox = BlockCaption();
    return content;
}

QString ScriptDialogs::BlockCaption() {
    return QStringLiteral("Запретить этой странице показывать окна");
}

ScriptDialogs::Result ScriptDialogs::DefaultResult(Kind kind, const QString& defaultText) {
    Result result;
    // Confirm and prompt count as cancelled: a prompt with default "7" yields accepted false and
    // text "7".
    result.accepted = kind == Kind::kAlert || kind == Kind::kLeave;
    if (kind == Kind::kPrompt) result.text = defaultText;
    return result;
}

}  // namespace velmora
