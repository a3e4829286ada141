#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Opens a web link in the user's browser (or the app that handles it). Only http and
// https addresses with a host, at most kMaxLength bytes and with no spaces or control
// characters are opened; they reach the system's URL handler as one argument, with no
// shell in between. Anything else is refused and logged.
class LinkOpener {
public:
    static constexpr size_t kMaxLength = 2048;  // bytes
    // Hands a checked address to the system; true when it was handed on.
    using Launcher = std::function<bool(const std::string& url)>;

    // True when the link was handed to the system. Main thread.
    static bool open(std::string_view url);
    // Why `url` would be refused, or empty when it would be opened.
    static std::string refusal(std::string_view url);
    // Replaces the system's URL handler (tests); an empty one restores it.
    static void setLauncher(Launcher launcher);
};

}  // namespace engine
