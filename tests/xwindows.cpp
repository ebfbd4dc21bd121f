#include "xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool BelongsTo(Display* display, Window window, Atom pidAtom, long pid) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                         &format, &items, &after, &data) == Success;
    const bool ours = read && data != nullptr && format == 32 && items == 1 &&
                      static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data != nullptr) XFree(data);
    return ours;
}

// Counts window and, for a frame without the property, its children.
int Count(Display* display, Window window, Atom pidAtom, long pid, int depth) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return 0;
    }
    if (BelongsTo(display, window, pidAtom, pid)) return 1;
    if (depth == 0) return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int n = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            n += Count(display, children[i], pidAtom, pid, depth - 1);
        }
    }
    if (children != nullptr) XFree(children);
    return n;
}

}  // namespace

int ShownWindowsOf(long pid) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int n = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) n += Count(display, children[i], pidAtom, pid, 2);
    }
    if (children != nullptr) XFree(children);
    XCloseDisplay(display);
    return n;
}
