#pragma once
// The garbage-collector handle operations through which an engine object keeps its managed
// wrapper. The scripting bridge installs the managed runtime's operations when it starts; until
// then a process-local handle table stands in (its weak handles never lose their target).

#include <cstdint>

typedef struct _MonoObject MonoObject;
typedef MonoObject* ScriptingObjectPtr;

struct ScriptingHandleFunctions
{
    uint32_t (*newPinnedHandle)(ScriptingObjectPtr wrapper);
    // A weak handle that tracks resurrection.
    uint32_t (*newWeakHandle)(ScriptingObjectPtr wrapper);
    // Null once the wrapper was collected.
    ScriptingObjectPtr (*getTarget)(uint32_t handle);
    void (*freeHandle)(uint32_t handle);
    // Clears the wrapper's pointer to its native object (the field after its instance ID).
    void (*clearNativeObject)(ScriptingObjectPtr wrapper);
};

// Null restores the stand-in table.
void SetScriptingHandleFunctions(const ScriptingHandleFunctions* functions);
const ScriptingHandleFunctions& GetScriptingHandleFunctions();
