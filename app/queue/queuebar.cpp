/*
 * Shows the queue's status and a note, and turns button clicks into signals without touching the
 * queue itself. The "Отправлено?" question is a mode of the same bar: AskSent shows the two answer
 * buttons and listens for keys application-wide, and EndQuestion undoes both. An answer only emits
 * sentAnswered; the question stays up until EndQuestion is called.
 */
#include "app/queue/queuebar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

QueueBar::QueueBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("QueueBar"));
    setFrameShape(QFrame::StyledPanel);
    // As tall as its lines: the view keeps the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setAutoFillBackground(true);
    QPalette bar = palette();
    bar.setColor(QPalette::Window, QColor(255, 244, 200));
    bar.setColor(QPalette::WindowText, Qt::black);
    setPalette(bar);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("QueueStatusLabel"));
    QFont bold = status_->font();
    bold.setBold(true);
    status_->setFont(bold);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("QueueNoteLabel"));
    note_->hide();
    texts->addWidget(status_);
    texts->addWidget(note_);
    // The stretch gives spare width to the texts, keeping the buttons at the right edge.
    layout->addLayout(texts, 1);

    yes_ = new QPushButton(QStringLiteral("Да"), this);
    yes_->setObjectName(QStringLiteral("QueueSentYesBtn"));
    no_ = new QPushButton(QStringLiteral("Нет"), this);
    no_->setObjectName(QStringLiteral("QueueSentNoBtn"));
    next_ = new QPushButton(QStringLiteral("Дальше"), this);
    next_->setObjectName(QStringLiteral("QueueNextBtn"));
    next_->setToolTip(
        QStringLiteral("Отметить как отправленное и открыть следующего (Ctrl+Enter)"));
    skip_ = new QPushButton(QStringLiteral("Пропустить"), this);
    skip_->setObjectName(QStringLiteral("QueueSkipBtn"));
    stop_ = new QPushButton(QStringLiteral("Стоп"), this);
    stop_->setObjectName(QStringLiteral("QueueStopBtn"));
    for (QPushButton* b : {yes_, no_, next_, skip_, stop_}) {
        b->setAutoDefault(false);
        // The queue buttons take focus by Tab only, so clicking them doesn't pull it out of the
        // page; the answer buttons take it by click as well.
        b->setFocusPolicy(b == yes_ || b == no_ ? Qt::StrongFocus : Qt::TabFocus);
        layout->addWidget(b);
    }
    yes_->hide();
    no_->hide();
    yes_->installEventFilter(this);
    no_->installEventFilter(this);

    connect(next_, &QPushButton::clicked, this, &QueueBar::nextClicked);
    connect(skip_, &QPushButton::clicked, this, &QueueBar::skipClicked);
    connect(stop_, &QPushButton::clicked, this, &QueueBar::stopClicked);
    connect(yes_, &QPushButton::clicked, this, [this] { emit sentAnswered(true); });
    connect(no_, &QPushButton::clicked, this, [this] { emit sentAnswered(false); });
}

void QueueBar::ShowStatus(const QString& status) { status_->setText(status); }

// An empty text hides the line, so the bar shrinks to the status alone.
void QueueBar::ShowNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void QueueBar::AskSent() {
    // Asking again while the question is up must not store the "Да" button as the place to return
    // to.
    if (!Asking()) focus_before_ = QApplication::focusWidget();
    ShowNote(QStringLiteral("Отправлено? Enter — да, отметить и открыть следующего; Esc — нет"));
    yes_->show();
    no_->show();
    yes_->setFocus(Qt::OtherFocusReason);
    // Enter and Esc answer wherever the focus is in the window: the page's next load may take
    // the focus back into the view.
    qApp->installEventFilter(this);
}

// The button's visibility is the only record of the question, so a hidden bar counts as not asking
// and its key filter lets everything through.
bool QueueBar::Asking() const { return yes_->isVisible(); }

void QueueBar::EndQuestion() {
    // Read before the buttons are hidden, since hiding them makes Asking false. Without a question
    // open, the focus is left where it is.
    const bool had = Asking();
    qApp->removeEventFilter(this);
    yes_->hide();
    no_->hide();
    ShowNote(QString());
    if (had && focus_before_) focus_before_->setFocus(Qt::OtherFocusReason);
    focus_before_ = nullptr;
}

QString QueueBar::Status() const { return status_->text(); }
QString QueueBar::Note() const { return note_->isVisible() ? note_->text() : QString(); }

// Acts only while asking and only for widgets of the bar's own window, so Enter and Esc in another
// dialog keep their meaning. A key with a modifier, such as Ctrl+Enter, passes on.
bool QueueBar::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (Asking() && widget != nullptr && widget->window() == window() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (key->modifiers() == Qt::NoModifier && (enter || key->key() == Qt::Key_Escape)) {
            // The override is taken so that the key comes as a press, answered once.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // Enter means yes from anywhere except the "Нет" button, where it presses that button;
            // Esc is no everywhere. Returning true keeps the key from also reaching the page or
            // the button.
            emit sentAnswered(enter && watched != no_);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace velmora
