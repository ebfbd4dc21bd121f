#pragma once

// Which addresses the web view opens. An address from the operator table or the program opens
// only when it is a web page; a page may go on to web pages and its own content, and hands
// mail, phone and SMS links to the system. The program's own local pages are the one way to a
// file: they are registered by the view when the program opens them.
//
//   table row / program          page (link, script, form, redirect, history)
//   http://h/p, https://h/p  ->  opened                 opened
//   "" (about:blank)         ->  opened                 opened
//   javascript:, file:, data:, chrome:, view-source:, ftp:, about:version, ...
//                            ->  refused (error box)    refused, silently
//   blob:                    ->  refused                opened (the page's own content)
//   data:                    ->  refused                in a frame only, never the whole view
//   file: of a local page    ->  only through the program's local-page entry; history and
//                                reload reach it again
//   mailto:, tel:, sms:      ->  refused                a clicked link goes to the system's
//                                                       handler (QDesktopServices); a script's
//                                                       navigation is refused

#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineSettings;

namespace velmora {

// True for http and https addresses and for about:blank (what an empty address opens).
bool IsWebAddress(const QUrl& url);

// True for mailto:, tel: and sms: addresses.
bool IsSystemHandlerAddress(const QUrl& url);

// Whether a page may go to url by itself. localPages are the file URLs the program has opened
// (query and fragment are ignored when comparing). A true answer for a system-handler address
// lets the engine hand it on: it does so only for a link the user clicked.
bool PageMayNavigate(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame,
                     const QList<QUrl>& localPages);

// The error text for an address from the table that is no web page.
QString RefusedAddressText(const QString& address);

// The engine settings the rules above rest on: local pages reach neither other local files nor
// remote addresses from script; window.open works only in answer to a click (the engine's own
// pop-up blocker); unknown schemes go to the system only from a user's action; no full screen.
void ApplyNavigationSettings(QWebEngineSettings* settings);

}  // namespace velmora
