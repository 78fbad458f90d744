// libFuzzer entry: arbitrary bytes as a timeline file, read as the launcher reads --timeline.
// A timeline that is accepted holds only events the player can deliver.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fixtures/FuzzSupport.h"
#include "tools/player/Timeline.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TimelineEvent> events;
    std::string error;
    if (!ParseTimeline(std::string(reinterpret_cast<const char*>(data), size), events, error))
    {
        // A refusal always says why, in one short line whatever the length of the file's words.
        if (error.empty() || error.size() > 300 || error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    for (const TimelineEvent& e : events)
    {
        if (e.frame < 1 || e.line < 1)
            std::abort();
        if ((e.kind == TimelineEvent::kClockSet || e.kind == TimelineEvent::kClockAdvance) && !std::isfinite(e.seconds))
            std::abort();
        if (e.kind == TimelineEvent::kOrientation && (e.orientation < 1 || e.orientation > 6))
            std::abort();
    }
    return 0;
}
