#pragma once
// One runtime per test process, full ahead-of-time as on the device, with the engine
// API, the movie player and the player's test scripts loaded, an OpenGL ES 2 device,
// a 640 × 960 screen and a resource table holding the player's four shaders. Cases
// are static methods of SwfFixtures.<class> that return "" or the list of what failed.

#include <initializer_list>
#include <string>

#include "Runtime/Mono/tests/ScriptTestSupport.h"

struct _MonoObject;
class Object;

// The whole set-up; false with the reason when a part of it fails.
bool StartSwfRuntime(std::string& error);
// "" or the failures a case returns; the raised exception when it raises one.
std::string RunSwfCase(const char* className, const char* method, void** arguments = nullptr);
_MonoObject* CallSwfFixture(const char* className, const char* method, void** arguments = nullptr);
void AdvanceSwfTestClock(double seconds);
// Whether the runtime holds an assembly of that name now, and whether it did when the set-up ended.
bool IsSwfAssemblyLoaded(const char* name);
bool WasSwfAssemblyLoadedAtStart(const char* name);
// The script part of one player-loop frame after the clock moved by `seconds`.
void RunSwfFrame(double seconds);

// Resource paths (lower case) of the test's resource table.
void AddSwfResource(const std::string& path, Object* asset);
void RemoveSwfResource(const std::string& path);
_MonoObject* SwfWrapper(Object* object);
// Fixture movies written by the build ("timeline", "shared", ...) under their resource
// paths, each with a 32 x 32 atlas.
void AddSwfFixtureMovies(std::initializer_list<const char*> movies);
void RemoveSwfFixtureMovies(std::initializer_list<const char*> movies);
_MonoObject* SwfString(const std::string& text);
