#include "Runtime/Misc/PlayerLoopServices.h"

#include "Runtime/Misc/PluginMessageQueue.h"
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
