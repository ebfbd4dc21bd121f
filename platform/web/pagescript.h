#pragma once

// The program's page scripts: files of the data folder's js/ that the web view adds to every
// page and frame, in the isolated QWebEngineScript::ApplicationWorld, where the page can
// neither see nor replace what they use.
//
//   InstallPageScript(profile, "velmora-smscounter", ReadPageScript("smscounter.js", "SMS
//   counter"))

#include <QString>

class QWebEngineProfile;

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

}  // namespace velmora
