/*
 * Brings the engine up in two steps and takes it down at quit. The first step needs no graphics
 * device: it checks the data folder, creates the persistent manager, registers classes and
 * services and preloads the few managers in kPreloadedSlots. The second, run once a device exists,
 * starts shaders and built-in resources and then fills the global manager slots from mainData.
 * Functions that return a string report success as an empty one; their callers print the text and
 * return false. Shut-down finishes rendering, destroys objects in a fixed order and then removes
 * the services, with the persistent manager deleted separately.
 */
#include "Runtime/Misc/PlayerStartup.h"

#include <unistd.h>

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/VideoTexture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerClassList.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Version.h"
#include "Runtime/Utilities/Word.h"
#if __has_include("Runtime/Filters/Deformation/RendererPlayerLoop.h")
#include "Runtime/Filters/Deformation/RendererPlayerLoop.h"
// Left undefined when the header is absent; #if then reads it as 0 and the renderer service is not
// installed.
#define ORVEX_HAS_RENDERER_PLAYER_LOOP 1
#endif
#if __has_include("Runtime/Graphics/RenderTexturePlayerLoop.h")
#include "Runtime/Graphics/RenderTexturePlayerLoop.h"
#endif
#if __has_include("Runtime/Shaders/ShaderPlayerLoop.h")
#include "Runtime/Shaders/ShaderPlayerLoop.h"
#endif
#include "Runtime/Misc/GUIPlayerLoop.h"

namespace
{
const int kPreloadedSlots[] = { ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                                ManagerContext::kBuildSettings, ManagerContext::kRenderManager,
                                ManagerContext::kQualitySettings };
// Makes a repeated InitializeEngineGraphics return true at once, without a second job scheduler or
// another run of the class initialisers.
bool gGraphicsInitialized = false;

// The object at path ID slot + 1 of the file, read when it is not loaded.
Object* LoadManagerOfSlot(const std::string& path, int slot)
{
    int instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, slot + 1);
    return PPtr<Object>::FromInstanceID(instanceID).Dereference();
}

int SlotClassID(int slot)
{
    return GetManagerTable().m_ManagerClassIDs[slot];
}

// Every loaded object that passes the filter, by instance ID.
template<class Filter>
std::vector<int> CollectLoadedIDs(Filter filter)
{
    // The result is a snapshot of IDs, not pointers, so callers can delete objects while they walk
    // it.
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(ClassID(Object), &ids);
    std::vector<int> kept;
    for (int id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object && filter(*object))
            kept.push_back(id);
    }
    return kept;
}

template<class Filter, class Destroy>
void DestroyLoaded(Filter filter, Destroy destroy)
{
    for (int id : CollectLoadedIDs(filter))
    {
        // Looked up again because destroying an earlier object can take others in the list with
        // it, such as its components; a stored pointer would then dangle.
        if (Object* object = Object::IDToPointer(id))
            destroy(object);
    }
}

std::string FromProcessFolder(const std::string& path)
{
    // Empty and absolute paths stay as they are; "Game/Data" in a process folder of /apps becomes
    // /apps/Game/Data. If getcwd fails, for example because the folder does not fit the buffer,
    // the path stays relative.
    if (path.empty() || IsAbsoluteFilePath(path))
        return path;
    char folder[4096];
    return getcwd(folder, sizeof(folder)) ? AppendPathName(folder, path) : path;
}

bool IsSceneGameObject(const Object& object)
{
    // Persistent game objects, those that belong to a file, are left out; DestroyAllObjects
    // deletes them later with the other non-manager objects.
    return object.IsDerivedFrom(ClassID(GameObject)) && !object.IsPersistent();
}

int GetIntPreference(const char* key, int defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}

// A quality level's global effects on the textures, and the player's chosen level; in place
// before the quality settings are preloaded. The LOD setters are the LOD groups' own.
void InstallPlayerQualitySettingsHooks()
{
    // Starting from the installed hooks keeps the ones not set here, such as the LOD setters; a
    // fresh struct would wipe them.
    QualitySettingsHooks hooks = GetQualitySettingsHooks();
    hooks.setAnisotropicFilteringMode = &Texture::SetGlobalAnisotropicFilteringMode;
    hooks.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
    hooks.getIntPreference = &GetIntPreference;
    SetQualitySettingsHooks(hooks);
}
}

bool PlayerInitEngineNoGraphics(const std::string& givenDataFolder, const std::string& givenApplicationFolder)
{
    // Relative paths are taken from the process's folder once, before the data
    // folder becomes the base of every relative path.
    std::string dataFolder = FromProcessFolder(givenDataFolder);
    std::string applicationFolder = FromProcessFolder(givenApplicationFolder);
    if (!IsFileCreated(AppendPathName(dataFolder, "mainData")))
    {
        PrintToConsole("No mainData file was found, quitting player!\n");
        return false;
    }
    // The pointer is not kept because the object registers itself as the manager:
    // GetPersistentManager returns it below and DeletePersistentManager frees it.
    new PathNamePersistentManager(0, 2);
    InstallPlayerLevelLoadHooks();
    InstallPlayerQualitySettingsHooks();
    // From here on the bare name "mainData", used by both start-up steps, resolves inside the data
    // folder. Folders given as relative paths were made absolute above, or this change would move
    // them.
    SetCurrentDirectory(dataFolder);
    GetPersistentManager().SetPathRemap("library/orvex default resources",
                                        AppendPathName(applicationFolder, "Data/orvex default resources"));
    if (!InitializeEngineNoGraphics())
    {
        PrintToConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    std::string error = PreloadGlobalManagersNoGraphics("mainData");
    if (!error.empty())
    {
        PrintToConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

namespace
{
// The player loop's web-stream part: the streams' per-frame update.
class WebStreamUpdateService : public WebStreamServices
{
public:
    void UpdateAllWebStreams() override { OrvexWebStream::UpdateAllStreams(); }
};

void InstallWebStreamPlayerLoopService()
{
    // The service is installed by address, so it has to live as long as the loop can call it; a
    // function static does.
    static WebStreamUpdateService service;
    InstallPlayerLoopService<WebStreamServices>(&service);
}

// The parts of the areas above the player that this build has.
void InstallGraphicsPlayerLoopServices()
{
#if __has_include("Runtime/Graphics/RenderTexturePlayerLoop.h")
    InstallRenderTexturePlayerLoopServices();
#endif
#if __has_include("Runtime/Shaders/ShaderPlayerLoop.h")
    InstallShaderPlayerLoopServices();
#endif
    InstallGUIPlayerLoopServices();
}

// The player loop's video-texture part: every frame's update, pausing and stopping.
class VideoTextureLoopService : public VideoTextureServices
{
public:
    void UpdateAllVideoTextures() override { BaseVideoTexture::UpdateAllVideoTextures(); }
    void PauseAllVideoTextures() override { BaseVideoTexture::PauseAllVideoTextures(); }
    void StopAllVideoTextures() override { BaseVideoTexture::StopAllVideoTextures(); }
};

void InstallVideoTexturePlayerLoopService()
{
    static VideoTextureLoopService service;
    InstallPlayerLoopService<VideoTextureServices>(&service);
}
}

bool InitializeEngineNoGraphics()
{
    // The main thread's identity is taken by the thread layer at process start.
    GetMemoryManager().ThreadInitialize(262144);
    RegisterAllClassesList();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeManagerClassIDsGlobal();
    RegisterDefaultTagsAndLayers();
    InstallWebStreamPlayerLoopService();
#if ORVEX_HAS_RENDERER_PLAYER_LOOP
    InstallRendererPlayerLoopService();
#endif
    InstallGraphicsPlayerLoopServices();
    InstallVideoTexturePlayerLoopService();
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.InitRenderBufferManager();
    InitScreenManager();
    services.CreateGUIManager();
    services.CreateGUIClipState();
    return true;
}

// Here an object that is missing or of the wrong class is an error that stops the start, while the
// full load creates a default manager for one that the file does not hold. The text names the
// first slot that failed; later slots are then not tried.
std::string PreloadGlobalManagersNoGraphics(const std::string& mainDataPath)
{
    for (int slot : kPreloadedSlots)
    {
        // A manager whose class this build lacks cannot be loaded; the full
        // load leaves its slot empty too.
        if (SlotClassID(slot) == -1)
            continue;
        Object* manager = LoadManagerOfSlot(mainDataPath, slot);
        SetManagerByIndex(slot, manager);
        if (!manager || !manager->IsDerivedFrom(SlotClassID(slot)))
            return Format("Could not preload global game manager #%i", slot);
    }
    return std::string();
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintToConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // Loaded before the colour space is chosen, since the wish for one is in the player settings.
    std::string error = PlayerLoadGlobalManagers("mainData");
    if (!error.empty())
    {
        PrintToConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The player settings ask for a colour space; without sRGB support it is gamma.
    SetColorSpaceSupported(gGraphicsCaps.hasSRGBReadWrite);
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
        SetActiveColorSpace(settings->GetDesiredColorSpace());
    GetPlayerLoopServices().InitIdentityTransform();
    return true;
}

bool InitializeEngineGraphics()
{
    if (gGraphicsInitialized)
        return true;
    PrintToConsole("Initialize engine version: %s\n", kOrvexVersion);
    CreateJobScheduler(GetProcessorCount());
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.InitializeShaderLibrary();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    InitializeBuiltinResources();
    services.LoadDefaultShader();
    gGraphicsInitialized = true;
    return true;
}

std::string PlayerLoadGlobalManagers(const std::string& mainDataPath)
{
    PersistentManager& persistent = GetPersistentManager();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        int classID = SlotClassID(slot);
        if (classID == -1)
        {
            SetManagerByIndex(slot, nullptr);
            continue;
        }
        // The stored class decides before the object itself is requested. If it is -1 or not
        // derived from GlobalGameManager, the file has no usable manager for the slot and a
        // default one is created. Slot 4, for example, is looked up at file ID 5.
        int storedClassID = persistent.GetSerializedClassID(mainDataPath, slot + 1);
        if (storedClassID == -1 || !Object::IsDerivedFromClassID(storedClassID, ClassID(GlobalGameManager)))
        {
            SetManagerByIndex(slot, CreateDefaultGlobalManager(classID));
            continue;
        }
        Object* manager = LoadManagerOfSlot(mainDataPath, slot);
        if (!manager || !manager->IsDerivedFrom(classID))
            return Format("Could not load global game manager #%i\n", slot);
        // The class of a slot need not derive from GameManager; such an object is loaded but the
        // slot stays empty.
        SetManagerByIndex(slot, manager->IsDerivedFrom(ClassID(GameManager)) ? manager : nullptr);
    }
    std::string problems = FindAndSetGlobalManagers();
    if (!problems.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    // The player does not start with a script assembly that it refused to load.
    if (MonoManager* mono = GetMonoManagerPtr())
    {
        std::string refused;
        // One line for each refused assembly; a single one is enough to make
        // PlayerInitEngineGraphics print the text and fail.
        for (const std::string& line : mono->GetRefusedAssemblies())
            refused += line + "\n";
        if (!refused.empty())
            return refused;
    }
    persistent.SkipLowInstanceIDs();
    return std::string();
}

void DestroyAllObjects()
{
    // Game objects first, so that their components go with them.
    DestroyLoaded([](const Object& o) { return IsSceneGameObject(o) && !(o.GetHideFlags() & kDontSave); },
                  [](Object* o) { DestroyObjectWithComponents(o); });
    // The second pass takes the objects marked kDontSave, so they outlive the ordinary ones.
    DestroyLoaded([](const Object& o) { return IsSceneGameObject(o); },
                  [](Object* o) { DestroyObjectWithComponents(o); });

    PlayerLoopServices& services = GetPlayerLoopServices();
    services.CleanupIdentityTransform();
    // The persistent manager's file lock comes before the object-creation lock, as when loading:
    // making the managers unpersistent below takes it.
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent)
        persistent->Lock();
    LockObjectCreation();
    services.FlushTextMeshes();
    services.CleanupRenderBuffers();
    services.CleanupGrabPass();

    // Managers are held back because objects being deleted may still use them. Among the rest,
    // those marked kDontSave again go in the second call.
    auto isNotManager = [](const Object& o) { return !o.IsDerivedFrom(ClassID(GameManager)); };
    DeleteObjectsInternal(CollectLoadedIDs([&](const Object& o) { return isNotManager(o) && !(o.GetHideFlags() & kDontSave); }));
    DeleteObjectsInternal(CollectLoadedIDs(isNotManager));

    // Slot 0, the player settings, goes last with whatever else is left.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerByIndex(slot);
        if (!manager)
            continue;
        // Detached from its file first, while the object still exists, then deleted; clearing the
        // slot keeps later lookups from returning freed memory.
        if (persistent)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), kKeepInObjectTable);
        DeleteObjectInternal(manager);
        SetManagerByIndex(slot, nullptr);
    }
    // The slot is emptied while its object still lives; the sweep below then deletes it along with
    // managers held in no slot.
    SetManagerByIndex(ManagerContext::kPlayerSettings, nullptr);
    DestroyLoaded([](const Object&) { return true; }, [](Object* o) { DeleteObjectInternal(o); });

    WaitForScreenshotWriter();
    // Locks are released in the reverse of the order they were taken.
    UnlockObjectCreation();
    if (persistent)
        persistent->Unlock();
    // Undoes the ThreadInitialize of InitializeEngineNoGraphics, so it has to follow the last
    // deletions above.
    GetMemoryManager().ThreadCleanup();
}

void ShutdownEngine()
{
    PlayerLoopServices& services = GetPlayerLoopServices();
    // The device may be absent when start-up stopped before graphics. Otherwise rendering is
    // finished first, so that nothing destroyed below is still being drawn with.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
    services.FlushTextMeshes();
    DestroyAllObjects();
    CleanupMessageIdentifiers();
    // Classes are cleaned up only after their objects are gone, and the loop services after that,
    // because DestroyAllObjects still calls them.
    Object::CallCleanupClasses();
    services.CleanupEmptyShaderData();
    services.CleanupRenderBufferManager();
    services.DestroyGUIManager();
    DestroyJobScheduler();
    services.DestroyGUIClipState();
    CleanupScreenManager();
    ClearLogListeners();
}

void DeletePersistentManager()
{
    // Belongs after ShutdownEngine, whose DestroyAllObjects still locks this manager and detaches
    // objects through it. With no manager the delete does nothing.
    delete GetPersistentManagerPtr();
}
