#include "managed/swf-player/tests/SwfTestEnvironment.h"

#include <mono/jit/jit.h>

#include <fstream>
#include <sstream>

#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"

void RegisterSwfTestAotModules();

namespace
{
MonoManager* gManager = nullptr;
ResourceManager* gResources = nullptr;
ManualTimeClock gClock;
std::string gLastFailure;
GLContextFixture gGL;

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}

void AddSwfResource(const std::string& path, Object* asset)
{
    gResources->m_Container.insert({ path, PPtr<Object>::FromInstanceID(asset->GetInstanceID()) });
}

void RemoveSwfResource(const std::string& path) { gResources->m_Container.erase(path); }

void AddSwfFixtureMovies(std::initializer_list<const char*> movies)
{
    for (const char* movie : movies)
    {
        std::string path = std::string(movie) + "/" + movie;
        std::ifstream in(std::string(ORVEX_SWF_MOVIES) + "/" + path + ".bytes", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        TextAsset* text = NewObject<TextAsset>();
        text->SetName(movie);
        text->AssignScriptText(bytes.str());
        Texture2D* atlas = NewObject<Texture2D>();
        atlas->SetName((path + "_atlas").c_str());
        atlas->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        AddSwfResource(path, text);
        AddSwfResource(path + "_atlas", atlas);
    }
}

void RemoveSwfFixtureMovies(std::initializer_list<const char*> movies)
{
    for (const char* movie : movies)
    {
        std::string path = std::string(movie) + "/" + movie;
        RemoveSwfResource(path);
        RemoveSwfResource(path + "_atlas");
    }
}

MonoObject* SwfWrapper(Object* object) { return ObjectToManagedWrapper(object); }

MonoObject* SwfString(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str()));
}

bool StartSwfRuntime(std::string& error)
{
    SetCurrentDirectory(std::string(ORVEX_SWF_TEST_BUNDLE) + "/Data");
    StartCapturing();
    RegisterScriptTestClasses([] {
        RegisterClass<ResourceManager>();
        RegisterClass<AssetBundle>();
        RegisterClass<Shader>();
        RegisterClass<Material>();
        RegisterClass<Texture>();
        RegisterClass<Texture2D>();
        RegisterClass<ScriptMapper>();
        RegisterClassWithCallbacks<Camera>();
        RegisterClass<RenderManager>();
        RegisterClass<Scene>();
        RegisterClass<Mesh>();
        RegisterClassWithCallbacks<Renderer>();
        RegisterClassWithCallbacks<MeshRenderer>();
        RegisterClassWithCallbacks<MeshFilter>();
    });
    RegisterDefaultTagsAndLayers();
    InstallManualTimeManagers(gClock);

    if (!gGL.Create(kEAGLRenderingAPIOpenGLES2))
    {
        error = "no OpenGL ES 2 context";
        return false;
    }
    SetGfxDevice(CreateGfxDeviceGLES20());
    Tintscape::InitializeLibrary();
    ScreenManager* screen = new ScreenManager();
    screen->SetCurrentSize(640, 960);
    SetScreenManager(screen);
    RenderManager* render = NewObject<RenderManager>();
    render->SetWindowRect(Rectf(0, 0, 640, 960));
    SetManagerByIndex(ManagerContext::kRenderManager, render);
    SetManagerByIndex(ManagerContext::kScene, NewObject<Scene>());
    SetManagerByIndex(ManagerContext::kScriptMapper, NewObject<ScriptMapper>());
    gResources = NewObject<ResourceManager>();
    SetManagerByIndex(ManagerContext::kResourceManager, gResources);
    for (const char* name : { "texture", "colour", "override", "mask" })
    {
        Shader* shader = NewObject<Shader>();
        std::string file = std::string(name);
        file[0] = static_cast<char>(toupper(file[0]));
        shader->SetScript(ReadText(std::string(ORVEX_SWF_SHADER_DIR) + "/" + file + ".shader"));
        AddSwfResource(std::string("swfplayer/shaders/") + name, shader);
    }

#if ORVEX_SWF_FULL_AOT
    mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
    RegisterSwfTestAotModules();
#endif
    SetExportBindingsRegistration(InitializeExportBindings);
    std::string managed = std::string(ORVEX_SWF_TEST_BUNDLE) + "/Data/Managed";
    if (!InitializeMonoRuntime({ managed }, managed))
    {
        error = "the managed runtime does not start";
        return false;
    }
    gManager = NewObject<MonoManager>();
    gManager->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexSwfPlayerTests.dll", "OrvexSwfPlayer.dll" };
    if (gManager->ReloadAssembly(gManager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
    {
        error = "the assemblies do not load";
        return false;
    }
    ClearCaptured();
    return true;
}

MonoObject* CallSwfFixture(const char* className, const char* method, void** arguments)
{
    MonoImage* image = gManager->GetScriptImage(MonoManager::kFirstScriptAssembly);
    MonoClass* klass = mono_class_from_name(image, "SwfFixtures", className);
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
    if (found == nullptr)
    {
        gLastFailure = std::string("no method ") + className + "." + method;
        return nullptr;
    }
    MonoObject* raised = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments, &raised);
    if (raised)
    {
        MonoObject* inner = nullptr;
        MonoString* text = mono_object_to_string(raised, &inner);
        gLastFailure = std::string(className) + "." + method + " raised " + MonoStringToCpp(text);
        return nullptr;
    }
    return result;
}

std::string RunSwfCase(const char* className, const char* method, void** arguments)
{
    MonoObject* result = CallSwfFixture(className, method, arguments);
    return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : gLastFailure;
}

void AdvanceSwfTestClock(double seconds) { gClock.now += seconds; }

void RunSwfFrame(double seconds)
{
    gClock.now += seconds;
    GetTimeManager().UpdateClocks();
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    GetLateBehaviourManager().Update();
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    GetDelayedCallManager().Update(kDelayedCallFrameEnd);
}

