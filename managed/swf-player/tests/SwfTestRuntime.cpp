/*
 * Builds the player's test host on top of the shared game test runtime and forwards most calls to
 * it. Start-up hands over the bundle, the test assembly and a callback for extra classes, then
 * creates the render manager and scene, loads the shaders into the resource table and records
 * which assemblies are loaded. After that, tests add fixture movies, run managed cases and step
 * frames through the functions at the end. Objects can only be produced once their classes are
 * registered, so nothing is created before the shared runtime has started.
 */
#include "managed/swf-player/tests/SwfTestEnvironment.h"

#include <fstream>
#include <set>
#include <sstream>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/Shader.h"
#include "managed/game/tests/GameTestRuntime.h"

#include <mono/metadata/assembly.h>

// Used only when ORVEX_SWF_FULL_AOT is set, so other builds link without a definition of it.
void RegisterSwfTestAotModules();

namespace
{
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::string ReadFile(const std::string& path)
{
    // A file that can't be opened gives an empty string, with no error raised here.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What the movie player draws with, plays through and takes input from, beyond the shared
// host's classes.
void RegisterSwfClasses()
{
    // Base classes stand before the classes derived from them, as Renderer before MeshRenderer and
    // Collider before BoxCollider; keep that order when adding one.
    RegisterClassWithCallbacks<Camera>();
    RegisterClass<RenderManager>();
    RegisterClass<Scene>();
    RegisterClass<Mesh>();
    RegisterClassWithCallbacks<Renderer>();
    RegisterClassWithCallbacks<MeshRenderer>();
    RegisterClassWithCallbacks<MeshFilter>();
    RegisterClass<AudioManager>();
    RegisterClass<AudioClip>();
    RegisterClass<AudioBehaviour>();
    RegisterClassWithCallbacks<AudioListener>();
    RegisterClassWithCallbacks<AudioSource>();
    RegisterClassWithCallbacks<PhysicsManager>();
    RegisterClassWithCallbacks<Collider>();
    RegisterClass<BoxCollider>();
    RegisterClass<InputManager>();
}

void AddPlayerShaders()
{
    for (const char* name : { "texture", "colour", "override", "mask" })
    {
        Shader* shader = NewObject<Shader>();
        std::string file = std::string(name);
        // The files start with a capital and the resource paths are lower case: "texture" is read
        // from Texture.shader and stored at "swfplayer/shaders/texture".
        file[0] = static_cast<char>(toupper(file[0]));
        shader->SetScript(ReadFile(std::string(ORVEX_SWF_SHADER_DIR) + "/" + file + ".shader"));
        AddSwfResource(std::string("swfplayer/shaders/") + name, shader);
    }
}
}

namespace
{
std::set<std::string> LoadedAssemblyNames()
{
    std::set<std::string> names;
    // The callback captures nothing, as a C function pointer requires, and reaches the set through
    // the user data pointer.
    mono_assembly_foreach(
        [](void* assembly, void* out) {
            const char* name = mono_assembly_name_get_name(mono_assembly_get_name(static_cast<MonoAssembly*>(assembly)));
            // A null name is stored as "", because a std::string can't be built from a null
            // pointer.
            static_cast<std::set<std::string>*>(out)->insert(name ? name : "");
        },
        &names);
    return names;
}

// Stays empty until the set-up has succeeded, so WasSwfAssemblyLoadedAtStart answers false before
// that.
std::set<std::string> gAssembliesAtStart;
}

// Walks the loaded assemblies anew on each call, so an assembly that a case loads later shows up
// here but not in the start set.
bool IsSwfAssemblyLoaded(const char* name) { return LoadedAssemblyNames().count(name) != 0; }
bool WasSwfAssemblyLoadedAtStart(const char* name) { return gAssembliesAtStart.count(name) != 0; }

bool StartSwfRuntime(std::string& error)
{
    GameTestRuntimeOptions options;
    options.bundleDir = ORVEX_SWF_TEST_BUNDLE;
    options.testAssembly = "OrvexSwfPlayerTests.dll";
    options.fixtureNamespace = "SwfFixtures";
#if ORVEX_SWF_FULL_AOT
    options.registerAotModules = RegisterSwfTestAotModules;
#else
    // Without full ahead-of-time code there are no modules to register, and the runtime has to be
    // told so as well.
    options.registerAotModules = nullptr;
    options.aheadOfTime = false;
#endif
    // Passed as a callback so that the registration happens during the start, before NewObject
    // below asks for a RenderManager and a Scene.
    options.registerMoreClasses = RegisterSwfClasses;
    // On failure the reason is already in error, and none of the steps below may run without a
    // runtime.
    if (!StartGameTestRuntime(options, error))
        return false;
    RenderManager* render = NewObject<RenderManager>();
    render->SetWindowRect(Rectf(0, 0, 640, 960));
    SetManagerByIndex(ManagerContext::kRenderManager, render);
    SetManagerByIndex(ManagerContext::kScene, NewObject<Scene>());
    AddPlayerShaders();
    // Taken last, so that it also holds what the steps above caused to be loaded.
    gAssembliesAtStart = LoadedAssemblyNames();
    return true;
}

void AddSwfFixtureMovies(std::initializer_list<const char*> movies)
{
    for (const char* movie : movies)
    {
        // Folder and file share the movie's name: "timeline" gives "timeline/timeline", read from
        // that path plus ".bytes", with its atlas at "timeline/timeline_atlas".
        std::string path = std::string(movie) + "/" + movie;
        TextAsset* text = NewObject<TextAsset>();
        text->SetName(movie);
        text->AssignScriptText(ReadFile(std::string(ORVEX_SWF_MOVIES) + "/" + path + ".bytes"));
        Texture2D* atlas = NewObject<Texture2D>();
        atlas->SetName((path + "_atlas").c_str());
        atlas->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        AddSwfResource(path, text);
        AddSwfResource(path + "_atlas", atlas);
    }
}

// Builds the paths by the same rule as AddSwfFixtureMovies; a change to one has to be made in
// both.
void RemoveSwfFixtureMovies(std::initializer_list<const char*> movies)
{
    for (const char* movie : movies)
    {
        std::string path = std::string(movie) + "/" + movie;
        RemoveSwfResource(path);
        RemoveSwfResource(path + "_atlas");
    }
}

void AddSwfResource(const std::string& path, Object* asset) { AddGameResource(path, asset); }
void RemoveSwfResource(const std::string& path) { RemoveGameResource(path); }
MonoObject* SwfWrapper(Object* object) { return GameWrapper(object); }
MonoObject* SwfString(const std::string& text) { return GameString(text); }
MonoObject* CallSwfFixture(const char* className, const char* method, void** arguments)
{
    return CallGameFixture(className, method, arguments);
}
std::string RunSwfCase(const char* className, const char* method, void** arguments)
{
    return RunGameCase(className, method, arguments);
}
void AdvanceSwfTestClock(double seconds) { AdvanceGameTestClock(seconds); }
// Routines that wait for the fixed-rate update resume at the end of the frame.
void RunSwfFrame(double seconds)
{
    RunGameFrame(seconds);
    // Runs once per call, however long the frame is: 0.25 s gets one such update here, just as
    // 0.02 s does.
    GetDelayedCallManager().Update(kDelayedCallFixedStep);
}
