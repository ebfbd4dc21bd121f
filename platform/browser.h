#pragma once

#include <string>

namespace velmora {

// What the main window needs of its web browser: one navigation request. The window takes a
// Browser so that tests can hand it a recording substitute instead of the real web view.
class Browser {
public:
    Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    virtual ~Browser() = default;

    // Starts loading address (no flags, target frame, post data or extra headers) and returns
    // without waiting. An absolute local path is opened as its file address; an empty address
    // shows a blank page. Throws std::runtime_error when the request is refused outright
    // (the address is no valid URL at all); a page that later fails to load is not an error.
    virtual void Navigate(const std::u16string& address) = 0;
};

}  // namespace velmora
