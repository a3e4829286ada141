/*
 * Checks a web address with plain byte tests, then with libcurl's URL parser, and hands one that
 * passes to a replaceable launcher function. open() takes its verdict from refusal(), where an
 * empty reason means the address passed, and logs the reason otherwise. The launcher is one value
 * for the whole process, kept without a lock.
 */
#include "engine/net/LinkOpener.h"

#include <cctype>

#include <SDL.h>
#include <curl/curl.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool systemLaunch(const std::string& url) {
    // SDL starts the desktop's opener with the address as its single argument.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::warning(std::string("could not open the link: ") + SDL_GetError());
    return false;
}

LinkOpener::Launcher& launcher() {
    static LinkOpener::Launcher l = systemLaunch;
    return l;
}

}  // namespace

std::string LinkOpener::refusal(std::string_view url) {
    if (url.empty()) return "empty address";
    if (url.size() > kMaxLength)
        return "address longer than " + std::to_string(kMaxLength) + " bytes";
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "address holds a space or control character";
    // curl_url() returns null when memory runs out; setting the address then fails and it is
    // refused.
    CURLU* u = curl_url();
    // A string_view need not end in a zero byte, which curl_url_set() needs.
    const std::string text(url);
    std::string why;
    // With flags 0 no scheme is guessed, so "example.com" fails here.
    if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        why = "not a valid http or https address";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        std::string s = scheme ? scheme : "";
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (s != "http" && s != "https") {
            why = "only http and https links are opened";
        } else if (host == nullptr || host[0] == '\0') {
            why = "address has no host";
        }
        // The caller owns the strings from curl_url_get(); curl_free() accepts null.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return why;
}

bool LinkOpener::open(std::string_view url) {
    const std::string why = refusal(url);
    if (!why.empty()) {
        Log::warning("link not opened (" + why + "): " + Log::excerpt(url, 80));
        return false;
    }
    return launcher()(std::string(url));
}

void LinkOpener::setLauncher(Launcher l) { launcher() = l ? std::move(l) : Launcher(systemLaunch); }

}  // namespace engine
