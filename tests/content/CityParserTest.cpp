/*
 * These tests pin how city text becomes data and how faults are reported. A short valid city of
 * eight lines serves as the base: it is read as it stands, wrapped in comments and Windows line
 * ends, or given a faulty ninth line. Tables of cases then compare the line number and part of the
 * message, so a change of wording or of the order of checks shows up here. The last test goes
 * through real files in a temporary directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"
#include "tests/fixtures/TestWorld.h"

using namespace content;

namespace {

// The smallest city the format accepts, with a one-way street to exercise directions.
const char* kSmall =
    "grid 2 2\n"
    "block 100\n"
    "street ns 0 two-way 1\n"
    "street ns 1 one-way 2 north parking\n"
    "street ew 0 two-way 1 from 0 to 2\n"
    "junctions lights 9\n"
    "buildings 6 20 2\n"
    "colours 808080 FFaa00\n";

TEST(CityParser, ReadsEveryStatementOfTheDemoCity) {
    CityError error;
    auto data = CityParser::parse(defaultCityText(), kDefaultCityName, error);
    ASSERT_TRUE(data) << error.text();
    EXPECT_EQ(data->columns, 8);
    EXPECT_EQ(data->rows, 8);
    EXPECT_FLOAT_EQ(data->blockSize, 125);
    EXPECT_FALSE(data->streets.empty());
    EXPECT_EQ(data->areas.size(), 3u);
    EXPECT_GE(data->buildingColours.size(), 3u);
}

TEST(CityParser, ReadsValuesAndFillsDefaults) {
    CityError error;
    auto data = CityParser::parse(kSmall, "small.txt", error);
    ASSERT_TRUE(data) << error.text();
    ASSERT_EQ(data->streets.size(), 3u);
    const StreetDef& oneWay = data->streets[1];
    EXPECT_TRUE(oneWay.oneWay);
    // North is stored as 1, not as a word.
    EXPECT_EQ(oneWay.direction, 1);
    EXPECT_EQ(oneWay.lanes, 2);
    EXPECT_TRUE(oneWay.parking);
    EXPECT_EQ(oneWay.from, 0);
    EXPECT_EQ(oneWay.to, 2);  // a street without a range runs the whole line
    // Lines count from 1, so the fourth line of kSmall is 4.
    EXPECT_EQ(oneWay.sourceLine, 4);
    EXPECT_EQ(data->junctionDefault.control, JunctionControl::Lights);
    EXPECT_FLOAT_EQ(data->junctionDefault.greenTime, 9);
    ASSERT_EQ(data->buildingColours.size(), 2u);
    // The second colour is FFaa00: aa is 170, which over 255 gives about 0.667. The mixed case
    // also shows that both kinds of hex digit are read.
    EXPECT_NEAR(data->buildingColours[1].g, 170.0f / 255.0f, 1e-6f);
}

TEST(CityParser, CommentsBlankLinesAndWindowsLineEndsAreSkipped) {
    CityError error;
    // Covers a comment line, an empty line and one with only blanks, then kSmall with plain line
    // ends, so both styles meet in one text. The seed line proves that a trailing comment and a
    // carriage return do not spoil the value before them.
    const std::string text = std::string("# header\r\n\r\n   \t\n") + kSmall + "seed 5 # trailing\r\n";
    auto data = CityParser::parse(text, "crlf.txt", error);
    ASSERT_TRUE(data) << error.text();
    EXPECT_EQ(data->seed, 5u);
}

// Each broken file names its line and says what is wrong.
TEST(CityParser, FaultsNameTheLine) {
    struct Case {
        std::string extra;  // appended as line 9, after the eight lines of kSmall
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"stret ns 0 two-way 1", 9, "unknown keyword 'stret'"},
        {"grid 3 3", 9, "grid: given twice (first on line 1)"},
        {"street ns 0 two-way 1", 9, "already has a street (line 3)"},
        {"street ew 2 one-way 1 north", 9, "direction 'north' does not fit an ew street"},
        {"street ew 2 sideways 1", 9, "unknown kind 'sideways'"},
        {"street ew 2 two-way 0", 9, "lanes 0 is outside 1..4"},
        {"street ew 2 two-way 1 from 1", 9, "street: missing to"},
        {"street ew 2 two-way 1 from 1 to 1", 9, "to 1 is outside 2..64"},
        {"street ew 5 two-way 1", 9, "line 5 is outside the grid (0..2)"},
        {"street ew 2 two-way 1 from 0 to 7", 9, "'to' 7 is outside the grid (0..2)"},
        {"lane 2,5", 9, "lane: width '2,5' is not a number"},
        {"kerb nan", 9, "kerb: height 'nan' is not a number"},
        {"pavement 40", 9, "pavement: width 40 is outside 1..12"},
        {"park 0 0 x 0", 9, "last column 'x' is not a whole number"},
        {"water 0 0 0 0", 9, "water: missing beach width"},
        {"park 0 0 5 5", 9, "cell (5, 5) is outside the grid"},
        {"junction 1 1 roundabout", 9, "unknown control 'roundabout'"},
        {"junction 1 1 give-way 12", 9, "a green time needs lights"},
        {"seed 5 6", 9, "seed: unexpected '6'"},
        {"colours 12345", 9, "colours: given twice"},
        {"start 7 0", 9, "start: cell is outside the grid"},
    };
    for (const Case& c : cases) {
        CityError error;
        auto data = CityParser::parse(std::string(kSmall) + c.extra + "\n", "bad.txt", error);
        EXPECT_FALSE(data) << c.extra;
        EXPECT_EQ(error.line, c.line) << c.extra << " -> " << error.text();
        EXPECT_NE(error.text().find(c.message), std::string::npos) << c.extra << " -> " << error.text();
        // rfind with position 0 matches only at the start, so this checks that the text opens with
        // file name, line and colon, such as "bad.txt:9: ".
        EXPECT_EQ(error.text().rfind("bad.txt:" + std::to_string(c.line) + ": ", 0), 0u) << error.text();
    }
}

TEST(CityParser, MissingStatementsAreReportedForTheFile) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "empty.txt: no 'grid' line"},
        {"grid 2 2\nbuildings 6 9 1\ncolours 000000\n", "empty.txt: no 'block' line"},
        {"grid 2 2\nblock 90\nbuildings 6 9 1\ncolours\n", "empty.txt:4: colours: at least one colour"},
        // Each value is in range, but together they make a city too big to build.
        {"# a huge town\ngrid 64 64\nblock 500\nbuildings 6 9 1\ncolours 000000\n",
         "empty.txt:2: grid: the city would be 32000 m across; at most 4000 m"},
    };
    for (const Case& c : cases) {
        CityError error;
        EXPECT_FALSE(CityParser::parse(c.text, "empty.txt", error));
        EXPECT_NE(error.text().find(c.message), std::string::npos) << error.text();
    }
}

TEST(CityParser, ReadsFilesAndReportsOnesItCannotOpen) {
    testing_support::TempDir dir;
    CityError error;
    EXPECT_FALSE(CityParser::parseFile(dir.path() / "missing.txt", error));
    EXPECT_EQ(error.line, 0);
    EXPECT_NE(error.text().find("cannot open the city file"), std::string::npos);

    const auto path = dir.path() / "city.txt";
    std::ofstream(path) << kSmall << "lane x\n";
    EXPECT_FALSE(CityParser::parseFile(path, error));
    // The message starts with the bare file name, without the directory.
    EXPECT_EQ(error.text().rfind("city.txt:9: lane: width 'x'", 0), 0u) << error.text();
}

}  // namespace
