#pragma once

// What a window manager's close button sends: WM_DELETE_WINDOW to the X window window (a
// top-level's winId()). False when the display cannot be reached or the message not sent.
// Kept apart from Qt's headers, which Xlib's macros would break.
bool SendWindowManagerClose(unsigned long window);
