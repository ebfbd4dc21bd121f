#pragma once

// DraftKeeper: what the user typed into a site's number and message fields and did not send
// comes back when the user returns to that site (a site: the page's host and port). Shortly
// after each of the user's keys and clicks in the view, the page script tells what the user typed
// (own keys, paste or drop: never a page's own insertion) into the fields found or remembered for
// the site, so that it is known when an operator's button reloads the view; at the site's next
// load they are typed in again, as input, into the same fields
// (never a captcha, a code or a secret field), and the bar above the view says "Восстановлено
// набранное" with "Очистить". A send of that form, or "Очистить", forgets the draft. Drafts are
// kept for the session only: nothing typed into a page is written to disk.
//
// While a queue fills the view's pages (busy), nothing is taken or typed back.

#include <QFrame>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QUrl;
class QWebEngineView;

namespace velmora {

class SitesDocument;

class DraftKeeper : public QObject {
    Q_OBJECT

public:
    // bar: shown above the view while a draft was typed back; busy: whether a queue has the view.
    // restore: the bar's "Вернуть", shown while a draft is offered.
    DraftKeeper(QWebEngineView* view, SitesDocument* sites, QFrame* bar, QLabel* barText,
                QWidget* restore, std::function<bool()> busy, QObject* parent = nullptr);

    // The draft of the page at url goes (a send through it).
    void Forget(const QUrl& url) { Forget(SiteOf(url)); }
    // The draft of site goes.
    void Forget(const QString& site);
    // "Очистить" on the bar: the draft of the page on screen goes.
    void ClearShown();
    // "Вернуть" on the bar: the offered draft is typed in.
    void RestoreShown();
    bool Has(const QString& host) const { return drafts_.contains(host); }

private:
    struct Draft {
        QString number;
        QString text;
    };

    // The site a draft belongs to: host and port.
    static QString SiteOf(const QUrl& url);
    QString RememberedJson(const QString& host) const;
    void Poll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Offer(int attempt);
    void Restore();

    QWebEngineView* view_;
    SitesDocument* sites_;
    QFrame* bar_;
    QLabel* bar_text_;
    QWidget* restore_;
    std::function<bool()> busy_;
    QHash<QString, Draft> drafts_;
    QString shown_host_;
    uint64_t generation_ = 0;
    QTimer* poll_;
};

}  // namespace velmora
