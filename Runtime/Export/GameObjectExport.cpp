/*
 * Creates game objects and adds components on behalf of scripts, and registers the bindings
 * through which scripts call in. Both ways of adding a component end in AddComponent and return
 * the managed wrapper. A refusal is logged against the game object and gives null.
 */
#include "Runtime/Export/GameObjectExport.h"

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/ScriptLogStackTrace.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kRefusalLogMode = 4;

// The line comes from the caller, so the log entry points at the function that was refused.
void LogRefusal(const std::string& error, GameObject& go, int line)
{
    WriteLogEntry(error.c_str(), 0, __FILE__, line, kRefusalLogMode, go.GetInstanceID(), 0);
}
}

void InitializeExportBindings()
{
    RegisterUsedBindings();
    InstallScriptLogPreprocessor();
}

GameObject* CreateGameObjectFromScript(MonoString* name)
{
    // Only a null name gets the default text.
    std::string text = name ? ScriptingStringToCpp(name) : std::string("New Game Object");
    return &CreateGameObjectWithComponents(text, "Transform", nullptr);
}

MonoObject* AddComponentWithType(GameObject& go, MonoReflectionType* type)
{
    MonoClass* klass = type ? MonoClassFromReflectionType(type) : nullptr;
    // A missing type or class returns null without a log entry.
    if (klass == nullptr)
        return nullptr;

    std::string error;
    Component* component = nullptr;
    // Engine classes are found by class name. Other classes are added as a MonoBehaviour carrying
    // the script for that class, which is created when the manager has none.
    if (IsEngineClassOutsideMonoBehaviour(klass))
    {
        int classID = Object::StringToClassIDStr(MonoClassGetName(klass));
        component = AddComponent(go, classID, nullptr, &error);
    }
    else
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoScript* script = manager ? manager->FindScriptByClass(klass) : nullptr;
        if (script == nullptr)
            script = CreateMonoScriptFromClass(klass);
        if (script)
            component = AddComponent(go, ClassID(MonoBehaviour), script, &error);
    }
    if (component == nullptr)
    {
        LogRefusal(error, go, __LINE__);
        return nullptr;
    }
    return ObjectToManagedWrapper(component);
}

MonoObject* AddComponentByName(GameObject& go, MonoString* className)
{
    std::string name = ScriptingStringToCpp(className);
    std::string error;
    Component* component = AddComponent(go, name.c_str(), &error);
    if (component == nullptr)
    {
        LogRefusal(error, go, __LINE__);
        return nullptr;
    }
    return ObjectToManagedWrapper(component);
}
