/*
 * Checks that stored preferences survive reopening, broken or unreadable files, killed processes
 * and bad text. Tests write through one Prefs object and read the same path through a fresh one,
 * so that values come from the disk and not from memory. Where a crash or a second program is
 * needed, a forked child plays that part and the parent inspects what it left behind. Tests that
 * count messages first call Log::resetOnce, since a once-only message given earlier would
 * otherwise stay silent.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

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
        // Ends its life at the closing brace, before q opens the same file.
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
    // Cut off in the middle of a key, so no JSON parser can accept it.
    std::ofstream(path) << "{\"shown\": {\"type\": \"int\", \"val";
    Log::resetOnce();
    LogCapture capture;
    Prefs p;
    p.open(path);
    // Opening again repeats the failure but must not repeat the message.
    p.open(path);
    EXPECT_EQ(capture.count("unreadable"), 1);
    EXPECT_EQ(p.getInt("shown"), 0);
    p.setInt("shown", 2);  // writing replaces the broken file with a good one
    // p is still alive here, so the new value must have reached the disk without waiting for its
    // destructor.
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
            // A long text makes each write take longer and so raises the chance that the kill
            // lands inside one.
            const std::string big(20000, 'x');
            // Never ends on its own: the child must not return into the test runner, and SIGKILL
            // leaves it no chance to tidy up.
            for (int i = 1;; ++i) {
                p.setString("padding", big + std::to_string(i));
                p.setInt("generation", i);
            }
        }
        // The delays run from 300 to 8000 microseconds, so the kills fall at different points of
        // starting and writing.
        std::this_thread::sleep_for(std::chrono::microseconds(300 + round * 700));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing can still be writing when the file is
        // checked.
        waitpid(pid, &status, 0);
        Log::resetOnce();
        LogCapture capture;
        Prefs check;
        check.open(path);
        EXPECT_FALSE(capture.contains("unreadable")) << "round " << round;
        // The key was stored before the first round, so both the old and the new file hold it,
        // whichever is in place.
        EXPECT_TRUE(check.hasKey("generation")) << "round " << round;
    }
}

TEST(PrefsTest, TwoGamesSharingAFolderNeverLeaveAHalfWrittenFile) {
    TempDir dir;
    const std::string path = (dir.path() / "prefs.json").string();
    {
        Prefs p;
        p.open(path);
        p.setInt("generation", 0);
    }
    // Two games rewrite large preferences at once; every file in place must be whole.
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            Prefs p;
            p.open(path);
            // Each writer fills its text with its own letter, so the two contents differ.
            const std::string big(200000, char('a' + w));
            for (int i = 1;; ++i) p.setString("padding", big + std::to_string(i));
        }
    }
    int broken = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // With exceptions turned off, parse returns a discarded value for bad text. A missing or
        // empty file gives empty text, which also counts as broken, so there may be no gap while
        // one file replaces another.
        if (nlohmann::json::parse(ss.str(), nullptr, false).is_discarded()) ++broken;
    }
    for (pid_t pid : writers) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(broken, 0);
    // Killed writers leave only their own temporary files, never the preferences half-done.
    Prefs check;
    check.open(path);
    // The parent never stored this key, so finding it shows that at least one writer got a
    // complete file into place.
    EXPECT_TRUE(check.hasKey("padding"));
}

TEST(PrefsTest, AFileThatCannotBeReadIsNeverReplaced) {
    TempDir dir;
    const auto path = dir.path() / "prefs.json";
    const std::string stored = "{\"volume\": {\"type\": \"float\", \"value\": 0.25}}";
    std::ofstream(path) << stored;
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // The folder stays writable, so the child could swap in a new file without being able to read
    // the old one. That the file survives is then up to Prefs, not to the file system.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // As root every file is readable: play the game as an ordinary user in a child.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Must come before the file is opened, since root would read it regardless of its
        // permissions. Exit code 90 sets a failed switch apart from the results below.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(90);
        Log::resetOnce();
        Log::setEcho(false);
        LogCapture capture;
        Prefs p;
        p.open(path.string());
        p.setInt("shown", 1);
        p.setFloat("volume", 1.0f);
        const bool saved = p.save();
        const bool kept = p.getInt("shown") == 1;  // the run still sees its own change
        // Packs three answers into one exit code: ten per message, 1 if save claimed success, 2 if
        // the value was lost from memory. Using _exit ends the child at once, so its copy of dir
        // never runs its destructor on the shared folder.
        _exit(capture.count("cannot be read") * 10 + (saved ? 1 : 0) + (kept ? 0 : 2));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10) << "10: said once, not saved, kept in memory";
    // Lets the parent read the file back when it is not root.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), stored);
    // A single entry means that no temporary file was left beside the preferences.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(PrefsTest, AKeyOrTextThatIsNotUtf8IsRefusedAndTheOthersAreStillSaved) {
    TempDir dir;
    const std::string path = (dir.path() / "prefs.json").string();
    Log::resetOnce();
    LogCapture capture;
    {
        Prefs p;
        p.open(path);
        p.setInt("before", 1);
        // The byte ff never occurs in UTF-8. Further down, c3 needs a continuation byte but meets
        // a bracket, and e2 82 is a three-byte character cut short.
        EXPECT_NO_THROW(p.setInt("ad\xff\xfe", 1));
        EXPECT_NO_THROW(p.setInt("ad\xff\xfe", 2));
        EXPECT_NO_THROW(p.setString("name", "bad \xc3("));
        EXPECT_NO_THROW(p.setFloat("\xe2\x82", 0.5f));
        p.setString("after", "caf\xc3\xa9");
        EXPECT_FALSE(p.hasKey("ad\xff\xfe"));
        EXPECT_FALSE(p.hasKey("name"));
        EXPECT_TRUE(p.save());
    }
    // Four calls were refused but two of them used the same key, so three messages are due.
    EXPECT_EQ(capture.count("not valid UTF-8"), 3);  // once per refused key
    EXPECT_FALSE(capture.contains("Could not store"));
    Prefs q;
    q.open(path);
    EXPECT_EQ(q.getInt("before"), 1);
    EXPECT_EQ(q.getString("after"), "caf\xc3\xa9");
    EXPECT_FALSE(q.hasKey("name"));
}

TEST(PrefsTest, WorldKeepsPreferencesInItsDataFolder) {
    TempDir dir;
    {
        WorldOptions o;
        o.dataDir = dir.path().string();
        World w(o);
        // The world must be gone before the second one opens the same folder, so the value can
        // only come from there.
        w.prefs().setInt("ad", 1);
    }
    WorldOptions o;
    o.dataDir = dir.path().string();
    World w(o);
    EXPECT_EQ(w.prefs().getInt("ad"), 1);
}

}  // namespace
