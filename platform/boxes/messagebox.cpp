/*
 * Turns a MessageBoxSpec into a QMessageBox, shows it and reads the result back as a BoxAnswer.
 * AskMessageBox blocks until there is an answer, while OpenMessageBox returns at once and delivers
 * it through a callback. Both first offer the spec to one process-wide hook and build a real box
 * through MakeMessageBox when no answer comes from there. AnswerOf reads a box that is still alive
 * and fills gaps from the spec's defaults, so it has to run before the box is deleted.
 */
#include "platform/boxes/messagebox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace velmora {

namespace {

// The function-local static is constructed on first use, so a hook can be set even during static
// initialisation elsewhere. The reference returned is what SetMessageBoxHook assigns through.
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

// Object name by which AnswerOf finds the line edit that AddInputLine created; both must use the
// same one.
constexpr char kInputName[] = "velmora_input";

// QMessageBox has no input line: it goes under the text, and the check box and the buttons move
// below it. Called once the box is otherwise complete, since QMessageBox rebuilds its layout
// when its texts, icon or check box change.
void AddInputLine(QMessageBox& box, const QString& text) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    // This name is internal to Qt rather than public API, which is why a null result is handled
    // below.
    auto* label = box.findChild<QWidget*>(QStringLiteral("qt_msgbox_label"));
    auto* input = new QLineEdit(text, &box);
    input->setObjectName(QString::fromLatin1(kInputName));
    if (grid == nullptr || buttons == nullptr || label == nullptr) {
        box.layout()->addWidget(input);  // a layout of another shape: at the end, still usable
        return;
    }
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    // The text label's column and span are reused so that the input lines up under the text, not
    // under the icon.
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    QCheckBox* check = box.checkBox();
    if (check != nullptr) grid->removeWidget(check);
    grid->removeWidget(buttons);
    // Removing items does not shrink rowCount, so this row lies below everything placed so far.
    // With a rowCount of 4, the input takes row 4, the check box 5 and the buttons 6, or the
    // buttons take 5 without a check box.
    int next = grid->rowCount();
    grid->addWidget(input, next++, column, 1, columnSpan);
    if (check != nullptr) grid->addWidget(check, next++, column, 1, columnSpan, Qt::AlignLeft);
    grid->addWidget(buttons, next, 0, 1, grid->columnCount());
    input->selectAll();
    input->setFocus(Qt::OtherFocusReason);
}

}  // namespace

MessageBoxSpec NoticeBox(QMessageBox::Icon icon, const QString& text, const QString& informative) {
    MessageBoxSpec content;
    content.icon = icon;
    content.text = text;
    content.informativeText = informative;
    // The empty caption keeps Qt's own text for the button.
    content.buttons = {{QMessageBox::Ok, QString()}};
    content.defaultButton = QMessageBox::Ok;
    return content;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const MessageBoxSpec& content) {
    QString caption = content.caption;
    if (caption.isEmpty()) caption = QGuiApplication::applicationDisplayName();
    if (caption.isEmpty()) caption = QStringLiteral("Velmora");
    auto box = std::make_unique<QMessageBox>(content.icon, caption, content.text,
                                             QMessageBox::NoButton, parent);
    // Texts carry file names and addresses, which may look like markup.
    box->setTextFormat(Qt::PlainText);
    if (!content.informativeText.isEmpty()) box->setInformativeText(content.informativeText);
    QMessageBox::StandardButtons all;
    for (const auto& [button, caption_text] : content.buttons) all |= button;
    if (all == QMessageBox::NoButton) all = QMessageBox::Ok;
    // The buttons must exist before the loop below, since button() returns null for one not yet
    // added.
    box->setStandardButtons(all);
    for (const auto& [button, caption_text] : content.buttons) {
        if (!caption_text.isEmpty()) box->button(button)->setText(caption_text);
    }
    if (content.defaultButton != QMessageBox::NoButton) {
        box->setDefaultButton(content.defaultButton);
    }
    // Without an escape button of its own, the spec's default also answers Esc: Yes and No with No
    // as default gives No.
    const QMessageBox::StandardButton escape = content.escapeButton != QMessageBox::NoButton
                                                   ? content.escapeButton
                                                   : content.defaultButton;
    if (escape != QMessageBox::NoButton) box->setEscapeButton(box->button(escape));
    if (!content.checkBox.isEmpty()) box->setCheckBox(new QCheckBox(content.checkBox, box.get()));
    // Last: the box keeps its layout from here on.
    if (content.input.has_value()) AddInputLine(*box, *content.input);
    return box;
}

QMessageBox::StandardButton DefaultAnswer(const MessageBoxSpec& content) {
    return content.defaultButton != QMessageBox::NoButton ? content.defaultButton : QMessageBox::Ok;
}

BoxAnswer DefaultBoxAnswer(const MessageBoxSpec& content) {
    return BoxAnswer(DefaultAnswer(content), false, content.input.value_or(QString()));
}

BoxAnswer AnswerOf(const QMessageBox& box, const MessageBoxSpec& content) {
    QAbstractButton* clicked = box.clickedButton();
    QMessageBox::StandardButton button =
        clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
    // Reached when the box closed without a click or the clicked button is not a standard one.
    if (button == QMessageBox::NoButton) button = DefaultAnswer(content);
    const QCheckBox* check = box.checkBox();
    const auto* input = box.findChild<QLineEdit*>(QString::fromLatin1(kInputName));
    return BoxAnswer(button, check != nullptr && check->isChecked(),
                     input != nullptr ? input->text() : content.input.value_or(QString()));
}

std::optional<BoxAnswer> HookAnswer(const MessageBoxSpec& content) {
    if (!Hook()) return std::nullopt;
    return Hook()(content);
}

QMessageBox::StandardButton AskMessageBox(QWidget* parent, const MessageBoxSpec& content) {
    if (const std::optional<BoxAnswer> answer = HookAnswer(content)) return answer->button;
    // The parent may go while the box waits (the window closed meanwhile), and the box with it.
    QPointer<QMessageBox> box = MakeMessageBox(parent, content).release();
    box->exec();
    if (box.isNull()) return DefaultAnswer(content);
    const QMessageBox::StandardButton answer = AnswerOf(*box, content).button;
    delete box;
    return answer;
}

void OpenMessageBox(QWidget* parent, const MessageBoxSpec& content, QObject* context,
                    std::function<void(QMessageBox::StandardButton)> answer, BoxModality modality) {
    // With a hook answer the callback runs before this function returns, not later from the event
    // loop.
    if (const std::optional<BoxAnswer> given = HookAnswer(content)) {
        answer(given->button);
        return;
    }
    QMessageBox* box = MakeMessageBox(parent, content).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The spec is captured by value because the caller's may be gone when the box finishes.
    // Destroying context drops the connection, and the callback then never runs.
    QObject::connect(box, &QMessageBox::finished, context,
                     [box, content, answer = std::move(answer)](int) {
                         answer(AnswerOf(*box, content).button);
                     });
    if (modality == BoxModality::kWindow) {
        box->open();
    } else {
        box->setModal(false);
        box->show();
    }
}

// Replaces any earlier hook; passing an empty one brings real boxes back.
void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace velmora
