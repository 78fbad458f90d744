#pragma once
// A script asset: names one managed class and keeps the methods through which the
// script components of that class are called.

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/TextAsset.h"

enum ScriptType
{
    kScriptTypeNotInitialized = -1,
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeClassNotFound = 4,
    kScriptTypeClassIsAbstract = 5,
};

// The fixed slots of a script's method cache; engine message n takes slot kFirstMessageSlot + n.
enum ScriptMethodSlot
{
    kUpdate = 0,
    kLateUpdate,
    kFixedUpdate,
    kAwake,
    kStart,
    kMain,
    kRenderObject,
    kAddToManager,
    kRemoveFromManager,
    kRemoveFromManagerInternal,
    kCoroutineStart,
    kCoroutineMain,
    kRenderImageFilter,
    kDrawGizmos,
    kGUI,
    kValidateProperties,
    kSerializeNetView,
    kNetworkInstantiate,
    kOnDestroy,
    kAudioFilterRead,
    kFirstMessageSlot,
};

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

// An engine message as the script layer sees it: its name, its parameter's class ID
// (or pseudo class ID), the managed type name it may carry, and its option bits.
struct ScriptMessageInfo
{
    const char* name;
    int parameterClassID;
    const char* managedParameterType;
    int options;
};

enum
{
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterManagedObject = 100003,
    kMessageParameterCollision = 100004,
    kMessageSendToScripts = 1 << 0,
    kMessageDontSendToDisabled = 1 << 2,
};

// The engine's messages in message-number order: the message handler's unless a
// non-empty list is set.
void SetScriptMessages(const std::vector<ScriptMessageInfo>& messages);
const std::vector<ScriptMessageInfo>& GetScriptMessages();

class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE(MonoScript)
public:
    typedef std::map<const char*, MonoMethod*, CStringLess> MethodMap;

    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    void AwakeFromLoad(int awakeMode) override;
    void FinishLoadingThreadRead() override;
    bool IgnoreInUnusedAssetScan() const override { return true; }
    std::string GetScriptClassName() const override { return m_ClassName; }

    void Rebuild();
    bool SetClass(MonoClass* klass);
    void BuildMethodCache();
    bool CheckParameters(MonoMethod* method, MonoClass* const* expected, int count);
    MonoMethod* FindMethodByName(const char* name) const;
    void InitFromClass(MonoClass* klass);

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    const std::vector<MonoMethod*>& GetMethodCache() const { return m_MethodCache; }
    const std::vector<void*>& GetDirectCallCache() const { return m_DirectCallCache; }
    const MethodMap& GetMethodMap() const { return m_Methods; }
    // Runs the class's parameterless constructor on a new instance of the class, as
    // RunDefaultConstructor does, with the constructor and its direct call found once per class.
    void RunConstructor(MonoObject* instance, MonoException** exception) const;
    // Changes whenever any script's method map is emptied (before every refill), so that a
    // remembered lookup can tell it may be stale.
    static unsigned GetMethodMapGeneration();

    const std::string& GetClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    void SetClassName(const std::string& name) { m_ClassName = name; }
    void SetNameSpace(const std::string& nameSpace) { m_Namespace = nameSpace; }
    void SetAssemblyName(const std::string& name) { m_AssemblyName = name; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    // The networking installs the registration of methods marked as remote procedures.
    typedef void (*RPCRegistration)(const char* methodName);
    static void SetRPCRegistration(RPCRegistration registration);

private:
    void ClearMethodMap();
    void CollectMethods();
    void CacheFixedMethod(int slot, const char* name);
    void CacheMessageMethod(int messageIndex, const ScriptMessageInfo& message);
    void LogScriptError(const std::string& message);

    int m_ExecutionOrder;
    uint32_t m_PropertiesHash;
    MonoClass* m_Class;
    std::vector<MonoMethod*> m_MethodCache;
    std::vector<void*> m_DirectCallCache;
    // The class the constructor was found for (the method cache's) and the constructor. Its
    // direct call is taken only once an invoke has run it: the invoke initialises the class (runs
    // its static constructor) first, and so does compiling it, which must not come earlier.
    MonoClass* m_ConstructorClass = nullptr;
    MonoMethod* m_Constructor = nullptr;
    mutable std::atomic<bool> m_ConstructorInvoked{ false };
    mutable std::atomic<void*> m_ConstructorCall{ nullptr };
    MethodMap m_Methods;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    int m_ScriptType;
    bool m_IsEditorScript;
};

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kNotEditableMask);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kNotEditableMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kNotEditableMask);
    transfer.Transfer(m_Namespace, "m_Namespace", kNotEditableMask);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditableMask);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
}

MonoScript* CreateMonoScriptFromClass(MonoClass* klass);
