/*
 * Feeds links to the opener and checks which ones reach the launcher, with a recording function in
 * place of the system's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/LinkOpener.h"

using namespace engine;

namespace {

class LinkOpenerTest : public ::testing::Test {
protected:
    // Reports success without opening anything, so a test run starts no browser.
    void SetUp() override {
        LinkOpener::setLauncher([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    // The launcher is static and the recorder captures this fixture, so leaving it set would let a
    // later call write through a dangling pointer.
    void TearDown() override { LinkOpener::setLauncher({}); }
    std::vector<std::string> opened_;
};

TEST_F(LinkOpenerTest, OnlySaneHttpAndHttpsLinksReachTheSystem) {
    struct Case {
        std::string url;
        bool opens;
    };
    // The last row is 20 characters over the limit: the prefix alone has 20, and kMaxLength more
    // follow.
    const Case cases[] = {
        {"https://example.com/app?id=1&x=2", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/f", false},
        {"https://example.com/a b", false},
        {"https://example.com/\x01", false},
        {"https://example.com/\x7f", false},
        {"https://example.com/\nhttps://other", false},
        {"-https://example.com", false},
        {"https://", false},
        {"example.com", false},
        {"https://example.com/" + std::string(LinkOpener::kMaxLength, 'a'), false},
    };
    LogCapture log;
    int refused = 0;
    for (const Case& c : cases) {
        refused += c.opens ? 0 : 1;
        opened_.clear();
        EXPECT_EQ(LinkOpener::open(c.url), c.opens) << c.url;
        if (c.opens) {
            ASSERT_EQ(opened_.size(), 1u);
            EXPECT_EQ(opened_[0], c.url);  // one argument, as given
        } else {
            EXPECT_TRUE(opened_.empty()) << c.url;
            // refusal() is asked again here after open() has logged, so it must not log the same
            // text itself, or the count below would come out too high.
            EXPECT_FALSE(LinkOpener::refusal(c.url).empty());
        }
    }
    EXPECT_EQ(log.count("link not opened"), refused);  // each refusal is logged
}

}  // namespace
