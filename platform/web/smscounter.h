#pragma once

// The message counter of every page: while a message field has focus, a badge beside it (where
// it covers none of the page's controls) says how many characters and SMS parts the text takes
// ("37 / 70 · 1 SMS", "12 / 160 · 1 SMS (латиница)"). The counting and the badge are the page
// script js/smscounter.js of the program's data folder; this installs it.

#include <QString>

class QWebEngineProfile;

namespace velmora {

// <DataDir>/js/smscounter.js.
QString SmsCounterScriptPath();

// Adds the counter script to every page and frame of profile, in the isolated
// QWebEngineScript::ApplicationWorld, at document creation. False (and a warning on the log)
// when the script cannot be read: the pages then simply have no counter.
bool InstallSmsCounter(QWebEngineProfile* profile);

}  // namespace velmora
