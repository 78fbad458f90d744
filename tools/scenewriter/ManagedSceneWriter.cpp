/*
 * Runs static managed methods inside a tool process and turns the objects they return into lists
 * of native objects and scripts for writing. InitializeWritingObjectModel has to run first,
 * because StartManagedWriting produces managers from the registered classes before and after it
 * brings up the runtime. Builders then run through InvokeBuilder, whose results
 * CollectSceneHierarchy flattens and CollectSceneScripts reduces to their scripts.
 * InstantiateScriptComponents gives script components the managed instances they still lack. All
 * of this shares one started flag and one Mono manager per process, and failures come back as
 * false with a text in `error`.
 */
#include "tools/scenewriter/ManagedSceneWriter.h"

#include <algorithm>
#include <filesystem>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Becomes true only after the assemblies have loaded, and is never cleared. Everything that calls
// into managed code checks it first.
bool gStarted = false;
// Null until the start succeeds. Kept apart from the manager table so that
// ReinstateWritingMonoManager can put it back in its slot.
MonoManager* gMonoManager = nullptr;

// Every global slot the managed API may ask for holds a manager; the Mono manager is the
// one made with the tool's assembly list.
void InstallMissingGlobalManagers()
{
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = GetManagerTable().m_ManagerClassIDs[slot];
        // A class ID of -1 marks a slot without a class. Slots already filled are left alone, so
        // managers set up earlier keep their settings.
        if (classID == -1 || slot == ManagerContext::kMonoManager || GetManagerByIndex(slot))
            continue;
        if (Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault))
        {
            // Reset gives the manager its default values before the table makes it visible to
            // others.
            manager->Reset();
            SetManagerByIndex(slot, manager);
        }
    }
}

// Splits at the last dot: "A.B.C" gives "A.B" and "C", and "Main" gives an empty namespace. A name
// ending in a dot leaves no class name and is refused.
bool SplitClassName(const std::string& full, std::string& nameSpace, std::string& name)
{
    const size_t dot = full.rfind('.');
    nameSpace = dot == std::string::npos ? "" : full.substr(0, dot);
    name = dot == std::string::npos ? full : full.substr(dot + 1);
    return !name.empty();
}

// Gives null for a null wrapper, for a wrapper without a native object, and for an object that is
// not a game object. Callers need only one test.
GameObject* GameObjectOfWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper));
    return object ? ObjectCast<GameObject>(object) : nullptr;
}

std::string ExceptionText(MonoObject* exception)
{
    MonoObject* inner = nullptr;
    // The managed ToString may itself raise. That second exception lands in `inner`, and the fixed
    // text is used instead.
    MonoString* text = mono_object_to_string(exception, &inner);
    return text && !inner ? MonoStringToCpp(text) : "an exception";
}

// Lists an object, then its components, then each child's subtree, so parents come before
// children. kDontSave on a game object drops its whole subtree, while on a component it drops that
// component alone.
void CollectGameObject(GameObject& go, std::vector<Object*>& out)
{
    if (go.GetHideFlags() & kDontSave)
        return;
    out.push_back(&go);
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component && !(component->GetHideFlags() & kDontSave))
            out.push_back(component);
    }
    if (Transform* transform = go.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                CollectGameObject(child->GetGameObject(), out);
}
}

void InitializeWritingObjectModel()
{
    // A tool writing several bundles calls this for each; classes register and initialise once
    // a process (a second registration is an error, and the physics kit starts only once).
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    // Registration comes first since the later calls work on the registered classes.
    // InitializeManagerClassIDsGlobal sets up the class IDs that InstallMissingGlobalManagers
    // reads.
    RegisterAllClassesList();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeManagerClassIDsGlobal();
    RegisterDefaultTagsAndLayers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
}

bool StartManagedWriting(const ManagedWritingOptions& options, std::string& error)
{
    if (gStarted)
    {
        error = "the managed runtime already runs";
        return false;
    }
    // Made absolute before the current folder changes below; a relative path would afterwards
    // resolve against the data folder itself.
    const std::string data = std::filesystem::absolute(options.dataFolder).lexically_normal().string();
    const std::string managed = AppendPathName(data, "Managed");
    if (!IsDirectoryCreated(managed))
    {
        error = "no assemblies in " + managed;
        return false;
    }
    // The Mono manager finds its assemblies under "Managed/" of the current folder.
    SetHostBundlePath(DeleteLastPathNameComponent(data));
    SetCurrentDirectory(data);
    // The requested screen size applies only when no screen manager exists yet; an existing one
    // keeps its own size.
    if (GetScreenManagerPtr() == nullptr)
    {
        ScreenManager* screen = new ScreenManager();
        screen->SetCurrentSize(options.screenWidth, options.screenHeight);
        SetScreenManager(screen);
    }
    InstallMissingGlobalManagers();

    SetExportBindingsRegistration(InitializeExportBindings);
    if (!InitializeMonoRuntime({ managed }, managed))
    {
        error = "the managed runtime does not start";
        return false;
    }
    // InstallMissingGlobalManagers skipped this slot on purpose. The assembly names must be set
    // before ReloadAssembly, which loads from that list.
    MonoManager* mono = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
    mono->GetAssemblyNames() = options.assemblyNames;
    SetManagerByIndex(ManagerContext::kMonoManager, mono);
    if (mono->ReloadAssembly(mono->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
    {
        error = "the assemblies in " + managed + " do not load";
        return false;
    }
    // Published last, so a failed start leaves both globals unset and the builders keep refusing
    // to run.
    gMonoManager = mono;
    gStarted = true;
    return true;
}

bool IsManagedWritingStarted() { return gStarted; }

// Called before managed code runs, because the slot may hold another Mono manager by then. Does
// nothing until the start has succeeded.
void ReinstateWritingMonoManager()
{
    if (gMonoManager)
        SetManagerByIndex(ManagerContext::kMonoManager, gMonoManager);
}

bool LoadBuilderAssembly(const std::string& path, std::string& error)
{
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // The final false opens the assembly for execution and not for reflection only.
    if (gStarted && mono_assembly_open_full(path.c_str(), &status, false) != nullptr)
        return true;
    error = gStarted ? "the builder assembly " + path + " does not load" : "the managed runtime does not run";
    return false;
}

namespace
{
// Runs the static builder and hands each object it returns (one, or each of an array) to
// `take`, which answers false for one that is not the `kind` of object asked for.
template<class Take>
bool InvokeBuilder(const std::string& className, const std::string& method, const char* kind, std::string& error, Take take)
{
    const std::string where = className + "." + method;
    std::string nameSpace, name;
    // A runtime that is not started, a malformed name and an unknown class all give null here, and
    // so end in the same error as a missing method.
    MonoClass* klass = gStarted && SplitClassName(className, nameSpace, name)
                           ? FindClassInAllAssemblies(nameSpace.c_str(), name.c_str()) : nullptr;
    MonoMethod* builder = klass ? mono_class_get_method_from_name(klass, method.c_str(), 0) : nullptr;
    // Only a static method without parameters will do, since the invocation passes neither an
    // object nor arguments.
    if (builder == nullptr || (mono_method_get_flags(builder, nullptr) & MONO_METHOD_ATTR_STATIC) == 0)
    {
        error = "no static builder " + where + "()";
        return false;
    }
    ReinstateWritingMonoManager();
    MonoObject* exception = nullptr;
    // Wake-up is held back while the builder assembles its objects. Passing `exception` makes the
    // invoke return instead of letting the exception escape, so the suspension is lifted on the
    // error path as well.
    MonoBehaviour::SetWakeUpSuspended(true);
    MonoObject* result = mono_runtime_invoke(builder, nullptr, nullptr, &exception);
    MonoBehaviour::SetWakeUpSuspended(false);
    if (exception)
    {
        error = where + " raised " + ExceptionText(exception);
        return false;
    }
    std::vector<MonoObject*> returned;
    MonoClass* resultClass = result ? mono_object_get_class(result) : nullptr;
    // Only a one-dimensional array is unpacked. Anything else counts as one object, including a
    // null result, which `take` then refuses.
    if (resultClass && mono_class_get_rank(resultClass) == 1)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(result);
        for (uintptr_t i = 0; i < mono_array_length(array); ++i)
            returned.push_back(mono_array_get(array, MonoObject*, i));
    }
    else
    {
        returned.push_back(result);
    }
    // An empty array is a failure, just like a refused object. After the first refusal `take` is
    // not called again.
    bool taken = !returned.empty();
    for (MonoObject* wrapper : returned)
        taken = taken && take(wrapper);
    if (!taken)
        error = where + " returned no " + kind;
    return taken;
}
}

bool RunSceneBuilder(const std::string& className, const std::string& method, std::vector<GameObject*>& roots,
                     std::string& error)
{
    // Collected locally first: if one of three objects is refused, `roots` stays as it was instead
    // of gaining a partial list.
    std::vector<GameObject*> built;
    bool ok = InvokeBuilder(className, method, "game object", error, [&built](MonoObject* wrapper) {
        built.push_back(GameObjectOfWrapper(wrapper));
        return built.back() != nullptr;
    });
    if (!ok)
        return false;
    roots.insert(roots.end(), built.begin(), built.end());
    return true;
}

bool RunObjectBuilder(const std::string& className, const std::string& method, std::vector<Object*>& objects,
                      std::string& error)
{
    std::vector<Object*> built;
    bool ok = InvokeBuilder(className, method, "engine object", error, [&built](MonoObject* wrapper) {
        // Any wrapper with a native object behind it is accepted, whatever its class, whereas
        // RunSceneBuilder insists on game objects.
        built.push_back(wrapper ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper)) : nullptr);
        return built.back() != nullptr;
    });
    if (!ok)
        return false;
    objects.insert(objects.end(), built.begin(), built.end());
    return true;
}

// Null roots are skipped but duplicates are not removed, so no root may lie within the hierarchy
// of another or its objects would be listed twice.
std::vector<Object*> CollectSceneHierarchy(const std::vector<GameObject*>& roots)
{
    std::vector<Object*> objects;
    for (GameObject* root : roots)
        if (root)
            CollectGameObject(*root, objects);
    return objects;
}

// Lists each script once, in order of first use, however many components share it. It also changes
// the scripts: one whose class comes from image "Game" gets the assembly name "Game.dll".
std::vector<MonoScript*> CollectSceneScripts(const std::vector<Object*>& objects)
{
    std::vector<MonoScript*> scripts;
    for (Object* object : objects)
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object);
        MonoScript* script = behaviour ? behaviour->GetScript().Dereference() : nullptr;
        if (script == nullptr || std::find(scripts.begin(), scripts.end(), script) != scripts.end())
            continue;
        // Scripts made for a class carry the assembly's display name; files name the assembly's file.
        if (MonoClass* klass = script->GetClass())
            script->SetAssemblyName(std::string(mono_image_get_name(mono_class_get_image(klass))) + ".dll");
        scripts.push_back(script);
    }
    return scripts;
}

void InstantiateScriptComponents(const std::vector<Object*>& objects, std::vector<MonoScript*>& unresolved)
{
    ReinstateWritingMonoManager();
    for (Object* object : objects)
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object);
        MonoScript* script = behaviour ? behaviour->GetScript().Dereference() : nullptr;
        // Components that already have an instance are left alone, so a second call does not
        // replace their state.
        if (script == nullptr || behaviour->GetInstance() != nullptr)
            continue;
        // Rebuild gives a script without a class another chance to find it. The class is checked
        // again afterwards, as the attempt may fail.
        if (gStarted && script->GetClass() == nullptr)
            script->Rebuild();
        if (gStarted && script->GetClass() != nullptr)
            behaviour->RebuildMonoInstance(nullptr);
        // Judged by the result, so this also catches every instance that could not be made because
        // the runtime is not running. Two components sharing one script add it once, and entries
        // already in the list stay.
        if (behaviour->GetInstance() == nullptr &&
            std::find(unresolved.begin(), unresolved.end(), script) == unresolved.end())
            unresolved.push_back(script);
    }
}
