#pragma once
// The start of a widget-kit benchmark program: the runtime with the bench assembly, the kit's
// scene, the loops class's "Setup", then the benchmarks; a failed start is printed and gives 1.

int RunUiKitBenchmarks(int argc, char** argv, const char* loopsClass);
