#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace th {

// The platform's web browser. Only http and https addresses are opened: a
// link is never a way to start some other program or read a local file.
class Browser {
public:
    virtual ~Browser() = default;

    // Opens `url` in the browser; false (and a warning naming it) when the
    // address is not http(s) or the platform could not open it.
    static bool OpenURL(std::string_view url);
    static bool IsWebAddress(std::string_view url);

    static Browser& Platform();
    static void SetPlatform(Browser* browser);

protected:
    virtual bool Open(const std::string& url) = 0;
};

// Desktop and headless runs: the address is logged and kept, not opened
// (a phone build installs its own); tests read what was asked for.
class RecordingBrowser final : public Browser {
public:
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    bool Open(const std::string& url) override;

private:
    std::vector<std::string> opened_;
};

} // namespace th
