#pragma once

// TypedTextWatcher: what the user types into the fields of the view's page, as the page
// script (js/pagefields.js) reports it, and when the view leaves a page. The script calls
// typed() through a QWebChannel of the isolated world (QWebEngineScript::ApplicationWorld),
// which the page's own scripts cannot reach; it reports only what the user typed (trusted
// input events) into text fields, text areas and editable elements, never a password's,
// a telephone number's or an e-mail address's value. Frames report through their page when
// they are of its origin; a frame of another origin reports nothing.
//
//   the user types "Буду в 7" into <textarea name="msg">
//     -> fieldTyped("k…:1", {kind "textarea", name "msg", multiLine}, "Буду в 7")
//   the user presses an operator button (or the page sends its form)
//     -> pageLeaving()
//
// The program decides what it keeps (app/pagefields/recenttextkeeper.h).

#include <QObject>
#include <QString>

#include "platform/web/fields/pagefield.h"

class QWebChannel;
class QWebEngineView;

namespace velmora {

class TypedTextWatcher : public QObject {
    Q_OBJECT

public:
    // Sets view's page's web channel (isolated world) and follows the view's loads.
    explicit TypedTextWatcher(QWebEngineView* view);
    ~TypedTextWatcher() override;

    // The page script's report: key names the field within its page, field is the JSON text
    // of its description (PageField::FromJson), text what it holds now.
    Q_INVOKABLE void typed(const QString& key, const QString& field, const QString& text);

signals:
    void fieldTyped(const QString& key, const velmora::PageField& field, const QString& text);
    // The view starts loading another page (or the same again): the page it had goes.
    void pageLeaving();

private:
    QWebChannel* channel_;
};

}  // namespace velmora
