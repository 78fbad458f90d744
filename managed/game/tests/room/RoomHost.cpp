// The room suite's host beyond the widget kit's: audio for the sound player (clips that
// keep sounding until a case stops them, since nothing mixes), the movie player's shaders,
// the room's movie under every room's path, and the scripts' random numbers seeded by the
// cases.
#include "managed/game/tests/room/RoomHost.h"

#include <sndfile.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <mono/metadata/loader.h>

#include "External/AudioKit/tests/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Numerics/RandomGenerator.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void StartAudio()
{
    AudioOutputChoice choice;
    choice.output = AudioKit::kOutputNoSoundNRT;
    SetAudioOutputChoice(choice);
    AudioManager* audio = NewObject<AudioManager>();
    audio->m_DSPBufferSize = 256;
    SetManagerByIndex(ManagerContext::kAudioManager, audio);
    audio->AwakeFromLoad(0);
}

// A short mono clip; it sounds until stopped because the cases never mix.
void AddClip()
{
    AudioManager& audio = *static_cast<AudioManager*>(GetManagerIfExists(ManagerContext::kAudioManager));
    std::vector<uint8_t> encoded = AudioKitTest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
        AudioKitTest::Constant(441, 1, 0.5f));
    AudioClip* clip = NewObject<AudioClip>();
    AudioKit::CreateSoundInfo info = {};
    info.length = unsigned(encoded.size());
    AudioKit::Sound* probe = nullptr;
    if (audio.GetSystem()->createSound(reinterpret_cast<const char*>(encoded.data()),
            AudioKit::kModeOpenMemory | AudioKit::kModeCreateStream, &info, &probe) == AudioKit::kOK)
    {
        probe->getFormat(&clip->m_Type, nullptr, nullptr, nullptr);
        probe->release();
    }
    clip->SetAudioData(encoded.data(), encoded.size());
    clip->m_3D = false;
    clip->AwakeFromLoad(0);
    AddGameResource("roomclips/short", clip);
}

void AddMovieShaders()
{
    for (const char* name : { "Texture", "Colour", "Override", "Mask" })
    {
        Shader* shader = NewObject<Shader>();
        shader->SetScript(ReadFile(std::string(ORVEX_SWF_SHADERS) + "/" + name + ".shader"));
        shader->SetName(name);
        AddGameResource(Lower(std::string("swfplayer/shaders/") + name), shader);
    }
}

// Every room's movie path answers with the same room movie.
void AddRoomMovies()
{
    std::string bytes = ReadFile(std::string(ORVEX_ROOM_MOVIE) + "/room.bytes");
    std::string png = ReadFile(std::string(ORVEX_ROOM_MOVIE) + "/room_atlas.png");
    TextAsset* text = NewObject<TextAsset>();
    text->SetName("room");
    text->AssignScriptText(bytes);
    Texture2D* atlas = NewObject<Texture2D>();
    uint8_t* temporary = nullptr;
    LoadPNGIntoTexture(*atlas, reinterpret_cast<const uint8_t*>(png.data()), png.size(), false, &temporary);
    std::free(temporary);
    for (const char* room : { "porch", "tatami", "attic", "kitchen", "greenhouse", "library", "bath", "rooftop", "moon" })
    {
        std::string path = std::string("rooms/") + room + "/" + room;
        AddGameResource(path, text);
        AddGameResource(path + "_atlas", atlas);
    }
}

void HostSeed(int seed) { GetScriptingRandomGenerator().SetSeed(static_cast<uint32_t>(seed)); }
}

void RegisterRoomSuiteClasses()
{
    RegisterUiKitTestClasses();
    RegisterClass<AudioManager>();
    RegisterClass<AudioClip>();
    RegisterClass<AudioBehaviour>();
}

void EnsureRoomScene()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    EnsureUiKitScene();
    StartAudio();
    AddClip();
    AddMovieShaders();
    AddRoomMovies();
    RegisterTagName(kFirstUserTag + 1, "Kelmar");
    RegisterTagName(kFirstUserTag + 2, "Obasan");
    // The analytics façades act on the device only.
    SetRuntimePlatformAnswer(0);
    mono_add_internal_call("RoomFixtures.RoomHost::Seed", reinterpret_cast<const void*>(&HostSeed));
}
