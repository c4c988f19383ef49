#pragma once
#include <string>
#include <string_view>

namespace th {

// Opens web pages in the platform's browser. Only http and https addresses
// are opened: links come from the back end, and another scheme (a file, an
// application intent) would let an answer reach beyond a web page.
class Browser {
public:
    // False, with an error in the log, for an address that is not http(s).
    static bool OpenURL(const std::string& url);
    static bool IsWebAddress(std::string_view url);
    // The last address opened (headless runs and tests read it).
    static const std::string& lastOpened();
    // Headless runs only remember the address; a window hands it to the
    // system (set by the windowed application).
    static void SetOpensSystemBrowser(bool opens);
};

} // namespace th
