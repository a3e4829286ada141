#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/HouseAdRecord.h"

namespace engine {
class ImageWidget;
class TextWidget;
}  // namespace engine

namespace game {

// The makers' own advertisement, shown once per advertisement: at the start of the scene
// it asks the house-ad server for the current one and, when it is switched on and this
// installation has not shown it yet, fills the panel with its text, button caption and
// picture and remembers in the preferences that it was shown. The button opens its link.
//
// Every reply is treated as hostile: only a 2xx reply with at most kQueryMaxBytes of
// JSON counts; fields of the wrong type read as absent; the advertisement's key must be
// 1 to 64 of [A-Za-z0-9_.-] and is stored under its own prefix; texts are capped and show
// control and bidi control characters as U+FFFD instead of obeying them; the picture is
// capped in bytes and pixels; the link opens only as a checked http or https address.
class AdsHandler : public engine::Component {
public:
    // One advertisement as the server describes it; absent or non-string fields stay empty.
    struct CEvent {
        std::string AdPrefsKey;    // "_AdPrefsKey": names the preference that records the showing
        std::string AdOn;          // "_AdOn": exactly "1" when switched on
        std::string AdText;        // "_AdText"
        std::string AdImageUrl;    // "_AdImageUrl": empty means no picture
        std::string AdButtonText;  // "_AdButtonText"
        std::string AdLinkUrl;     // "_AdLinkUrl"
    };
    // The server's reply: {"ECHO": [advertisement, ...]}. Only the first element is ever
    // used, so only it is read.
    struct CRoot {
        std::vector<CEvent> ECHO;
        // Nothing, with `error` set, for text that is not JSON or has no "ECHO" array.
        static std::optional<CRoot> parse(std::string_view text, std::string& error);
    };

    static constexpr const char* kQueryPath = "/Ads/AD_OTHER.php";
    static constexpr size_t kQueryMaxBytes = 64u << 10;     // bytes of reply to the query
    static constexpr size_t kPictureMaxBytes = 2u << 20;    // bytes of encoded picture
    static constexpr int kPictureMaxSide = 2048;            // px, width and height
    static constexpr size_t kTextMaxCharacters = 1000;      // of each text shown
    static constexpr size_t kPrefsKeyMaxLength = 64;
    // The advertisements' keys live under this prefix, apart from every other preference.
    static constexpr const char* kPrefsKeyPrefix = "HouseAd.";

    engine::Ref<engine::GameObject> AdPanel;   // hidden until an advertisement is shown
    engine::Ref<engine::TextWidget> AdText;
    engine::Ref<engine::ImageWidget> AdImage;
    engine::Ref<engine::TextWidget> AdButtonText;
    std::string adLink;  // the link of the advertisement shown; empty until one is

    // The house-ad server's base address ("https://host[:port][/path]"; plain http only
    // to this machine). Empty: no request is made.
    std::string serverUrl;
    // s the query may take before it is given up.
    float queryTimeoutSeconds = 10;
    // Where the outcome is written for the run report; may be unset.
    std::shared_ptr<HouseAdRecord> record;

    void start() override;
    // Bound to the panel's button: opens adLink when it is a safe http or https address.
    void OpenLink();

    // The preference under which an advertisement's key is stored, or empty when the key
    // is not 1 to kPrefsKeyMaxLength characters of [A-Za-z0-9_.-].
    static std::string prefsKeyFor(std::string_view adPrefsKey);
    // Server text as the panel shows it: at most kTextMaxCharacters characters; line
    // breaks kept; bad UTF-8, other control characters and bidi controls shown as U+FFFD.
    static std::string displayText(std::string_view text);

private:
    engine::Coroutine FetchHouseAd();
    engine::Coroutine DownloadAdImage(std::string url);
    HouseAdRecord& outcome();
    HouseAdRecord scratch_;  // the record when none is given
};

}  // namespace game
