// The notice suite's host beyond the room suite's: particle systems (their playing and
// emission states read back for the cases), the notice movie under its resource path and a
// way for the cases to put objects they made into the resource table.
#include "managed/game/tests/notice/NoticeHost.h"

#include <cctype>

#include <mono/metadata/loader.h>

#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Mono/MonoUtility.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
// The resource table holds its paths in lower case.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void HostAddResource(MonoString* path, MonoObject* object)
{
    AddGameResource(Lower(MonoStringToCpp(path)), ManagedWrapperToObject(object, Object::GetClassIDStatic()));
}

void HostRemoveResource(MonoString* path) { RemoveGameResource(Lower(MonoStringToCpp(path))); }

// Bit 0: playing; bit 1: emitting.
int HostParticleState(MonoObject* system)
{
    ParticleSystem& particles = ManagedWrapperToObjectOrRaise<ParticleSystem>(system);
    return (particles.IsPlaying() ? 1 : 0) | (particles.GetEmissionModule().GetEnabled() ? 2 : 0);
}
}

void RegisterNoticeSuiteClasses()
{
    RegisterRoomSuiteClasses();
    RegisterClass<ParticleSystemRenderer>();
    RegisterClassWithCallbacks<ParticleSystem>();
}

void EnsureNoticeScene()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    EnsureRoomScene();
    AddMovieResources(ORVEX_NOTICE_MOVIE, "notice", { "notice/notice" });
    mono_add_internal_call("NoticeFixtures.NoticeHost::AddResource", reinterpret_cast<const void*>(&HostAddResource));
    mono_add_internal_call("NoticeFixtures.NoticeHost::RemoveResource", reinterpret_cast<const void*>(&HostRemoveResource));
    mono_add_internal_call("NoticeFixtures.NoticeHost::ParticleState", reinterpret_cast<const void*>(&HostParticleState));
}
