#pragma once

#include <string>

namespace velmora {

// What the main window needs of its web browser: two navigation requests, one for an address
// (the operator buttons, the anonymous page) and one for the program's own local pages. The
// window takes a Browser so that tests can hand it a recording substitute instead of the real
// web view.
class Browser {
public:
    Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    virtual ~Browser() = default;

    // Starts loading address (no flags, target frame, post data or extra headers) and returns
    // without waiting. An empty address shows a blank page. Throws std::runtime_error when the
    // request is refused outright (the address is no valid URL at all, or no web page: the real
    // browser opens http and https only); a page that later fails to load is not an error.
    virtual void Navigate(const std::u16string& address) = 0;

    // Opens one of the program's own pages, given as an absolute local path; only the program
    // calls it, never with an address from the table. Throws like Navigate. The default hands
    // the path to Navigate, for substitutes that record every request alike.
    virtual void OpenLocalPage(const std::u16string& path) { Navigate(path); }
};

}  // namespace velmora
