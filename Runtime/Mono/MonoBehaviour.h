#pragma once
// The engine side of a script component (and of a scriptable object, which has no
// game object): its script asset, its managed instance, and the calls of the
// script's methods that follow the engine's life cycle.

#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoScript.h"

class MonoBehaviour;
class IDList;
struct InputEvent;

// A script's filter of the sound passing its game object ("OnAudioFilterRead"), made by the
// audio area. The behaviour owns it and bypasses it while it is out of its managers.
class ScriptAudioFilter
{
public:
    virtual ~ScriptAudioFilter() {}
    virtual void SetBypass(bool bypass) = 0;
    virtual void SetBehaviourEnabled(bool enabled) = 0;
};
typedef ScriptAudioFilter* (*ScriptAudioFilterFactory)(MonoBehaviour& behaviour);

class alignas(64) MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE(MonoBehaviour)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int awakeMode) override;
    // The second reset step: the script's own Reset, only while the world is not playing.
    void ResetAfterAttach() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptComponent() const override { return true; }
    int GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Deactivate(DeactivateOperation operation) override;

    void SetScript(const PPtr<MonoScript>& script, MonoObject* wrapper = nullptr);
    // For tools that write a component without running it, whose script this process may not
    // resolve: stores the reference only, without a managed instance and without reporting the
    // script as one that cannot run. The player that loads the written file builds the instance.
    void SetScriptReference(const PPtr<MonoScript>& script);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    void RebuildMonoInstance(MonoObject* wrapper);
    void ReleaseMonoInstance();

    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    bool IsInstanceAlive() const;
    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    MonoMethod* FindMethod(const char* name) const;
    MonoMethod* GetMethod(int slot) const;

    void CallMethodByIndex(int slot);
    void CallMethodInactive(MonoMethod* method);
    void CallAwake();
    void CallStartIfNeeded();
    // While suspended (a writing tool building objects to be stored), scripts get no Awake and
    // no OnEnable: they wake where the stored objects are loaded.
    static void SetWakeUpSuspended(bool suspended);
    static bool IsWakeUpSuspended();
    // Runs Start first when it has not run; nothing without a managed instance.
    void CallOnRenderObject();
    // Where behaviours with an "OnRenderObject" method list themselves while
    // added (the render manager's list; null without one).
    typedef List<ListNode<Object>>* (*RenderObjectListFunction)();
    static void SetRenderObjectListFunction(RenderObjectListFunction function);
    // Whether the managed instance still lives afterwards.
    bool CallDisableMessages();
    MonoObject* InvokeMethodWithArgument(MonoMethod* method, void* directCall, MonoObject* argument, MonoObject** exception);
    MonoObject* InvokeMethodOrStartCoroutine(MonoMethod* method, MonoObject* argument);

    static void HandleNotification(Object* receiver, int messageID, MessageData& data);
    static bool CanHandleNotification(Object* receiver, int messageID, MessageData& data);

    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsDestroying() const { return m_IsDestroying; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // The immediate-mode GUI keeps the scripts that define OnGUI; it installs this when it starts.
    static void SetGUIListHook(void (*hook)(MonoBehaviour& script, bool add));
    // Cameras keep the scripts with "OnRenderImage" on their game object as image filters; the
    // camera area installs this. The flags come from the method's attributes.
    typedef void (*ImageFilterHook)(MonoBehaviour& script, bool add, bool transformsToLDR, bool opaque);
    static void SetImageFilterHook(ImageFilterHook hook);
    // Runs Start when needed, then OnRenderImage with the wrappers of the two textures; an
    // exception is logged and goes no further.
    void RenderImageFilter(Object* source, Object* destination);
    // Runs OnGUI for the event between the managed GUI's begin and end calls; the event
    // comes back as the script left it (the command name aside). True when it came back used.
    bool DoGUI(InputEvent& event, bool layout, int layoutType, bool windows, int mode);
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // The script's audio filter: made on first use when the script has "OnAudioFilterRead" and
    // the game object is active (null otherwise, or before the audio area installs its factory).
    ScriptAudioFilter* GetOrCreateAudioFilter();
    ScriptAudioFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }
    static void SetAudioFilterFactory(ScriptAudioFilterFactory factory);
    void SetEnabled(bool enabled) override;

    // Coroutines take the object a script method returned (an enumerator starts one).
    typedef void (*ReturnValueHandler)(MonoBehaviour& behaviour, MonoMethod* method, MonoObject* returned);
    static void SetReturnValueHandler(ReturnValueHandler handler);

    // Coroutines (Coroutine.cpp).
    Coroutine* CreateCoroutine(MonoObject* enumerator, MonoMethod* method);
    Coroutine* HandleCoroutineReturnValue(MonoMethod* method, MonoObject* returned);
    MonoMethod* FindCoroutineMethod(const char* name);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineFromEnumerator(MonoObject* enumerator);
    void StopCoroutine(const char* name);
    void RestartCoroutine(const char* name, MonoObject* routine);
    void StopAllCoroutines();
    CoroutineList& GetActiveCoroutines() { return m_ActiveCoroutines; }

private:
    void CallMethod(MonoMethod* method, void* directCall);
    MonoObject* GetOrCreateGUIIDList();
    void ReleaseGUIIDListHandle();
    void LogInstanceException(MonoObject* exception);
    MonoObject* ConvertArgument(MonoType* parameter, MonoObject* argument, void*& passed);

    // What every frame's update reads comes first: with the base's instance and game object
    // it fills the object's first two cache lines (the class is aligned to a line), so the
    // update of a behaviour that left the cache since the last frame misses twice at most.
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    const std::vector<MonoMethod*>* m_Methods;
    const std::vector<void*>* m_DirectCalls;
    BehaviourListNode m_UpdateNode;
    MonoClass* m_Class;
    const MonoScript::MethodMap* m_MethodMap;
    PPtr<MonoScript> m_Script;
    int m_ScriptType;
    ScriptAudioFilter* m_AudioCustomFilter;
    std::string m_Name;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<Object> m_RenderObjectNode;
    CoroutineList m_ActiveCoroutines;
    // The control IDs of the script's GUI and the pinned handle of their managed wrapper.
    IDList* m_GUIIDList = nullptr;
    uint32_t m_GUIIDListHandle = 0;
};

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
    // A read (or a remap that writes back) may change the script and so the managed instance.
    if constexpr (!TransferFunction::IsTypeTreeTransfer() && !TransferFunction::IsWriting())
    {
        if (transfer.IsReadingPPtr())
            SetScript(script);
    }
    TransferScriptInstance(transfer, GetInstance(), m_Class);
}

// Builds the managed collision of an engine collision record for collision messages; the
// physics bindings install it.
typedef MonoObject* (*ManagedCollisionFactory)(void* collisionRecord);
void SetManagedCollisionFactory(ManagedCollisionFactory factory);

// Releases the managed instance of every script component that runs the script.
void ReleaseScriptComponentsOf(MonoScript& script);

// For a class ID other than the script component's, the first component deriving from it.
// For script components: the first whose managed class is the script's class, derives from
// it or implements it; null without a script or without its class.
Component* QueryComponentWithScriptClass(GameObject& go, int classID, MonoScript* script);
