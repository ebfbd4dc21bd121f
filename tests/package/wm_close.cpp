// wm_close WINDOW: asks the X window WINDOW (a decimal or 0x id) to close as a window
// manager's close button does (a WM_DELETE_WINDOW message), so that the program runs its
// normal close. The test's X server has no window manager that could do it.

#include <cstdio>
#include <cstdlib>

#include "wmclose.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wm_close WINDOW\n");
        return 2;
    }
    if (!SendWindowManagerClose(std::strtoul(argv[1], nullptr, 0))) {
        std::fprintf(stderr, "wm_close: the display cannot be reached or the message not sent\n");
        return 1;
    }
    return 0;
}
