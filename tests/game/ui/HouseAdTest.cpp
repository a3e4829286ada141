/*
 * Runs the advertisement panel against a web server on this machine and checks what it shows,
 * stores, logs and opens. The fixture registers its routes before the server starts. A test then
 * sets the reply, builds a fresh scene with startScene and runs frames with settle or stepUntil
 * until the requests are done. Server threads share the reply and the counters with the test, so
 * the handlers use them under a mutex. Results on the game side are read from the panel's handler,
 * the shared record and the preferences. The last two tests need no server and check text cleaning
 * and key names directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/net/Http.h"
#include "engine/net/LinkOpener.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/TextWidget.h"
#include "game/ui/AdsHandler.h"
#include "game/ui/HouseAdPanel.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/fixtures/GameWorld.h"

using namespace engine;
using game::AdsHandler;
using game::HouseAdPanel;
using game::HouseAdRecord;
using testing_support::GameWorld;
using testing_support::LoopbackServer;

namespace {

// Text outside ASCII, so a wrong encoding step between the JSON reply and the widgets shows up as
// a mismatch.
const std::string kPersianText = "تبلیغ ویژه: رانندگی در شهر، همین حالا!";
const std::string kPersianButton = "نصب بازی";
const std::string kLink = "https://example.org/game?from=ad";

// One advertisement in the server's reply format; `extra` is added to its fields.
std::string adJson(const std::string& key, const std::string& picture = "", const std::string& link = kLink) {
    // A braced list of pairs that each start with a string becomes a JSON object, so these pairs
    // are the fields of one advertisement. The switch is the text "1", not a number, because only
    // that text turns an ad on.
    nlohmann::json ad = {{"_AdPrefsKey", key},     {"_AdOn", "1"},
                         {"_AdText", kPersianText}, {"_AdImageUrl", picture},
                         {"_AdButtonText", kPersianButton}, {"_AdLinkUrl", link}};
    // json::array makes the list explicit, so a single advertisement still arrives as a list with
    // one object in it.
    return nlohmann::json{{"ECHO", nlohmann::json::array({ad})}}.dump();
}

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// The name is both path segment and trace label, so it must be unique and fit in a URL. The error
// is searched for as a substring and need not be the whole message.
struct HostileReply {
    const char* name;   // the server answers the query under /h/<name>
    Handler handler;
    const char* error;  // part of the error the house ad reports
};

// Endless or slow bodies stop with the test server.
const std::atomic<bool>* gStopping = nullptr;

// The handler keeps its own copies of status and body, because it is called long after this
// function has returned. Status 404 goes out as HTML, like a web server's usual error page.
Handler json(int status, std::string body) {
    return [status, body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, status == 404 ? "text/html" : "application/json");
    };
}

// A type the test server sends as it is: compressing megabytes on the fly could take it
// longer than the client's timeout on a busy machine.
constexpr const char* kUncompressed = "application/octet-stream";

// Bytes that no compression shrinks, so the reply's size on the wire is its size.
std::string noise(size_t n) {
    std::string out(n, ' ');
    uint32_t x = 12345;
    for (char& c : out) {
        // Unsigned arithmetic wraps by definition, and the fixed seed gives the same bytes on each
        // run. The characters range from 33 to 122. In the first step 12345 becomes 3554416254,
        // the shift gives 54236, modulo 90 gives 56, and 33 + 56 = 89 is the letter Y.
        x = x * 1103515245u + 12345u;
        c = char(33 + (x >> 16) % 90);
    }
    return out;
}

// The key is pasted in as raw JSON, so the caller supplies the quotes. That lets a row send bytes
// a JSON library would refuse to write, such as the invalid UTF-8 in key-not-utf8.
std::string onWithKey(const std::string& keyJson) {
    return R"({"ECHO":[{"_AdOn":"1","_AdText":"x","_AdPrefsKey":)" + keyJson + "}]}";
}

const std::vector<HostileReply>& hostileReplies() {
    // Built once and kept for the whole run, so names and handlers stay valid for each fixture
    // that registers them. The endless and slow handlers reach the current server through
    // gStopping, not a capture, since the table outlives any one server.
    static const std::vector<HostileReply> replies = {
        {"empty", json(200, ""), "holds no advertisement"},
        {"error-with-an-ad", json(500, adJson("k1")), "HTTP 500"},
        {"html-404", json(404, "<html><body>Not found</body></html>"), "HTTP 404"},
        {"cut-short", json(200, R"({"ECHO":[{)"), "parse error"},
        {"no-echo", json(200, R"({"x":[{}]})"), "no ECHO"},
        {"echo-not-a-list", json(200, R"({"ECHO":{"a":[{}]}})"), "no ECHO"},
        {"wrong-types", json(200, R"({"ECHO":[{"_AdPrefsKey":5,"_AdOn":"1","_AdText":["x"]}]})"), "key is not usable"},
        {"on-without-key", json(200, R"({"ECHO":[{"_AdOn":"1"}]})"), "key is not usable"},
        {"key-empty", json(200, onWithKey(R"("")")), "key is not usable"},
        {"key-10kb", json(200, onWithKey("\"" + std::string(10000, 'k') + "\"")), "key is not usable"},
        {"key-newline", json(200, onWithKey(R"("a\nb=c")")), "key is not usable"},
        {"key-up-a-folder", json(200, onWithKey(R"("../x")")), "key is not usable"},
        {"key-not-utf8", json(200, onWithKey("\"ad\xff\xfe\"")), "parse error"},
        {"deep-nesting", json(200, R"({"ECHO":[{"a":)" + std::string(60000, '[')), "parse error"},
        {"50-mb", [](const httplib::Request&, httplib::Response& res) {
             // Announces 50 << 20 = 52428800 bytes up front; the provider is then called
             // repeatedly to supply them.
             res.set_content_provider(size_t(50) << 20, kUncompressed,
                                      [](size_t, size_t length, httplib::DataSink& sink) {
                                          static const std::string block = noise(65536);
                                          // The length passed in is what remains of the announced
                                          // size, so the minimum keeps the last write from running
                                          // past it.
                                          return sink.write(block.data(), std::min(length, block.size()));
                                      });
         }, "larger than 65536"},
        {"endless-chunks", [](const httplib::Request&, httplib::Response& res) {
             // A chunked reply carries no total length, so its size can only be found by counting
             // bytes as they arrive.
             res.set_chunked_content_provider(kUncompressed, [](size_t, httplib::DataSink& sink) {
                 static const std::string block = noise(16384);
                 // False ends the body, either because the server is stopping or because the write
                 // failed.
                 return !gStopping->load() && sink.write(block.data(), block.size());
             });
         }, "larger than 65536"},
        {"a-byte-a-second", [](const httplib::Request&, httplib::Response& res) {
             res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
                 // One second is slept in 100 slices of 10 ms, so a stopping server is noticed
                 // soon. With a byte about every second the connection is not silent for the 2
                 // seconds of the query timeout, so the limit has to cover the whole request, not
                 // just the gaps.
                 for (int i = 0; i < 100 && !gStopping->load(); ++i)
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 return !gStopping->load() && sink.write("{", 1);
             });
         }, "timed out"},
        {"redirect-to-plain-http", [](const httplib::Request&, httplib::Response& res) {
             // The row expects the redirect itself to be reported, not a failed connection to its
             // target.
             res.set_redirect("http://192.0.2.1/Ads/AD_OTHER.php");
         }, "redirect"},
    };
    return replies;
}

// The house-ad server on this machine: the query's reply is whatever the test sets, every
// hostile reply of the table above, and every picture a test below asks for.
class HouseAdTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::resetOnce();
        // The launcher is static state that holds a pointer to this fixture, so TearDown must
        // replace it before the fixture goes away. Links are only recorded, and no browser starts.
        LinkOpener::setLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        auto& s = server.server();
        // Runs on a server thread while the test thread may be calling reply() or queryCount(),
        // hence the lock.
        s.Post(AdsHandler::kQueryPath, [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++queries;
            queryBody = req.body;
            queryType = req.get_header_value("Content-Type");
            res.status = replyStatus;
            res.set_content(replyBody, "application/json");
        });
        // Must be set before start(), because the endless and slow handlers dereference it without
        // a null check.
        gStopping = &server.stoppingFlag();
        // Each row gets its own base path, so a test picks a reply by passing that base to
        // startScene.
        for (const HostileReply& r : hostileReplies())
            s.Post(std::string("/h/") + r.name + AdsHandler::kQueryPath, r.handler);
        s.Post(std::string("/slow") + AdsHandler::kQueryPath, [this](const httplib::Request&, httplib::Response& res) {
            // Holds the reply for about 300 x 10 ms = 3 seconds, longer than the 2-second query
            // timeout, but gives up early once the server is stopping.
            for (int i = 0; i < 300 && !server.stopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(adJson("k1"), "application/json");
        });
        const std::string png = testing_support::encodePng(40, 30);
        auto picture = [this, &s](const std::string& path, int status, std::string body, int delayMs = 0) {
            // Status, body and delay are copied because this handler outlives both the helper
            // lambda and SetUp.
            s.Get(path, [this, status, body, delayMs](const httplib::Request&, httplib::Response& res) {
                {
                    std::lock_guard lock(mutex);
                    // Counted on arrival, so a request counts even if its reply is never used. The
                    // lock is released before the delay, so pictureCount() is not held up by a
                    // slow picture.
                    ++pictures;
                }
                // A delay of 400 gives 40 naps of 10 ms; the default of 0 gives none.
                for (int i = 0; i < delayMs / 10 && !server.stopping(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                res.status = status;
                res.set_content(body, "image/png");
            });
        };
        picture("/pic.png", 200, png);
        picture("/slow.png", 200, png, 400);
        picture("/page.html", 200, "<html><body>not a picture</body></html>");
        picture("/empty.png", 200, "");
        picture("/cut.png", 200, png.substr(0, png.size() / 2));
        picture("/missing.png", 404, "<html>no such picture</html>");
        picture("/huge.png", 200, testing_support::pngClaiming(10000, 10000));
        picture("/wide.png", 200, testing_support::pngClaiming(2049, 16));
        picture("/big.png", 200, std::string(3u << 20, 'x'));
        server.start();
    }
    void TearDown() override { LinkOpener::setLauncher({}); }

    void reply(int status, std::string body) {
        // Status and body change under one lock, so a query cannot get the new status with the old
        // body.
        std::lock_guard lock(mutex);
        replyStatus = status;
        replyBody = std::move(body);
    }
    int queryCount() {
        std::lock_guard lock(mutex);
        return queries;
    }
    int pictureCount() {
        std::lock_guard lock(mutex);
        return pictures;
    }

    // A new scene with the house-ad panel asking `base` (the test server when not given).
    AdsHandler& startScene(std::optional<std::string> base = std::nullopt) {
        // Each call replaces the scene, the record and the handler pointer, so later checks read
        // the newest panel. The server's counters and the preferences carry over between calls.
        gw.world().newScene("house-ad");
        record = std::make_shared<HouseAdRecord>();
        // Only an absent base means the test server. An empty string is passed on as it is and
        // means that no server is set.
        AdsHandler& h = HouseAdPanel::build(gw.scene(), base ? *base : server.url(""));
        // Record and timeout are set before the first step, so they are in place when the scene's
        // first frame runs.
        h.record = record;
        h.queryTimeoutSeconds = 2;
        handler = &h;
        gw.step();
        return h;
    }
    // Runs frames until `done` holds, for at most `seconds` of real time.
    void stepUntil(const std::function<bool()>& done, double seconds = 10) {
        Http& http = *gw.world().system<Http>();
        const auto t0 = std::chrono::steady_clock::now();
        // The loop also ends when the time runs out, without reporting it, so callers must check
        // the condition afterwards.
        while (!done() && std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds)) {
            http.wait(5);
            gw.step();
        }
    }
    // Runs frames until no request is pending; the real seconds it took.
    double settle() {
        Http& http = *gw.world().system<Http>();
        const auto t0 = std::chrono::steady_clock::now();
        int idle = 0;
        // Three idle frames in a row are needed, because a finished query may be followed by a
        // picture request; a pending request sets the count back to 0. The 20-second limit keeps a
        // stuck request from hanging the run.
        while (idle < 3 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
            http.wait(5);
            gw.step();
            idle = http.pendingCount() == 0 ? idle + 1 : 0;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    bool panelShown() const { return handler->AdPanel->activeSelf(); }
    Prefs& prefs() { return gw.world().prefs(); }

    // Static because it is called from gw's initialiser, while the fixture is still being built.
    static GameWorld::Options withPrefsIn(const testing_support::TempDir& dir) {
        GameWorld::Options o;
        o.world.dataDir = dir.path().string();
        return o;
    }
    // What the preferences file holds now.
    nlohmann::json storedPrefs() const {
        std::ifstream in(dataDir.path() / "prefs.json");
        // With exceptions off, a missing or broken file gives a discarded value. That does not
        // equal an empty object, so a comparison with one fails instead of passing by accident.
        return nlohmann::json::parse(in, nullptr, false);
    }

    LoopbackServer server;
    // Must stay above gw: members are built in declaration order, and gw's options take this
    // folder's path. It is also destroyed after gw.
    testing_support::TempDir dataDir;
    GameWorld gw{withPrefsIn(dataDir)};
    AdsHandler* handler = nullptr;
    std::shared_ptr<HouseAdRecord> record;
    std::vector<std::string> opened;
    std::mutex mutex;
    int queries = 0, pictures = 0, replyStatus = 200;
    std::string replyBody, queryBody, queryType;
};

TEST_F(HouseAdTest, OneFormPostFetchesTheAdAndFillsThePanelByteForByte) {
    reply(200, adJson("spring-1405", server.url("/pic.png")));
    AdsHandler& h = startScene();
    EXPECT_FALSE(panelShown());  // hidden until the reply is in
    settle();
    EXPECT_EQ(queryCount(), 1);
    EXPECT_EQ(queryBody, "AD=AD");
    EXPECT_EQ(queryType, "application/x-www-form-urlencoded");
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(h.AdText->text(), kPersianText);
    EXPECT_EQ(h.AdButtonText->text(), kPersianButton);
    EXPECT_EQ(h.adLink, kLink);
    // The picture is the whole downloaded texture, pivot in the middle.
    const Sprite& sprite = h.AdImage->sprite();
    ASSERT_TRUE(sprite.valid());
    EXPECT_EQ(sprite.texture->width(), 40);
    EXPECT_EQ(sprite.texture->height(), 30);
    EXPECT_EQ(sprite.rect, Vec4(0, 0, 40, 30));
    EXPECT_EQ(sprite.pivot, Vec2(0.5f));
    EXPECT_EQ(prefs().getInt("HouseAd.spring-1405", 0), 1);
    EXPECT_FALSE(prefs().hasKey("spring-1405"));  // only under the house ad's own prefix
    // The whole object is compared, so an extra or missing field fails as well.
    EXPECT_EQ(record->toJson(), (nlohmann::json{{"requested", true}, {"status", 200}, {"shown", true},
                                                {"keyStored", "HouseAd.spring-1405"},
                                                {"pictureShown", true}, {"error", ""}}));
    // The panel's button opens the link; its close control hides the panel.
    gw.input().postUiButton("AdButton", true);
    // Press and release are both queued before the frames run, and the single entry in opened
    // shows that the pair counts as one click.
    gw.input().postUiButton("AdButton", false);
    gw.step(2);
    EXPECT_EQ(opened, std::vector<std::string>{kLink});
    gw.input().postUiButton("AdClose", true);
    gw.input().postUiButton("AdClose", false);
    gw.step(2);
    EXPECT_FALSE(panelShown());
}

// The field is spliced in as raw JSON, since adJson can only send the text "1". That sets the text
// apart from the number 1 and from true.
TEST_F(HouseAdTest, OnlyTheTextOneSwitchesAnAdOn) {
    struct Case {
        const char* adOn;  // JSON of the field, or nullptr for none
        bool shows;
    };
    const Case cases[] = {
        {R"("1")", true}, {R"("0")", false}, {R"("true")", false}, {R"(" 1")", false},
        {"1", false},     {"true", false},   {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adOn ? c.adOn : "absent");
        // The cases share the key k1. Without this, the first case would leave the ad marked as
        // shown, and later ones would hide it for the wrong reason.
        prefs().deleteAll();
        std::string ad = R"({"ECHO":[{"_AdPrefsKey":"k1","_AdText":"x")";
        if (c.adOn) ad += std::string(R"(,"_AdOn":)") + c.adOn;
        reply(200, ad + "}]}");
        startScene();
        settle();
        EXPECT_EQ(panelShown(), c.shows);
        EXPECT_EQ(prefs().hasKey("HouseAd.k1"), c.shows);
    }
}

TEST_F(HouseAdTest, EachKeyShowsOnceAndCountsAsShownBeforeItsPictureArrives) {
    struct Case {
        const char* stored;  // what the preference holds before the scene starts
        bool shows;
    };
    const Case cases[] = {{"absent", true}, {"0", true}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().deleteAll();
        if (std::string(c.stored) != "absent") prefs().setInt("HouseAd.k1", std::stoi(c.stored));
        // The picture is held back for about 400 ms, which leaves frames where the panel is up and
        // the picture is not.
        reply(200, adJson("k1", server.url("/slow.png")));
        startScene();
        // The status ends the wait for the case stored as "1", where the panel never shows;
        // waiting for the panel alone would use up the 10 seconds.
        stepUntil([&] { return panelShown() || !record->error.empty() || record->status != 0; });
        if (c.shows) {
            ASSERT_TRUE(panelShown());
            EXPECT_FALSE(record->pictureShown);  // the picture is still on its way...
            EXPECT_EQ(prefs().getInt("HouseAd.k1", 0), 1);  // ...and the ad already counts as shown
        }
        settle();
        EXPECT_EQ(panelShown(), c.shows);
        EXPECT_EQ(record->pictureShown, c.shows);
        EXPECT_EQ(prefs().getInt("HouseAd.k1", 0), 1);
    }
    // The next start shows nothing for the same key, and again for a new one.
    reply(200, adJson("k1"));
    // k1 still holds 1 from the loop, because the preferences are not cleared here.
    startScene();
    settle();
    EXPECT_FALSE(panelShown());
    reply(200, adJson("k2"));
    startScene();
    settle();
    EXPECT_TRUE(panelShown());
    // Three starts in the loop plus two after it.
    EXPECT_EQ(queryCount(), 5);  // one query per scene start
}

TEST_F(HouseAdTest, OnlyTheFirstAdvertisementCounts) {
    // The second entry is switched on, so code that searched for the first usable ad would show it
    // and fail here.
    reply(200, R"({"ECHO":[{"_AdPrefsKey":"off","_AdOn":"0"},{"_AdPrefsKey":"on","_AdOn":"1"}]})");
    startScene();
    settle();
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(prefs().hasKey("HouseAd.on"));
}

TEST_F(HouseAdTest, NoPictureAddressHidesThePictureAndFetchesNothing) {
    reply(200, adJson("k1", ""));
    AdsHandler& h = startScene();
    settle();
    ASSERT_TRUE(panelShown());
    EXPECT_FALSE(h.AdImage->gameObject().activeSelf());
    EXPECT_EQ(pictureCount(), 0);
    EXPECT_FALSE(record->pictureShown);
}

// Some addresses are refused before a request is made, others give a reply that cannot be used.
// Both must end the same way: text shown, old picture kept, one log line.
TEST_F(HouseAdTest, APictureThatCannotBeShownIsLoggedAndThePanelStays) {
    struct Case {
        std::string url;
        bool reachesTheServer;
    };
    const Case cases[] = {
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://192.0.2.1/pic.png", false},  // plain http to another machine
        {"ftp://127.0.0.1/pic.png", false},
        {server.url("/page.html"), true},
        {server.url("/empty.png"), true},
        {server.url("/cut.png"), true},
        {server.url("/missing.png"), true},
        {server.url("/huge.png"), true},   // claims 10000 x 10000 pixels
        {server.url("/wide.png"), true},   // one pixel wider than allowed
        {server.url("/big.png"), true},    // 3 MiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        prefs().deleteAll();
        reply(200, adJson("k1", c.url));
        // The count runs on across cases, so only its change tells whether this case reached the
        // server.
        const int before = pictureCount();
        LogCapture log;
        AdsHandler& h = startScene();
        // Taken before settle, so it is the sprite the panel had before the picture request was
        // finished.
        const Sprite blank = h.AdImage->sprite();
        settle();
        ASSERT_TRUE(panelShown());
        EXPECT_EQ(h.AdText->text(), kPersianText);
        EXPECT_TRUE(h.AdImage->gameObject().activeSelf());
        EXPECT_EQ(h.AdImage->sprite().texture, blank.texture);  // keeps the picture it had
        EXPECT_FALSE(record->pictureShown);
        EXPECT_EQ(log.count("Error downloading sprite: "), 1);
        EXPECT_EQ(pictureCount() > before, c.reachesTheServer);
        EXPECT_EQ(prefs().getInt("HouseAd.k1", 0), 1);
    }
}

TEST_F(HouseAdTest, TheButtonOpensOnlyACheckedWebLink) {
    // With an empty base no query is sent, so no link has been set when OpenLink is called.
    AdsHandler& before = startScene("");
    before.OpenLink();  // no advertisement yet: nothing to open
    EXPECT_TRUE(opened.empty());
    const std::string cases[] = {
        "javascript:alert(document.cookie)",
        "intent://scan/#Intent;scheme=zxing;end",
        "file:///etc/passwd",
        "https://example.org/a b",
        "https://example.org/\x1b[2J",
        "https://example.org/" + std::string(2100, 'a'),
        "",
    };
    for (const std::string& link : cases) {
        SCOPED_TRACE(Log::excerpt(link, 60));
        prefs().deleteAll();
        reply(200, adJson("k1", "", link));
        AdsHandler& h = startScene();
        settle();
        ASSERT_TRUE(panelShown());
        // The direct call and the button are both tried, so a check made on only one of the two
        // paths would be noticed.
        h.OpenLink();
        gw.input().postUiButton("AdButton", true);
        gw.input().postUiButton("AdButton", false);
        gw.step(2);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(HouseAdTest, WithoutAServerNoRequestIsMadeAndThatIsLoggedOnce) {
    LogCapture log;
    startScene("");
    settle();
    startScene("");
    settle();
    EXPECT_EQ(queryCount(), 0);
    EXPECT_FALSE(record->requested);
    EXPECT_FALSE(panelShown());
    // The capture spans both starts, so a count of 1 means one of them stayed quiet.
    EXPECT_EQ(log.count("no server address"), 1);
}

TEST_F(HouseAdTest, TheSceneEndingCancelsItsRequests) {
    // The slow route holds its reply for about 3 seconds, so the query is still open when the
    // scene is replaced.
    startScene(server.url("/slow"));
    gw.step(3);
    Http& http = *gw.world().system<Http>();
    EXPECT_EQ(http.pendingCount(), 1u);
    gw.world().newScene("next");
    gw.step();
    EXPECT_EQ(http.pendingCount(), 0u);
    EXPECT_FALSE(prefs().hasKey("HouseAd.k1"));
}

TEST_F(HouseAdTest, NoServerReplyShowsOrStoresAnythingOrHangs) {
    auto check = [&](const std::string& base, const char* error) {
        prefs().deleteAll();
        startScene(base);
        const double seconds = settle();
        // This allows 2 + 3 = 5 seconds, well below the 20 at which settle gives up, so a request
        // that never ends fails here.
        EXPECT_LT(seconds, handler->queryTimeoutSeconds + 3);
        EXPECT_TRUE(record->requested);
        EXPECT_FALSE(record->shown);
        EXPECT_FALSE(panelShown());
        EXPECT_NE(record->error.find(error), std::string::npos) << "error: " << record->error << " status " << record->status;
        // Read back from the file, so a key that was written to disk is caught too.
        EXPECT_EQ(storedPrefs(), nlohmann::json::object());
    };
    for (const HostileReply& r : hostileReplies()) {
        SCOPED_TRACE(r.name);
        check(server.url(std::string("/h/") + r.name), r.error);
    }
    {
        SCOPED_TRACE("connection refused");
        // Starting and stopping a server yields an address whose port was just in use and now has
        // no listener.
        LoopbackServer closed;
        closed.start();
        const std::string base = closed.url("");
        closed.stop();
        // Leaving out the first letter lets the check match both "Connect" and "connect".
        check(base, "onnect");
    }
    {
        SCOPED_TRACE("self-signed certificate");
        testing_support::TempDir certs;
        testing_support::writeSelfSignedCertificate(certs.path());
        LoopbackServer tls(std::make_unique<httplib::SSLServer>((certs.path() / "cert.pem").c_str(),
                                                                (certs.path() / "key.pem").c_str()));
        // The reply is a good advertisement with status 200, which leaves the certificate as the
        // reason to turn it down.
        tls.server().Post(AdsHandler::kQueryPath, json(200, adJson("k1")));
        tls.start();
        check(tls.url("", "https"), "certificate");
    }
}

TEST(HouseAdTextTest, ServerTextIsCappedAndShowsControlsInsteadOfObeyingThem) {
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        std::string in, out;
    };
    // The cap counts characters, not bytes: 1200 two-byte letters come out as 1000 letters, or
    // 2000 bytes. A newline passes but a tab does not, and two bad bytes give two replacement
    // characters. One literal is split before "cba" because those letters are hex digits and would
    // be read as part of the escape.
    const Case cases[] = {
        {kPersianText, kPersianText},
        {"<b>bold</b> [color=red]x[/color]", "<b>bold</b> [color=red]x[/color]"},  // no markup
        {"two\nlines", "two\nlines"},
        {"tab\there\x1b[31m", "tab" + fffd + "here" + fffd + "[31m"},
        {"abc\xe2\x80\xae" "cba", "abc" + fffd + "cba"},       // right-to-left override
        {"\xe2\x81\xa7x\xe2\x81\xa9", fffd + "x" + fffd},       // first-strong isolate ... pop
        {"\xe2\x80\x8f!", fffd + "!"},                          // right-to-left mark
        {"bad \xff\xfe bytes", "bad " + fffd + fffd + " bytes"},
        {"نیم\u200cفاصله", "نیم\u200cفاصله"},                  // the zero-width non-joiner stays
        {std::string(1500, 'a'), std::string(1000, 'a')},
        {[] { std::string s; for (int i = 0; i < 1200; ++i) s += "ب"; return s; }(),
         [] { std::string s; for (int i = 0; i < 1000; ++i) s += "ب"; return s; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Log::excerpt(c.in, 60));
        EXPECT_EQ(AdsHandler::displayText(c.in), c.out);
    }
}

TEST(HouseAdKeyTest, OnlyShortPlainKeysAreStoredAndUnderTheirOwnPrefix) {
    struct Case {
        std::string key;
        std::string stored;  // empty: refused
    };
    // 64 characters pass, while 65 are refused outright and not cut, so two long keys cannot end
    // up sharing a stored name. Unlike displayText, nothing is repaired here: one bad character
    // refuses the key.
    const Case cases[] = {
        {"spring-1405", "HouseAd.spring-1405"},
        {"Ad_2.v-1", "HouseAd.Ad_2.v-1"},
        {std::string(64, 'k'), "HouseAd." + std::string(64, 'k')},
        {std::string(65, 'k'), ""},
        {std::string(10000, 'k'), ""},
        {"", ""},
        {"a\nb=c", ""},
        {"../x", ""},
        {"a b", ""},
        {"ad\xff\xfe", ""},
        {"کلید", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Log::excerpt(c.key, 60));
        EXPECT_EQ(AdsHandler::prefsKeyFor(c.key), c.stored);
    }
}

}  // namespace
