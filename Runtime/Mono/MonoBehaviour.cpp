/*
 * Joins a native component to an instance of its managed script class: it builds and releases that
 * instance and turns engine events into calls on its methods. RebuildMonoInstance borrows the
 * script's method tables, and later calls look methods up there by slot or by name; an empty slot
 * means that the script doesn't handle that message. AddToManager and RemoveFromManager link the
 * component to the per-frame lists and unlink it, while Awake and Start are each run once behind a
 * flag. Script code may destroy its own component, so liveness is tested again after calls into
 * it. A bridge object near the end offers script operations to game-object code.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <strings.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoGUIEvent.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kCannotRunMode = 512;
// The line that a failed script requirement is logged with, as game-object operations log it.
const int kScriptRequirementLine = 312;
// Awake waits for the first delayed-call pass, ahead of everything scheduled later.
const float kDelayedAwakeTime = -1000.0f;
// Later than the awake time, so that when both are queued for one pass, Awake (-1000) sorts before
// Start (-10).
const float kDelayedStartTime = -10.0f;
// The three flags are combined so that a queued Awake or Start isn't tied to one kind of pass.
const int kDelayedLifecycleMode = kDelayedCallFixedStep | kDelayedCallFrameUpdate | kDelayedCallFrameStart;

// Receives the non-null results of methods called through InvokeMethodOrStartCoroutine and
// HandleNotification, which is where a returned value can become a coroutine.
MonoBehaviour::ReturnValueHandler gReturnValueHandler = nullptr;
// Makes the managed argument of a collision message from the native one. While it is null,
// HandleNotification drops those messages.
ManagedCollisionFactory gManagedCollisionFactory = nullptr;

// The component may have woken up or been deactivated since this was queued; CallAwake tests for
// both, so nothing is checked here.
void DelayedAwake(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallAwake();
}

// Does nothing when an update, render or GUI call has already run Start, because m_DidStart is
// then set.
void DelayedStart(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStartIfNeeded();
}

// All these reports carry this function's own file and line, so the instance ID is what ties an
// entry to its component.
void ReportCannotRun(const std::string& message, int instanceID)
{
    WriteLogEntry(message.c_str(), 0, __FILE__, __LINE__, kCannotRunMode, instanceID, 0);
}

int MessageOptions(int messageID)
{
    return GetMessageHandler().MessageIDToMessageIdentifier(messageID).options;
}
}

void MonoBehaviour::SetReturnValueHandler(ReturnValueHandler handler)
{
    gReturnValueHandler = handler;
}

void SetManagedCollisionFactory(ManagedCollisionFactory factory)
{
    gManagedCollisionFactory = factory;
}

// A new component has no class, tables or managed instance and handles no messages until
// RebuildMonoInstance succeeds. The list nodes point back at this object, so they must be unlinked
// before it goes away.
MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_DidAwake(false)
    , m_DidStart(false)
    , m_UseGUILayout(true)
    , m_IsDestroying(false)
    , m_Methods(nullptr)
    , m_DirectCalls(nullptr)
    , m_UpdateNode(this)
    , m_Class(nullptr)
    , m_MethodMap(nullptr)
    , m_ScriptType(kScriptTypeNotInitialized)
    , m_AudioCustomFilter(nullptr)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
    , m_RenderObjectNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // First: the filter's release waits for the mix block that may be running the script.
    delete m_AudioCustomFilter;
    m_AudioCustomFilter = nullptr;
    LockObjectCreation();
    ReleaseMonoInstance();
    StopAllCoroutines();
    UnlockObjectCreation();
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    // Deleted only after ReleaseMonoInstance, which has cleared the managed wrapper's pointer to
    // this list. In the other order the wrapper would point at freed memory for a while.
    delete m_GUIIDList;
    m_GUIIDList = nullptr;
}

// A component on a game object goes by that object's name; m_Name counts only without one, as for
// a ScriptableObject. A pointer into m_Name must not be kept across SetName.
const char* MonoBehaviour::GetName() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->GetName() : m_Name.c_str();
}

// On a game object this renames the object itself and leaves m_Name alone. Without one, a null
// name is stored as an empty string.
void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SetName(name);
    else
        m_Name = name ? name : "";
}

// A managed wrapper can outlast its link to the native object, so having an instance isn't enough:
// its cachedPtr must be set too. Ask again after each call into script code, which may have
// destroyed the component.
bool MonoBehaviour::IsInstanceAlive() const
{
    MonoObject* instance = GetInstance();
    return instance && AsWrapper(instance)->cachedPtr != nullptr;
}

// Null stands both for "the script lacks this method" and for "no tables", so after
// ReleaseMonoInstance every slot reads as unhandled and callers need no separate test.
MonoMethod* MonoBehaviour::GetMethod(int slot) const
{
    if (m_Methods == nullptr || slot < 0 || slot >= (int)m_Methods->size())
        return nullptr;
    return (*m_Methods)[slot];
}

namespace
{
// The lookup made last: starts and messages by name ask for one name on many components of
// one script in a row.
struct MethodLookup
{
    // The map's address alone is no sufficient key, since a map may change in place or a new one
    // may take the same address; the generation tells these apart.
    const MonoScript::MethodMap* map = nullptr;
    unsigned generation = 0;
    std::string name;
    // Null is remembered as well, so asking again for a method that the script lacks costs no
    // search either.
    MonoMethod* method = nullptr;
};

// One entry per thread, so lookups take no lock and threads can't overwrite each other's answer.
thread_local MethodLookup tLastMethodLookup;
}

// Searches by name where no slot number is known. If 100 components of one script are asked for
// the same name in a row, the first searches the map and the other 99 match map, generation and
// name and return the stored method.
MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_MethodMap == nullptr || name == nullptr)
        return nullptr;
    MethodLookup& last = tLastMethodLookup;
    const unsigned generation = MonoScript::GetMethodMapGeneration();
    if (last.map == m_MethodMap && last.generation == generation && last.name == name)
        return last.method;
    auto found = m_MethodMap->find(name);
    last.map = m_MethodMap;
    last.generation = generation;
    last.name = name;
    last.method = found == m_MethodMap->end() ? nullptr : found->second;
    return last.method;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    return m_Class ? mono_class_get_name(m_Class) : std::string();
}

// Class Gun in namespace Weapons gives "Weapons.Gun"; without a namespace it is "Gun", with no
// leading dot. Without a class the result is empty.
std::string MonoBehaviour::GetScriptFullClassName() const
{
    if (m_Class == nullptr)
        return std::string();
    std::string nameSpace = mono_class_get_namespace(m_Class);
    return nameSpace.empty() ? GetScriptClassName() : nameSpace + "." + GetScriptClassName();
}

// Cuts the link between the two halves and destroys neither. The wrapper's ID and pointer are
// zeroed before the native side lets go of it, so script code that still holds the wrapper sees a
// dead object. m_Script stays, so the instance can be rebuilt, and a second call finds nothing
// left to cut.
void MonoBehaviour::ReleaseMonoInstance()
{
    ReleaseGUIIDListHandle();
    if (MonoObject* instance = GetInstance())
    {
        AsWrapper(instance)->instanceID = 0;
        AsWrapper(instance)->cachedPtr = nullptr;
        SetCachedScriptingObject(nullptr);
    }
    m_Class = nullptr;
    // These tables belong to the MonoScript, so they are forgotten here and not freed.
    m_Methods = nullptr;
    m_DirectCalls = nullptr;
    m_MethodMap = nullptr;
    m_ScriptType = kScriptTypeNotInitialized;
}

// Begins from the released state, so each early return leaves a component without method tables,
// which handles no messages. A given `wrapper` is adopted as the instance and no constructor is
// run on it; with null a new object is allocated, connected and constructed.
void MonoBehaviour::RebuildMonoInstance(MonoObject* wrapper)
{
    ReleaseMonoInstance();
    // A component read on the loading thread must find its script through the loading
    // thread's read, so that the batch reads the script once and integrates it once.
    Object* found = InstanceIDToObjectThreadSafe(m_Script.GetInstanceID());
    // The ID may name an object of another class, so the type is tested before the cast; a
    // mismatch counts as a missing script.
    MonoScript* script = found && found->IsDerivedFrom(ClassID(MonoScript)) ? static_cast<MonoScript*>(found) : nullptr;
    if (script)
    {
        m_Class = script->GetClass();
        m_ScriptType = script->GetScriptType();
    }

    // Outside play mode the reasons stay unreported, but the return below still applies.
    if (IsGamePlaying())
    {
        if (script == nullptr)
            ReportCannotRun("The referenced script on this Behaviour is missing!", GetInstanceID());
        else if (m_ScriptType == kScriptTypeClassNotFound)
            ReportCannotRun(Format("The class defined in script file named '%s' does not match the file name!", script->GetName()), GetInstanceID());
        else if (m_ScriptType == kScriptTypeEditorScriptableObjectDerived)
            ReportCannotRun(Format("The class defined in the script file named '%s' is not derived from MonoBehaviour or ScriptableObject!", script->GetName()), GetInstanceID());
        else if (m_ScriptType == kScriptTypeClassIsAbstract)
            ReportCannotRun(Format("The class in script file named '%s' is abstract. Change script to be not abstract!", script->GetClassName().c_str()), GetInstanceID());
        else if (m_ScriptType == kScriptTypeNotInitialized)
            ReportCannotRun(Format("The class in script file named '%s' is not yet initialized!", script->GetClassName().c_str()), GetInstanceID());
    }
    // Only these two kinds get an instance. For the others m_Class and m_ScriptType remain set, so
    // the class name can still be asked for.
    if (script == nullptr || (m_ScriptType != kScriptTypeMonoBehaviourDerived && m_ScriptType != kScriptTypeScriptableObjectDerived))
        return;

    if (wrapper)
    {
        ConnectScriptingWrapperToObject(wrapper, this);
    }
    else
    {
        MonoObject* instance = mono_object_new(mono_domain_get(), m_Class);
        if (instance == nullptr)
        {
            ReportCannotRun(Format("The script behaviour '%s' could not be instantiated!", script->GetClassName().c_str()), GetInstanceID());
            return;
        }
        // mono_object_new only allocates. The link must exist before the constructor runs, because
        // constructors and field initialisers may already use the native object.
        ConnectScriptingWrapperToObject(instance, this);
        MonoException* exception = nullptr;
        script->RunConstructor(instance, &exception);
        // A constructor that throws is logged but the instance is kept, with whatever fields it
        // had set by then.
        if (exception)
            LogMonoException(exception, GetInstanceID());
    }
    // Pointers into the script's tables, not copies. They are set last, so while the constructor
    // runs every slot still reads as unhandled.
    m_Methods = &script->GetMethodCache();
    m_DirectCalls = &script->GetDirectCallCache();
    m_MethodMap = &script->GetMethodMap();
}

// Assigning the script already in place keeps the present instance and only reports a null
// reference during play. Any other script means a new instance.
void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* wrapper)
{
    if (script == m_Script)
    {
        if (IsGamePlaying() && script.IsNull())
            ReportCannotRun("The referenced script on this Behaviour is missing!", GetInstanceID());
        return;
    }
    m_Script = script;
    // RemoveFromManager decides by the method slots which messages to send and which hooks to
    // undo, so it must run while the old tables are in place. AddToManager then registers by the
    // new ones.
    bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildMonoInstance(wrapper);
    if (added)
        AddToManager();
}

// Unlike SetScript, this builds no instance. AddToManager therefore returns at once, and the
// component stays idle until RebuildMonoInstance is called.
void MonoBehaviour::SetScriptReference(const PPtr<MonoScript>& script)
{
    bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    ReleaseMonoInstance();
    m_Script = script;
    if (added)
        AddToManager();
}

void MonoBehaviour::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    // The script's instance may handle messages that the game object's mask tells components of
    // (collision messages raise the physics actor's report group).
    if (GameObject* go = GetGameObjectPtr())
        if (IsInstanceAlive())
            go->SetSupportedMessagesDirty();
    // An active component wakes up now or through the queue. An inactive one gets nothing here
    // unless it is a ScriptableObject, so its m_DidAwake stays false and it can still wake up
    // later.
    if (IsInstanceAlive() && !m_DidAwake)
    {
        if (IsActive())
        {
            // Either bit makes Awake run before this method returns. With awakeMode 5, 5 & 12 is 4
            // and the call is made now; with 1 the result is 0 and it is queued.
            if (awakeMode & (4 | 8))
                CallAwake();
            else
                CallDelayed(DelayedAwake, GetInstanceID(), kDelayedAwakeTime, nullptr, 0.0f, nullptr, kDelayedLifecycleMode);
        }
        else if (m_ScriptType == kScriptTypeScriptableObjectDerived)
        {
            // The flag is set before any script code runs, so a nested call can't send these
            // messages twice. They go through CallMethodInactive because CallMethodByIndex would
            // refuse them while IsActive() is false.
            m_DidAwake = true;
            CallMethodInactive(GetMethod(kAddToManager));
            CallMethodInactive(GetMethod(kAwake));
        }
    }
    // Liveness is tested again because Awake may have destroyed the component. A MonoBehaviour
    // without a game object is passed over, while a ScriptableObject needs none.
    if ((awakeMode & 1) == 0 && IsInstanceAlive() && GetMethod(kValidateProperties)
        && (m_ScriptType != kScriptTypeMonoBehaviourDerived || GetGameObjectPtr()))
        CallMethodInactive(GetMethod(kValidateProperties));
}

// Outside play mode, runs the script's own Reset. The walk goes from the most derived class
// upwards, so the nearest instance method wins; if a class has a static Reset and its parent an
// instance one, the parent's is called.
void MonoBehaviour::ResetAfterAttach()
{
    Super::ResetAfterAttach();
    if (GetInstance() == nullptr || IsGamePlaying())
        return;
    for (MonoClass* klass = m_Class; klass; klass = mono_class_get_parent(klass))
    {
        MonoMethod* reset = mono_class_get_method_from_name(klass, "Reset", 0);
        if (reset && (mono_method_get_flags(reset, nullptr) & MONO_METHOD_ATTR_STATIC) == 0)
        {
            CallMethodInactive(reset);
            return;
        }
    }
}

namespace
{
// While true, CallAwake does nothing and AddToManager sends no kAddToManager message. m_DidAwake
// isn't touched, so the component can wake up once this is cleared.
bool s_WakeUpSuspended = false;
}

void MonoBehaviour::SetWakeUpSuspended(bool suspended) { s_WakeUpSuspended = suspended; }

bool MonoBehaviour::IsWakeUpSuspended() { return s_WakeUpSuspended; }

// A refused call leaves m_DidAwake false, so a later attempt can still succeed.
void MonoBehaviour::CallAwake()
{
    if (m_DidAwake || s_WakeUpSuspended || GetInstance() == nullptr || !IsActive())
        return;
    // Set before the call, because Awake may run code that leads back here, and it must not run
    // twice.
    m_DidAwake = true;
    CallMethodByIndex(kAwake);
}

// Each path that may be the script's first (updates, rendering, GUI, the queued call) comes
// through here, so Start runs before any of them. The flag is set first, which keeps a Start that
// leads back here from running again.
void MonoBehaviour::CallStartIfNeeded()
{
    if (m_DidStart)
        return;
    m_DidStart = true;
    if (MonoMethod* main = GetMethod(kCoroutineMain))
        InvokeMethodOrStartCoroutine(main, nullptr);
    // Looked up only after main has returned: if main released the instance, the tables are gone
    // and this finds null.
    if (MonoMethod* start = GetMethod(kCoroutineStart))
        InvokeMethodOrStartCoroutine(start, nullptr);
}

namespace
{
// These three stay null until their setters are called. The registration that needs one is then
// skipped, so scripts also run without rendering or GUI.
MonoBehaviour::RenderObjectListFunction s_RenderObjectList = nullptr;
void (*s_GUIListHook)(MonoBehaviour& script, bool add) = nullptr;
MonoBehaviour::ImageFilterHook s_ImageFilterHook = nullptr;
}

void MonoBehaviour::SetImageFilterHook(ImageFilterHook hook)
{
    s_ImageFilterHook = hook;
}

// Calls the script's image filter with both images as managed objects. It uses mono_runtime_invoke
// directly, since CallMethodByIndex can't pass arguments.
void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    MonoMethod* method = GetMethod(kRenderImageFilter);
    if (GetInstance() == nullptr || method == nullptr)
        return;
    CallStartIfNeeded();
    // Start may have destroyed the component, and its method must not be invoked on a dead
    // instance.
    if (!IsInstanceAlive())
        return;
    void* arguments[] = { ObjectToManagedWrapper(source), ObjectToManagedWrapper(destination) };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, GetInstance(), arguments, &exception);
    if (exception)
        LogInstanceException(exception);
}

void MonoBehaviour::SetRenderObjectListFunction(RenderObjectListFunction function)
{
    s_RenderObjectList = function;
}

void MonoBehaviour::CallOnRenderObject()
{
    if (GetInstance() == nullptr)
        return;
    CallStartIfNeeded();
    if (IsInstanceAlive())
        CallMethodByIndex(kRenderObject);
}

void MonoBehaviour::SetGUIListHook(void (*hook)(MonoBehaviour& script, bool add))
{
    s_GUIListHook = hook;
}

// Script code may still hold the wrapper after the handle is freed, so its native pointer is
// cleared first. The IDList itself stays, and GetOrCreateGUIIDList can put a new wrapper around
// it.
void MonoBehaviour::ReleaseGUIIDListHandle()
{
    if (m_GUIIDListHandle == 0)
        return;
    if (MonoObject* wrapper = mono_gchandle_get_target(m_GUIIDListHandle))
        ManagedIDListNative(wrapper) = nullptr;
    mono_gchandle_free(m_GUIIDListHandle);
    m_GUIIDListHandle = 0;
}

// The native list and the handle to its managed wrapper have separate lives. A sound pair is
// reused; if the target is gone or has lost its native pointer, that is reported and a new wrapper
// is made for the same IDList. Returns null when no handle can be made.
MonoObject* MonoBehaviour::GetOrCreateGUIIDList()
{
    if (m_GUIIDList && m_GUIIDListHandle)
    {
        MonoObject* wrapper = mono_gchandle_get_target(m_GUIIDListHandle);
        if (wrapper && ManagedIDListNative(wrapper) != nullptr)
            return wrapper;
        ErrorString(Format("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(), GetScriptClassName().c_str()));
        Assert(Object::IDToPointer(GetInstanceID()) == this);
        ReleaseGUIIDListHandle();
    }
    if (m_GUIIDList == nullptr)
        m_GUIIDList = new IDList();
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    m_GUIIDListHandle = CreateManagedIDListHandle(m_GUIIDList, classes ? classes->idList : nullptr);
    return m_GUIIDListHandle ? mono_gchandle_get_target(m_GUIIDListHandle) : nullptr;
}

namespace
{
// Calls a static method, hence the null instance. A method that wasn't found is skipped and leaves
// *exception as it was, so DoGUI carries on as if the step had succeeded.
bool InvokeGUIUtility(MonoMethod* method, void** arguments, MonoObject** exception)
{
    if (method == nullptr)
        return false;
    mono_runtime_invoke(method, nullptr, arguments, exception);
    return true;
}

// The event goes back to the caller as the script left it, so that the next script sees an
// event this one used as used.
bool CopyBackEvent(InputEvent& event, MonoObject* managedEvent)
{
    CopyEventFields(event, ManagedEventRecord(managedEvent));
    return event.type == kUsed;
}
} // namespace

// Runs the script's GUI method for one event: Start if still due, then begin arguments, beginGUI,
// the script's method and endGUI. An exception in any step before endGUI skips the rest and goes
// to EndGUIFromException instead. True means that the event came back as kUsed.
bool MonoBehaviour::DoGUI(InputEvent& event, bool layout, int layoutType, bool windows, int mode)
{
    MonoMethod* method = GetMethod(kGUI);
    if (GetInstance() == nullptr || method == nullptr)
        return false;
    CallStartIfNeeded();
    if (!IsInstanceAlive())
        return false;
    // The invocation below passes no argument array, which is valid only for a method without
    // parameters.
    if (mono_signature_get_param_count(mono_method_signature(method)) != 0)
    {
        ErrorString("Trying to call input method with no parameters but method requires parameters");
        return false;
    }
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    MonoObject* idList = GetOrCreateGUIIDList();
    MonoObject* managedEvent = CreateManagedGUIEvent(event);
    if (classes == nullptr || idList == nullptr || managedEvent == nullptr)
        return false;
    int instanceID = GetInstanceID();
    int autoLayout = layout ? 1 : 0;
    // mono_runtime_invoke takes value types by address and objects as plain pointers, so these
    // locals must live until the call returns.
    void* beginArguments[] = { managedEvent, &mode, &instanceID, &autoLayout, idList };
    MonoObject* exception = nullptr;
    InvokeGUIUtility(classes->setBeginGUIArguments, beginArguments, &exception);
    if (exception == nullptr)
        InvokeGUIUtility(classes->beginGUI, nullptr, &exception);
    if (exception == nullptr)
        mono_runtime_invoke(method, GetInstance(), nullptr, &exception);
    if (exception)
    {
        MonoMethod* fromException = FindEngineMethod("GUIUtility", "EndGUIFromException");
        MonoObject* handledException = nullptr;
        void* arguments[] = { exception };
        MonoObject* handled = fromException ? mono_runtime_invoke(fromException, nullptr, arguments, &handledException) : nullptr;
        // A boxed true means that managed code has dealt with the exception, so it isn't logged
        // and the event counts as usual. On false, null or a second exception the first one is
        // logged and the result is false, though the event's fields are still copied back.
        if (handledException == nullptr && handled && IsBoxedTrue(handled))
            return CopyBackEvent(event, managedEvent);
        LogInstanceException(exception);
        CopyBackEvent(event, managedEvent);
        return false;
    }
    // The runtime reads each value through its pointer at the size of the managed parameter, so
    // these are MonoBoolean and not int like autoLayout.
    MonoBoolean runLayout = layoutType != 0 ? 1 : 0;
    MonoBoolean endWindows = windows ? 1 : 0;
    void* endArguments[] = { &runLayout, &endWindows, idList };
    InvokeGUIUtility(classes->endGUI, endArguments, &exception);
    if (exception)
        LogInstanceException(exception);
    return CopyBackEvent(event, managedEvent);
}

// Registers the component only for what its script implements: an empty slot means no list entry,
// hook or delayed call. The update lists are joined before any script code runs here, and liveness
// is tested after that code so that a component destroyed in Awake isn't registered further.
void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr)
        return;
    MonoScript* script = m_Script.Dereference();
    int order = script ? script->GetExecutionOrder() : 0;
    // This may queue Start again for a component that has already started; m_DidStart turns the
    // extra call into nothing.
    if (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain))
        CallDelayed(DelayedStart, GetInstanceID(), kDelayedStartTime, nullptr, 0.0f, nullptr, kDelayedLifecycleMode);
    if (!IsInstanceAlive())
        return;
    if (GetMethod(kUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kRenderObject) && s_RenderObjectList)
        if (List<ListNode<Object>>* list = s_RenderObjectList())
            list->push_back(m_RenderObjectNode);
    if (GetMethod(kAddToManager))
    {
        // Awake has to come before the kAddToManager message. It may also destroy or disable the
        // component, so both are tested before the message goes out; for a component already
        // awake, CallAwake returns at once.
        CallAwake();
        if (IsInstanceAlive() && GetEnabled() && !s_WakeUpSuspended)
            CallMethodByIndex(kAddToManager);
    }
    if (!IsInstanceAlive())
        return;
    if (MonoMethod* renderImage = GetMethod(kRenderImageFilter); renderImage && s_ImageFilterHook)
    {
        const CoreManagedClassTable* table = GetCoreManagedClasses();
        // Attributes on the script's method supply the last two flags. Without the class table
        // both are false.
        s_ImageFilterHook(*this, true, table && MonoMethodHasAttribute(renderImage, table->imageEffectTransformsToLDR),
                          table && MonoMethodHasAttribute(renderImage, table->imageEffectOpaque));
    }
    if (GetMethod(kGUI) && s_GUIListHook)
        s_GUIListHook(*this, true);
    if (ScriptAudioFilter* filter = GetOrCreateAudioFilter())
    {
        // The filter may date from an earlier activation, so its enabled state is refreshed and
        // the bypass set by RemoveFromManager is lifted.
        filter->SetBehaviourEnabled(GetEnabled());
        filter->SetBypass(false);
    }
}

// Undoes AddToManager. The nodes are unlinked first, so no update reaches the component while its
// removal messages run, and this is done even without an instance, since the nodes may still be
// linked.
void MonoBehaviour::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    if (s_GUIListHook)
        s_GUIListHook(*this, false);
    if (GetInstance() == nullptr)
        return;
    if (GetMethod(kRenderImageFilter) && s_ImageFilterHook)
        s_ImageFilterHook(*this, false, false, false);
    // A script that never woke up was never told that it was added, so it isn't told of the
    // removal. The first message may destroy the instance, hence a test before each.
    if (m_DidAwake)
    {
        if (IsInstanceAlive())
            CallMethodInactive(GetMethod(kRemoveFromManager));
        if (IsInstanceAlive())
            CallMethodInactive(GetMethod(kRemoveFromManagerInternal));
    }
    // A Start that is still waiting must not fire on a removed component. AddToManager queues it
    // again, and m_DidStart keeps it from running twice.
    if (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain))
        GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), DelayedStart, nullptr, nullptr);
    if (m_AudioCustomFilter)
    {
        // The filter is bypassed and not deleted, so the next AddToManager can reuse it.
        m_AudioCustomFilter->SetBehaviourEnabled(GetEnabled());
        m_AudioCustomFilter->SetBypass(true);
    }
}

namespace
{
ScriptAudioFilterFactory gAudioFilterFactory = nullptr;
}

void MonoBehaviour::SetAudioFilterFactory(ScriptAudioFilterFactory factory)
{
    gAudioFilterFactory = factory;
}

// Made on first need: a factory must be installed, the script must have kAudioFilterRead and the
// component must be active. Otherwise this returns null and tries again on the next call. The
// component owns the filter and deletes it in its destructor.
ScriptAudioFilter* MonoBehaviour::GetOrCreateAudioFilter()
{
    if (!m_AudioCustomFilter && gAudioFilterFactory && GetMethod(kAudioFilterRead) && IsActive())
        m_AudioCustomFilter = gAudioFilterFactory(*this);
    return m_AudioCustomFilter;
}

// The filter gets what GetEnabled() reports once the base class has applied the change, not the
// argument itself.
void MonoBehaviour::SetEnabled(bool enabled)
{
    Behaviour::SetEnabled(enabled);
    if (m_AudioCustomFilter)
        m_AudioCustomFilter->SetBehaviourEnabled(GetEnabled());
}

// Coroutines end on every kind of deactivation except the level-load toggle, where they are kept.
// They are stopped before the base class deactivates the component.
void MonoBehaviour::Deactivate(DeactivateOperation operation)
{
    if (operation != kDeprecatedDeactivateToggleForLevelLoad)
        StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

// Start goes first, even if its queued call hasn't come yet. If Start releases the instance,
// CallMethodByIndex finds no tables and the update is skipped; FixedUpdate and LateUpdate work the
// same way.
void MonoBehaviour::Update()
{
    if (GetInstance() == nullptr)
        return;
    CallStartIfNeeded();
    CallMethodByIndex(kUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    if (GetInstance() == nullptr)
        return;
    CallStartIfNeeded();
    CallMethodByIndex(kFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    if (GetInstance() == nullptr)
        return;
    CallStartIfNeeded();
    CallMethodByIndex(kLateUpdate);
}

// Sends the last messages before the component goes away. m_IsDestroying isn't cleared here, so a
// DestroyImmediate from within those messages is reported and returns without sending them again.
void MonoBehaviour::WillDestroyComponent()
{
    if (m_IsDestroying)
    {
        ErrorStringInstanceID("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    // Without an Awake there is nothing for the script to undo, so it gets no destroy message.
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // The counterpart of the kAddToManager message that AwakeFromLoad sends directly to a
    // ScriptableObject.
    if (m_ScriptType == kScriptTypeScriptableObjectDerived)
    {
        if (IsInstanceAlive())
            CallMethodInactive(GetMethod(kRemoveFromManager));
        if (IsInstanceAlive())
            CallMethodInactive(GetMethod(kRemoveFromManagerInternal));
    }
    if (IsInstanceAlive())
        CallMethodInactive(GetMethod(kOnDestroy));
}

// False means that there was an instance but it isn't alive at the end, for instance because a
// disable message destroyed it. Without a script or an instance there was nothing to lose, so the
// result is true.
bool MonoBehaviour::CallDisableMessages()
{
    if (m_Script.IsNull() || GetInstance() == nullptr)
        return true;
    if (m_ScriptType == kScriptTypeScriptableObjectDerived)
    {
        CallMethodInactive(GetMethod(kRemoveFromManager));
        CallMethodInactive(GetMethod(kRemoveFromManagerInternal));
    }
    return IsInstanceAlive();
}

// The ID comes from the wrapper while there is one. After the script has destroyed its component
// the wrapper may be gone, and the component's own ID is used.
void MonoBehaviour::LogInstanceException(MonoObject* exception)
{
    MonoObject* instance = GetInstance();
    LogMonoException(reinterpret_cast<MonoException*>(exception), instance ? AsWrapper(instance)->instanceID : GetInstanceID());
}

// For methods without arguments. The result is thrown away and the return-value handler isn't
// told, so a method that may start a coroutine must go through InvokeMethodOrStartCoroutine.
void MonoBehaviour::CallMethod(MonoMethod* method, void* directCall)
{
    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, directCall, GetInstance(), nullptr, &exception);
    if (exception)
        LogInstanceException(exception);
}

// Used for messages meant for active components only. GetMethod has checked the slot against
// m_Methods, and the direct-call table is read at the same index, so both tables must stay
// parallel.
void MonoBehaviour::CallMethodByIndex(int slot)
{
    MonoMethod* method = GetMethod(slot);
    if (method == nullptr || !IsActive())
        return;
    CallMethod(method, m_DirectCalls ? (*m_DirectCalls)[slot] : nullptr);
}

// Leaves out the IsActive test of CallMethodByIndex, because removal, destroy and validation
// messages must also reach inactive components. Released tables give a null method, which is
// ignored.
void MonoBehaviour::CallMethodInactive(MonoMethod* method)
{
    if (method == nullptr || GetInstance() == nullptr)
        return;
    CallMethod(method, nullptr);
}

// Returns the argument, boxed anew if its number type had to change, and sets `passed` to what the
// runtime call needs. A boxed int 3 for a float parameter is read as 3.0 and boxed again as 3.0f.
MonoObject* MonoBehaviour::ConvertArgument(MonoType* parameter, MonoObject* argument, void*& passed)
{
    // Numbers convert between int, float and double; everything else must fit as it is.
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    int parameterKind = mono_type_get_type(parameter);
    int argumentKind = mono_type_get_type(mono_class_get_type(mono_object_get_class(argument)));
    bool numeric = argumentKind == MONO_TYPE_I4 || argumentKind == MONO_TYPE_R4 || argumentKind == MONO_TYPE_R8;
    bool numericParameter = parameterKind == MONO_TYPE_I4 || parameterKind == MONO_TYPE_R4 || parameterKind == MONO_TYPE_R8;
    if (numeric && numericParameter && argumentKind != parameterKind && table)
    {
        void* value = mono_object_unbox(argument);
        // A double holds every int32 and float exactly, so this middle step loses nothing; only
        // the narrowing below can.
        double number = argumentKind == MONO_TYPE_I4 ? *static_cast<int32_t*>(value)
                      : argumentKind == MONO_TYPE_R4 ? *static_cast<float*>(value)
                                                     : *static_cast<double*>(value);
        MonoDomain* domain = mono_domain_get();
        if (parameterKind == MONO_TYPE_I4)
        {
            // The cast cuts towards zero: 2.7 becomes 2 and -2.7 becomes -2.
            int32_t converted = (int32_t)number;
            argument = mono_value_box(domain, table->int32, &converted);
        }
        else if (parameterKind == MONO_TYPE_R4)
        {
            // A float has 24 significant bits, so large integers are rounded: 16777217 arrives as
            // 16777216.
            float converted = (float)number;
            argument = mono_value_box(domain, table->floatSingle, &converted);
        }
        else
        {
            argument = mono_value_box(domain, table->floatDouble, &number);
        }
    }
    ArgumentFitsParameter(parameter, argument, passed);
    return argument;
}

// Matches one optional argument to the method's parameter count. A method without parameters is
// just called; one parameter with an argument is converted and called, or handed to managed
// invokeMember if it doesn't fit; anything else is an error naming both counts. An exception is
// left in *exception for the caller to log.
MonoObject* MonoBehaviour::InvokeMethodWithArgument(MonoMethod* method, void* directCall, MonoObject* argument, MonoObject** exception)
{
    *exception = nullptr;
    int count = (int)mono_signature_get_param_count(mono_method_signature(method));
    // An argument that the method doesn't want is dropped, so sending a value to a method without
    // parameters still calls it.
    if (count == 0)
        return InvokeScriptMethod(method, directCall, GetInstance(), nullptr, exception);
    const char* name = mono_method_get_name(method);
    if (count == 1 && argument)
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(mono_method_signature(method), &iterator);
        void* passed = nullptr;
        argument = ConvertArgument(parameter, argument, passed);
        // `passed` started as null, so a value here means that the argument fits the parameter.
        if (passed)
        {
            void* arguments[] = { passed };
            return InvokeScriptMethod(method, directCall, GetInstance(), arguments, exception);
        }
        const CoreManagedClassTable* table = GetCoreManagedClasses();
        if (table == nullptr || table->invokeMember == nullptr)
            return nullptr;
        // Managed code gets the method's name and the boxed argument and does the matching itself.
        void* arguments[] = { GetInstance(), MonoStringNew(name), argument };
        return mono_runtime_invoke(table->invokeMember, nullptr, arguments, exception);
    }
    // Reached when the method takes two or more parameters, or takes one and no argument came.
    // With an argument and a method Fire of two parameters, the text ends in "with 1 parameter but
    // the function requires 2."
    std::string message = Format("Failed to call function %s of class %s\n", name, GetScriptClassName().c_str());
    if (argument)
        message += Format("Calling function %s with 1 parameter but the function requires %d.", name, count);
    else
        message += Format("Calling function %s with no parameters but the function requires %d.", name, count);
    ErrorStringInstanceID(message, GetInstanceID());
    return nullptr;
}

// Calls the method and offers a non-null result to the return-value handler, which may start a
// coroutine from it. After an exception the handler isn't asked and the result is null, just as
// for a method that returned nothing.
MonoObject* MonoBehaviour::InvokeMethodOrStartCoroutine(MonoMethod* method, MonoObject* argument)
{
    if (method == nullptr || GetInstance() == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeMethodWithArgument(method, GetDirectCallAddress(method), argument, &exception);
    if (exception)
    {
        LogInstanceException(exception);
        return nullptr;
    }
    if (result && gReturnValueHandler)
        gReturnValueHandler(*this, method, result);
    return result;
}

int MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    // Asked for every component at every wake-up and component change: the identifiers carry
    // the handler's numbers, so no name is looked up.
    auto has = [&](const MessageIdentifier& message) {
        // The sign test matters: with messageID -1 the sum would name the slot just before the
        // message slots, which holds some other method.
        return message.messageID >= 0 && GetMethod(kFirstMessageSlot + message.messageID) != nullptr;
    };
    int mask = 0;
    // Enter and exit share one bit, so either method is enough to ask for both.
    if (has(kOnCollisionEnter) || has(kOnCollisionExit))
        mask |= kHasCollisionEnterExit;
    if (has(kOnCollisionStay))
        mask |= kHasCollisionStay;
    if (has(kOnWillRenderObject))
        mask |= kHasOnWillRenderObject;
    return mask;
}

// Delivers an engine message to the script: the message number picks the slot, the data type
// decides how the argument is passed, and the result goes to the return-value handler. A message
// without a method, or one not meant for disabled components while this one is disabled, is
// dropped silently.
void MonoBehaviour::HandleNotification(Object* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    MonoMethod* method = self.GetMethod(kFirstMessageSlot + messageID);
    if (self.GetInstance() == nullptr || method == nullptr)
        return;
    if (!self.GetEnabled() && (MessageOptions(messageID) & kMessageDontSendToDisabled))
        return;

    // Int, bool and float messages carry their value in these 32 bits. The runtime gets the
    // address of the word and reads it as the parameter's type, so a float's bits are handed over
    // and not converted.
    int32_t word = static_cast<int32_t>(data.data);
    void* argument = nullptr;
    switch (data.type)
    {
    case 0:
        break;
    case kMessageParameterInt:
    case kMessageParameterBool:
    case kMessageParameterFloat:
        argument = &word;
        break;
    case kMessageParameterCollision:
        argument = gManagedCollisionFactory ? gManagedCollisionFactory(reinterpret_cast<void*>(data.data)) : nullptr;
        // Without a managed collision the message is dropped, so the script isn't called with
        // null.
        if (argument == nullptr)
            return;
        break;
    case kMessageParameterManagedObject:
    {
        MonoObject* object = reinterpret_cast<MonoObject*>(data.data);
        void* iterator = nullptr;
        MonoClass* parameter = mono_class_from_mono_type(mono_signature_get_params(mono_method_signature(method), &iterator));
        // mono_runtime_invoke doesn't check argument types, so a mismatch has to be caught here. A
        // null object fits any reference parameter and passes.
        if (object && !mono_class_is_subclass_of(mono_object_get_class(object), parameter, true))
        {
            ErrorStringInstanceID(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                         mono_method_get_name(method), mono_class_get_name(mono_object_get_class(object)),
                                         mono_class_get_name(parameter)),
                                  self.GetInstanceID());
            return;
        }
        argument = object;
        break;
    }
    default:
        argument = ObjectToManagedWrapper(data.GetObject());
        break;
    }
    int count = (int)mono_signature_get_param_count(mono_method_signature(method));
    void* arguments[] = { argument };
    MonoObject* exception = nullptr;
    // A method that declares no parameters gets no array, so a script may leave the message's
    // argument out.
    MonoObject* result = mono_runtime_invoke(method, self.GetInstance(), count ? arguments : nullptr, &exception);
    if (exception)
        self.LogInstanceException(exception);
    else if (result && gReturnValueHandler)
        gReturnValueHandler(self, method, result);
}

// Unlike HandleNotification, this doesn't look at the enabled state, so it can say yes for a
// message that a disabled component then ignores.
bool MonoBehaviour::CanHandleNotification(Object* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    return self.GetInstance() != nullptr && self.GetMethod(kFirstMessageSlot + messageID) != nullptr;
}

// Detaches every component that uses `script` from its managed instance, matching by the script's
// instance ID. m_Script stays set in each, so their instances can be rebuilt later.
void ReleaseScriptComponentsOf(MonoScript& script)
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours, true);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetScript().GetInstanceID() != script.GetInstanceID())
            continue;
        // Calls still queued for the component are dropped before its instance goes. The manager
        // may not exist, so that is asked first.
        if (GetManagerIfExists(ManagerContext::kDelayedCallManager))
            GetDelayedCallManager().CancelAllCallDelayed(behaviour->GetInstanceID());
        behaviour->ReleaseMonoInstance();
    }
}

namespace
{
MonoBehaviour* AsScriptComponent(Component& component)
{
    return component.GetClassID() == ClassID(MonoBehaviour) ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

// The engine component or script component that a required managed type names.
bool ComponentMatchesManagedType(Component& component, MonoClass* type)
{
    if (MonoBehaviour* behaviour = AsScriptComponent(component))
        return behaviour->GetClass() && mono_class_is_subclass_of(behaviour->GetClass(), type, false);
    int classID = ScriptingClassToClassID(type);
    return IsEngineClassOutsideMonoBehaviour(type) && classID != -1 && component.IsDerivedFrom(classID);
}

// Asks managed code for the component types that the class requires. Null, also given when the
// class or the lookup method is absent, means no requirements.
MonoArray* RequiredComponentTypes(MonoClass* klass)
{
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    if (klass == nullptr || table == nullptr || table->getRequiredComponents == nullptr)
        return nullptr;
    void* arguments[] = { mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)) };
    return reinterpret_cast<MonoArray*>(CallStaticMonoMethod(table->getRequiredComponents, arguments));
}

// Lets game-object code work with scripts through plain Component references. For a component that
// isn't a script, the methods return null, false or an empty string, or do nothing. It holds no
// state.
class MonoScriptComponentBridge : public ScriptComponentBridge
{
public:
    // An empty string means that the script can be added; otherwise the text is the reason. The
    // order counts: an editor script is told about its folder even when it is also abstract or not
    // yet compiled.
    std::string CheckScriptCanBeAdded(MonoScript& script) override
    {
        const char* name = script.GetName();
        int type = script.GetScriptType();
        if (type == kScriptTypeClassNotFound)
            return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
        if (type != kScriptTypeMonoBehaviourDerived)
        {
            if (script.IsEditorScript())
                return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.", name);
            if (type == kScriptTypeNotInitialized)
                return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name);
            if (type == kScriptTypeClassIsAbstract)
            {
                // Metadata marks interfaces as abstract too, so the interface flag decides which
                // of the two messages fits.
                bool isInterface = script.GetClass() && (mono_class_get_flags(script.GetClass()) & MONO_TYPE_ATTR_INTERFACE);
                return isInterface ? Format("Can't add script behaviour %s. The script can't be an interface!", name)
                                   : Format("Can't add script behaviour %s. The script class can't be abstract!", name);
            }
            return Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
        }
        if (script.GetClass() == nullptr)
            return Format("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name);
        if (IsGenericOrInflatedClass(script.GetClass()))
            return Format("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name);
        return std::string();
    }

    // Adds the components that the script's class requires and the object lacks. A requirement
    // that fails is logged and the loop goes on with the next.
    void AddScriptRequirements(GameObject& go, MonoScript& script) override
    {
        MonoArray* types = RequiredComponentTypes(script.GetClass());
        if (types == nullptr)
            return;
        for (uintptr_t i = 0; i < mono_array_length(types); i++)
        {
            MonoClass* type = MonoClassFromReflectionType(mono_array_get(types, MonoReflectionType*, i));
            // Tested anew for each type, so components added earlier in this loop count, and a
            // type listed twice is added once.
            if (type == nullptr || HasMatchingComponent(go, type))
                continue;
            std::string error;
            Component* added = nullptr;
            int classID = Object::StringToClassID(mono_class_get_name(type));
            // The name alone isn't enough, since a script class may share its name with an engine
            // class. The namespace, compared without regard to case, and descent from Component
            // settle it.
            if (strcasecmp(mono_class_get_namespace(type), "OrvexEngine") == 0 && classID != -1
                && Object::IsDerivedFromClassID(classID, ClassID(Component)))
            {
                if (!CheckRequiredComponent(go, classID, &error))
                {
                    LogGameObjectUtilityError(error, kScriptRequirementLine);
                    continue;
                }
                added = AddComponent(go, classID, nullptr, &error);
            }
            else if (MonoScript* required = GetMonoManagerPtr() ? GetMonoManager().FindScriptByClass(type) : nullptr)
            {
                added = AddComponent(go, ClassID(MonoBehaviour), required, &error);
            }
            else
            {
                // A type that is neither an engine component nor a class with a script can't be
                // added, and is passed over without a log entry.
                continue;
            }
            if (added == nullptr)
                LogGameObjectUtilityError(error, kScriptRequirementLine);
        }
    }

    void SetScript(Component& component, MonoScript* script) override
    {
        if (MonoBehaviour* behaviour = AsScriptComponent(component))
            behaviour->SetScript(PPtr<MonoScript>(script));
    }

    MonoScript* GetScript(Component& component) override
    {
        MonoBehaviour* behaviour = AsScriptComponent(component);
        return behaviour ? behaviour->GetScript().Dereference() : nullptr;
    }

    MonoScript* FindScriptByClassName(const std::string& className) override
    {
        return GetMonoManagerPtr() ? GetMonoManager().FindScriptByClassName(className.c_str()) : nullptr;
    }

    // Tells whether `component` meets one of the script's requirements. It doesn't look for
    // another component that would meet it as well.
    bool ScriptRequiresComponent(Component& scriptComponent, Component& component) override
    {
        MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
        MonoArray* types = behaviour ? RequiredComponentTypes(behaviour->GetClass()) : nullptr;
        if (types == nullptr)
            return false;
        for (uintptr_t i = 0; i < mono_array_length(types); i++)
        {
            MonoClass* type = MonoClassFromReflectionType(mono_array_get(types, MonoReflectionType*, i));
            if (type && ComponentMatchesManagedType(component, type))
                return true;
        }
        return false;
    }

    // The classes must be identical; a derived class doesn't match its base. Two script components
    // that both lack a class compare as equal.
    bool HasSameScriptClass(Component& lhs, Component& rhs) override
    {
        MonoBehaviour* a = AsScriptComponent(lhs);
        MonoBehaviour* b = AsScriptComponent(rhs);
        return a && b && a->GetClass() == b->GetClass();
    }

    std::string GetScriptFullClassName(Component& component) override
    {
        MonoBehaviour* behaviour = AsScriptComponent(component);
        return behaviour ? behaviour->GetScriptFullClassName() : std::string();
    }

    std::string GetScriptName(Component& component) override
    {
        MonoScript* script = GetScript(component);
        return script ? script->GetName() : std::string();
    }

    bool IsBeingDestroyed(Component& component) override
    {
        MonoBehaviour* behaviour = AsScriptComponent(component);
        return behaviour && behaviour->IsDestroying();
    }

private:
    static bool HasMatchingComponent(GameObject& go, MonoClass* type)
    {
        for (int i = 0; i < go.GetComponentCount(); i++)
            if (ComponentMatchesManagedType(go.GetComponentAtIndex(i), type))
                return true;
        return false;
    }
};

MonoScriptComponentBridge gScriptComponentBridge;
}

// All scripts share one class ID, so for them the managed class decides: the first component whose
// class is the wanted one, derives from it or implements it is returned. Without a script class
// nothing can match and the result is null.
Component* QueryComponentWithScriptClass(GameObject& go, int classID, MonoScript* script)
{
    if (classID != ClassID(MonoBehaviour))
        return go.QueryComponentByClassID(classID);
    MonoClass* wanted = script ? script->GetClass() : nullptr;
    if (wanted == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(go.GetComponentPtrAtIndex(i));
        MonoClass* klass = behaviour ? behaviour->GetClass() : nullptr;
        if (klass && (klass == wanted || mono_class_is_subclass_of(klass, wanted, true)))
            return behaviour;
    }
    return nullptr;
}

// Connects script components to the engine's message dispatch and to game-object code, so it must
// run before messages are delivered or scripts added.
void MonoBehaviour::InitializeClass()
{
    RegisterAllMessagesHandler(ClassID(MonoBehaviour), HandleNotification, CanHandleNotification);
    RegisterAllowedNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    SetScriptComponentBridge(&gScriptComponentBridge);
    // Without a handler, results of script methods are dropped and a Start that returns a
    // coroutine wouldn't be continued.
    SetReturnValueHandler(StartCoroutineFromReturnValue);
}

void MonoBehaviour::CleanupClass()
{
    // Withdrawn only if it is still the one installed, so a bridge set by someone else in the
    // meantime stays.
    if (GetScriptComponentBridge() == &gScriptComponentBridge)
        SetScriptComponentBridge(nullptr);
}

IMPLEMENT_CLASS(MonoBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)
