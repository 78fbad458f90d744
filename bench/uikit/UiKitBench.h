#pragma once
// The start of a widget-kit benchmark program: the runtime with the bench assembly, the kit's
// scene, the loops class's "Setup", then the benchmarks; a failed start is printed and gives 1, and so
// does an error the engine logs (no figure is printed then).

int RunUiKitBenchmarks(int argc, char** argv, const char* loopsClass);
