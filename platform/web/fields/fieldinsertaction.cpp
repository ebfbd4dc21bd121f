#include "platform/web/fields/fieldinsertaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cmath>

#include "platform/web/engineview.h"
#include "platform/web/fields/fieldfiller.h"
#include "platform/web/fields/fieldpicker.h"
#include "platform/web/fields/pagefield.h"

namespace velmora {

namespace {

// text as a JavaScript string literal.
QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

const QString kDescribe =
    QStringLiteral("globalThis.velmoraFields ? velmoraFields.describe() : null");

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
    connect(menu_, &QMenu::aboutToShow, this, &FieldInsertAction::RefreshMenu);
    connect(picker_, &FieldPicker::chosen, this, &FieldInsertAction::Insert);
    RefreshMenu();
}

FieldInsertAction::~FieldInsertAction() { delete menu_; }

void FieldInsertAction::RefreshMenu() {
    menu_->clear();
    for (const FillerEntry& entry : filler_->MenuEntries()) {
        if (entry.separatorBefore && !menu_->isEmpty()) menu_->addSeparator();
        const QString key = entry.key;
        connect(menu_->addAction(MenuText(entry.caption)), &QAction::triggered, this,
                [this, key] { Insert(key); });
    }
    if (!all_caption_.isEmpty()) {
        if (!menu_->isEmpty()) menu_->addSeparator();
        connect(menu_->addAction(MenuText(all_caption_)), &QAction::triggered, this,
                &FieldInsertAction::OpenPicker);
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

void FieldInsertAction::OpenPicker() {
    QPointer<FieldInsertAction> self = this;
    view_->page()->runJavaScript(kDescribe, QWebEngineScript::ApplicationWorld,
                                 [self](const QVariant& described) {
                                     if (self.isNull()) return;
                                     const PageField field = PageField::FromVariant(described);
                                     if (!field.IsField()) {
                                         emit self->finished(QStringLiteral("none"));
                                         return;
                                     }
                                     self->picker_->Open(self->filler_, self->Anchor(field));
                                     emit self->finished(QStringLiteral("picker"));
                                 });
}

// Two round trips to the page's isolated world: what the field is, then the text typed in.
// The script checks in between that the focus is still on that field.
void FieldInsertAction::Insert(const QString& key) {
    QPointer<FieldInsertAction> self = this;
    view_->page()->runJavaScript(
        kDescribe, QWebEngineScript::ApplicationWorld, [self, key](const QVariant& described) {
            if (self.isNull()) return;
            const PageField field = PageField::FromVariant(described);
            if (!field.IsField()) {
                emit self->finished(QStringLiteral("none"));
                return;
            }
            const FillText text = self->filler_->TextFor(key, field);
            if (!text.Ok()) {
                // Nothing goes into the page; the picker tells why and offers the others.
                if (self->picker_->isHidden()) {
                    self->picker_->Open(self->filler_, self->Anchor(field), text.refusal);
                } else {
                    self->picker_->Reopen(text.refusal);
                }
                emit self->finished(QStringLiteral("refused"));
                return;
            }
            self->TypeIn(key, text, field);
        });
}

void FieldInsertAction::TypeIn(const QString& key, const FillText& text, const PageField& field) {
    QPointer<FieldInsertAction> self = this;
    const QString call =
        QStringLiteral("velmoraFields.insert(%1, %2, %3)")
            .arg(JsString(text.text),
                 text.replaceValue ? QStringLiteral("true") : QStringLiteral("false"),
                 JsString(text.afterPrefix));
    const QRect anchor = Anchor(field);
    const int maxLength = field.maxLength;
    view_->page()->runJavaScript(
        call, QWebEngineScript::ApplicationWorld,
        [self, key, anchor, maxLength](const QVariant& answer) {
            if (self.isNull()) return;
            const QString outcome = answer.toString();
            if (outcome == u"changed") {
                self->picker_->hide();
                self->filler_->Inserted(key);
            } else if (outcome == u"too-long") {
                const QString notice =
                    QStringLiteral("Текст не помещается в поле: в нём не больше %1 знаков.")
                        .arg(maxLength);
                if (self->picker_->isHidden()) {
                    self->picker_->Open(self->filler_, anchor, notice);
                } else {
                    self->picker_->Reopen(notice);
                }
            }
            emit self->finished(outcome.isEmpty() ? QStringLiteral("none") : outcome);
        });
}

}  // namespace velmora
