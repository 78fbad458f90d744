// libFuzzer entry: arbitrary bytes as a capture file of the busy room's frames, read the way the
// plain GL replay reads it before it draws anything.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "bench/game/GLFrames.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/orvex-gl-frames-fuzz-" + std::to_string(getpid()) + ".bin";
    if (!WriteFuzzInputFile(path, data, size))
        return 0;
    GLCapturedFrames frames;
    std::string error;
    ReadGLCapturedFrames(path, frames, error);
    return 0;
}
