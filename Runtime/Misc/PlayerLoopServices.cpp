#include "Runtime/Misc/PlayerLoopServices.h"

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
