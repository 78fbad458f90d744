#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"

class MonoScript;

// What the scripting bridge answers about script components (class 114).
// Until a bridge is installed, script components cannot be added.
class ScriptComponentBridge
{
public:
    virtual ~ScriptComponentBridge() {}
    // The refusals that depend on the script itself; empty when it may be added.
    virtual std::string CheckScriptCanBeAdded(MonoScript& script) = 0;
    // Adds what the script class asks for through its required-component attributes.
    virtual void AddScriptRequirements(GameObject& go, MonoScript& script) = 0;
    virtual void SetScript(Component& scriptComponent, MonoScript* script) = 0;
    virtual MonoScript* GetScript(Component& scriptComponent) = 0;
    virtual MonoScript* FindScriptByClassName(const std::string& className) = 0;
    // True when the script class of scriptComponent requires a type that component matches.
    virtual bool ScriptRequiresComponent(Component& scriptComponent, Component& component) = 0;
    virtual bool HasSameScriptClass(Component& lhs, Component& rhs) = 0;
    // Namespace-qualified class name of the component's script, empty without one.
    virtual std::string GetScriptFullClassName(Component& scriptComponent) = 0;
    // The script's own name, empty without a script.
    virtual std::string GetScriptName(Component& scriptComponent) = 0;
    virtual bool IsBeingDestroyed(Component& scriptComponent) = 0;
};

void SetScriptComponentBridge(ScriptComponentBridge* bridge);
// An error of these operations, logged with their source name and the given line.
void LogGameObjectUtilityError(const std::string& message, int line, int instanceID = 0);
ScriptComponentBridge* GetScriptComponentBridge();

Component* AddComponent(GameObject& go, int classID, MonoScript* script = nullptr, std::string* error = nullptr);
Component* AddComponent(GameObject& go, const char* className, std::string* error = nullptr);
// Adds each named component in turn; a null name ends the list.
void AddComponents(GameObject& go, const char* firstName, ...);
void AddComponentsList(GameObject& go, const std::vector<const char*>& names);
GameObject& CreateGameObjectWithComponents(const std::string& name, const char* firstComponent, ...);
GameObject& CreateGameObject(const std::string& name, const std::vector<const char*>& components);

bool CheckRequiredComponent(GameObject& go, int requiredClassID, std::string* error);
bool CanRemoveComponent(Component& component, std::string* error);

void DestroyObjectWithComponents(Object* object, bool forceDestroy = false);
void DestroyGameObjectHierarchy(GameObject& go);

GameObject* FindGameObjectWithTag(unsigned tag);
void FindGameObjectsWithTag(unsigned tag, std::vector<GameObject*>& result);
Component* FindMainCamera();
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data);

std::string ObjectToString(Object* object);
void ResetAndAwakeObject(Object* object);
