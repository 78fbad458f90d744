#pragma once
// The test suite's smoke run of a benchmark program (ORVEX_BENCH_SMOKE set in its environment)
// only checks that the program ends, logs no engine error and prints its figure, so the
// repetitions and rounds a figure needs drop to one there.

#include <cstdlib>

inline bool IsSmokeRun() { return std::getenv("ORVEX_BENCH_SMOKE") != nullptr; }

// The count a figure needs, or 1 in a smoke run.
inline int RepetitionsOr1(int count) { return IsSmokeRun() ? 1 : count; }
