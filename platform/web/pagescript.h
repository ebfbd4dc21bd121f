#pragma once

// The program's page scripts: files of the data folder's js/ that the web view adds to every
// page and frame, in the isolated QWebEngineScript::ApplicationWorld, where the page can
// neither see nor replace what they use; and the one way the program runs a script of its own in
// a page and hears its answer (RunInPage).
//
//   InstallPageScript(profile, "velmora-smscounter", ReadPageScript("smscounter.js", "SMS
//   counter"))
//   RunInPage(view->page(), "velmoraSms.count()", this, [this](const QVariant& n) { ... })

#include <QString>
#include <QVariant>

#include <functional>

class QObject;
class QWebEngineProfile;
class QWebEnginePage;

namespace velmora {

// <DataDir>/js/<fileName>.
QString PageScriptPath(const QString& fileName);

// The text of <DataDir>/js/<fileName>; an empty text, and a warning on the log naming what
// the script does and the file ("SMS counter not available: /…/js/smscounter.js …"), when it
// cannot be read.
QString ReadPageScript(const QString& fileName, const char* what);

// Adds source as the script name to every page and frame of profile, in ApplicationWorld, at
// document creation (before the page's own scripts, so that its listeners come first), after
// the helpers every page script uses (<DataDir>/js/prelude.js: velmoraCommon.deepActive, ...).
// False, and nothing added, for an empty source or without the prelude.
bool InstallPageScript(QWebEngineProfile* profile, const QString& name, const QString& source);

// Runs code in page's ApplicationWorld and hands its result to answer, on the main thread, only
// while context lives and the page has not begun to go. The engine answers every pending script
// when its page is destroyed, with an empty result, from inside the page's destructor: by then
// the view may be half torn down, and an answer that reached for it would end the program. A
// page that is not a WebPage has no such guard (only context's). Without answer, the result is
// not wanted.
//
//   RunInPage(page, "1 + 1", ctx, f)  ->  f(2) later; or never, when ctx or the page goes first
void RunInPage(QWebEnginePage* page, const QString& code, QObject* context,
               std::function<void(const QVariant&)> answer = {});

}  // namespace velmora
