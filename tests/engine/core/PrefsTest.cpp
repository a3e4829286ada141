#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TempDir;

namespace {

TEST(PrefsTest, ValuesSurviveReopeningAndTypesStayApart) {
    TempDir dir;
    const std::string path = (dir.path() / "prefs.json").string();
    {
        Prefs p;
        p.open(path);
        p.setInt("shown", 1);
        p.setFloat("volume", 0.5f);
        p.setString("name", "ride");
        p.setInt("gone", 3);
        p.deleteKey("gone");
    }
    Prefs q;
    q.open(path);
    EXPECT_EQ(q.getInt("shown"), 1);
    EXPECT_FLOAT_EQ(q.getFloat("volume"), 0.5f);
    EXPECT_EQ(q.getString("name"), "ride");
    EXPECT_FALSE(q.hasKey("gone"));
    EXPECT_EQ(q.getInt("missing"), 0);
    EXPECT_EQ(q.getInt("missing", 9), 9);
    EXPECT_EQ(q.getInt("name", 4), 4);  // a string read as an integer gives the fallback
}

TEST(PrefsTest, CorruptFileIsReportedOnceAndReadAsEmpty) {
    TempDir dir;
    const std::string path = (dir.path() / "prefs.json").string();
    std::ofstream(path) << "{\"shown\": {\"type\": \"int\", \"val";
    Log::resetOnce();
    LogCapture capture;
    Prefs p;
    p.open(path);
    p.open(path);
    EXPECT_EQ(capture.count("unreadable"), 1);
    EXPECT_EQ(p.getInt("shown"), 0);
    p.setInt("shown", 2);  // writing replaces the broken file with a good one
    Prefs q;
    q.open(path);
    EXPECT_EQ(q.getInt("shown"), 2);
}

TEST(PrefsTest, KillAtAnyMomentLeavesTheOldOrTheNewFile) {
    TempDir dir;
    const std::string path = (dir.path() / "prefs.json").string();
    {
        Prefs p;
        p.open(path);
        p.setInt("generation", 0);
    }
    // A child rewrites a large file as fast as it can and is killed at varied moments.
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs p;
            p.open(path);
            const std::string big(20000, 'x');
            for (int i = 1;; ++i) {
                p.setString("padding", big + std::to_string(i));
                p.setInt("generation", i);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300 + round * 700));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        Log::resetOnce();
        LogCapture capture;
        Prefs check;
        check.open(path);
        EXPECT_FALSE(capture.contains("unreadable")) << "round " << round;
        EXPECT_TRUE(check.hasKey("generation")) << "round " << round;
    }
}

TEST(PrefsTest, WorldKeepsPreferencesInItsDataFolder) {
    TempDir dir;
    {
        WorldOptions o;
        o.dataDir = dir.path().string();
        World w(o);
        w.prefs().setInt("ad", 1);
    }
    WorldOptions o;
    o.dataDir = dir.path().string();
    World w(o);
    EXPECT_EQ(w.prefs().getInt("ad"), 1);
}

}  // namespace
