#pragma once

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
void PrepareWebEngineEnvironment();

}  // namespace velmora
