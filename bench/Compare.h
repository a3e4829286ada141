#pragma once

#include <string>
#include <vector>

namespace bench {

// A pair of benchmarks measured in the same run: after the run the program prints
// measured / reference and whether it is within `limit`.
struct Comparison {
    std::string measured;
    std::string reference;
    double limit;
};

std::vector<Comparison>& comparisons();

struct CompareRegistrar {
    CompareRegistrar(std::string measured, std::string reference, double limit) {
        comparisons().push_back({std::move(measured), std::move(reference), limit});
    }
};

}  // namespace bench

#define BENCH_CONCAT_INNER(a, b) a##b
#define BENCH_CONCAT(a, b) BENCH_CONCAT_INNER(a, b)
// BENCH_COMPARE(BM_Ours, BM_Reference, 1.5): print the ratio of the two after the run.
#define BENCH_COMPARE(measured, reference, limit) \
    static ::bench::CompareRegistrar BENCH_CONCAT(benchCompare_, __LINE__)(#measured, #reference, limit)
