#include "platform/web/fields/fieldinsertaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWebEnginePage>

#include <algorithm>
#include <cmath>

#include "platform/web/engineview.h"
#include "platform/web/fields/fieldfiller.h"
#include "platform/web/fields/fieldpicker.h"
#include "platform/web/fields/pagefield.h"
#include "platform/web/pagescript.h"

namespace velmora {

namespace {

// text as a JavaScript string literal.
QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The script that describes the field a context menu was opened on (token > 0), else the focused
// field, which the page script then remembers as the one chosen when remember is set.
QString DescribeCode(qint64 token, bool remember) {
    if (token > 0) {
        return QStringLiteral("globalThis.velmoraFields ? velmoraFields.describeChosen(%1) : null")
            .arg(token);
    }
    return QStringLiteral("globalThis.velmoraFields ? velmoraFields.describe(%1) : null")
        .arg(remember ? QStringLiteral("true") : QStringLiteral("false"));
}

// How long the no-field note stays, and how long a page has to rewrite a number before it
// is read back.
constexpr int kNoteMs = 6000;
constexpr int kSettleMs = 120;

QString MovedNotice() {
    return QStringLiteral(
        "Фокус перешёл на другое поле страницы, и ничего не вставлено. Щёлкните в нужное поле "
        "и выберите снова.");
}

// Menus read "&" as the mark of a shortcut letter.
QString MenuText(QString caption) { return caption.replace(u'&', QStringLiteral("&&")); }

}  // namespace

FieldInsertAction::FieldInsertAction(EngineView* view, FieldFiller* filler, const QString& caption,
                                     const QKeySequence& keys, const QString& allCaption)
    : QAction(caption, view),
      view_(view),
      filler_(filler),
      picker_(new FieldPicker(view, view->parentWidget() != nullptr ? view->parentWidget() : view)),
      menu_(new QMenu(caption)),
      all_caption_(allCaption) {
    setShortcut(keys);
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    setMenu(menu_);
    view->addAction(this);
    view->AddEditableFieldAction(this);
    connect(this, &QAction::triggered, this, &FieldInsertAction::OpenPicker);
    // The menu's entries go into the field the menu was opened on, whatever the page focuses
    // once the menu has the keyboard.
    connect(view, &EngineView::contextMenuOpening, this, &FieldInsertAction::RememberMenuField);
    connect(menu_, &QMenu::aboutToShow, this, [this] { FillMenu(menu_token_); });
    connect(picker_, &FieldPicker::chosen, this,
            [this](const QString& key) { InsertInto(key, token_); });
    RefreshMenu();
}

FieldInsertAction::~FieldInsertAction() { delete menu_; }

void FieldInsertAction::RefreshMenu() { FillMenu(0); }

void FieldInsertAction::RememberMenuField() {
    menu_token_ = 0;
    QPointer<FieldInsertAction> self = this;
    RunInPage(view_->page(),
              QStringLiteral("globalThis.velmoraFields ? velmoraFields.rememberMenu() : 0"), this,
              [self](const QVariant& token) {
                  if (self) self->menu_token_ = token.toLongLong();
              });
}

void FieldInsertAction::FillMenu(qint64 token) {
    menu_->clear();
    for (const FillerEntry& entry : filler_->MenuEntries()) {
        if (entry.separatorBefore && !menu_->isEmpty()) menu_->addSeparator();
        const QString key = entry.key;
        connect(menu_->addAction(MenuText(entry.caption)), &QAction::triggered, this,
                [this, key, token] {
                    token_ = 0;
                    InsertInto(key, token);
                });
    }
    if (!all_caption_.isEmpty()) {
        if (!menu_->isEmpty()) menu_->addSeparator();
        connect(menu_->addAction(MenuText(all_caption_)), &QAction::triggered, this,
                [this, token] { OpenPickerFor(token); });
    }
    // A submenu without entries would open empty; the keys still open the picker.
    if (menu_->isEmpty()) menu_->addAction(QStringLiteral("Пока ничего нет"))->setEnabled(false);
}

QRect FieldInsertAction::Anchor(const PageField& field) const {
    const double zoom = view_->zoomFactor();
    const QRect inView(static_cast<int>(std::floor(field.rect.left() * zoom)),
                       static_cast<int>(std::floor(field.rect.top() * zoom)),
                       static_cast<int>(std::ceil(field.rect.width() * zoom)),
                       static_cast<int>(std::ceil(field.rect.height() * zoom)));
    const QWidget* host = picker_->parentWidget();
    return QRect(view_->mapTo(host, inView.topLeft()), inView.size());
}

void FieldInsertAction::ShowNoFieldNote() {
    QWidget* host = picker_->parentWidget();
    if (note_ == nullptr) {
        note_ = new QLabel(host);
        note_->setObjectName(QStringLiteral("FieldNote"));
        note_->setTextFormat(Qt::PlainText);
        note_->setWordWrap(true);
        note_->setMargin(8);
        note_->setAutoFillBackground(true);
        QPalette palette = note_->palette();
        palette.setColor(QPalette::Window, QColor(255, 248, 214));
        palette.setColor(QPalette::WindowText, Qt::black);
        note_->setPalette(palette);
        note_->setFrameShape(QFrame::StyledPanel);
        connect(&note_timer_, &QTimer::timeout, note_, &QWidget::hide);
        note_timer_.setSingleShot(true);
    }
    note_->setText(
        QStringLiteral("Сначала щёлкните в поле страницы, куда вставить, затем нажмите %1.")
            .arg(shortcut().toString(QKeySequence::NativeText)));
    const int width = std::min(420, host->width());
    note_->setFixedWidth(width);
    note_->adjustSize();
    const QPoint viewTop = view_->mapTo(host, QPoint(0, 0));
    note_->move(viewTop.x() + std::max(0, (view_->width() - width) / 2), viewTop.y() + 8);
    note_->show();
    note_->raise();
    note_timer_.start(kNoteMs);
}

QString FieldInsertAction::NoFieldNote() const {
    return note_ != nullptr && note_->isVisible() ? note_->text() : QString();
}

void FieldInsertAction::ShowRefusal(const QRect& anchor, const QString& notice) {
    if (picker_->isHidden()) {
        picker_->Open(filler_, anchor, notice);
    } else {
        picker_->Reopen(notice);
    }
}

void FieldInsertAction::OpenPicker() { OpenPickerFor(0); }

void FieldInsertAction::OpenPickerFor(qint64 token) {
    QPointer<FieldInsertAction> self = this;
    RunInPage(view_->page(), DescribeCode(token, true), this, [self](const QVariant& described) {
        if (self.isNull() || self->RefusedAsMoved(described)) return;
        const PageField field = PageField::FromVariant(described);
        if (!field.IsField()) {
            self->token_ = 0;
            self->ShowNoFieldNote();
            emit self->finished(QStringLiteral("none"));
            return;
        }
        if (self->note_ != nullptr) self->note_->hide();
        // The field the user chose is the one the picker's choice goes into, whatever the
        // page focuses while the picker has the keyboard.
        self->token_ = described.toMap().value(QStringLiteral("token")).toLongLong();
        self->anchor_ = self->Anchor(field);
        self->picker_->Open(self->filler_, self->anchor_);
        emit self->finished(QStringLiteral("picker"));
    });
}

bool FieldInsertAction::RefusedAsMoved(const QVariant& described) {
    // The page moved the focus to a field of its choice: nothing goes there.
    if (!described.toMap().value(QStringLiteral("moved")).toBool()) return false;
    ShowRefusal(anchor_, MovedNotice());
    emit finished(QStringLiteral("moved"));
    return true;
}

void FieldInsertAction::Insert(const QString& key) {
    // A choice from the menu is for the focused field; so is the picker it may open.
    token_ = 0;
    InsertInto(key, 0);
}

// Round trips to the page's isolated world: what the field is, then the text typed in, then
// what the field holds after the page's handlers had their turn. The script checks in between
// that the focus is still on that field.
void FieldInsertAction::InsertInto(const QString& key, qint64 token) {
    QPointer<FieldInsertAction> self = this;
    RunInPage(view_->page(), DescribeCode(token, false), this,
              [self, key](const QVariant& described) {
                  if (self.isNull() || self->RefusedAsMoved(described)) return;
                  const PageField field = PageField::FromVariant(described);
                  if (!field.IsField()) {
                      emit self->finished(QStringLiteral("none"));
                      return;
                  }
                  const FillText text = self->filler_->TextFor(key, field);
                  if (!text.Ok()) {
                      // Nothing goes into the page; the picker tells why and offers the others.
                      self->ShowRefusal(self->Anchor(field), text.refusal);
                      emit self->finished(QStringLiteral("refused"));
                      return;
                  }
                  self->TypeIn(key, text, field);
              });
}

void FieldInsertAction::TypeIn(const QString& key, const FillText& text, const PageField& field) {
    QPointer<FieldInsertAction> self = this;
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    const quint64 serial = ++insertions_;
    const QString call = QStringLiteral("velmoraFields.insert(%1, %2, %3, %4, %5)")
                             .arg(JsString(text.text), flag(text.replaceValue),
                                  JsString(text.afterPrefix), flag(text.separate))
                             .arg(serial);
    const QRect anchor = Anchor(field);
    const int maxLength = field.maxLength;
    RunInPage(
        view_->page(), call, this, [self, key, anchor, maxLength, serial](const QVariant& answer) {
            if (self.isNull()) return;
            const QString outcome = answer.toString();
            if (outcome == u"changed") {
                self->filler_->Inserted(key);
                // A page's mask may rewrite the field on its next turn, not at once.
                QTimer::singleShot(kSettleMs, self, [self, key, anchor, serial] {
                    if (self) self->CheckField(key, anchor, serial);
                });
                return;
            }
            if (outcome == u"too-long") {
                self->ShowRefusal(
                    anchor, QStringLiteral("Текст не помещается в поле: в нём не больше %1 знаков.")
                                .arg(maxLength));
            } else if (outcome == u"moved") {
                self->ShowRefusal(anchor, QStringLiteral("Поле потеряло фокус, и ничего не "
                                                         "вставлено. Щёлкните в нужное поле и "
                                                         "выберите снова."));
            }
            emit self->finished(outcome.isEmpty() ? QStringLiteral("none") : outcome);
        });
}

void FieldInsertAction::CheckField(const QString& key, const QRect& anchor, quint64 serial) {
    QPointer<FieldInsertAction> self = this;
    RunInPage(
        view_->page(), QStringLiteral("velmoraFields.inserted(%1)").arg(serial), this,
        [self, key, anchor, serial](const QVariant& value) {
            if (self.isNull()) return;
            const QString refusal =
                value.isNull() ? QString() : self->filler_->CheckInserted(key, value.toString());
            if (refusal.isEmpty()) {
                emit self->typedIn(serial);
                if (self.isNull()) return;
                // The picker hid as the choice was made, and may be open for the next one now.
                emit self->finished(QStringLiteral("changed"));
                return;
            }
            RunInPage(self->view_->page(), QStringLiteral("velmoraFields.undo(%1)").arg(serial),
                      self, [self, anchor, refusal, serial](const QVariant&) {
                          if (self.isNull()) return;
                          // A page that rewrites the old value too, on its next turn, gets it back.
                          QTimer::singleShot(kSettleMs, self, [self, anchor, refusal, serial] {
                              if (self.isNull()) return;
                              RunInPage(
                                  self->view_->page(),
                                  QStringLiteral("velmoraFields.restore(%1, false)").arg(serial),
                                  self, [self, anchor, refusal](const QVariant&) {
                                      if (self.isNull()) return;
                                      self->ShowRefusal(anchor, refusal);
                                      emit self->finished(QStringLiteral("undone"));
                                  });
                          });
                      });
        });
}

}  // namespace velmora
