/*
 * Runs the benchmark binary through the shell and checks which stream or file its results and
 * ratio lines land in. The ratios follow the table on stdout, but move to stderr when stdout has
 * to be a single JSON document. Each runBench call overwrites the captured files and both strings,
 * so checks belong right after their run.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/fixtures/TestWorld.h"

using testing_support::TempDir;

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs one quick comparison pair with `flags`; returns the exit code, stdout and stderr.
int runBench(const std::string& flags, const TempDir& dir, std::string& out, std::string& err) {
    // The filter is quoted because the shell would take its bar for a pipe. The two streams go to
    // separate files, since the test has to tell them apart.
    const std::string cmd = std::string(CITYDRIVE_BENCH_BIN) +
                            " --benchmark_filter='BM_HookDispatch|BM_PlainVirtualLoop' --benchmark_min_time=0.01 " +
                            flags + " > '" + (dir.path() / "out.txt").string() + "' 2> '" +
                            (dir.path() / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    out = slurp(dir.path() / "out.txt");
    err = slurp(dir.path() / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BenchOutputTest, TheStandardOutputFlagsAreHonouredAndTheRatiosKept) {
    TempDir dir;
    std::string out, err;
    ASSERT_EQ(runBench("", dir, out, err), 0) << err;
    EXPECT_NE(out.find("BM_HookDispatch"), std::string::npos);
    EXPECT_NE(out.find("ratio BM_HookDispatch / BM_PlainVirtualLoop = "), std::string::npos) << out;

    // JSON on stdout is one document; the ratios go to stderr.
    ASSERT_EQ(runBench("--benchmark_format=json", dir, out, err), 0) << err;
    // With exceptions off, bad JSON gives a discarded value, so the assertion can print the output
    // that failed to parse.
    const auto doc = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << out;
    // Both sides of the pair ran in five rounds, taking turns.
    ASSERT_EQ(doc["benchmarks"].size(), 10u);
    // With just two names in the run, differing neighbours mean strict alternation. Running all
    // rounds of one and then all of the other would fail at i = 1.
    for (size_t i = 1; i < 10; ++i)
        EXPECT_NE(doc["benchmarks"][i]["name"], doc["benchmarks"][i - 1]["name"]) << i;
    EXPECT_NE(err.find("ratio BM_HookDispatch / BM_PlainVirtualLoop = "), std::string::npos) << err;

    // A file in another format, next to the console table.
    const auto file = dir.path() / "b.csv";
    ASSERT_EQ(runBench("--benchmark_out='" + file.string() + "' --benchmark_out_format=csv", dir, out, err), 0) << err;
    // The CSV format puts names in quotes, which the console table does not.
    EXPECT_NE(slurp(file).find("\"BM_HookDispatch\""), std::string::npos) << slurp(file);
    EXPECT_NE(out.find("ratio BM_HookDispatch"), std::string::npos);

    ASSERT_EQ(runBench("--rounds=2 --benchmark_format=json", dir, out, err), 0) << err;
    // Two benchmarks in two rounds give 4 entries, against 2 * 5 = 10 by default.
    EXPECT_EQ(nlohmann::json::parse(out)["benchmarks"].size(), 4u);
    EXPECT_NE(err.find("medians of 2 rounds"), std::string::npos) << err;
    // Zero rounds leave nothing to take a median of; the option is refused by name.
    EXPECT_EQ(runBench("--rounds=0", dir, out, err), 1);
    EXPECT_NE(err.find("--rounds"), std::string::npos) << err;
}

}  // namespace
