/*
 * Keeps the Mono manager slot pointing at the live manager and maps engine class IDs to managed
 * classes through an array indexed by ID. The array is filled by RebuildClassIDToScriptingClass,
 * so lookups return null until that has run.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include "Runtime/Mono/MonoUtility.h"

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    SetManagerByIndex(ManagerContext::kMonoManager, this);
}

ScriptingManager::~ScriptingManager()
{
    // Another manager may have taken the slot since; only the current holder clears it.
    if (GetManagerIfExists(ManagerContext::kMonoManager) == this)
        SetManagerByIndex(ManagerContext::kMonoManager, nullptr);
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerIfExists(ManagerContext::kMonoManager));
}

MonoClass* ScriptingManager::GetClassForClassID(int classID) const
{
    // Also covers a cleared table, whose size is 0.
    if (classID < 0 || classID >= (int)m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[classID];
}

namespace
{
MonoClass* FindManagedClassOfEngineName(const std::string& name, MonoClass* engineObject)
{
    static const char* const kNamespaces[] = { "OrvexEngine", "OrvexEditor" };
    for (const char* nameSpace : kNamespaces)
    {
        MonoClass* klass = FindClassInAllAssemblies(nameSpace, name.c_str());
        // A class that merely shares the name but does not derive from the engine's base object is
        // passed over.
        if (klass && mono_class_is_subclass_of(klass, engineObject, false))
            return klass;
    }
    return nullptr;
}
}

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), classIDs, false);
    int highest = 0;
    for (int classID : classIDs)
        highest = std::max(highest, classID);
    // IDs index directly, so a highest ID of 5 needs 6 slots; gaps stay null.
    m_ClassIDToClass.assign(highest + 1, nullptr);

    MonoClass* engineObject = FindClassInAllAssemblies("OrvexEngine", "Object");
    if (engineObject == nullptr)
        return;
    for (int classID : classIDs)
    {
        for (int current = classID;; current = Object::GetSuperClassID(current))
        {
            MonoClass* klass = FindManagedClassOfEngineName(Object::ClassIDToString(current), engineObject);
            if (klass)
            {
                m_ClassIDToClass[classID] = klass;
                break;
            }
            // The root has no ancestor to try, so the slot stays null.
            if (current == ClassID(Object))
                break;
        }
    }
}
