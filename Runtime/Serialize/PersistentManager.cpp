#include "Runtime/Serialize/PersistentManager.h"

namespace
{
PersistentManager* gPersistentManager = nullptr;
}

PersistentManager::PersistentManager()
{
    gPersistentManager = this;
}

PersistentManager::~PersistentManager()
{
    if (gPersistentManager == this)
        gPersistentManager = nullptr;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

PersistentManager& GetPersistentManager()
{
    return *gPersistentManager;
}
