#pragma once

#include <QString>

namespace velmora {

// Prepares the process for Qt WebEngine; call once at the start of main, before the
// QApplication is created (later calls have no effect on the engine already started).
//
// Run as root (tests and CI), Chromium refuses to start with its sandbox on, so the sandbox
// is switched off there, and only there, together with GPU rasterisation (root runs are the
// headless ones, under a virtual X server with a software GL). For everybody it adds the
// Chromium switches that stop background requests nobody asked for (a closed network gives
// them long time-outs); switches already present in QTWEBENGINE_CHROMIUM_FLAGS are kept and
// not repeated. It also shares OpenGL contexts, which Qt WebEngine requires.
//
// The engine speaks Russian whatever the user's locale: "--lang=ru" picks Chromium's ru.pak
// for its own pages (error pages, form validation bubbles); a --lang the user gave in
// QTWEBENGINE_CHROMIUM_FLAGS is kept.
//
// The spell-checker's dictionaries are the program's own, in DictionariesDir(): when that
// folder holds any .bdic file, QTWEBENGINE_DICTIONARIES_PATH is set to it, replacing any
// value the system set (Debian's data package points it at a folder nobody fills, and the
// engine then looks nowhere else). Without our dictionaries the variable is left alone.
//   DataDir() = "/opt/v", /opt/v/qtwebengine_dictionaries/ru-RU.bdic exists
//     -> QTWEBENGINE_DICTIONARIES_PATH=/opt/v/qtwebengine_dictionaries
// Tests that run outside the program's folder call SetDataDirOverride first.
void PrepareWebEngineEnvironment();

// <DataDir()>/qtwebengine_dictionaries: the spell-checker's dictionaries, one
// "<language>.bdic" for each language of WebView's spell-checker ("ru-RU", "en-US").
QString DictionariesDir();

}  // namespace velmora
