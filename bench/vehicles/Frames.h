#pragma once

#include <benchmark/benchmark.h>

namespace bench_vehicles {

// Runs `frame` (one frame's commands and the world's tick) for `warmUpFrames` frames, so
// that the vehicles are under way, then once per measured iteration.
template <class Frame>
void runFrames(benchmark::State& state, int warmUpFrames, Frame&& frame) {
    for (int i = 0; i < warmUpFrames; ++i) frame();
    for (auto _ : state) frame();
}

}  // namespace bench_vehicles
