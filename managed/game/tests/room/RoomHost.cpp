// The room suite's host beyond the widget kit's: audio for the sound player (clips that
// keep sounding until a case stops them, since nothing mixes), the movie player's shaders,
// the room's movie under every room's path, and the scripts' random numbers seeded by the
// cases.
#include "managed/game/tests/room/RoomHost.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <unistd.h>

#include "Platform/AnalyticsClient/AnalyticsClient.h"
#include "plugins/PluginEntryPoints.h"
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
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "managed/game/GameScriptOrder.h"
#include "managed/game/tests/GameAudioSupport.h"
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

// A short clip; it sounds until stopped because the cases never mix.
void AddClip()
{
    AudioManager* audio = StartTestAudio();
    AddGameResource("roomclips/short", LevelClip(*audio, 441));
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
    std::vector<std::string> paths;
    for (const char* room : { "porch", "tatami", "attic", "kitchen", "greenhouse", "library", "bath", "rooftop", "moon" })
        paths.push_back(std::string("rooms/") + room + "/" + room);
    AddMovieResources(ORVEX_ROOM_MOVIE, "room", paths);
}

// The scripts the rooms add carry the game bundle's execution orders, so the suites' rooms
// update in the game's order: each ordered class's script asset, found or made.
void UseGameScriptOrders()
{
    MonoManager& manager = GetMonoManager();
    for (const GameScriptOrder& order : kGameScriptOrders)
        for (int i = 0; i < manager.GetScriptImageCount(); ++i)
        {
            MonoImage* image = manager.GetScriptImage(i);
            MonoClass* klass = image ? mono_class_from_name(image, "", order.className) : nullptr;
            if (klass == nullptr)
                continue;
            MonoScript* script = manager.FindScriptByClass(klass);
            if (script == nullptr)
                script = CreateMonoScriptFromClass(klass);
            if (script)
                script->SetExecutionOrder(order.executionOrder);
        }
}

const int kDevicePlatform = 8;

std::filesystem::path AnalyticsStore()
{
    return std::filesystem::temp_directory_path() / ("orvex-room-host-hits-" + std::to_string(::getpid()) + ".sqlite");
}

void KeepAnalyticsHitsHere()
{
    std::filesystem::remove(AnalyticsStore());
    AnalyticsTrackerClient::SharedTracker().Configure(AnalyticsStore().string(), "http://127.0.0.1:1/collect");
    // What the entry points report here is expected: no session started, nothing collecting.
    SetPluginLogSink([](const std::string&) {});
    std::atexit([] {
        std::filesystem::remove(AnalyticsStore());
    });
}

void HostSeed(int seed) { GetScriptingRandomGenerator().SetSeed(static_cast<uint32_t>(seed)); }
void HostScriptFrame(float seconds) { RunGameFrame(seconds); }
}

void LoadWrittenMovie(const std::string& folder, const std::string& name, TextAsset*& text, Texture2D*& atlas)
{
    text = NewObject<TextAsset>();
    text->SetName(name.c_str());
    text->AssignScriptText(ReadFile(folder + "/" + name + ".bytes"));
    std::string png = ReadFile(folder + "/" + name + "_atlas.png");
    atlas = NewObject<Texture2D>();
    uint8_t* temporary = nullptr;
    LoadPNGIntoTexture(*atlas, reinterpret_cast<const uint8_t*>(png.data()), png.size(), false, &temporary);
    std::free(temporary);
    atlas->SetName((name + "_atlas").c_str());
    atlas->UpdateImageData();
}

void AddMovieResources(const std::string& folder, const std::string& name, const std::vector<std::string>& paths)
{
    TextAsset* text = nullptr;
    Texture2D* atlas = nullptr;
    LoadWrittenMovie(folder, name, text, atlas);
    for (const std::string& path : paths)
    {
        AddGameResource(path, text);
        AddGameResource(path + "_atlas", atlas);
    }
}

void RegisterRoomSuiteClasses()
{
    // The kit's classes include the audio manager and clip already: registering them twice logs.
    RegisterUiKitTestClasses();
    RegisterClass<AudioBehaviour>();
}

void EnsureRoomScene()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    EnsureUiKitScene();
    AddClip();
    AddMovieShaders();
    AddRoomMovies();
    UseGameScriptOrders();
#ifdef ORVEX_GUIDE_MOVIE
    // Suites whose scenes carry the tutorial's guide.
    AddMovieResources(ORVEX_GUIDE_MOVIE, "guide", { "guide/guide" });
#endif
    RegisterTagName(kFirstUserTag + 1, "Kelmar");
    RegisterTagName(kFirstUserTag + 2, "Obasan");
    // The host answers as the device, so that the kit's dispatcher takes touches only: in the
    // editor it would also take the mouse events the touches emulate, and every tap would
    // count twice. The analytics façades act on the device too; their hits stay in a store of
    // this process's own and are sent nowhere.
    SetRuntimePlatformAnswer(kDevicePlatform);
    KeepAnalyticsHitsHere();
    mono_add_internal_call("RoomFixtures.RoomHost::Seed", reinterpret_cast<const void*>(&HostSeed));
    mono_add_internal_call("RoomFixtures.RoomHost::ScriptFrame", reinterpret_cast<const void*>(&HostScriptFrame));
}

void ExpectNoScriptErrorsLogged()
{
    for (const CapturedLogEntry& entry : CapturedLog())
    {
        std::string text = entry.message;
        bool failure = text.find("Exception") != std::string::npos || text.find("rror") != std::string::npos;
        EXPECT_FALSE(failure) << text;
    }
}
