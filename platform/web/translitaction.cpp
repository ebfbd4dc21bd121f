#include "platform/web/translitaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEnginePage>

#include "platform/web/engineview.h"
#include "platform/web/pagescript.h"
#include "platform/web/translit.h"

namespace velmora {

namespace {

// text as a JavaScript string literal.
QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

TranslitAction::TranslitAction(EngineView* view)
    : QAction(QStringLiteral("Транслитерировать"), view), view_(view) {
    setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(this);
    view->AddEditableFieldAction(this);
    connect(this, &QAction::triggered, this, &TranslitAction::Run);
    // Queued: after whatever else waits for the page.
    connect(view, &QWebEngineView::loadFinished, this, &TranslitAction::Settle,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    connect(view, &EngineView::contextMenuOpening, this, &TranslitAction::Settle);
}

void TranslitAction::Settle() {
    if (settled_) return;
    settled_ = true;
    setEnabled(LatinTransliterationAvailable());
}

// Two round trips to the page's isolated world: take the text, then put the Latin text back.
// The page script checks in between that the field is still the one, unchanged.
void TranslitAction::Run() {
    // A use before the action settled: without the rules it does nothing, as disabled.
    Settle();
    if (!isEnabled()) return;
    QPointer<QWebEnginePage> page = view_->page();
    QPointer<TranslitAction> self = this;
    RunInPage(
        page, QStringLiteral("globalThis.velmoraSms ? velmoraSms.takeForTransliteration() : null"),
        self, [page, self](const QVariant& taken) {
            if (self.isNull() || page.isNull()) return;
            if (taken.typeId() != QMetaType::QString) {
                emit self->finished(QStringLiteral("none"));
                return;
            }
            const QString text = taken.toString();
            const QString latin = ToLatin(text);
            if (latin == text) {
                emit self->finished(QStringLiteral("unchanged"));
                return;
            }
            RunInPage(
                page,
                QStringLiteral("velmoraSms.replaceForTransliteration(%1)").arg(JsString(latin)),
                self, [self](const QVariant& outcome) {
                    if (!self.isNull()) emit self->finished(outcome.toString());
                });
        });
}

}  // namespace velmora
