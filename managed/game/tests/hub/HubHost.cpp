/*
 * Prepares the scene of the hub suite on top of the room suite's: it loads the hub movie into the
 * resource table, adds a tag and lets managed cases ask for the last URL opened. EnsureHubScene
 * does this once per process, and the URL call reads the application's list afresh each time.
 */
#include "managed/game/tests/hub/HubHost.h"

#include <string>
#include <vector>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Platform/UIKit/UIApplication.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/TextAsset.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
void AddHubMovie()
{
    TextAsset* text = nullptr;
    Texture2D* atlas = nullptr;
    LoadWrittenMovie(ORVEX_HUB_MOVIE, "hub", text, atlas);
    AddGameResource("hub/hub", text);
    AddGameResource("hub/hub_atlas", atlas);
}

MonoString* HostLastOpenedUrl()
{
    const std::vector<std::string>& urls = UIApplication::SharedApplication().GetOpenedURLs();
    // With no URL opened the case gets an empty string, as back() on an empty vector is undefined.
    return reinterpret_cast<MonoString*>(GameString(urls.empty() ? std::string() : urls.back()));
}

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
    // Offsets 1 and 2 after kFirstUserTag are taken by EnsureRoomScene, so this tag uses 3.
    RegisterTagName(kFirstUserTag + 3, "Placeholder");
    mono_add_internal_call("HubFixtures.HubHost::LastOpenedUrl", reinterpret_cast<const void*>(&HostLastOpenedUrl));
}
