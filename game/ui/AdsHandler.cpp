/*
 * Fetches one advertisement from a server, checks it, fills the panel and records that it was
 * shown. start launches the query coroutine, which passes the reply through CRoot::parse,
 * prefsKeyFor and displayText before the widgets change, then leaves the picture to a second
 * coroutine. Both write their outcome through outcome(), so the run report can tell how far the
 * attempt got. The preference is stored without waiting for the picture.
 */
#include "game/ui/AdsHandler.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/core/World.h"
#include "engine/net/Http.h"
#include "engine/net/Json.h"
#include "engine/net/LinkOpener.h"
#include "engine/render/Texture.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/TextWidget.h"

namespace game {

namespace {

bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

}  // namespace

// There are two kinds of empty result: no value with `error` set for an unusable reply, and a root
// without elements for a valid but empty list. The caller has to test for both before it takes the
// first element.
std::optional<AdsHandler::CRoot> AdsHandler::CRoot::parse(std::string_view text, std::string& error) {
    const auto doc = engine::Json::parse(text, error);
    if (!doc) return std::nullopt;
    if (!doc->is_object() || !doc->contains("ECHO") || !(*doc)["ECHO"].is_array()) {
        error = "the reply has no ECHO list";
        return std::nullopt;
    }
    CRoot root;
    const auto& echo = (*doc)["ECHO"];
    if (echo.empty()) return root;
    const auto& first = echo.front();
    CEvent ad;
    // A field of another type than text reads as absent, like a missing one.
    auto field = [&first](const char* key) { return engine::Json::string(first, key).value_or(""); };
    ad.AdPrefsKey = field("_AdPrefsKey");
    ad.AdOn = field("_AdOn");
    ad.AdText = field("_AdText");
    ad.AdImageUrl = field("_AdImageUrl");
    ad.AdButtonText = field("_AdButtonText");
    ad.AdLinkUrl = field("_AdLinkUrl");
    root.ECHO.push_back(std::move(ad));
    return root;
}

// An unusable key is refused whole and not trimmed or repaired, so two different keys cannot end
// up sharing one preference. For example, "spring-1" becomes "HouseAd.spring-1", while "spring 1"
// gives an empty string because of the space.
std::string AdsHandler::prefsKeyFor(std::string_view key) {
    if (key.empty() || key.size() > kPrefsKeyMaxLength) return {};
    for (char c : key)
        if (!isKeyCharacter(c)) return {};
    return kPrefsKeyPrefix + std::string(key);
}

// Walks the text by code point, so the cap counts characters and not bytes. A malformed byte costs
// one character and moves on by one byte, which lets decoding pick up again right after it: 'A',
// 0xFF, 'B' comes out as A, U+FFFD, B and counts as three.
std::string AdsHandler::displayText(std::string_view text) {
    constexpr uint32_t kReplacement = 0xfffd;
    std::string out;
    size_t i = 0, characters = 0;
    while (i < text.size() && characters < kTextMaxCharacters) {
        const engine::utf8::Sequence seq = engine::utf8::sequenceAt(text, i);
        ++characters;
        if (seq.length == 0) {
            engine::utf8::append(out, kReplacement);  // one bad byte
            ++i;
            continue;
        }
        const uint32_t cp = seq.codepoint;
        if (cp != '\n' && (engine::utf8::isControl(cp) || engine::utf8::isBidiControl(cp)))
            engine::utf8::append(out, kReplacement);
        else
            out.append(text.substr(i, seq.length));
        i += seq.length;
    }
    return out;
}

// Gives the coroutines a place to write whether or not a record was supplied, so they need no null
// tests of their own.
HouseAdRecord& AdsHandler::outcome() { return record ? *record : scratch_; }

void AdsHandler::start() {
    // The record may be shared and already filled, so it is cleared before the first result is
    // written.
    outcome() = HouseAdRecord{};
    startCoroutine(FetchHouseAd());
}

// Each early exit that reports a failure fills out.error. An advertisement that is switched off or
// was already shown ends quietly with `shown` false and no error.
engine::Coroutine AdsHandler::FetchHouseAd() {
    HouseAdRecord& out = outcome();
    if (serverUrl.empty()) {
        engine::Log::once("house-ad:no-server", "house ad: no server address is set; no request is made");
        out.error = "no server address";
        co_return;
    }
    engine::Http* http = world().system<engine::Http>();
    if (http == nullptr) {
        out.error = "the game has no web requests";
        co_return;
    }
    // kQueryPath starts with a slash, so slashes at the end of the base address are dropped first
    // to avoid doubling them.
    std::string url = serverUrl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += kQueryPath;

    // A form post of AD=AD, with its own time and size caps, cancelled with this component.
    engine::RequestLimits caps;
    caps.timeoutSeconds = queryTimeoutSeconds;
    caps.maxReplyBytes = kQueryMaxBytes;
    std::shared_ptr<engine::HttpRequest> request = http->postForm(url, {{"AD", "AD"}}, this, {}, caps);
    out.requested = true;
    co_await engine::waitFor(*request);
    out.status = request->status();
    // Only a 2xx reply is read: an error page is never taken for an advertisement.
    if (!request->succeeded()) {
        out.error = engine::Log::excerpt(request->error(), 200);
        co_return;
    }
    const std::string& body = request->body();
    // This tests the raw text, so the list must be written compactly, with ":[{" unbroken. An
    // empty list, ":[]", already ends here and is not parsed.
    if (body.find(":[{") == std::string::npos) {
        out.error = "the reply holds no advertisement";
        co_return;
    }
    std::string error;
    const auto root = CRoot::parse(body, error);
    if (!root || root->ECHO.empty()) {
        out.error = root ? "the reply's ECHO list is empty" : engine::Log::excerpt(error, 200);
        co_return;
    }
    const CEvent& ad = root->ECHO.front();
    // The comparison is with the text "1". A JSON number 1 reads as absent and therefore counts as
    // off.
    if (ad.AdOn != "1") co_return;
    const std::string key = prefsKeyFor(ad.AdPrefsKey);
    if (key.empty()) {
        out.error = "the advertisement's key is not usable: " + engine::Log::excerpt(ad.AdPrefsKey, 80);
        co_return;
    }
    engine::Prefs& prefs = world().prefs();
    // The default of 0 stands for an advertisement not yet shown on this installation.
    if (prefs.getInt(key, 0) != 0) co_return;

    // The widgets are looked up after the wait because they may have gone while the request ran.
    // They are tested together before the first change, so a missing one neither leaves a
    // half-filled panel nor uses up the key.
    engine::GameObject* panel = AdPanel.get();
    engine::TextWidget* text = AdText.get();
    engine::TextWidget* caption = AdButtonText.get();
    engine::ImageWidget* image = AdImage.get();
    if (panel == nullptr || text == nullptr || caption == nullptr || image == nullptr) {
        engine::Log::once("house-ad:no-panel", "house ad: the panel or one of its widgets is missing");
        out.error = "no panel to show the advertisement in";
        co_return;
    }
    panel->setActive(true);
    text->setText(displayText(ad.AdText));
    caption->setText(displayText(ad.AdButtonText));
    adLink = ad.AdLinkUrl;
    out.shown = true;
    if (ad.AdImageUrl.empty()) {
        image->gameObject().setActive(false);
    } else {
        startCoroutine(DownloadAdImage(ad.AdImageUrl));
    }
    // Counted as shown now, before the picture arrives: a picture that fails does not
    // bring the advertisement back.
    prefs.setInt(key, 1);
    out.keyStored = key;
}

// Takes the address by value: the caller's parsed reply is gone once FetchHouseAd ends, while this
// coroutine may still be waiting.
engine::Coroutine AdsHandler::DownloadAdImage(std::string url) {
    engine::Http* http = world().system<engine::Http>();
    if (http == nullptr) co_return;
    // A picture of at most kPictureMaxBytes and kPictureMaxSide square.
    const engine::ImageLimits limits{kPictureMaxBytes, kPictureMaxSide, kPictureMaxSide};
    std::shared_ptr<engine::HttpRequest> request = http->getImage(std::move(url), limits, this);
    co_await engine::waitFor(*request);
    HouseAdRecord& out = outcome();
    std::shared_ptr<engine::Texture> texture;
    // The texture stays null when the request fails, so the test below covers a failed download as
    // well as a picture that yields no texture.
    if (request->succeeded()) texture = engine::Texture::fromImage(request->image(), "HouseAd");
    engine::ImageWidget* image = AdImage.get();
    if (texture && image != nullptr) {
        // The rectangle spans the whole picture: 512 by 256 pixels gives (0, 0, 512, 256).
        image->setSprite(engine::Sprite::create(texture, engine::Vec4(0, 0, float(texture->width()),
                                                                      float(texture->height())),
                                                engine::Vec2(0.5f)));
        out.pictureShown = true;
    } else if (request->state() != engine::HttpRequest::State::Cancelled) {
        // A cancelled request skips this branch and reports nothing. Otherwise the error can stand
        // beside `shown` being true, since the text is already on the panel.
        const std::string why = engine::Log::excerpt(request->succeeded() ? "the picture is empty" : request->error(), 200);
        engine::Log::error("Error downloading sprite: " + why);
        out.error = "picture: " + why;
    }
}

void AdsHandler::OpenLink() {
    // Covers a press before an advertisement is shown, and one that came without a link.
    if (adLink.empty()) return;
    engine::LinkOpener::open(adLink);
}

}  // namespace game
