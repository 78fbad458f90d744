#pragma once
// The calls that the player makes into subsystems that sit above it:
// rendering, text and GUI, particles, navigation, video textures, web
// streams, the game-centre results. Each operation does the least its
// subsystem promises until that subsystem installs its own implementation;
// those whose subsystem is there (background loading, quality settings,
// the scripts' message send) call it.
// Managers reached through the manager table (physics, audio, animation,
// networking) are called through their GameManager hooks instead.

class GameObject;
struct PluginArgument;

class PlayerLoopServices
{
public:
    virtual ~PlayerLoopServices() {}

    // Serialized files and web streams.
    virtual void UpdateAllWebStreams() {}
    virtual void UpdatePreloading();

    // Cameras and the scene.
    virtual void CleanupRemovedRenderers() {}
    virtual void RenderOffscreenCameras() {}
    virtual void RenderCameras() {}
    virtual void ClearIntermediateRenderers() {}
    virtual void FlushCulling() {}

    // Textures and render buffers.
    virtual void InitRenderBufferManager() {}
    virtual void CleanupRenderBufferManager() {}
    virtual void GarbageCollectRenderBuffers() {}
    virtual void CleanupRenderBuffers() {}
    virtual void UpdateAllVideoTextures() {}
    virtual void PauseAllVideoTextures() {}
    virtual void StopAllVideoTextures() {}
    virtual void ReleaseAllRenderTextures() {}

    // Shaders.
    virtual void InitializeShaderLibrary() {}
    virtual void LoadDefaultShader() {}
    virtual void CleanupGrabPass() {}
    virtual void CleanupEmptyShaderData() {}

    // Meshes and renderers.
    virtual void InitIdentityTransform() {}
    virtual void CleanupIdentityTransform() {}
    virtual void UpdateAllRenderers() {}
    virtual void UpdateAllSkinnedMeshes(int flag) {}

    // Text and the immediate-mode GUI.
    virtual void CreateGUIManager() {}
    virtual void DestroyGUIManager() {}
    virtual void CreateGUIClipState() {}
    virtual void DestroyGUIClipState() {}
    virtual void ProcessQueuedGUIEvents() {}
    virtual void RepaintGUI() {}
    virtual void GarbageCollectTextMeshes() {}
    virtual void FlushTextMeshes() {}

    // Particles and navigation.
    virtual void UpdateAllParticleSystems() {}
    virtual void UpdateAllParticleEmitters() {}
    virtual void ReseedParticleGenerators() {}
    virtual void UpdateNavMesh() {}

    // Audio.
    virtual void SetAudioPause(bool pause) {}

    // Quality level of the current settings: its vertical-sync count (0 none).
    virtual int GetQualityVSyncCount();
    virtual void ApplyQualitySettings();

    // Managed heap and unused assets after a level load.
    virtual void CollectManagedGarbage() {}
    virtual void GarbageCollectSharedAssets(bool includeManagedReferences) {}

    // Calls the method on every script of the game object that has it, with
    // the argument as a managed object; false when none had it.
    virtual bool SendMessageToScripts(GameObject& go, const char* method, const PluginArgument& argument);

    // One queued game-centre result per frame.
    virtual void DeliverGameCenterCallbacks() {}
};

// The installed services; a default set that does the least until replaced.
PlayerLoopServices& GetPlayerLoopServices();
// Null restores the defaults. The caller keeps ownership.
void SetPlayerLoopServices(PlayerLoopServices* services);
