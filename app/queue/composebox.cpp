#include "app/queue/composebox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

#include "contacts/phonenumber.h"
#include "contacts/smscount.h"

namespace velmora {

namespace {

bool IsCtrlEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & Qt::ControlModifier);
}

QString Shortened(const std::u16string& text) {
    QString shown = QString::fromStdU16String(text).simplified();
    if (shown.size() > 60) shown = shown.left(59) + u'…';
    return shown;
}

}  // namespace

std::u16string RecipientText(const Recipient& recipient) {
    const std::string shown = FormatInternational(recipient.number);
    const std::u16string number(shown.begin(), shown.end());
    return recipient.name.empty() ? number : recipient.name + u", " + number;
}

ComposeBox::ComposeBox(const std::vector<Recipient>& recipients, const std::u16string& text,
                       std::vector<OperatorChoice> operators, int chosen,
                       const std::vector<std::u16string>& templates, QWidget* parent)
    : QDialog(parent),
      recipients_(recipients),
      operators_(std::move(operators)),
      templates_(templates) {
    setWindowTitle(QStringLiteral("Написать"));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Кому:"), this));
    auto* who = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("RecipientsList"));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(recipients_.size()));
    for (const Recipient& r : recipients_) shown << QString::fromStdU16String(RecipientText(r));
    list_->addItems(shown);
    list_->setCurrentRow(0);
    list_->installEventFilter(this);
    remove_ = new QPushButton(QStringLiteral("Убрать"), this);
    remove_->setObjectName(QStringLiteral("RemoveRecipientBtn"));
    remove_->setAutoDefault(false);
    who->addWidget(list_, 1);
    who->addWidget(remove_, 0, Qt::AlignTop);
    layout->addLayout(who, 1);

    layout->addWidget(new QLabel(QStringLiteral("Текст:"), this));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("ComposeTextEd"));
    text_->setPlainText(QString::fromStdU16String(text));
    text_->moveCursor(QTextCursor::End);
    text_->installEventFilter(this);
    layout->addWidget(text_, 2);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("ComposeCountLabel"));
    layout->addWidget(count_, 0, Qt::AlignRight);

    auto* form = new QFormLayout;
    template_ = new QComboBox(this);
    template_->setObjectName(QStringLiteral("TemplateChooser"));
    template_->addItem(templates_.empty() ? QStringLiteral("(шаблонов нет)")
                                          : QStringLiteral("Вставить шаблон…"));
    for (const std::u16string& t : templates_) template_->addItem(Shortened(t));
    template_->setEnabled(!templates_.empty());
    form->addRow(QStringLiteral("Шаблон:"), template_);
    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("OperatorChooser"));
    for (const OperatorChoice& o : operators_)
        operator_->addItem(QString::fromStdU16String(o.caption));
    if (chosen >= 0 && chosen < operator_->count()) operator_->setCurrentIndex(chosen);
    form->addRow(QStringLiteral("Через:"), operator_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(QStringLiteral("Начать"), QDialogButtonBox::AcceptRole);
    start_->setObjectName(QStringLiteral("StartBtn"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ComposeBox::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ComposeBox::reject);
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveRecipient(); });
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { ShowCount(); });
    connect(template_, &QComboBox::activated, this, [this](int index) { InsertTemplate(index); });
    for (const auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &ComposeBox::accept);
    }
    resize(460, 420);
    ShowCount();
    text_->setFocus(Qt::OtherFocusReason);
}

ComposeBox::~ComposeBox() = default;

bool ComposeBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsCtrlEnter(key)) {
            accept();
            return true;
        }
        if (watched == list_ && key->key() == Qt::Key_Delete) {
            RemoveRecipient();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ComposeBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    text_->setFocus(Qt::OtherFocusReason);
}

void ComposeBox::RemoveRecipient() {
    QList<int> rows;
    for (const QListWidgetItem* item : list_->selectedItems()) rows << list_->row(item);
    if (rows.isEmpty() && list_->currentRow() >= 0) rows << list_->currentRow();
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        delete list_->takeItem(row);
        recipients_.erase(recipients_.begin() + row);
    }
    ShowCount();
}

void ComposeBox::InsertTemplate(int index) {
    if (index < 1 || static_cast<size_t>(index) > templates_.size()) return;
    QTextCursor cursor = text_->textCursor();
    QString piece = QString::fromStdU16String(templates_[static_cast<size_t>(index - 1)]);
    // Beside the text before it, not glued to it.
    const QString before = text_->toPlainText().left(cursor.selectionStart());
    if (!before.isEmpty() && !before.back().isSpace()) piece.prepend(u' ');
    cursor.insertText(piece);
    text_->setTextCursor(cursor);
    template_->setCurrentIndex(0);
    text_->setFocus(Qt::OtherFocusReason);
}

void ComposeBox::ShowCount() {
    const std::u16string text = text_->toPlainText().toStdU16String();
    count_->setText(QString::fromStdU16String(SmsBadgeText(SmsCountOf(text))));
    start_->setEnabled(!recipients_.empty() && !operators_.empty() &&
                       !text_->toPlainText().trimmed().isEmpty());
}

void ComposeBox::accept() {
    if (!start_->isEnabled()) return;
    QDialog::accept();
}

ComposeRequest ComposeBox::Request() const {
    ComposeRequest request;
    request.recipients = recipients_;
    request.text = text_->toPlainText().toStdU16String();
    const int chosen = operator_->currentIndex();
    if (chosen >= 0) request.through = operators_[static_cast<size_t>(chosen)];
    return request;
}

}  // namespace velmora
