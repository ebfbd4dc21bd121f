#pragma once

// The X windows a process shows: its top-level windows that are mapped and viewable, found by
// the _NET_WM_PID Qt sets on each (also inside a window manager's frame). -1 when the display
// cannot be reached. Kept apart from Qt's headers, which Xlib's macros would break.
int ShownWindowsOf(long pid);
