#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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

// Passes every report to the reporter that Google Benchmark's own flags chose
// (--benchmark_format and the rest) and keeps each benchmark's CPU times per iteration,
// one a run, for the ratios.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    explicit CollectingReporter(benchmark::BenchmarkReporter& display) : display_(display) {}

    bool ReportContext(const Context& context) override { return display_.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        display_.ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            times[name.substr(0, name.find('/'))].push_back(r.GetAdjustedCPUTime());
        }
    }
    void Finalize() override { display_.Finalize(); }

    std::map<std::string, std::vector<double>> times;

private:
    benchmark::BenchmarkReporter& display_;
};

// The figure a comparison uses from a benchmark's runs: the last one.
double figure(const std::vector<double>& runs) { return runs.back(); }

// One line per comparison whose two benchmarks both ran. They go after the table; when
// the table is JSON or CSV they go to stderr, so stdout stays one document.
void printRatios(const std::map<std::string, std::vector<double>>& times, std::FILE* out) {
    for (const auto& c : bench::comparisons()) {
        auto m = times.find(c.measured);
        auto r = times.find(c.reference);
        if (m == times.end() || r == times.end() || figure(r->second) <= 0) continue;
        const double ratio = figure(m->second) / figure(r->second);
        std::fprintf(out, "ratio %s / %s = %.3f (limit %.2f) %s\n", c.measured.c_str(), c.reference.c_str(), ratio,
                     c.limit, ratio <= c.limit ? "ok" : "OVER");
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    CollectingReporter reporter(*display);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool console = dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr;
    std::fflush(stdout);
    printRatios(reporter.times, console ? stdout : stderr);
    return 0;
}
