// libFuzzer entry: arbitrary bytes as a stored audio clip, read and woken as loading does
// (which opens or decodes its sound) and asked what a source asks. With
// ORVEX_FUZZ_WRITE_SEED=<folder> set, stored clips of a short WAV in each load type are first
// written there as seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
AudioClip* NewClip()
{
    return static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemDefault, kCreateObjectDefault));
}

// The kit's output that mixes without a device, as the audio tests have it.
void StartAudio()
{
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<AudioManager>();
    RegisterClass<AudioClip>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    AudioOutputChoice choice;
    choice.output = AudioKit::kOutputNoSoundNRT;
    SetAudioOutputChoice(choice);
    AudioManager* audio =
        static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemDefault, kCreateObjectDefault));
    SetManagerByIndex(ManagerContext::kAudioManager, audio);
    audio->AwakeFromLoad(0);
}

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A mono 16-bit PCM WAV of a rising ramp.
std::vector<uint8_t> RampWav(uint32_t frames)
{
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    PutLittle(wav, 36 + frames * 2, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLittle(wav, 16, 4);
    PutLittle(wav, 1, 2);
    PutLittle(wav, 1, 2);
    PutLittle(wav, 22050, 4);
    PutLittle(wav, 44100, 4);
    PutLittle(wav, 2, 2);
    PutLittle(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutLittle(wav, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        PutLittle(wav, uint16_t(int16_t(i * 64 - 8192)), 2);
    return wav;
}

void WriteSeeds(const std::string& folder)
{
    const std::vector<uint8_t> wav = RampWav(256);
    for (int loadType = 0; loadType < 3; ++loadType)
    {
        AudioClip* clip = NewClip();
        clip->SetName("Ramp");
        clip->m_Type = AudioKit::kTypeWAV;
        clip->m_Stream = loadType;
        clip->SetAudioData(wav.data(), wav.size());
        std::vector<uint8_t> bytes;
        WriteObjectToByteArray(*clip, bytes);
        DestroyOneObject(clip);
        std::ofstream(folder + "/clip-load-type-" + std::to_string(loadType), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SetLogEntryHook([](const char*, int, const char*, int, int, int, int) {});
    StartAudio();
    PrepareFuzzSeeds(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024, WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioClip* clip = NewClip();
    ReadObjectFromByteArray(*clip, std::vector<uint8_t>(data, data + size));
    clip->AwakeFromLoad(0);
    clip->GetSampleCount();
    clip->GetLengthSeconds();
    clip->GetRuntimeMemorySize();
    clip->IsStream();
    DestroyOneObject(clip);
    GetAudioManager().Update();
    return 0;
}
