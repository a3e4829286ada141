#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/Compare.h"
#include "engine/core/Log.h"

namespace bench {
std::vector<Comparison>& comparisons() {
    static std::vector<Comparison> list;
    return list;
}
}  // namespace bench

namespace {

// Prints as usual and keeps each benchmark's CPU time per iteration for the ratios.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            std::string name = r.benchmark_name();
            const size_t slash = name.find('/');
            times[name.substr(0, slash)] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& c : bench::comparisons()) {
        auto m = reporter.times.find(c.measured);
        auto r = reporter.times.find(c.reference);
        if (m == reporter.times.end() || r == reporter.times.end() || r->second <= 0) continue;
        const double ratio = m->second / r->second;
        std::printf("ratio %s / %s = %.3f (limit %.2f) %s\n", c.measured.c_str(), c.reference.c_str(),
                    ratio, c.limit, ratio <= c.limit ? "ok" : "OVER");
    }
    return 0;
}
