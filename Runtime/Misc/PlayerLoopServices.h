#pragma once
// The calls that the player makes into subsystems that sit above it, in one
// part per subsystem. Each subsystem installs its own part when it starts
// (InstallPlayerLoopService) without knowing the others; a part that is not
// installed does the least its subsystem promises. The parts whose subsystem
// is already there (background loading with the unused-asset and managed-heap
// collections, quality settings, the scripts' message send) call it by default.
// Managers reached through the manager table (physics, audio, animation,
// networking) are called through their GameManager hooks instead.

class GameObject;
class Object;
struct PluginArgument;

// Serialized files and web streams.
class WebStreamServices
{
public:
    virtual ~WebStreamServices() {}
    virtual void UpdateAllWebStreams() {}
};

// Background loading, the managed heap and unused assets after a level load.
class LoadingServices
{
public:
    virtual ~LoadingServices() {}
    virtual void UpdatePreloading();
    virtual void CollectManagedGarbage();
    virtual void GarbageCollectSharedAssets(bool includeManagedReferences);
};

// Cameras and the scene.
class SceneServices
{
public:
    virtual ~SceneServices() {}
    virtual void CleanupRemovedRenderers() {}
    virtual void RenderOffscreenCameras() {}
    virtual void RenderCameras() {}
    virtual void ClearIntermediateRenderers() {}
    virtual void FlushCulling() {}
    // A screenshot n times the window's size: n * n passes of every camera
    // with sub-pixel offsets, finest mip levels and the highest anisotropy.
    virtual void BeginSupersampledCapture(int factor) {}
    virtual void RenderSupersampledPass(int row, int column, int factor) {}
    virtual void EndSupersampledCapture() {}
};

// Render textures and the temporary render buffers.
class RenderTextureServices
{
public:
    virtual ~RenderTextureServices() {}
    virtual void InitRenderBufferManager() {}
    virtual void CleanupRenderBufferManager() {}
    virtual void GarbageCollectRenderBuffers() {}
    virtual void CleanupRenderBuffers() {}
    virtual void ReleaseAllRenderTextures() {}
};

class VideoTextureServices
{
public:
    virtual ~VideoTextureServices() {}
    virtual void UpdateAllVideoTextures() {}
    virtual void PauseAllVideoTextures() {}
    virtual void StopAllVideoTextures() {}
};

class ShaderServices
{
public:
    virtual ~ShaderServices() {}
    virtual void InitializeShaderLibrary() {}
    virtual void LoadDefaultShader() {}
    virtual void CleanupGrabPass() {}
    virtual void CleanupEmptyShaderData() {}
};

// Meshes and renderers.
class RendererServices
{
public:
    virtual ~RendererServices() {}
    virtual void InitIdentityTransform() {}
    virtual void CleanupIdentityTransform() {}
    virtual void UpdateAllRenderers() {}
    virtual void UpdateAllSkinnedMeshes(int flag) {}
    // Copies the skin buffers that the last skinning pass wrote on the processor into their
    // vertex buffers; the physics manager runs it after its cloth step.
    virtual void PhysicsSkinPass() {}
    // A lightmapped renderer's lightmap index moves up by the offset; other objects are left alone.
    virtual void OffsetLightmapIndex(Object& object, int offset) {}
};

// Text and the immediate-mode GUI.
class GUIServices
{
public:
    virtual ~GUIServices() {}
    virtual void CreateGUIManager() {}
    virtual void DestroyGUIManager() {}
    virtual void CreateGUIClipState() {}
    virtual void DestroyGUIClipState() {}
    virtual void ProcessQueuedGUIEvents() {}
    virtual void RepaintGUI() {}
    virtual void GarbageCollectTextMeshes() {}
    virtual void FlushTextMeshes() {}
};

class ParticleServices
{
public:
    virtual ~ParticleServices() {}
    virtual void UpdateAllParticleSystems() {}
    virtual void UpdateAllParticleEmitters() {}
    virtual void ReseedParticleGenerators() {}
};

class NavigationServices
{
public:
    virtual ~NavigationServices() {}
    virtual void UpdateNavMesh() {}
};

class AudioServices
{
public:
    virtual ~AudioServices() {}
    virtual void SetAudioPause(bool pause) {}
};

class QualityServices
{
public:
    virtual ~QualityServices() {}
    // Quality level of the current settings: its vertical-sync count (0 none).
    virtual int GetQualityVSyncCount();
    virtual void ApplyQualitySettings();
};

class ScriptMessageServices
{
public:
    virtual ~ScriptMessageServices() {}
    // Calls the method on every script of the game object that has it, with
    // the argument as a managed object; false when none had it.
    virtual bool SendMessageToScripts(GameObject& go, const char* method, const PluginArgument& argument);
};

// One queued game-centre result per frame.
class GameCenterServices
{
public:
    virtual ~GameCenterServices() {}
    virtual void DeliverGameCenterCallbacks() {}
};

// One slot per part: the installed implementation, or the part's own
// least-doing default.
template<class Part>
struct PlayerLoopServiceSlot
{
    static Part s_Default;
    static Part* s_Installed;
};
template<class Part> Part PlayerLoopServiceSlot<Part>::s_Default;
template<class Part> Part* PlayerLoopServiceSlot<Part>::s_Installed = &PlayerLoopServiceSlot<Part>::s_Default;

// Null restores the part's default. The caller keeps ownership.
template<class Part>
void InstallPlayerLoopService(Part* part)
{
    PlayerLoopServiceSlot<Part>::s_Installed = part ? part : &PlayerLoopServiceSlot<Part>::s_Default;
}

template<class Part>
Part& GetPlayerLoopService()
{
    return *PlayerLoopServiceSlot<Part>::s_Installed;
}

// What the player loop calls: each call goes to the part installed for it.
class PlayerLoopServices
{
public:
    void UpdateAllWebStreams() { GetPlayerLoopService<WebStreamServices>().UpdateAllWebStreams(); }
    void UpdatePreloading() { GetPlayerLoopService<LoadingServices>().UpdatePreloading(); }
    void CollectManagedGarbage() { GetPlayerLoopService<LoadingServices>().CollectManagedGarbage(); }
    void GarbageCollectSharedAssets(bool includeManagedReferences)
    {
        GetPlayerLoopService<LoadingServices>().GarbageCollectSharedAssets(includeManagedReferences);
    }

    void CleanupRemovedRenderers() { GetPlayerLoopService<SceneServices>().CleanupRemovedRenderers(); }
    void RenderOffscreenCameras() { GetPlayerLoopService<SceneServices>().RenderOffscreenCameras(); }
    void RenderCameras() { GetPlayerLoopService<SceneServices>().RenderCameras(); }
    void ClearIntermediateRenderers() { GetPlayerLoopService<SceneServices>().ClearIntermediateRenderers(); }
    void FlushCulling() { GetPlayerLoopService<SceneServices>().FlushCulling(); }

    void InitRenderBufferManager() { GetPlayerLoopService<RenderTextureServices>().InitRenderBufferManager(); }
    void CleanupRenderBufferManager() { GetPlayerLoopService<RenderTextureServices>().CleanupRenderBufferManager(); }
    void GarbageCollectRenderBuffers() { GetPlayerLoopService<RenderTextureServices>().GarbageCollectRenderBuffers(); }
    void CleanupRenderBuffers() { GetPlayerLoopService<RenderTextureServices>().CleanupRenderBuffers(); }
    void ReleaseAllRenderTextures() { GetPlayerLoopService<RenderTextureServices>().ReleaseAllRenderTextures(); }

    void UpdateAllVideoTextures() { GetPlayerLoopService<VideoTextureServices>().UpdateAllVideoTextures(); }
    void PauseAllVideoTextures() { GetPlayerLoopService<VideoTextureServices>().PauseAllVideoTextures(); }
    void StopAllVideoTextures() { GetPlayerLoopService<VideoTextureServices>().StopAllVideoTextures(); }

    void InitializeShaderLibrary() { GetPlayerLoopService<ShaderServices>().InitializeShaderLibrary(); }
    void LoadDefaultShader() { GetPlayerLoopService<ShaderServices>().LoadDefaultShader(); }
    void CleanupGrabPass() { GetPlayerLoopService<ShaderServices>().CleanupGrabPass(); }
    void CleanupEmptyShaderData() { GetPlayerLoopService<ShaderServices>().CleanupEmptyShaderData(); }

    void InitIdentityTransform() { GetPlayerLoopService<RendererServices>().InitIdentityTransform(); }
    void CleanupIdentityTransform() { GetPlayerLoopService<RendererServices>().CleanupIdentityTransform(); }
    void UpdateAllRenderers() { GetPlayerLoopService<RendererServices>().UpdateAllRenderers(); }
    void UpdateAllSkinnedMeshes(int flag) { GetPlayerLoopService<RendererServices>().UpdateAllSkinnedMeshes(flag); }
    void PhysicsSkinPass() { GetPlayerLoopService<RendererServices>().PhysicsSkinPass(); }
    void OffsetLightmapIndex(Object& object, int offset)
    {
        GetPlayerLoopService<RendererServices>().OffsetLightmapIndex(object, offset);
    }

    void CreateGUIManager() { GetPlayerLoopService<GUIServices>().CreateGUIManager(); }
    void DestroyGUIManager() { GetPlayerLoopService<GUIServices>().DestroyGUIManager(); }
    void CreateGUIClipState() { GetPlayerLoopService<GUIServices>().CreateGUIClipState(); }
    void DestroyGUIClipState() { GetPlayerLoopService<GUIServices>().DestroyGUIClipState(); }
    void ProcessQueuedGUIEvents() { GetPlayerLoopService<GUIServices>().ProcessQueuedGUIEvents(); }
    void RepaintGUI() { GetPlayerLoopService<GUIServices>().RepaintGUI(); }
    void GarbageCollectTextMeshes() { GetPlayerLoopService<GUIServices>().GarbageCollectTextMeshes(); }
    void FlushTextMeshes() { GetPlayerLoopService<GUIServices>().FlushTextMeshes(); }

    void UpdateAllParticleSystems() { GetPlayerLoopService<ParticleServices>().UpdateAllParticleSystems(); }
    void UpdateAllParticleEmitters() { GetPlayerLoopService<ParticleServices>().UpdateAllParticleEmitters(); }
    void ReseedParticleGenerators() { GetPlayerLoopService<ParticleServices>().ReseedParticleGenerators(); }
    void UpdateNavMesh() { GetPlayerLoopService<NavigationServices>().UpdateNavMesh(); }

    void SetAudioPause(bool pause) { GetPlayerLoopService<AudioServices>().SetAudioPause(pause); }
    int GetQualityVSyncCount() { return GetPlayerLoopService<QualityServices>().GetQualityVSyncCount(); }
    void ApplyQualitySettings() { GetPlayerLoopService<QualityServices>().ApplyQualitySettings(); }
    bool SendMessageToScripts(GameObject& go, const char* method, const PluginArgument& argument)
    {
        return GetPlayerLoopService<ScriptMessageServices>().SendMessageToScripts(go, method, argument);
    }
    void DeliverGameCenterCallbacks() { GetPlayerLoopService<GameCenterServices>().DeliverGameCenterCallbacks(); }
};

PlayerLoopServices& GetPlayerLoopServices();
