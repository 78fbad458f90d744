#pragma once
// The part of the Mono manager that binds every engine class ID to its managed class
// and lists the project's script assets.

#include <set>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

class ScriptingManager : public GlobalGameManager
{
public:
    typedef std::set<PPtr<MonoScript>> Scripts;

    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Binds each registered class ID to the managed class of its own name, else of its
    // nearest ancestor that has one.
    virtual void RebuildClassIDToScriptingClass();
    MonoClass* GetClassForClassID(int classID) const;
    void ClearClassIDToScriptingClass() { m_ClassIDToClass.clear(); }

    Scripts& GetScripts() { return m_Scripts; }

protected:
    Scripts m_Scripts;
    std::vector<MonoClass*> m_ClassIDToClass;
};

ScriptingManager* GetScriptingManagerPtr();
