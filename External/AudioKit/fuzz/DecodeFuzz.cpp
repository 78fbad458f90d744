// libFuzzer entry: arbitrary bytes as a sound in memory, created as a sample,
// a compressed sample and a stream, then mixed for a few blocks.
#include <cstddef>
#include <cstdint>

#include "External/AudioKit/AudioKit.h"

namespace
{
// The system is built on the first call and kept for the life of the process, so an input pays for
// its own sounds and not for another init. State that one input leaves in the system is still
// there for the next.
AudioKit::System* StartedSystem()
{
    static AudioKit::System* system = [] {
        AudioKit::System* s = nullptr;
        AudioKit::System_Create(&s);
        s->setOutput(AudioKit::kOutputNoSoundNRT);
        s->setDSPBufferSize(256, 2);
        s->init(8, 0, nullptr);
        return s;
    }();
    return system;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    AudioKit::System* system = StartedSystem();
    const unsigned int modes[] = {AudioKit::kModeCreateSample, AudioKit::kModeCreateCompressedSample,
                                  AudioKit::kModeCreateStream};
    for (unsigned int mode : modes)
    {
        AudioKit::CreateSoundInfo info = {};
        info.recordSize = sizeof(info);
        // The bytes have no terminator, so the record must carry their count.
        info.length = unsigned(size);
        AudioKit::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(data), mode | AudioKit::kModeOpenMemory, &info, &sound) !=
            AudioKit::kOK)
            continue;
        AudioKit::Channel* channel = nullptr;
        if (system->playSound(-1, sound, false, &channel) == AudioKit::kOK)
        {
            // A sound shorter than the three updates wraps, so returning to its start is exercised
            // too.
            channel->setMode(AudioKit::kModeLoopNormal);
            for (int i = 0; i < 3; i++)
                system->update();
        }
        // libFuzzer owns the bytes and they last only for this call, while the system lives on.
        sound->release();
    }
    return 0;
}
