/*
 * Holds the currently installed set of handle operations and supplies a default set backed by a
 * mutex-guarded slot table. Callers fetch the set and go through its function pointers. Installing
 * another set only swaps the pointer, so a handle has meaning only to the set that issued it.
 */
#include "Runtime/BaseClasses/ScriptingHandles.h"

#include <vector>

#include "Runtime/Threads/Mutex.h"

namespace
{
// Handle h names slot h - 1; 0 is never a handle.
struct LocalHandleTable
{
    Mutex mutex;
    std::vector<ScriptingObjectPtr> targets;
    std::vector<uint32_t> freeSlots;
};

LocalHandleTable& GetLocalTable()
{
    // Never deleted, so the table outlives the destructors of other statics at exit.
    static LocalHandleTable* table = new LocalHandleTable();
    return *table;
}

uint32_t LocalNewHandle(ScriptingObjectPtr wrapper)
{
    LocalHandleTable& table = GetLocalTable();
    Mutex::AutoLock lock(table.mutex);
    if (!table.freeSlots.empty())
    {
        // The slot freed last is reused first: freeing handle 3 lists slot 2, and the next new
        // handle is 3 again.
        uint32_t slot = table.freeSlots.back();
        table.freeSlots.pop_back();
        table.targets[slot] = wrapper;
        return slot + 1;
    }
    table.targets.push_back(wrapper);
    return static_cast<uint32_t>(table.targets.size());
}

ScriptingObjectPtr LocalGetTarget(uint32_t handle)
{
    LocalHandleTable& table = GetLocalTable();
    Mutex::AutoLock lock(table.mutex);
    if (handle == 0 || handle > table.targets.size())
        return nullptr;
    return table.targets[handle - 1];
}

void LocalFreeHandle(uint32_t handle)
{
    LocalHandleTable& table = GetLocalTable();
    Mutex::AutoLock lock(table.mutex);
    if (handle == 0 || handle > table.targets.size())
        return;
    // Until the slot is reused, a stale handle reads as null.
    table.targets[handle - 1] = nullptr;
    table.freeSlots.push_back(handle - 1);
}

void LocalClearNativeObject(ScriptingObjectPtr) {}

const ScriptingHandleFunctions kLocalFunctions = {
    LocalNewHandle, LocalNewHandle, LocalGetTarget, LocalFreeHandle, LocalClearNativeObject,
};

const ScriptingHandleFunctions* gFunctions = &kLocalFunctions;
}

void SetScriptingHandleFunctions(const ScriptingHandleFunctions* functions)
{
    gFunctions = functions ? functions : &kLocalFunctions;
}

const ScriptingHandleFunctions& GetScriptingHandleFunctions()
{
    return *gFunctions;
}
