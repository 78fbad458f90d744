#include "managed/game/tests/hub/HubHost.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Platform/UIKit/UIApplication.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/TextAsset.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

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

void AddHubMovie()
{
    TextAsset* text = NewObject<TextAsset>();
    text->SetName("hub");
    text->AssignScriptText(ReadFile(std::string(ORVEX_HUB_MOVIE) + "/hub.bytes"));
    std::string png = ReadFile(std::string(ORVEX_HUB_MOVIE) + "/hub_atlas.png");
    Texture2D* atlas = NewObject<Texture2D>();
    uint8_t* temporary = nullptr;
    LoadPNGIntoTexture(*atlas, reinterpret_cast<const uint8_t*>(png.data()), png.size(), false, &temporary);
    std::free(temporary);
    atlas->SetName("hub_atlas");
    atlas->UpdateImageData();
    AddGameResource("hub/hub", text);
    AddGameResource("hub/hub_atlas", atlas);
}

MonoString* HostLastOpenedUrl()
{
    const std::vector<std::string>& urls = UIApplication::SharedApplication().GetOpenedURLs();
    return reinterpret_cast<MonoString*>(GameString(urls.empty() ? std::string() : urls.back()));
}


void HostPlatform(int platform) { SetRuntimePlatformAnswer(platform); }
}

void RegisterHubSuiteClasses() { RegisterRoomSuiteClasses(); }

void EnsureHubScene()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    EnsureRoomScene();
    AddHubMovie();
    RegisterTagName(kFirstUserTag + 3, "Placeholder");
    mono_add_internal_call("HubFixtures.HubHost::LastOpenedUrl", reinterpret_cast<const void*>(&HostLastOpenedUrl));
    mono_add_internal_call("HubFixtures.HubHost::Platform", reinterpret_cast<const void*>(&HostPlatform));
}
