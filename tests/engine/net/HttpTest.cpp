#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/net/Http.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::LoopbackServer;
using testing_support::encodePng;
using testing_support::pngClaiming;
using testing_support::writeSelfSignedCertificate;
using testing_support::TestWorld;

namespace {

// The game's server stand-in: every route a test below asks for.
class HttpTest : public ::testing::Test {
protected:
    // Routes go in before start(), because from then on the server's own threads look them up
    // while the test runs.
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        s.Get("/error", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // Takes up to 300 x 10 ms = 3 s. It looks at stopping() in each round so that tearing down
        // the fixture, which joins the server thread, does not have to sit out the rest of the
        // delay after a client has given up.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 300 && !server_.stopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(200000, 'x'), "text/plain");
        });
        // Sends 20 x 10000 = 200000 bytes, as much as /big, but chunked and so without a
        // Content-Length: the client can find out that the reply is too large only by counting
        // what arrives. A failed write means the client has hung up, and returning false ends the
        // reply.
        s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string block(10000, 'y');
                for (int i = 0; i < 20; ++i)
                    if (!sink.write(block.data(), block.size())) return false;
                sink.done();
                return true;
            });
        });
        // The target is an address that get() accepts when asked directly, so the failure expected
        // for this route comes from the redirect and not from the address.
        s.Get("/redirect-plain", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server_.url("/ok"));
        });
        s.Get("/image.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(encodePng(3, 2), "image/png");
        });
        s.Get("/garbage.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("this is not a picture at all", "image/png");
        });
        // The reply itself is tiny and passes any byte cap used here; only the claimed 10000 x
        // 10000 pixels, 400 MB as RGBA, can get it refused.
        s.Get("/huge.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pngClaiming(10000, 10000), "image/png");
        });
        // Runs on a server thread, hence the lock. The body is kept as it came over the wire,
        // while get_param_value() gives the decoded fields, so a test can check both the encoding
        // and what a server makes of it.
        s.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            formContentType_ = req.get_header_value("Content-Type");
            formBody_ = req.body;
            formAd_ = req.get_param_value("AD");
            formOther_ = req.get_param_value("name");
            res.set_content(R"({"ECHO":[{"_AdOn":"1"}]})", "application/json");
        });
        server_.start();
    }

    // Polls until the request is done, for at most five seconds.
    static void finish(Http& http, const HttpRequest& r) {
        // Each wait(10) gives the client up to 10 ms, 500 times. The assertion leaves only this
        // helper, so a caller goes on with its own checks even when the request never finished.
        for (int i = 0; i < 500 && !r.done(); ++i) http.wait(10);
        ASSERT_TRUE(r.done()) << r.url();
    }

    LoopbackServer server_;
    // Guards the four strings below: the form handler writes them on a server thread and the test
    // thread reads them.
    std::mutex mutex_;
    std::string formContentType_, formBody_, formAd_, formOther_;
};

// Sends one request per row and compares the outcome, the status and part of the message, then
// looks at the bodies and the picture of a few chosen rows.
TEST_F(HttpTest, RepliesGiveSuccessOrAReportedFailure) {
    struct Case {
        const char* path;
        bool image;
        bool ok;
        // 0 means not compared, as for the reply that timed out.
        long status;
        const char* error;  // part of the failure message
    };
    // The checks after the loop pick rows 0, 1 and 7 by index, so new rows belong at the end.
    const Case cases[] = {
        {"/ok", false, true, 200, ""},
        {"/missing", false, false, 404, "HTTP 404"},
        {"/error", false, false, 500, "HTTP 500"},
        {"/slow", false, false, 0, "timed out"},
        {"/big", false, false, 200, "larger than 100000 bytes"},
        {"/big-chunked", false, false, 200, "larger than 100000 bytes"},
        {"/redirect-plain", false, false, 302, "non-https"},
        {"/image.png", true, true, 200, ""},
        {"/garbage.png", true, false, 200, "bad image"},
        {"/huge.png", true, false, 200, "10000x10000 pixels"},
        {"/missing", true, false, 404, "HTTP 404"},
    };
    HttpSettings settings;
    settings.timeoutSeconds = 10;  // roomy: a loaded test machine must not time out the others
    // Half of what the two big routes send and far more than the other replies need.
    settings.maxReplyBytes = 100000;
    Http http(settings);
    // The slow reply takes 3 s; this one gives up well before.
    HttpSettings impatient = settings;
    impatient.timeoutSeconds = 0.5f;
    Http quick(impatient);
    // One at a time: the test server's accept queue is short, and a connection that
    // waits in it would meet the short timeout.
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Http& h = std::string(c.path) == "/slow" ? quick : http;
        requests.push_back(c.image ? h.getImage(server_.url(c.path)) : h.get(server_.url(c.path)));
        HttpRequest& r = *requests.back();
        finish(h, r);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(r.succeeded(), c.ok) << r.error();
        EXPECT_EQ(r.state(), c.ok ? HttpRequest::State::Succeeded : HttpRequest::State::Failed);
        if (c.status != 0) {
            EXPECT_EQ(r.status(), c.status);
        }
        // An empty expected text is found in any message, so this line proves nothing for a
        // successful row; the check below makes sure its error really is empty.
        EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        if (c.ok) {
            EXPECT_TRUE(r.error().empty());
        }
    }
    EXPECT_EQ(requests[0]->body(), "hello");
    EXPECT_EQ(requests[1]->body(), "no such page");  // a failure still shows the reply
    // Pixel (2, 1) is the last one of the 3 x 2 picture, so reading it shows that all rows were
    // decoded. 200 and 255 are the first and fourth channel that encodePng() writes.
    const Image& img = requests[7]->image();
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(img.pixel(2, 1)[0], 200);
    EXPECT_EQ(img.pixel(2, 1)[3], 255);
    // The vector still holds all the requests, so a finished one must leave the count by being
    // done, not by being released.
    EXPECT_EQ(http.pendingCount(), 0u);
    EXPECT_EQ(quick.pendingCount(), 0u);
}

TEST_F(HttpTest, EachRequestMayHaveItsOwnTimeoutAndReplyCap) {
    enum class Kind { Get, Image, Form };
    struct Case {
        const char* path;
        Kind kind;
        RequestLimits caps;
        bool ok;
        const char* error;  // part of the failure message
    };
    // A limit left out of a row falls back on the client's settings: /big fails at 100000 bytes
    // without a cap of its own, yet passes with 300000, so a request can raise the cap as well as
    // lower it. The small caps sit just under real replies: "hello" has 5 bytes against 3, and the
    // form's JSON has 24 against 10.
    const Case cases[] = {
        {"/ok", Kind::Get, {}, true, ""},
        {"/big", Kind::Get, {}, false, "larger than 100000 bytes"},  // the world-wide cap
        {"/big", Kind::Get, {.maxReplyBytes = 300000}, true, ""},
        {"/ok", Kind::Get, {.maxReplyBytes = 3}, false, "larger than 3 bytes"},
        {"/big-chunked", Kind::Get, {.maxReplyBytes = 64u << 10}, false, "larger than 65536 bytes"},
        {"/slow", Kind::Get, {.timeoutSeconds = 0.5f}, false, "timed out after 0.5 s"},
        {"/form", Kind::Form, {.timeoutSeconds = 10, .maxReplyBytes = 64u << 10}, true, ""},
        {"/form", Kind::Form, {.maxReplyBytes = 10}, false, "larger than 10 bytes"},
        {"/image.png", Kind::Image, {.timeoutSeconds = 10, .maxReplyBytes = 2u << 20}, true, ""},
        {"/image.png", Kind::Image, {.maxReplyBytes = 20}, false, "larger than 20 bytes"},
    };
    HttpSettings settings;
    // Longer than the 3 s of /slow, so that only the request's own 0.5 s can make that row time
    // out. The message is expected to name the 0.5 s too.
    settings.timeoutSeconds = 10;
    settings.maxReplyBytes = 100000;
    Http http(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::shared_ptr<HttpRequest> r;
        switch (c.kind) {
            case Kind::Get: r = http.get(server_.url(c.path), nullptr, {}, c.caps); break;
            case Kind::Image: r = http.getImage(server_.url(c.path), {}, nullptr, {}, c.caps); break;
            case Kind::Form: r = http.postForm(server_.url(c.path), {{"AD", "AD"}}, nullptr, {}, c.caps); break;
        }
        finish(http, *r);  // at most 5 s: the slow reply must meet its own timeout
        EXPECT_EQ(r->succeeded(), c.ok) << r->error();
        EXPECT_NE(r->error().find(c.error), std::string::npos) << r->error();
    }
}

TEST_F(HttpTest, FormPostArrivesWithItsFieldsEncoded) {
    Http http;
    std::string seen;
    // The second value holds a space, both form separators and a non-ASCII letter. Sent without
    // encoding, its & would end the field early and the server would read just "a b".
    auto r = http.postForm(server_.url("/form"), {{"AD", "AD"}, {"name", "a b&c=é"}}, nullptr,
                           [&](HttpRequest& done) { seen = done.body(); });
    finish(http, *r);
    ASSERT_TRUE(r->succeeded()) << r->error();
    // The handler has already replied, but the strings were written on another thread, so they are
    // read under the same lock.
    std::lock_guard lock(mutex_);
    EXPECT_EQ(formContentType_, "application/x-www-form-urlencoded");
    // Only the start of the raw body is compared. How the second value is escaped stays open, as a
    // space may travel as + or %20; the decoded field below is what has to match.
    EXPECT_EQ(formBody_.substr(0, 6), "AD=AD&");
    EXPECT_EQ(formAd_, "AD");
    EXPECT_EQ(formOther_, "a b&c=é");
    EXPECT_EQ(seen, R"({"ECHO":[{"_AdOn":"1"}]})");
}

TEST_F(HttpTest, AddressesOutsideTheRulesAreRefusedAtTheNextPoll) {
    struct Case {
        std::string url;
        const char* why;  // empty: allowed
    };
    const Case cases[] = {
        {"https://example.invalid/x", ""},
        {"http://127.0.0.1:8080/x", ""},
        {"http://127.1.2.3/x", ""},
        {"http://localhost/x", ""},
        {"http://[::1]:9/x", ""},
        {"http://example.invalid/x", "loopback"},
        {"http://127.0.0.1.example.invalid/x", "loopback"},
        {"http://10.0.0.1/x", "loopback"},
        {"ftp://127.0.0.1/x", "only https"},
        {"file:///etc/hosts", "only https"},
        {"", "empty"},
        {"https://a b/", "space"},
        {"https://host/\n", "control"},
        {"not a url", "space"},
        {"https://", "not a valid URL"},
    };
    for (const Case& c : cases) {
        const std::string why = Http::addressRefusal(c.url);
        // Allowed addresses need an exact comparison, since searching for an empty text would
        // succeed in any refusal.
        if (*c.why == '\0') {
            EXPECT_EQ(why, "") << c.url;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.url << ": " << why;
        }
    }
    Http http;
    bool called = false;
    // Even an address refused at once is reported through poll(). The caller thus holds the
    // returned request before its callback can run, and code that stores the pointer first can
    // rely on that.
    auto r = http.get("http://example.invalid/x", nullptr, [&](HttpRequest&) { called = true; });
    EXPECT_FALSE(r->done());  // never answered inside the call
    EXPECT_FALSE(called);
    http.poll();
    EXPECT_TRUE(called);
    EXPECT_EQ(r->state(), HttpRequest::State::Failed);
}

// Polls on both sides of cancel(): the first gives the request a turn, the second would deliver a
// callback that was still waiting. The cancelled request must also leave the pending count, and a
// second cancel() must change nothing.
TEST_F(HttpTest, CancelledRequestsCallNobodyBack) {
    Http http;
    int calls = 0;
    auto r = http.get(server_.url("/slow"), nullptr, [&](HttpRequest&) { ++calls; });
    http.poll();
    r->cancel();
    http.poll();
    EXPECT_EQ(r->state(), HttpRequest::State::Cancelled);
    EXPECT_EQ(http.pendingCount(), 0u);
    r->cancel();  // again: nothing
    EXPECT_EQ(calls, 0);
}

// Asks for its path as soon as it starts and keeps the outcome as text. The path has to be set
// before the first world step, because start() reads it through fetch().
struct Fetcher : Component {
    std::shared_ptr<HttpRequest> request;
    std::string path;
    std::string result;
    // Shared with the callback by value, so the count can still be raised and read after the
    // component is gone; a plain member would dangle in the test that destroys the owner.
    std::shared_ptr<int> callbacks = std::make_shared<int>(0);
    void start() override { startCoroutine(fetch()); }
    // Passing this as the owner ties the request to the component's life. The coroutine resumes
    // when the request is done, whether it succeeded or not, and stores a non-empty text on
    // failure, so a test waiting for a result stops early and prints the reason. The world must
    // already have its Http system.
    Coroutine fetch() {
        auto* http = world().system<Http>();
        request = http->get(path, this, [calls = callbacks](HttpRequest&) { ++*calls; });
        co_await waitFor(*request);
        result = request->succeeded() ? request->body() : "failed: " + request->error();
    }
};

TEST_F(HttpTest, ACoroutineWaitsForTheReplyInTheFrameLoop) {
    TestWorld tw;
    tw.world().addSystem<Http>();
    auto& f = tw.create("fetcher").addComponent<Fetcher>();
    f.path = server_.url("/ok");
    // The short sleep gives the server real time to answer; without it 300 steps could be over
    // before the reply came in. The loop ends as soon as the coroutine has stored a result.
    for (int i = 0; i < 300 && f.result.empty(); ++i) {
        tw.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(f.result, "hello");
    EXPECT_EQ(*f.callbacks, 1);
}

TEST_F(HttpTest, ARequestWhoseOwnerIsDestroyedIsCancelled) {
    TestWorld tw;
    auto& http = tw.world().addSystem<Http>();
    auto& f = tw.create("fetcher").addComponent<Fetcher>();
    f.path = server_.url("/slow");
    tw.step();
    // Takes its own references to the request and the counter while the component still exists,
    // because f must not be touched after destroy(). That the request is set at all shows the
    // first step ran the coroutine as far as get().
    std::shared_ptr<HttpRequest> r = f.request;
    ASSERT_TRUE(r);
    std::shared_ptr<int> calls = f.callbacks;
    tw.scene().destroy(f.gameObject());
    tw.step(2);
    EXPECT_EQ(r->state(), HttpRequest::State::Cancelled);
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(http.pendingCount(), 0u);

    // Unloading the scene cancels what its components asked for.
    auto& g = tw.create("fetcher2").addComponent<Fetcher>();
    g.path = server_.url("/slow");
    tw.step();
    std::shared_ptr<HttpRequest> r2 = g.request;
    tw.world().newScene();
    tw.step();
    EXPECT_EQ(r2->state(), HttpRequest::State::Cancelled);
}

}  // namespace

namespace {

// The certificate names the right address and is valid at the time of the test, so the missing
// trust in its signer is what remains to refuse. The route would answer with "secret" if the
// connection were accepted, which is why the body must stay empty and the message must mention the
// certificate.
TEST(HttpsTest, AServerWithoutATrustedCertificateIsRefused) {
    testing_support::TempDir dir;
    writeSelfSignedCertificate(dir.path());
    LoopbackServer server(std::make_unique<httplib::SSLServer>((dir.path() / "cert.pem").c_str(),
                                                               (dir.path() / "key.pem").c_str()));
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    server.start();
    Http http;
    auto r = http.get(server.url("/ok", "https"));
    // The same five-second polling as finish(), which belongs to the fixture and cannot be reached
    // from a plain TEST.
    for (int i = 0; i < 500 && !r->done(); ++i) http.wait(10);
    EXPECT_EQ(r->state(), HttpRequest::State::Failed);
    EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
    EXPECT_TRUE(r->body().empty());
}

}  // namespace
