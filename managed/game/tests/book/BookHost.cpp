// The book and options suites' host beyond the room's: resources made by the cases, and
// the URLs the platform was asked to open.
#include "managed/game/tests/book/BookHost.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <mono/metadata/loader.h>

#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
// Registers a case's asset under the lower-cased path through AddGameResource, the spelling in
// which the table keeps its paths.
void HostAddResource(MonoString* path, MonoObject* asset)
{
    std::string key = MonoStringToCpp(path);
    // The unsigned char parameter matters: std::tolower is undefined for a negative char, which
    // bytes of non-ASCII text can be. "Book/Page1" becomes "book/page1".
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A wrapper that yields no native object is skipped, so the table gets no null entry.
    if (Object* object = ScriptingWrapperToObject(asset))
        AddGameResource(key, object);
}

int HostOpenedUrlCount() { return static_cast<int>(UIApplication::SharedApplication().GetOpenedURLs().size()); }

MonoString* HostOpenedUrl(int index)
{
    const std::vector<std::string>& urls = UIApplication::SharedApplication().GetOpenedURLs();
    // With two URLs opened, 0 and 1 give their text, while -1 and 2 give an empty string instead
    // of reading outside the vector.
    return MonoStringNew(index >= 0 && index < static_cast<int>(urls.size()) ? urls[index].c_str() : "");
}
}

void EnsureBookScene()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    EnsureRoomScene();
    // The runtime binds by this "Namespace.Class::Method" text, so it must change together with
    // the managed declaration.
    mono_add_internal_call("BookFixtures.BookHost::AddResource", reinterpret_cast<const void*>(&HostAddResource));
    mono_add_internal_call("BookFixtures.BookHost::OpenedUrlCount", reinterpret_cast<const void*>(&HostOpenedUrlCount));
    mono_add_internal_call("BookFixtures.BookHost::OpenedUrl", reinterpret_cast<const void*>(&HostOpenedUrl));
}
