// Linked into every benchmark program: the engine's log is watched from before main runs, and a
// program whose engine logged an error, warning, assertion or exception ends with status 1 and
// the entries on stderr, also when its own main never asks (one that does prints no figure).
#include "bench/EngineLogGuard.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
void FailWhenTheEngineLogged()
{
    if (!EngineLoggedErrors())
        return;
    std::fprintf(stderr, "FAILED: the engine logged errors or warnings during the benchmark\n");
    std::fflush(nullptr);
    _exit(1);
}

struct WatchFromStart
{
    WatchFromStart()
    {
        WatchEngineLog();
        std::atexit(FailWhenTheEngineLogged);
    }
};
WatchFromStart gWatchFromStart;
} // namespace
