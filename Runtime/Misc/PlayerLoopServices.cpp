/*
 * Supplies the service parts whose defaults do real work, by forwarding to the preload manager,
 * the collectors, the quality settings and the scripts.
 */
#include "Runtime/Misc/PlayerLoopServices.h"

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/ScriptingUtility.h"

PlayerLoopServices& GetPlayerLoopServices()
{
    static PlayerLoopServices services;
    return services;
}

bool ScriptMessageServices::SendMessageToScripts(GameObject& go, const char* method, const PluginArgument& argument)
{
    // The leading :: reaches the free function; without it, lookup would stop at this method's own
    // name.
    return ::SendMessageToScripts(go, method, BoxPluginMessageArgument(argument));
}

void LoadingServices::UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

void LoadingServices::CollectManagedGarbage()
{
    CollectManagedHeap();
}

void LoadingServices::GarbageCollectSharedAssets(bool includeManagedReferences)
{
    ::GarbageCollectSharedAssets(includeManagedReferences);
}

int QualityServices::GetQualityVSyncCount()
{
    QualitySettings* quality = GetQualitySettingsIfExists();
    // Without a settings object the answer is 0, the same as a level with no vertical sync.
    return quality ? quality->GetCurrent().vSyncCount : 0;
}

void QualityServices::ApplyQualitySettings()
{
    if (QualitySettings* quality = GetQualitySettingsIfExists())
        quality->ApplySettings(-1, false);
}
