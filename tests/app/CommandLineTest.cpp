/*
 * Runs the game binary as a child process through the shell and judges it by its exit code, its
 * captured output and the files it writes. Code 0 is a good run, 1 an output that could not be
 * produced and 2 a bad option or input. Runs that share a TempDir share the data folder and
 * overwrite the same out.txt, so a run's output has to be read before the next one starts. Tests
 * that need a picture skip themselves when the game reports that there is no GL context.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/fixtures/TestWorld.h"

using testing_support::TempDir;

namespace {

// Runs the game binary with `args` (already quoted), returns its exit code.
int runGame(const std::string& args, const TempDir& dir) {
    // The paths stand in single quotes so that the shell keeps a space in them. `2>&1` follows the
    // file redirection, which sends stderr to the same file as stdout.
    const std::string cmd = std::string(CITYDRIVE_BIN) + " --data-dir '" + dir.path().string() + "' " +
                            args + " > '" + (dir.path() / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    // system() returns a wait status, from which the exit code has to be extracted. A shell that
    // did not exit normally gives -1, which equals none of the codes the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string: a search for a message then finds nothing,
// and the JSON parser throws, so the test fails either way.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CommandLineTest, HeadlessRunWritesAValidReportAndBeatsRealTime) {
    TempDir dir;
    const auto report = dir.path() / "r.json";
    // ASSERT rather than EXPECT, because the lines below read a report that a failed run may not
    // have written.
    ASSERT_EQ(runGame("--headless --frames 600 --report '" + report.string() + "'", dir), 0)
        << slurp(dir.path() / "out.txt");
    const auto r = nlohmann::json::parse(slurp(report));
    EXPECT_EQ(r["frames"], 600);
    // No --fps is given, so this also fixes the default rate: 600 frames at 60 a second are 10 s.
    EXPECT_NEAR(r["simulatedSeconds"].get<double>(), 10.0, 1e-3);
#ifndef __SANITIZE_ADDRESS__  // a sanitized build runs several times slower by design
    EXPECT_LT(r["wallSeconds"].get<double>(), r["simulatedSeconds"].get<double>());
#endif
    EXPECT_TRUE(r["phaseSeconds"].contains("physics"));
    EXPECT_GT(r["objectCount"].get<int>(), 0);
}

TEST(CommandLineTest, TheFrameRateSetsTheGameTimeOfAHeadlessFrame) {
    TempDir dir;
    const auto report = dir.path() / "r.json";
    ASSERT_EQ(runGame("--headless --scene bike --fps 30 --frames 300 --report '" + report.string() + "'", dir), 0)
        << slurp(dir.path() / "out.txt");
    const auto r = nlohmann::json::parse(slurp(report));
    EXPECT_EQ(r["frames"], 300);
    // The same 10 s as 600 frames at the default rate, now from 300 / 30.
    EXPECT_NEAR(r["simulatedSeconds"].get<double>(), 10.0, 1e-3);
    // The bike scene's camera reports its view and the path it took, every 0.2 s.
    EXPECT_EQ(r["bikeCamera"]["mode"], "TPS");
    // 10 s at one entry every 0.2 s, which is every sixth frame at 30 frames a second: 300 / 6 =
    // 50.
    EXPECT_EQ(r["bikeCamera"]["path"].size(), 50u);
}

TEST(CommandLineTest, BadOptionsAndFilesExitWithCodeTwo) {
    // `args` goes to the shell as it stands; `message` is a part of the output that must appear,
    // not the whole of it.
    struct Case { const char* args; const char* message; };
    // The numbers sit just outside the allowed ranges where it matters: 0 and 1001 for 1 to 1000,
    // 501 for 0 to 500. The path "/" exists but is a folder, so it tests reading and not just
    // presence.
    const Case cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--frames", "needs a value"},
        {"--frames ten", "--frames takes a whole number"},
        {"--fps 0", "--fps takes a whole number from 1 to 1000, not '0'"},
        {"--fps 1001", "--fps takes a whole number from 1 to 1000"},
        {"--fps 29.97", "--fps takes a whole number from 1 to 1000"},
        {"--traffic -3", "--traffic takes a whole number from 0 to 500"},
        {"--traffic 501", "--traffic takes a whole number from 0 to 500"},
        {"--headless --input /nonexistent/script.txt", "cannot read input file"},
        {"--headless --input /", "cannot read input file /"},
        {"--headless --scene nowhere", "no scene named 'nowhere'"},
        {"--headless --frames 1 --camera Nope", "has no camera object named 'Nope'"},
        {"--headless --city /", "cannot read the city file '/': it is a folder"},
        {"--house-ad-server ftp://127.0.0.1", "--house-ad-server: address refused"},
        {"--house-ad-server http://192.0.2.1", "plain http is allowed only to the loopback address"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that a message left by an earlier case cannot satisfy
        // this one.
        TempDir dir;
        EXPECT_EQ(runGame(c.args, dir), 2) << c.args;
        EXPECT_NE(slurp(dir.path() / "out.txt").find(c.message), std::string::npos) << c.args;
    }
}

// Traffic placed on the lanes drives and is reported; without the option there is none.
TEST(CommandLineTest, TrafficOptionPlacesWatchedCars) {
    TempDir dir;
    const auto report = dir.path() / "r.json";
    ASSERT_EQ(runGame("--headless --frames 300 --traffic 6 --report '" + report.string() + "'", dir), 0)
        << slurp(dir.path() / "out.txt");
    const auto traffic = nlohmann::json::parse(slurp(report))["traffic"];
    ASSERT_EQ(traffic["count"], 6);
    ASSERT_EQ(traffic["cars"].size(), 6u);
    // The bound is 120 for all six cars together, an average of 20 each. 300 frames are 5 s, so
    // that is a mean speed of 4 units a second.
    EXPECT_GT(traffic["distance"].get<double>(), 6 * 20.0);  // five seconds at town speed
    // Writes over the first run's report. A stale file would still hold the six cars and fail the
    // check below, which accepts a null `traffic` as well as an absent one.
    ASSERT_EQ(runGame("--headless --frames 2 --report '" + report.string() + "'", dir), 0);
    EXPECT_TRUE(nlohmann::json::parse(slurp(report))["traffic"].is_null());
}

TEST(CommandLineTest, ScriptErrorsNameTheLine) {
    TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game opens it. The good first line shows that lines are counted from 1 and
    // that the error names the second.
    std::ofstream(dir.path() / "in.txt") << "0 key down W\n1 fly away\n";
    EXPECT_EQ(runGame("--headless --input '" + (dir.path() / "in.txt").string() + "'", dir), 2);
    EXPECT_NE(slurp(dir.path() / "out.txt").find("line 2: unknown command fly"), std::string::npos);
}

TEST(CommandLineTest, ScriptTimesPastTheLongestRunAreAnError) {
    TempDir dir;
    // 3e38 s is more frames than a run can count; 1e12 s more than --frames may ask for.
    for (const char* time : {"3e38", "1e12"}) {
        // At 60 frames a second 1e12 s is 6e13 frames, which still fits a 64-bit count, while 3e38
        // s gives about 1.8e40, which does not. The two times therefore test different limits.
        std::ofstream(dir.path() / "in.txt") << "0 key down W\n" << time << " quit\n";
        EXPECT_EQ(runGame("--headless --input '" + (dir.path() / "in.txt").string() + "'", dir), 2) << time;
        EXPECT_NE(slurp(dir.path() / "out.txt").find("line 2: time"), std::string::npos) << slurp(dir.path() / "out.txt");
    }
}

TEST(CommandLineTest, AHostileScriptLineIsQuotedShortAndEscaped) {
    TempDir dir;
    // ESC ] 0 ; text BEL is the sequence that sets a terminal's window title, so printing it raw
    // would act on the terminal of whoever reads the message. Five million letters follow to make
    // the line far too long to quote whole.
    std::ofstream(dir.path() / "in.txt") << "1 fly \x1b]0;owned\x07" << std::string(5'000'000, 'z') << "\n";
    EXPECT_EQ(runGame("--headless --input '" + (dir.path() / "in.txt").string() + "'", dir), 2);
    const std::string out = slurp(dir.path() / "out.txt");
    // The limit covers everything the run printed, not only the quoted line.
    EXPECT_LT(out.size(), 2000u);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    // The doubled backslashes look for the escapes spelled out as plain characters. The three
    // letters after them show that the quote keeps the start of the text and is cut later.
    EXPECT_NE(out.find("\\x1b]0;owned\\x07zzz"), std::string::npos) << out;
}

TEST(CommandLineTest, ScriptIsReadFromAPipe) {
    TempDir dir;
    std::ofstream(dir.path() / "in.txt") << "0.5 quit\n";
    // The command is built here because runGame has no place for a program ahead of the game. A
    // pipe has no known size and cannot be rewound, so the script has to be read straight through
    // to its end.
    const std::string cmd = "cat '" + (dir.path() / "in.txt").string() + "' | " + CITYDRIVE_BIN + " --data-dir '" +
                            dir.path().string() + "' --headless --scene ground --input /dev/stdin > '" +
                            (dir.path() / "out.txt").string() + "' 2>&1";
    // A pipeline's status is that of its last command, here the game and not cat.
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir.path() / "out.txt");
}

TEST(CommandLineTest, TheHouseAdServerIsAskedOnceAndTheReportTellsWhatCameOfIt) {
    testing_support::LoopbackServer server;
    // Atomic because the handler runs on a server thread, while this thread waits for the game and
    // reads the count afterwards.
    std::atomic<int> queries{0};
    server.server().Post("/Ads/AD_OTHER.php", [&](const httplib::Request& req, httplib::Response& res) {
        // A request with another body is still answered but not counted, so the counts below check
        // the body too.
        if (req.body == "AD=AD") ++queries;
        const nlohmann::json ad = {{"_AdPrefsKey", "launch"}, {"_AdOn", "1"}, {"_AdText", "تبلیغ"},
                                   {"_AdImageUrl", server.url("/pic.png")}, {"_AdButtonText", "نصب"},
                                   {"_AdLinkUrl", "https://example.org/"}};
        // The inner braces make a list with one element, so the reply has the form {"ECHO":
        // [{...}]}.
        res.set_content(nlohmann::json{{"ECHO", {ad}}}.dump(), "application/json");
    });
    server.server().Get("/pic.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(testing_support::encodePng(64, 32), "image/png");
    });
    // Both routes are registered before the server starts to answer.
    server.start();
    TempDir dir;
    const auto report = dir.path() / "r.json";
    const std::string args = "--headless --frames 120 --house-ad-server " + server.url("") + " --report '" +
                             report.string() + "'";
    ASSERT_EQ(runGame(args, dir), 0) << slurp(dir.path() / "out.txt");
    // Compares the whole object, so a missing or an additional field fails as well. `keyStored` is
    // "HouseAd." followed by the `_AdPrefsKey` sent above.
    EXPECT_EQ(nlohmann::json::parse(slurp(report))["houseAd"],
              (nlohmann::json{{"requested", true}, {"status", 200}, {"shown", true},
                              {"keyStored", "HouseAd.launch"}, {"pictureShown", true}, {"error", ""}}));
    // The next run finds the advertisement stored as shown.
    ASSERT_EQ(runGame(args, dir), 0);
    // Both runs use the same data folder, which is how the second can know the key. It still asks
    // the server, hence the status 200, but shows nothing.
    const auto again = nlohmann::json::parse(slurp(report))["houseAd"];
    EXPECT_EQ(again["status"], 200);
    EXPECT_FALSE(again["shown"].get<bool>());
    // One query from each of the two runs; the run without the option must leave the count at 2.
    EXPECT_EQ(queries.load(), 2);
    // Without the option no request is made.
    ASSERT_EQ(runGame("--headless --frames 30 --report '" + report.string() + "'", dir), 0);
    EXPECT_FALSE(nlohmann::json::parse(slurp(report))["houseAd"]["requested"].get<bool>());
    EXPECT_EQ(queries.load(), 2);
}

TEST(CommandLineTest, ScriptQuitEndsTheRun) {
    TempDir dir;
    std::ofstream(dir.path() / "in.txt") << "0.5 quit\n";
    const auto report = dir.path() / "r.json";
    ASSERT_EQ(runGame("--headless --frames 1000 --input '" + (dir.path() / "in.txt").string() +
                          "' --report '" + report.string() + "'",
                      dir),
              0);
    const auto r = nlohmann::json::parse(slurp(report));
    // 0.5 s is about 30 frames at the default rate. The bound of 40 leaves some slack and is still
    // far from the 1000 that --frames allows.
    EXPECT_LT(r["frames"].get<int>(), 40);
}

}  // namespace

TEST(CommandLineTest, HeadlessScreenshotIsAPictureOfTheScene) {
    TempDir dir;
    const auto shot = dir.path() / "shot.png";
    const int code = runGame("--headless --frames 60 --screenshot '" + shot.string() + "'", dir);
    // Code 1 also stands for other failed outputs, so the message decides whether to skip; any
    // other failure goes on to the assertion.
    if (code == 1 && slurp(dir.path() / "out.txt").find("no GL context") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL on this machine";
    ASSERT_EQ(code, 0) << slurp(dir.path() / "out.txt");
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so pixel i starts at byte
    // i * 4.
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Sky, ground, road and shapes: far more than one flat colour.
    std::set<uint32_t> colours;
    // Looks at every 97th pixel, about 9,500 of 921,600. 97 does not divide the width of 1280, so
    // the samples move across the columns from row to row. Each colour is packed as 0xRRGGBB.
    for (int i = 0; i < w * h; i += 97) colours.insert(uint32_t(px[i * 4]) << 16 | uint32_t(px[i * 4 + 1]) << 8 | px[i * 4 + 2]);
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 50u);
}

TEST(CommandLineTest, MarkerViewDrawsTheCarsMarkersOverTheView) {
    // Pixels much redder than they are green or blue: the half-transparent red body boxes.
    auto redPixels = [](const std::string& extra, int& out) {
        // GTEST_SKIP and ASSERT return without a value, which a lambda returning bool cannot do.
        // It uses EXPECT and returns false for no GL, and the test body does the skipping.
        TempDir dir;
        const auto shot = dir.path() / "shot.png";
        const int code = runGame("--headless --frames 30 " + extra + " --screenshot '" + shot.string() + "'", dir);
        if (code == 1 && slurp(dir.path() / "out.txt").find("no GL context") != std::string::npos) return false;
        EXPECT_EQ(code, 0) << slurp(dir.path() / "out.txt");
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 4);
        out = 0;
        // Red has to exceed the stronger of green and blue by more than 60: (200, 100, 120)
        // counts, as 200 > 180, and (200, 150, 120) does not, as 200 < 210. A picture that failed
        // to load counts as 0.
        for (int i = 0; px != nullptr && i < w * h; ++i)
            if (px[i * 4] > std::max(px[i * 4 + 1], px[i * 4 + 2]) + 60) ++out;
        stbi_image_free(px);
        return true;
    };
    int plain = 0, marked = 0;
    if (!redPixels("", plain) || !redPixels("--markers", marked)) GTEST_SKIP() << "no offscreen GL on this machine";
    // The markers have to add more than 18,432 red pixels, 2% of the picture, to those the plain
    // view already has.
    EXPECT_GT(marked, plain + 1280 * 720 / 50) << plain << " red pixels without markers";
}

TEST(CommandLineTest, TheCityByNightIsDark) {
    // Mean brightness of the street view.
    auto look = [](const std::string& extra, double& mean) {
        TempDir dir;
        const auto shot = dir.path() / "shot.png";
        // The camera's name contains a space and needs quotes of its own to reach the game as one
        // argument.
        const int code = runGame("--headless --frames 30 --camera 'Street Camera' " + extra + " --screenshot '" +
                                     shot.string() + "'",
                                 dir);
        if (code == 1 && slurp(dir.path() / "out.txt").find("no GL context") != std::string::npos) return false;
        EXPECT_EQ(code, 0) << slurp(dir.path() / "out.txt");
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 4);
        double sum = 0;
        for (int i = 0; px != nullptr && i < w * h; ++i) sum += (px[i * 4] + px[i * 4 + 1] + px[i * 4 + 2]) / 3.0;
        // The size stays 0 when the picture cannot be loaded, and the test on it avoids a division
        // by zero.
        mean = w * h > 0 ? sum / (w * h) : 0;
        stbi_image_free(px);
        return true;
    };
    double day = 0, night = 0;
    if (!look("", day) || !look("--night", night)) GTEST_SKIP() << "no offscreen GL on this machine";
    // With a daytime mean of 120 out of 255, for example, the night has to stay below 48.
    EXPECT_LT(night, day * 0.4) << "day " << day;
}

TEST(CommandLineTest, ScreenshotIntoAMissingFolderFailsWithAMessage) {
    TempDir dir;
    const int code = runGame("--headless --frames 2 --screenshot '" + (dir.path() / "no/such/dir/s.png").string() + "'", dir);
    const std::string out = slurp(dir.path() / "out.txt");
    // A run without GL also ends with code 1, so this has to be ruled out before the code is taken
    // as the result of the bad path.
    if (out.find("no GL context") != std::string::npos) GTEST_SKIP() << "no offscreen GL on this machine";
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("cannot write the screenshot"), std::string::npos) << out;
}

// Unlike a missing folder, the file opens here, so the failure shows only once the picture's bytes
// are written.
TEST(CommandLineTest, ScreenshotIntoAFullDiskFailsWithAMessage) {
    TempDir dir;
    // /dev/full takes the file but refuses every byte, as a full disk does.
    const int code = runGame("--headless --scene ground --frames 2 --screenshot /dev/full", dir);
    const std::string out = slurp(dir.path() / "out.txt");
    if (out.find("no GL context") != std::string::npos) GTEST_SKIP() << "no offscreen GL on this machine";
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("cannot write the screenshot"), std::string::npos) << out;
}

TEST(CommandLineTest, SoundThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    // /dev/full takes the file but refuses every byte, as a full disk does.
    EXPECT_EQ(runGame("--headless --scene ground --frames 30 --audio-out /dev/full", dir), 1);
    EXPECT_NE(slurp(dir.path() / "out.txt").find("could not be written completely"), std::string::npos);
    // Here the file cannot even be opened, which has a message of its own, apart from that for an
    // incomplete write.
    EXPECT_EQ(runGame("--headless --scene ground --frames 30 --audio-out /nonexistent/dir/a.wav", dir), 1);
    EXPECT_NE(slurp(dir.path() / "out.txt").find("cannot write the sound"), std::string::npos);
}

TEST(CommandLineTest, AReportThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    // Code 1 and not 2: the option is well formed, and it is the output that fails.
    EXPECT_EQ(runGame("--headless --scene ground --frames 3 --report /nonexistent/dir/r.json", dir), 1);
    EXPECT_NE(slurp(dir.path() / "out.txt").find("cannot write the report"), std::string::npos);
}
