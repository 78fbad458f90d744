/*
 * Loads the listed script assemblies into the embedded Mono runtime, caches the classes, methods
 * and vtables that native code needs from them, and calls managed methods on behalf of native
 * callers. AwakeFromLoad works out which assemblies are present and passes them as a bit mask to
 * ReloadAssembly, which drops old wrappers, empties the caches, loads the images and then refills
 * the caches in that order. A bit in the mask, a name in m_AssemblyNames and a slot in
 * m_ScriptImages share one index, and an empty slot means "not loaded". The free functions reach
 * this state through GetMonoManagerPtr and have to cope with a missing manager or a null cache
 * entry.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Mono/MonoGUIEvent.h"

#include <chrono>
#include <cstring>

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/AotModules.h"
#include "Runtime/Mono/AssemblyAdmission.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kScriptAssemblyLoadFailedMode = 68;

// Uses the steady clock, so a change of the wall clock during a reload cannot distort the measured
// time.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reported flag decides only whether a miss is logged; the caller gets null either way. A null
// image counts as a miss too, so this can be called when the engine assembly did not load.
MonoClass* LookUpEngineClass(MonoImage* image, const char* name, bool reported)
{
    MonoClass* klass = image ? mono_class_from_name(image, "OrvexEngine", name) : nullptr;
    if (klass == nullptr && reported)
    {
        std::string message = "Mono Class ";
        message += name;
        message += " couldn't be found! This might lead to random crashes later on!";
        ErrorString(message);
    }
    return klass;
}
}

// Requires that the manager exists. Code that can run before it is created or after it is gone
// should take GetMonoManagerPtr and test for null.
MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(GetManagerIfExists(ManagerContext::kMonoManager));
}

// The pointer leads into the manager's own table, so its contents change on a reload. A non-null
// table can still hold null entries, and callers test the entry they use.
const CoreManagedClassTable* GetCoreManagedClasses()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode)
    : ScriptingManager(label, mode)
{
    // Lookups made before the first reload must read null rather than uninitialised memory.
    ClearCommonClasses();
}

MonoManager::~MonoManager()
{
    ClearCommonClasses();
    SetLogMessagePreprocessor(nullptr);
}

// Zero bytes read as null pointers, which is how users of the table recognise a class or method
// that is not there. The three Forget calls belong to the same step, so nothing they reset
// outlives the table. It runs at construction, at destruction, and before each refill.
void MonoManager::ClearCommonClasses()
{
    memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
    ForgetScriptFieldSelections();
    ForgetCoroutineStepHelper();
    ForgetComponentSearchClasses();
}

// The assembly names come from the serialized data, so they have to be read before this point. The
// reload's result is not passed on; failures show up in the log and, for refused assemblies, in
// GetRefusedAssemblies.
void MonoManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    ReloadAssembly(GetAvailableAssemblyMask());
}

// Behaviours release their managed instances first, while their cached scripting object is still
// set. The second pass then clears that cached pointer on the objects in general, so that none
// refers to a wrapper of a class about to be rebound.
void MonoManager::DropManagedWrappers()
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours, true);
    for (Object* behaviour : behaviours)
        static_cast<MonoBehaviour*>(behaviour)->ReleaseMonoInstance();
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Object), &objects, true);
    for (Object* object : objects)
        object->SetCachedScriptingObject(nullptr);
}

// Null covers three cases: an ID outside the table, a table still empty because no reload has
// succeeded, and an ID with no managed class bound to it.
MonoVTable* MonoManager::GetVTableForClassID(int classID) const
{
    if (classID < 0 || classID >= (int)m_ClassIDToVTable.size())
        return nullptr;
    return m_ClassIDToVTable[classID];
}

// The vtable table gets the same size as the class table, so one class ID indexes both. Vtables
// belong to a domain, here the current one, which is why this must run again after assemblies are
// loaded.
void MonoManager::RebuildClassIDToScriptingClass()
{
    ScriptingManager::RebuildClassIDToScriptingClass();
    m_ClassIDToVTable.assign(m_ClassIDToClass.size(), nullptr);
    for (size_t i = 0; i < m_ClassIDToClass.size(); i++)
        if (m_ClassIDToClass[i])
            m_ClassIDToVTable[i] = mono_class_vtable(mono_domain_get(), m_ClassIDToClass[i]);
}

// Returns the first script that satisfies the predicate. References that no longer resolve are
// erased on the way, which is why the search is not const; those behind the match stay until a
// later search reaches them.
template<class Matches>
MonoScript* MonoManager::FindScript(Matches matches)
{
    for (Scripts::iterator i = m_Scripts.begin(); i != m_Scripts.end();)
    {
        MonoScript* script = i->Dereference();
        if (script == nullptr)
        {
            // erase returns the following element, so the loop must not advance again here or it
            // would skip a script.
            i = m_Scripts.erase(i);
            continue;
        }
        if (matches(script))
            return script;
        ++i;
    }
    return nullptr;
}

MonoScript* MonoManager::FindScriptByClassName(const char* className)
{
    return FindScript([&](MonoScript* script) { return script->GetClassName() == className; });
}

MonoScript* MonoManager::FindScriptByClass(MonoClass* klass)
{
    // Without the null test, a null class would match the first script whose own class is not
    // resolved.
    return FindScript([&](MonoScript* script) { return klass && script->GetClass() == klass; });
}

// Allocating from the cached vtable spares the lookup from class to vtable for the domain. The
// result is null when there is no manager yet or the class ID has no vtable.
MonoObject* InstantiateScriptingWrapperForClassID(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoVTable* vtable = manager ? manager->GetVTableForClassID(classID) : nullptr;
    return vtable ? mono_object_new_specific(vtable) : nullptr;
}

// The index is not checked and must lie within the name list. A name "Game.dll" gives
// "Managed/Game.dll", a relative path that callers turn into an absolute one where they need it.
std::string MonoManager::GetAssemblyPath(int index) const
{
    return "Managed/" + m_AssemblyNames[index];
}

// The engine's bit is set without looking for its file, so a missing engine assembly is requested
// and reported as a failure instead of being passed over. The editor's index is not considered at
// all. With four names and only the file of index 3 present, the mask is 1 | 8 = 9.
MonoManager::AssemblyMask MonoManager::GetAvailableAssemblyMask() const
{
    // Names past the mask's width cannot be asked for.
    AssemblyMask mask = 1 << kEngineAssembly;
    for (int i = kFirstScriptAssembly; i < (int)m_AssemblyNames.size() && i < 32; i++)
        if (IsFileCreated(PathToAbsolutePath(GetAssemblyPath(i))))
            mask |= 1u << i;
    return mask;
}

MonoImage* MonoManager::GetEngineImage() const
{
    return GetScriptImage(kEngineAssembly);
}

// The image list can be shorter than the name list, because loading grows it only as far as the
// highest requested index. Out of range and not loaded therefore both give null.
MonoImage* MonoManager::GetScriptImage(int index) const
{
    if (index < 0 || index >= (int)m_ScriptImages.size())
        return nullptr;
    return m_ScriptImages[index];
}

// Expects a real image: slots of assemblies that are not loaded hold null and would compare equal
// to a null argument.
int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_ScriptImages.size(); i++)
        if (m_ScriptImages[i] == image)
            return (int)i;
    return -1;
}

// Only a missing engine assembly stops the reload early, with the tables left empty. When other
// assemblies fail, the tables are still filled from what did load, and the result says that
// something is missing.
MonoManager::ReloadResult MonoManager::ReloadAssembly(AssemblyMask mask)
{
    PrintToConsole("Begin MonoManager ReloadAssembly\n");
    // No object may be read while wrappers are dropped and classes rebound.
    GetPreloadManager().WaitForAllOperations();
    StopPreloadManager();
    auto start = std::chrono::steady_clock::now();

    // One image left from an earlier load is enough to report the repeat. The check does not stop
    // the reload; LoadAssemblies overwrites the slots.
    for (MonoImage* image : m_ScriptImages)
    {
        if (image)
        {
            ErrorString("Reload Assembly may not be called multiple times in the player");
            break;
        }
    }

    // The order matters from here: wrappers go before the tables that describe their classes, and
    // the runtime hooks are installed before the first assembly is loaded.
    DropManagedWrappers();
    ClearCommonClasses();
    InstallRuntimeHooks();
    LoadAssemblies(mask);

    bool failed = false;
    // Compares what was asked for with what arrived, so an assembly refused at admission and one
    // the runtime could not load are reported alike. The limit of 32 keeps the shift within the
    // mask's width.
    for (int i = 0; i < (int)m_AssemblyNames.size() && i < 32; i++)
    {
        if ((mask & (1u << i)) == 0 || GetScriptImage(i) != nullptr)
            continue;
        std::string message = "Loading script assembly \"" + GetAssemblyPath(i) + "\" failed!";
        WriteLogEntry(message.c_str(), 0, __FILE__, __LINE__, kScriptAssemblyLoadFailedMode, 0, GetInstanceID());
        failed = true;
    }

    // Collects up to the oldest generation once the native side has let go of its wrappers. It
    // stands before the early return, so it also happens when the engine assembly is missing.
    mono_gc_collect(mono_gc_max_generation());

    // Without the engine image the script classes have no base to bind to. Images that did load
    // are forgotten as well, so later lookups consistently return null instead of finding half a
    // runtime.
    if (GetEngineImage() == nullptr)
    {
        m_ScriptImages.clear();
        ClearClassIDToScriptingClass();
        m_ClassIDToVTable.clear();
        ClearCommonClasses();
        return kReloadNoEngineAssembly;
    }

    RebuildClassIDToScriptingClass();
    RebuildCoreManagedClassTable();
    // Has to follow the rebuild of the common class table, from which it takes the ID list class.
    CreateInGameWindowsIDListHandle();
    std::vector<int> found;
    // These two checks report behaviours or scripts that already exist at this point; they change
    // neither the objects nor the result.
    if (Object::FindInstanceIDsOfType(ClassID(MonoBehaviour), &found) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindInstanceIDsOfType(ClassID(MonoScript), &found) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");

    PrintToConsole("- Completed reload, in %6.3f seconds\n", SecondsSince(start));
    return failed ? kReloadSomeAssemblyFailed : kReloadSucceeded;
}

// Works in two passes: the first lists the wanted assemblies and empties their slots, the second
// loads those that were admitted. indices, listed and admitted run in parallel. With four names
// and mask 13 (bits 0, 2 and 3), indices is {0, 2, 3}, so the entry at k = 1 ends up in slot 2.
void MonoManager::LoadAssemblies(AssemblyMask mask)
{
    m_RefusedAssemblies.clear();
    std::vector<int> indices;
    std::vector<ListedAssembly> listed;
    for (int i = 0; i < (int)m_AssemblyNames.size(); i++)
    {
        // The range test must come first, since shifting a 32-bit value by 32 or more is
        // undefined.
        bool wanted = i < 32 && (mask & (1u << i)) != 0;
        if (!wanted)
        {
            // An assembly left out of this load must not keep showing an image from an earlier
            // one.
            if (i < (int)m_ScriptImages.size())
                m_ScriptImages[i] = nullptr;
            continue;
        }
        // Growing to i + 1 keeps each image at its assembly's own index, with null in any gaps.
        if ((int)m_ScriptImages.size() < i + 1)
            m_ScriptImages.resize(i + 1, nullptr);
        m_ScriptImages[i] = nullptr;
        indices.push_back(i);
        listed.push_back({ GetAssemblyPath(i), PathToAbsolutePath(GetAssemblyPath(i)) });
    }

    // Nothing reaches the runtime before every assembly has passed.
    AssemblyAdmission admission(GetMonoPaths(), HasRegisteredAotModules());
    // The whole list is checked in one call, and the answers are read back by the position of the
    // entry in the list.
    std::vector<AdmittedAssembly> admitted = admission.Admit(listed);
    for (size_t k = 0; k < indices.size(); k++)
    {
        // A refusal text marks an assembly that must not reach the runtime. Its slot stays null,
        // which ReloadAssembly later counts as a failure, and the text is kept for
        // GetRefusedAssemblies.
        if (!admitted[k].refusal.empty())
        {
            PrintToConsole("%s\n", admitted[k].refusal.c_str());
            m_RefusedAssemblies.push_back(admitted[k].refusal);
            continue;
        }
        const std::string& absolute = listed[k].absolute;
        PrintToConsole("Loading %s into Orvex Child Domain\n", absolute.c_str());
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The image is already open, so the path serves as the assembly's name and location. The
        // last argument asks for a load for execution, not for reflection only.
        MonoAssembly* assembly = mono_assembly_load_from_full(admitted[k].image, absolute.c_str(), &status, false);
        if (assembly == nullptr)
        {
            PrintToConsole("Failed loading assembly '%s'\n", listed[k].relative.c_str());
            // The runtime did not take the assembly, so the image opened during admission has to
            // be closed here.
            mono_image_close(admitted[k].image);
            continue;
        }
        m_ScriptImages[indices[k]] = mono_assembly_get_image(assembly);
    }
}

// The in-game windows' control-ID list gets a managed wrapper for the new assemblies.
void MonoManager::CreateInGameWindowsIDListHandle()
{
    InGameWindowsIDList& windows = GetInGameWindowsIDList();
    // A handle keeps its managed object alive until it is freed, so the old one is released before
    // its number is overwritten. Zero means that no handle exists yet.
    if (windows.m_ManagedHandle != 0)
        mono_gchandle_free(windows.m_ManagedHandle);
    windows.m_ManagedHandle = CreateManagedIDListHandle(&windows.m_List, m_CommonClasses.idList);
}

// The assembly name is first compared exactly with the list, file extension included where the
// list has one. A listed assembly that is not loaded gives null at once; the lookup by display
// name is tried only for names outside the list.
MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace, const char* assemblyName) const
{
    MonoImage* image = nullptr;
    int index = -1;
    for (size_t i = 0; i < m_AssemblyNames.size(); i++)
    {
        if (m_AssemblyNames[i] == assemblyName)
        {
            index = (int)i;
            break;
        }
    }
    if (index == -1)
    {
        // A full display name resolves only to an assembly that is loaded already.
        MonoAssemblyName* name = mono_assembly_name_new(assemblyName);
        if (name == nullptr)
            return nullptr;
        MonoAssembly* assembly = mono_assembly_loaded(name);
        // The parsed name belongs to this function and is needed only for the lookup, so it is
        // freed before either outcome is handled.
        mono_assembly_name_free(name);
        if (assembly == nullptr)
            return nullptr;
        image = mono_assembly_get_image(assembly);
    }
    else
    {
        image = GetScriptImage(index);
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace, className);
}

// Searches in list order with the engine first, so if two assemblies define the same full class
// name, the one with the lower index wins.
MonoClass* MonoManager::FindClassInLoadedAssemblies(const char* className, const char* nameSpace) const
{
    for (MonoImage* image : m_ScriptImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

MonoMethod* MonoManager::GetEngineClassMethod(const char* className, const char* methodName) const
{
    MonoClass* klass = FindClassInLoadedAssemblies(className, "OrvexEngine");
    // A parameter count of -1 matches a method with any number of parameters, so overloads cannot
    // be told apart here.
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

// Logs a miss but still returns null, so callers have to test the result even for a required
// method.
MonoMethod* MonoManager::GetRequiredEngineMethod(const char* className, const char* methodName) const
{
    MonoMethod* method = GetEngineClassMethod(className, methodName);
    if (method == nullptr)
    {
        std::string message = Format("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                                     className, methodName);
        ErrorString(message);
    }
    return method;
}

// Looks in the engine image alone, unlike FindClassInLoadedAssemblies, so a script class of the
// same name cannot be returned.
MonoClass* MonoManager::GetBuiltinEngineClass(const char* className, bool optional) const
{
    return LookUpEngineClass(GetEngineImage(), className, !optional);
}

// Allocates a zeroed object without running a constructor; a caller that needs one run has to
// invoke it.
MonoObject* MonoManager::CreateManagedObject(MonoClass* klass) const
{
    if (klass == nullptr)
        return nullptr;
    return mono_object_new(mono_domain_get(), klass);
}

// Needs the images in place, because it resolves names against them. Engine classes come from the
// engine image, while engine methods and the Game Center classes are searched for in whatever
// assemblies are loaded. Entries looked up with false may be absent without a message, so their
// users must check for null, as CullManagedTerrains does.
void MonoManager::RebuildCoreManagedClassTable()
{
    ClearCommonClasses();
    MonoImage* engine = GetEngineImage();
    MonoImage* corlib = mono_get_corlib();
    CoreManagedClassTable& t = m_CommonClasses;
    auto engineClass = [&](const char* name, bool reported) { return LookUpEngineClass(engine, name, reported); };
    auto engineMethod = [&](const char* className, const char* methodName, bool reported) {
        return reported ? GetRequiredEngineMethod(className, methodName) : GetEngineClassMethod(className, methodName);
    };
    auto systemClass = [&](const char* name) { return mono_class_from_name(corlib, "System", name); };
    auto gameCenterClass = [&](const char* name) {
        return FindClassInLoadedAssemblies(name, "OrvexEngine.SocialPlatforms.GameCenter");
    };

    t.monoBehaviour = engineClass("MonoBehaviour", true);
    t.component = engineClass("Component", true);
    t.scriptableObject = engineClass("ScriptableObject", true);
    t.vector2 = engineClass("Vector2", true);
    t.vector3 = engineClass("Vector3", true);
    t.vector4 = engineClass("Vector4", true);
    t.rect = engineClass("Rect", true);
    t.quaternion = engineClass("Quaternion", true);
    t.matrix4x4 = engineClass("Matrix4x4", true);
    t.bounds = engineClass("Bounds", true);
    t.resolution = engineClass("Resolution", true);
    t.particle = engineClass("Particle", true);
    t.color = engineClass("Color", true);
    t.color32 = engineClass("Color32", true);
    t.raycastHit = engineClass("RaycastHit", false);
    t.animationState = engineClass("AnimationState", false);
    t.collider = engineClass("Collider", false);
    t.camera = engineClass("Camera", true);
    t.renderTexture = engineClass("RenderTexture", true);
    t.layerMask = engineClass("LayerMask", true);
    t.serializeField = engineClass("SerializeField", true);
    t.enumClass = mono_get_enum_class();
    t.iEnumerator = mono_class_from_name(corlib, "System.Collections", "IEnumerator");
    t.uInt16 = systemClass("UInt16");
    t.uInt32 = systemClass("UInt32");
    t.int16 = systemClass("Int16");
    t.int32 = systemClass("Int32");
    t.byteClass = systemClass("Byte");
    t.string = systemClass("String");
    t.floatSingle = systemClass("Single");
    t.floatDouble = systemClass("Double");
    t.waitForSeconds = engineClass("WaitForSeconds", true);
    t.waitForFixedUpdate = engineClass("WaitForFixedUpdate", true);
    t.waitForEndOfFrame = engineClass("WaitForEndOfFrame", true);
    t.assetBundleCreateRequest = engineClass("AssetBundleCreateRequest", true);
    t.www = engineClass("WWW", false);
    t.mesh = engineClass("Mesh", false);
    t.coroutine = engineClass("Coroutine", true);
    t.collision = engineClass("Collision", false);
    t.contactPoint = engineClass("ContactPoint", false);
    t.controllerColliderHit = engineClass("ControllerColliderHit", false);
    t.event = engineClass("Event", true);
    t.engineObject = engineClass("Object", true);
    t.hideInInspector = engineClass("HideInInspector", true);
    t.serializePrivateVariables = engineClass("SerializePrivateVariables", true);
    t.rpc = engineClass("RPC", false);
    t.hostData = engineClass("HostData", false);
    t.bitStream = engineClass("BitStream", false);
    t.networkPlayer = engineClass("NetworkPlayer", false);
    t.networkViewID = engineClass("NetworkViewID", false);
    t.networkMessageInfo = engineClass("NetworkMessageInfo", false);
    t.guiStyle = engineClass("GUIStyle", true);
    t.animationCurve = engineClass("AnimationCurve", true);
    t.keyframe = engineClass("Keyframe", true);
    t.boneWeight = engineClass("BoneWeight", true);
    t.invokeMember = engineMethod("SetupCoroutine", "InvokeMember", true);
    t.invokeStatic = engineMethod("SetupCoroutine", "InvokeStatic", true);
    t.getRequiredComponents = engineMethod("AttributeHelperEngine", "GetRequiredComponents", true);
    t.checkIsEditorScript = engineMethod("AttributeHelperEngine", "CheckIsEditorScript", true);
    t.extractStackTrace = engineMethod("StackTraceUtility", "ExtractStackTrace", true);
    t.extractStringFromExceptionInternal = engineMethod("StackTraceUtility", "ExtractStringFromExceptionInternal", true);
    t.postprocessStacktrace = engineMethod("StackTraceUtility", "PostprocessStacktrace", true);
    t.callLogCallback = engineMethod("Application", "CallLogCallback", true);
    t.cullAllTerrains = engineMethod("Terrain", "CullAllTerrains", false);
    t.cullAllTerrainsShadowCaster = engineMethod("Terrain", "CullAllTerrainsShadowCaster", false);
    t.detailPrototype = engineClass("DetailPrototype", false);
    t.treePrototype = engineClass("TreePrototype", false);
    t.treeInstance = engineClass("TreeInstance", false);
    t.splatPrototype = engineClass("SplatPrototype", false);
    t.animationEvent = engineClass("AnimationEvent", true);
    t.assetBundleRequest = engineClass("AssetBundleRequest", true);
    t.asyncOperation = engineClass("AsyncOperation", true);
    t.cacheIndex = engineClass("CacheIndex", true);
    t.cachedFile = engineClass("CachedFile", false);
    t.idList = engineClass("IDList", true);
    // Resolves to the same managed class as t.event; the table keeps it under both fields.
    t.eventForGUI = engineClass("Event", true);
    t.imageEffectOpaque = engineClass("ImageEffectOpaque", true);
    t.imageEffectTransformsToLDR = engineClass("ImageEffectTransformsToLDR", true);
    t.setBeginGUIArguments = engineMethod("GUIUtility", "SetBeginGUIArguments", false);
    t.beginGUI = engineMethod("GUIUtility", "BeginGUI", false);
    t.endGUI = engineMethod("GUIUtility", "EndGUI", false);
    t.beginTabControlSearch = engineMethod("GUIUtility", "BeginTabControlSearch", false);
    t.endTabControlSearch = engineMethod("GUIUtility", "EndTabControlSearch", false);
    t.getKeyboardControl = engineMethod("GUIUtility", "Internal_GetKeyboardControl", true);
    t.setKeyboardControl = engineMethod("GUIUtility", "Internal_SetKeyboardControl", true);
    t.beginWindows = engineMethod("GUI", "BeginWindows", false);
    t.endWindows = engineMethod("GUI", "EndWindows", false);
    t.clearCachedLayouts = engineMethod("GUILayoutUtility", "ClearCachedLayouts", false);
    // Depends on floatSingle having been filled above. The array class is derived from its element
    // class, so there is nothing to build when that is null.
    t.floatArray = t.floatSingle ? mono_array_class_get(t.floatSingle, 1) : nullptr;
    // These are looked up without a report, so a set of assemblies that lacks them leaves the
    // entries null.
    t.gameCenterPlatform = gameCenterClass("GameCenterPlatform");
    t.gcScoreData = gameCenterClass("GcScoreData");
    t.gcAchievementData = gameCenterClass("GcAchievementData");
    t.gcAchievementDescriptionData = gameCenterClass("GcAchievementDescriptionData");
    t.gcUserProfileData = gameCenterClass("GcUserProfileData");

    // This step runs managed code, so it comes last, when the table is complete.
    if (MonoMethod* setProjectFolder = GetRequiredEngineMethod("StackTraceUtility", "SetProjectFolder"))
    {
        std::string folder = GetScriptingBaseDirectory();
        // The folder is handed over with a closing slash, so "/data/app" becomes "/data/app/". An
        // empty folder stays empty, since a lone slash would mean the root.
        if (!folder.empty())
            folder += '/';
        void* arguments[] = { MonoStringNew(folder.c_str()) };
        MonoObject* exception = nullptr;
        // The exception is caught in a local and logged, so a failure in the managed method does
        // not keep the rebuild from finishing.
        mono_runtime_invoke(setProjectFolder, nullptr, arguments, &exception);
        if (exception)
            LogMonoException(reinterpret_cast<MonoException*>(exception));
    }
}

// The first namespace that contains the class settles the search. If that class lacks the method,
// the result is null and the later namespaces are not tried.
MonoMethod* FindEngineMethod(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    static const char* const kNamespaces[] = { "OrvexEngine", "OrvexEditor", "OrvexEditorInternal" };
    for (const char* nameSpace : kNamespaces)
    {
        if (MonoClass* klass = manager->FindClassInLoadedAssemblies(className, nameSpace))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

namespace
{
// Gives the log the object to attach an exception to; a static call has no instance and yields 0.
int WrapperInstanceID(MonoObject* instance)
{
    return instance ? AsWrapper(instance)->instanceID : 0;
}

}

// Calls a method with at most one argument. Null is returned for a rejected call and for an
// exception, but also for a void method or one that returns null, so it does not prove failure. An
// argument given to a method without parameters is dropped, whereas a null argument for a method
// that takes one is rejected.
MonoObject* CallMonoMethod(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument, int contextInstanceID)
{
    if (method == nullptr)
    {
        ErrorStringInstanceID("Failed to call function because it was null", contextInstanceID);
        return nullptr;
    }
    const char* name = mono_method_get_name(method);
    bool isStatic = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
    if (!isStatic)
    {
        if (instance == nullptr)
        {
            ErrorStringInstanceID(Format("Failed to call function %s because the instance was null", name), contextInstanceID);
            return nullptr;
        }
        // For an instance method the class passed in is replaced by the object's real class, which
        // the messages below then name.
        klass = mono_object_get_class(instance);
    }
    else if (klass == nullptr)
    {
        ErrorStringInstanceID(Format("Failed to call function %s because the class was null", name), contextInstanceID);
        return nullptr;
    }

    MonoMethodSignature* signature = mono_method_signature(method);
    int count = (int)mono_signature_get_param_count(signature);
    void* arguments[1] = { nullptr };
    void** passed = nullptr;
    if (count != 0)
    {
        // Only a one-parameter method with a non-null argument goes on. With an argument and a
        // method of two parameters, the message says that 1 was passed but 2 are required.
        if (count != 1 || argument == nullptr)
        {
            std::string message = Format("Failed to call function %s of class %s\n", name, mono_class_get_name(klass));
            if (argument)
                message += Format("Calling function %s with 1 parameter but the function requires %d.", name, count);
            else
                message += Format("Calling function %s with no parameters but the function requires %d.", name, count);
            ErrorStringInstanceID(message, contextInstanceID);
            return nullptr;
        }
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        // Besides answering, this fills arguments[0] with the value in the form the invocation
        // expects. When the argument does not fit directly, the call goes through a managed helper
        // instead.
        if (!ArgumentFitsParameter(parameter, argument, arguments[0]))
        {
            const CoreManagedClassTable* table = GetCoreManagedClasses();
            MonoMethod* helper = table ? (isStatic ? table->invokeStatic : table->invokeMember) : nullptr;
            if (helper == nullptr)
                return nullptr;
            // The helper gets the target, the method's name and the untouched argument: the target
            // is the reflection type for a static method and the object itself otherwise. Both
            // helpers are static, hence the null instance in the invocation.
            void* helperArguments[3] = {
                isStatic ? static_cast<void*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)))
                         : static_cast<void*>(instance),
                MonoStringNew(name), argument };
            MonoObject* exception = nullptr;
            MonoObject* result = mono_runtime_invoke(helper, nullptr, helperArguments, &exception);
            if (exception)
            {
                LogMonoException(reinterpret_cast<MonoException*>(exception), WrapperInstanceID(instance));
                return nullptr;
            }
            return result;
        }
        passed = arguments;
    }

    MonoObject* exception = nullptr;
    // mono_runtime_invoke runs exactly the method it is given and does no virtual dispatch. A
    // caller that wants an override has to pass the override.
    MonoObject* result = mono_runtime_invoke(method, isStatic ? nullptr : instance, passed, &exception);
    if (exception)
    {
        LogMonoException(reinterpret_cast<MonoException*>(exception), WrapperInstanceID(instance));
        return nullptr;
    }
    return result;
}

// Walks from the object's own class up to its bases, because Mono lists only the methods a class
// declares itself. An override is thus met before the method it replaces. When no instance method
// has the name, the result is null without a message.
MonoObject* CallMonoMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, int contextInstanceID)
{
    if (instance == nullptr)
    {
        ErrorStringInstanceID(Format("Failed to call function %s because the instance was null", methodName), contextInstanceID);
        return nullptr;
    }
    for (MonoClass* klass = mono_object_get_class(instance); klass; klass = mono_class_get_parent(klass))
    {
        // A fresh iterator for each class; it holds the position within one class's method list
        // and cannot be carried over to the parent.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if ((mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0)
                continue;
            // The name alone decides. If the first overload found takes two parameters,
            // CallMonoMethod reports the mismatch and no other overload is tried.
            if (strcmp(mono_method_get_name(method), methodName) == 0)
                return CallMonoMethod(klass, instance, method, argument, contextInstanceID);
        }
    }
    return nullptr;
}

// The method must not be null. Arguments follow Mono's convention: value types by address,
// references as the object pointer. An exception is logged here even when the caller asked for it,
// and on success exceptionOut is set to null.
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments, MonoException** exceptionOut)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exceptionOut)
        *exceptionOut = reinterpret_cast<MonoException*>(exception);
    if (exception)
    {
        LogMonoException(reinterpret_cast<MonoException*>(exception));
        return nullptr;
    }
    return result;
}

void CullManagedTerrains(int cullingMask)
{
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    // The culling method is an optional table entry, so its absence simply means that there is
    // nothing to do.
    if (classes == nullptr || classes->cullAllTerrains == nullptr)
        return;
    // The managed parameter is a value type, so its address is passed; the variable has to live
    // until the call returns.
    void* arguments[] = { &cullingMask };
    CallStaticMonoMethod(classes->cullAllTerrains, arguments);
}

// A null class takes the same path as a missing method and is logged with an empty class name.
// exceptionOut is not written then, so callers should initialise it themselves.
MonoObject* CallStaticMonoMethodByName(MonoClass* klass, const char* methodName, void** arguments, MonoException** exceptionOut)
{
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s in class %s because it wasn't found.", methodName,
                           klass ? mono_class_get_name(klass) : ""));
        return nullptr;
    }
    return CallStaticMonoMethod(method, arguments, exceptionOut);
}

// Finds the class by name through FindEngineMethod, editor namespaces included. As in the variant
// that takes a class, a method that is not found leaves exceptionOut untouched.
MonoObject* CallStaticMonoMethodInEngineClass(const char* className, const char* methodName, void** arguments, MonoException** exceptionOut)
{
    MonoMethod* method = FindEngineMethod(className, methodName);
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s because the method %s couldn't be found.", methodName, methodName));
        return nullptr;
    }
    return CallStaticMonoMethod(method, arguments, exceptionOut);
}

IMPLEMENT_CLASS(MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)
