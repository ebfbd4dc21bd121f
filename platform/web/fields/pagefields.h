#pragma once

// The page script that lets the program work with a page's editable fields
// (js/pagefields.js): it describes the focused field, types a text into it as input, and
// reports what the user types (TypedTextWatcher), through Qt's web channel script, which goes
// in with it. Both live in the isolated world, out of the page's reach.

#include <QString>

class QWebEngineProfile;

namespace velmora {

// <DataDir>/js/pagefields.js.
QString PageFieldsScriptPath();

// Adds the script to every page and frame of profile. False (and a warning on the log) when
// it cannot be read: the pages then take no texts from the program and report none.
bool InstallPageFields(QWebEngineProfile* profile);

}  // namespace velmora
