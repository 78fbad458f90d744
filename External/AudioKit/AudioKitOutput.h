#pragma once
// Where the mixed blocks go: nowhere, a WAV file, or an OpenAL device.

#include <memory>
#include <string>

namespace AudioKit
{
class Output
{
public:
    virtual ~Output() {}
    virtual int Open(int sampleRate, int channels, unsigned int blockFrames, int blockCount) = 0;
    // Blocks until the device can take the block (OpenAL), else writes at once; an error result
    // once the block (or an earlier one) could not be written.
    virtual int Write(const float* interleaved, unsigned int frames) = 0;
    virtual void Close() = 0;
    // Why the output stopped taking blocks (the system's reason, "No space left on device");
    // empty while it takes them.
    virtual std::string Failure() const { return std::string(); }
    // Paced by the device itself rather than by the clock.
    virtual bool PacesItself() const { return false; }
};

std::unique_ptr<Output> CreateNoSoundOutput();
std::unique_ptr<Output> CreateWavWriterOutput(const std::string& path);
std::unique_ptr<Output> CreateOpenALOutput();
// The playback devices OpenAL lists.
int CountOpenALDevices();
}
