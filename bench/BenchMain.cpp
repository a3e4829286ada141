#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/Compare.h"
#include "engine/core/Log.h"

namespace bench {
std::vector<Comparison>& comparisons() {
    static std::vector<Comparison> list;
    return list;
}
}  // namespace bench

namespace {

// How many rounds the two sides of each pair run, one after the other in turn, unless
// --rounds=N says otherwise. Their ratio is taken between the medians of the rounds, so
// one slow moment of the machine does not decide a verdict.
constexpr int kDefaultRounds = 5;

// Passes every report to the reporters that Google Benchmark's own flags chose
// (--benchmark_format for the display, --benchmark_out and --benchmark_out_format for a
// file) and keeps each benchmark's CPU times per iteration, one a run, for the ratios.
// The benchmarks run in several rounds; the reporters still see one table (one context
// first, one end last), so a JSON or CSV output stays one document.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    CollectingReporter(benchmark::BenchmarkReporter& display, benchmark::BenchmarkReporter* file)
        : display_(display), file_(file) {}

    bool ReportContext(const Context& context) override {
        if (started_) return true;
        started_ = true;
        if (file_ != nullptr) file_->ReportContext(context);
        return display_.ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        display_.ReportRuns(runs);
        if (file_ != nullptr) file_->ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            // Work done on other threads (the GL driver's) shows in the wall clock only.
            const bool realTime = r.benchmark_name().find("/real_time") != std::string::npos;
            times[family(r.benchmark_name())].push_back(realTime ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime());
        }
    }
    // Called by the library at the end of each round: the reporters end once, in finish().
    void Finalize() override {}
    void finish() {
        display_.Finalize();
        if (file_ != nullptr) file_->Finalize();
    }

    static std::string family(const std::string& name) { return name.substr(0, name.find('/')); }

    std::map<std::string, std::vector<double>> times;

private:
    benchmark::BenchmarkReporter& display_;
    benchmark::BenchmarkReporter* file_;
    bool started_ = false;
};

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    return n % 2 == 1 ? runs[n / 2] : 0.5 * (runs[n / 2 - 1] + runs[n / 2]);
}

// The comparisons whose two benchmarks both ran.
std::vector<const bench::Comparison*> completePairs(const std::map<std::string, std::vector<double>>& times) {
    std::vector<const bench::Comparison*> pairs;
    for (const auto& c : bench::comparisons())
        if (times.count(c.measured) != 0 && times.count(c.reference) != 0) pairs.push_back(&c);
    return pairs;
}

// One line per comparison whose two benchmarks both ran: the ratio of the medians of
// their runs. They go after the table; when the table is JSON or CSV they go to stderr,
// so stdout stays one document.
void printRatios(const std::map<std::string, std::vector<double>>& times, std::FILE* out) {
    for (const bench::Comparison* c : completePairs(times)) {
        const std::vector<double>& m = times.at(c->measured);
        const double reference = median(times.at(c->reference));
        if (reference <= 0) continue;
        const double ratio = median(m) / reference;
        std::fprintf(out, "ratio %s / %s = %.3f (limit %.2f, medians of %zu rounds) %s\n", c->measured.c_str(),
                     c->reference.c_str(), ratio, c->limit, m.size(), ratio <= c->limit ? "ok" : "OVER");
    }
}

// Takes `--name=value` out of the arguments (the library refuses flags it does not
// know, and the file output is ours to write once); returns whether it was there.
bool takeFlag(int& argc, char** argv, const char* name, std::string& value) {
    const size_t len = std::strlen(name);
    bool found = false;
    for (int i = 1; i < argc;) {
        if (std::strncmp(argv[i], name, len) == 0 && argv[i][len] == '=') {
            value = argv[i] + len + 1;
            found = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
        } else {
            ++i;
        }
    }
    return found;
}

std::unique_ptr<benchmark::BenchmarkReporter> fileReporter(const std::string& format) {
    if (format == "json") return std::make_unique<benchmark::JSONReporter>();
    if (format == "csv") {
        // Deprecated by the library but still one of its output formats: honoured while it has it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
    }
    if (format == "console") return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
    return nullptr;
}

std::string escapeRegex(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEcho(false);
    std::string value;
    int rounds = kDefaultRounds;
    if (takeFlag(argc, argv, "--rounds", value)) {
        rounds = std::atoi(value.c_str());
        if (rounds < 1) {
            std::fprintf(stderr, "--rounds wants a whole number of 1 or more, not '%s'\n", value.c_str());
            return 1;
        }
    }
    std::string outPath, outFormat = "json";
    const bool toFile = takeFlag(argc, argv, "--benchmark_out", outPath);
    takeFlag(argc, argv, "--benchmark_out_format", outFormat);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::ofstream outFile;
    std::unique_ptr<benchmark::BenchmarkReporter> file;
    if (toFile) {
        file = fileReporter(outFormat);
        if (file == nullptr) {
            std::fprintf(stderr, "unknown --benchmark_out_format '%s' (json, csv or console)\n", outFormat.c_str());
            return 1;
        }
        outFile.open(outPath);
        if (!outFile) {
            std::fprintf(stderr, "cannot write '%s'\n", outPath.c_str());
            return 1;
        }
        file->SetOutputStream(&outFile);
        file->SetErrorStream(&outFile);
    }
    std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    CollectingReporter reporter(*display, file.get());
    // The first round runs every benchmark the filter selects; the further rounds only the
    // two sides of each pair, which thus take turns rather than run all their repetitions
    // back to back.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::set<std::string> paired;
    for (const bench::Comparison* c : completePairs(reporter.times)) paired.insert({c->measured, c->reference});
    if (!paired.empty()) {
        std::string pairFilter;
        for (const std::string& name : paired) pairFilter += (pairFilter.empty() ? "" : "|") + escapeRegex(name);
        pairFilter = "^(" + pairFilter + ")(/|$)";
        for (int r = 1; r < rounds; ++r) benchmark::RunSpecifiedBenchmarks(&reporter, pairFilter);
    }
    reporter.finish();
    benchmark::Shutdown();
    const bool console = dynamic_cast<benchmark::ConsoleReporter*>(display.get()) != nullptr;
    std::fflush(stdout);
    printRatios(reporter.times, console ? stdout : stderr);
    return 0;
}
