/*
 * Checks that the JSON helpers report bad text, wrong shapes and wrong types through an empty
 * result, with a message from the parsing calls, instead of letting an exception out.
 */
#include <gtest/gtest.h>

#include "engine/net/Json.h"

using namespace engine;

namespace {

struct Ad {
    std::string key;
    std::string on;
};
// Both at() and get_to() throw, on a missing key and on a wrong type, so parseAs() has to catch
// that. The library finds this function by argument-dependent lookup, so it must stay in the
// namespace of its struct.
void from_json(const nlohmann::json& j, Ad& ad) {
    j.at("_AdPrefsKey").get_to(ad.key);
    j.at("_AdOn").get_to(ad.on);
}

TEST(JsonTest, BadTextAndWrongShapesAreReportedNotThrown) {
    struct Case {
        const char* text;
        bool parses;
        bool converts;
    };
    const Case cases[] = {
        {R"({"_AdPrefsKey":"k1","_AdOn":"1"})", true, true},
        {R"({"_AdPrefsKey":"k1","_AdOn":1})", true, false},   // wrong type
        {R"({"_AdPrefsKey":"k1"})", true, false},              // missing key
        {R"([1,2,3])", true, false},
        {R"({"_AdPrefsKey":"k1",)", false, false},             // cut short
        {"", false, false},
        {"\xff\xfe", false, false},                            // not UTF-8
        {"nul", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto value = Json::parse(c.text, error);
        EXPECT_EQ(value.has_value(), c.parses);
        EXPECT_EQ(error.empty(), c.parses) << error;
        // Both calls share the string; a message left by the first would otherwise be taken for
        // one from the second.
        error.clear();
        auto ad = Json::parseAs<Ad>(c.text, error);
        EXPECT_EQ(ad.has_value(), c.converts);
        EXPECT_EQ(error.empty(), c.converts) << error;
    }
    std::string error;
    // Unknown keys are ignored, and non-ASCII text comes through unchanged.
    auto ad = Json::parseAs<Ad>(R"({"_AdPrefsKey":"ادز","_AdOn":"1","extra":[1]})", error);
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->key, "ادز");
}

TEST(JsonTest, StringLookupIsTypeChecked) {
    std::string error;
    auto v = Json::parse(R"({"a":"x","b":2})", error);
    ASSERT_TRUE(v);
    EXPECT_EQ(Json::string(*v, "a"), "x");
    EXPECT_EQ(Json::string(*v, "b"), std::nullopt);
    EXPECT_EQ(Json::string(*v, "c"), std::nullopt);
    EXPECT_EQ(Json::string(nlohmann::json::array(), "a"), std::nullopt);
}

}  // namespace
