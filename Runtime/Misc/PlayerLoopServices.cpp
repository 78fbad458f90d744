#include "Runtime/Misc/PlayerLoopServices.h"

#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
PlayerLoopServices gDefaultServices;
PlayerLoopServices* gServices = &gDefaultServices;
}

PlayerLoopServices& GetPlayerLoopServices()
{
    return *gServices;
}

void SetPlayerLoopServices(PlayerLoopServices* services)
{
    gServices = services ? services : &gDefaultServices;
}

bool PlayerLoopServices::SendMessageToScripts(GameObject& go, const char* method, const PluginArgument& argument)
{
    return ::SendMessageToScripts(go, method, BoxPluginMessageArgument(argument));
}

void PlayerLoopServices::UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

int PlayerLoopServices::GetQualityVSyncCount()
{
    QualitySettings* quality = GetQualitySettingsIfExists();
    return quality ? quality->GetCurrent().vSyncCount : 0;
}

void PlayerLoopServices::ApplyQualitySettings()
{
    if (QualitySettings* quality = GetQualitySettingsIfExists())
        quality->ApplySettings(-1, false);
}
