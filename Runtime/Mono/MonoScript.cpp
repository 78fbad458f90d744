/*
 * Binds a script asset to the managed class its stored names select and prepares the methods
 * through which that class is called. Awakening or finishing a threaded read leads to Rebuild,
 * which looks the class up and passes it to SetClass; this classifies the class, collects its
 * instance methods by name and then fills two parallel slot tables, one of methods and one of
 * direct-call addresses. The tables start with the fixed slots and go on with the engine messages,
 * sized from the message list as it stands at that moment. A method whose signature does not fit
 * leaves its slot null. The message list, the remote-procedure hook and the map generation are
 * shared by all scripts.
 */
#include "Runtime/Mono/MonoScript.h"

#include <atomic>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kScriptErrorMode = 2052;

// While this is false, reading the list tries the message handler again; once true, the list stays
// until SetScriptMessages replaces it.
bool gScriptMessagesSet = false;

// Allocated on first use and not deleted, so the list is still there while static objects are
// destroyed at exit.
std::vector<ScriptMessageInfo>& ScriptMessages()
{
    static std::vector<ScriptMessageInfo>* messages = new std::vector<ScriptMessageInfo>();
    return *messages;
}

// The engine's messages in message-number order, as the message handler numbered them.
void TakeMessagesFromHandler()
{
    MessageHandler& handler = GetMessageHandler();
    // A handler with no messages yet leaves the flag unset, so that a later call can still pick
    // them up.
    if (gScriptMessagesSet || handler.GetMessageCount() == 0)
        return;
    std::vector<ScriptMessageInfo> messages;
    for (int id = 0; id < handler.GetMessageCount(); id++)
    {
        MessageIdentifier message = handler.MessageIDToMessageIdentifier(id);
        // The entry holds bare character pointers, so the handler's strings must outlive the list.
        messages.push_back({ message.messageName, message.parameterClassID, message.scriptParameterName, message.options });
    }
    ScriptMessages() = messages;
    gScriptMessagesSet = true;
}

MonoScript::RPCRegistration gRPCRegistration = nullptr;

// Indexed by ScriptMethodSlot, so the order must match that enum. "Start" and "Main" stand twice:
// slots 4 and 5 are the plain calls, 10 and 11 the ones that may be coroutines.
const char* const kFixedMethodNames[kFirstMessageSlot] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
};

bool IsStatic(MonoMethod* method)
{
    return (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
}

int ParameterCount(MonoMethod* method)
{
    return (int)mono_signature_get_param_count(mono_method_signature(method));
}

// Gives null for a method without parameters; CacheMessageMethod asks only after it has counted
// exactly one.
MonoType* FirstParameter(MonoMethod* method)
{
    void* iterator = nullptr;
    return mono_signature_get_params(mono_method_signature(method), &iterator);
}

// True for the same class too, and the last argument makes an implemented interface count as a
// base. A null on either side gives false.
bool DerivesFrom(MonoClass* klass, MonoClass* base)
{
    return klass && base && mono_class_is_subclass_of(klass, base, true);
}
}

// Scripts already built keep the tables sized for the former list until their class is set again.
void SetScriptMessages(const std::vector<ScriptMessageInfo>& messages)
{
    ScriptMessages() = messages;
    gScriptMessagesSet = !messages.empty();
}

const std::vector<ScriptMessageInfo>& GetScriptMessages()
{
    TakeMessagesFromHandler();
    return ScriptMessages();
}

// Reaches the methods of classes set from now on; those of scripts already built are not reported
// afterwards.
void MonoScript::SetRPCRegistration(RPCRegistration registration)
{
    gRPCRegistration = registration;
}

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode)
    , m_ExecutionOrder(0)
    , m_PropertiesHash(0)
    , m_Class(nullptr)
    , m_ScriptType(kScriptTypeNotInitialized)
    , m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
    ClearMethodMap();
    ReleaseScriptComponentsOf(*this);
}

namespace
{
// Relaxed order is enough for noticing that some map changed, but it does not order access to the
// maps themselves.
std::atomic<unsigned> gMethodMapGeneration{ 0 };
}

unsigned MonoScript::GetMethodMapGeneration()
{
    return gMethodMapGeneration.load(std::memory_order_relaxed);
}

void MonoScript::ClearMethodMap()
{
    gMethodMapGeneration.fetch_add(1, std::memory_order_relaxed);
    // The keys are strdup copies that the map does not free itself. They dangle until the clear
    // below, so no lookup may come in between.
    for (auto& entry : m_Methods)
        free(const_cast<char*>(entry.first));
    m_Methods.clear();
}

void MonoScript::AwakeFromLoad(int awakeMode)
{
    TextAsset::AwakeFromLoad(awakeMode);
    // Bit 2 of the mode leaves the class as it is. CreateMonoScriptFromClass passes 4, and 4 & 2
    // is 0, so its script is rebuilt here.
    if ((awakeMode & 2) == 0)
        Rebuild();
}

void MonoScript::FinishLoadingThreadRead()
{
    Rebuild();
}

// Without a manager, or with names that match no class, SetClass receives null and records
// kScriptTypeClassNotFound.
void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetMonoClass(m_ClassName.c_str(), m_Namespace.c_str(), m_AssemblyName.c_str()) : nullptr;
    SetClass(klass);
}

// True means the class is concrete, derives from one of the two script bases and has its tables
// built. On false both tables are empty, not filled with nulls, so a reader must check their size
// before indexing.
bool MonoScript::SetClass(MonoClass* klass)
{
    m_MethodCache.clear();
    m_DirectCallCache.clear();
    m_ConstructorClass = nullptr;
    m_Class = nullptr;
    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeClassNotFound;
        return false;
    }
    m_Class = klass;
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    // Interfaces and C# static classes carry this flag as well and end here. The class itself
    // stays available through GetClass.
    if (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT)
    {
        m_ScriptType = kScriptTypeClassIsAbstract;
        return false;
    }
    if (table && DerivesFrom(klass, table->monoBehaviour))
        m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (table && DerivesFrom(klass, table->scriptableObject))
        m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        // The fallback type: nothing is tested for it, so any other concrete class gets it, as
        // does every concrete class while the core class table is null.
        m_ScriptType = kScriptTypeEditorScriptableObjectDerived;
        return false;
    }

    // Must come before the remote-procedure scan and BuildMethodCache, which both read the map
    // filled here.
    CollectMethods();
    if (gRPCRegistration && table && table->rpc)
        for (auto& entry : m_Methods)
            if (MonoMethodHasAttribute(entry.second, table->rpc))
                gRPCRegistration(entry.first);
    BuildMethodCache();
    return true;
}

void MonoScript::CollectMethods()
{
    ClearMethodMap();
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    MonoClass* stop = table ? table->monoBehaviour : nullptr;
    // Walks from the class towards its bases and keeps the first method found under a name: if
    // both B and its base A have Update, B's wins. Of overloads in one class, the first one listed
    // is kept. A ScriptableObject class does not meet the stop, so the methods of System.Object
    // are collected too.
    for (MonoClass* klass = m_Class; klass && klass != stop; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            // Skipped before the name is looked at, so a static method does not hide an inherited
            // instance method of the same name.
            if (IsStatic(method))
                continue;
            const char* name = mono_method_get_name(method);
            // Testing first avoids a strdup copy that a refused insert would leak.
            if (m_Methods.count(name) == 0)
                m_Methods.insert(std::make_pair(strdup(name), method));
        }
    }
}

MonoMethod* MonoScript::FindMethodByName(const char* name) const
{
    // Setting a null class leaves the map filled, and this test keeps the former class's methods
    // from being found.
    if (m_Class == nullptr)
        return nullptr;
    auto found = m_Methods.find(name);
    return found == m_Methods.end() ? nullptr : found->second;
}

void MonoScript::LogScriptError(const std::string& message)
{
    MonoManager* manager = GetMonoManagerPtr();
    WriteLogEntry(message.c_str(), 0, __FILE__, __LINE__, kScriptErrorMode, GetInstanceID(),
                  manager ? manager->GetInstanceID() : 0);
}

// A parameter fits if it can hold what the engine passes: System.Object, the expected class, or
// one of its bases or interfaces, but not a class derived from it. Where the expected entry is
// null, just System.Object fits. The array must have count entries.
bool MonoScript::CheckParameters(MonoMethod* method, MonoClass* const* expected, int count)
{
    const char* name = mono_method_get_name(method);
    if (ParameterCount(method) != count)
    {
        std::string first = Format("Script error: %s.\n", name);
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s", first.c_str(), count,
                              "The function will be ignored."));
        return false;
    }
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    for (int i = 0; i < count; i++)
    {
        // The iterator moves on with each call, so this has to run exactly once per round to stay
        // in step with expected[i].
        MonoClass* parameter = mono_class_from_mono_type(mono_signature_get_params(signature, &iterator));
        if (parameter == mono_get_object_class())
            continue;
        if (expected[i] && DerivesFrom(expected[i], parameter))
            continue;
        std::string message = Format("Script error: %s.\n", name) + "The function parameters have to be of type: ";
        for (int k = 0; k < count; k++)
        {
            if (k != 0)
                message += " and ";
            message += expected[k] ? mono_class_get_name(expected[k]) : "";
        }
        message += ".\nThe function will be ignored.";
        LogScriptError(message);
        return false;
    }
    return true;
}

void MonoScript::CacheFixedMethod(int slot, const char* name)
{
    MonoMethod* method = FindMethodByName(name);
    if (method == nullptr)
        return;
    // Used below without a null test: BuildMethodCache returns before calling this when there is
    // no table.
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    bool accepted = false;
    if (slot == kSerializeNetView)
    {
        MonoClass* one[] = { table->bitStream };
        MonoClass* two[] = { table->bitStream, table->networkMessageInfo };
        // Any count other than 1 is checked against the two-parameter form, so a method with three
        // parameters is reported as needing exactly 2.
        accepted = ParameterCount(method) == 1 ? CheckParameters(method, one, 1) : CheckParameters(method, two, 2);
    }
    else if (slot == kNetworkInstantiate)
    {
        MonoClass* expected[] = { table->networkMessageInfo };
        accepted = CheckParameters(method, expected, 1);
    }
    else if (slot == kRenderImageFilter)
    {
        MonoClass* expected[] = { table->renderTexture, table->renderTexture };
        accepted = CheckParameters(method, expected, 2);
    }
    else if (slot == kAudioFilterRead)
    {
        MonoClass* expected[] = { table->floatArray, table->int32 };
        accepted = CheckParameters(method, expected, 2);
    }
    else if (ParameterCount(method) != 0)
    {
        LogScriptError(std::string("Script error: ") + name + "() can not take parameters.");
    }
    else
    {
        MonoClass* returned = mono_class_from_mono_type(mono_signature_get_return_type(mono_method_signature(method)));
        // The return type must be IEnumerator itself; a method returning a class that implements
        // it counts as a plain one.
        bool coroutine = table->iEnumerator && returned == table->iEnumerator;
        // A plain Start is accepted in slot 4 and again in slot 10. A coroutine Start is refused
        // in slot 4 without an error, because slot 10 takes it; the same holds for Main with 5 and
        // 11. In the other slots checked here a coroutine is an error.
        if (!coroutine || slot == kCoroutineStart || slot == kCoroutineMain)
            accepted = true;
        else if (slot != kStart && slot != kMain)
            LogScriptError(std::string("Script error: ") + name + "() can not be a coroutine.");
    }
    if (!accepted)
        return;
    m_MethodCache[slot] = method;
    m_DirectCallCache[slot] = GetDirectCallAddress(method);
}

namespace
{
// The managed class of an engine message parameter must be what the message carries.
bool MessageParameterFits(const ScriptMessageInfo& message, MonoType* parameterType)
{
    MonoClass* parameter = mono_class_from_mono_type(parameterType);
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    MonoManager* manager = GetMonoManagerPtr();
    int id = message.parameterClassID;
    if (message.managedParameterType && manager && manager->GetEngineImage()
        && parameter == mono_class_from_name(manager->GetEngineImage(), "OrvexEngine", message.managedParameterType))
        return true;
    if (id != -1 && parameter == mono_get_object_class())
        return true;
    if (id == kMessageParameterCollision && table && parameter == table->collision)
        return true;
    // Values between 0 and 100000 are real class IDs; the pseudo IDs start at
    // kMessageParameterInt. The message's class must derive from the parameter's, so a parameter
    // typed as a base class fits.
    if (id > 0 && id < kMessageParameterInt)
    {
        int parameterClassID = ScriptingClassToClassID(parameter);
        if (parameterClassID != -1 && Object::IsDerivedFromClassID(id, parameterClassID))
            return true;
    }
    if (id == kMessageParameterManagedObject)
        return true;
    // Simple values need an exact match: an int parameter fits ID 100000 but not the float
    // message's 100002.
    int kind = mono_type_get_type(parameterType);
    return (kind == MONO_TYPE_BOOLEAN && id == kMessageParameterBool) || (kind == MONO_TYPE_I4 && id == kMessageParameterInt)
        || (kind == MONO_TYPE_R4 && id == kMessageParameterFloat);
}

std::string ExpectedTypeName(const ScriptMessageInfo& message)
{
    if (message.managedParameterType)
        return message.managedParameterType;
    if (message.parameterClassID == kMessageParameterCollision)
        return "Collision";
    return Object::ClassIDToString(message.parameterClassID);
}
}

void MonoScript::CacheMessageMethod(int messageIndex, const ScriptMessageInfo& message)
{
    // The message still keeps its slot, as null, so the numbers of those after it do not shift.
    if ((message.options & kMessageSendToScripts) == 0)
        return;
    MonoMethod* method = FindMethodByName(message.name);
    if (method == nullptr)
        return;
    std::string prefix = std::string("Script error: ") + message.name + "\n";
    const char* suffix = "The message will be ignored.";
    int count = ParameterCount(method);
    if (count > 1)
    {
        LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix);
        return;
    }
    // Class ID 0 marks a message that carries nothing. The reverse is allowed: a method without
    // parameters may receive a message that carries something.
    if (count == 1 && message.parameterClassID == 0)
    {
        LogScriptError(prefix + "The message may not have any parameters.\n" + suffix);
        return;
    }
    if (count == 1 && !MessageParameterFits(message, FirstParameter(method)))
    {
        LogScriptError(prefix + "This message parameter has to be of type: " + ExpectedTypeName(message) + "\n" + suffix);
        return;
    }
    // With 20 fixed slots, message 3 lands in slot 23 of both tables.
    m_MethodCache[kFirstMessageSlot + messageIndex] = method;
    m_DirectCallCache[kFirstMessageSlot + messageIndex] = GetDirectCallAddress(method);
}

void MonoScript::BuildMethodCache()
{
    const std::vector<ScriptMessageInfo>& messages = GetScriptMessages();
    m_MethodCache.assign(kFirstMessageSlot + messages.size(), nullptr);
    m_DirectCallCache.assign(kFirstMessageSlot + messages.size(), nullptr);
    // Set ahead of the table test below, so RunConstructor works even when no method can be
    // cached. These fields are not all atomic, so no other thread may be constructing instances of
    // this script meanwhile.
    m_ConstructorClass = m_Class;
    m_Constructor = FindDefaultConstructor(m_Class);
    m_ConstructorInvoked.store(false, std::memory_order_relaxed);
    m_ConstructorCall.store(nullptr, std::memory_order_relaxed);
    if (GetCoreManagedClasses() == nullptr)
        return;
    for (int slot = 0; slot < kFirstMessageSlot; slot++)
        CacheFixedMethod(slot, kFixedMethodNames[slot]);
    for (size_t n = 0; n < messages.size(); n++)
        CacheMessageMethod((int)n, messages[n]);
}

void MonoScript::RunConstructor(MonoObject* instance, MonoException** exception) const
{
    // A class set without its method cache is looked up as before.
    if (m_ConstructorClass == nullptr || m_ConstructorClass != mono_object_get_class(instance))
    {
        RunDefaultConstructor(instance, exception);
        return;
    }
    *exception = nullptr;
    // A class without a parameterless constructor is no error: the instance stays as allocated and
    // the exception is null.
    if (m_Constructor == nullptr)
        return;
    MonoObject** thrown = reinterpret_cast<MonoObject**>(exception);
    // Pairs with the release store below: a thread that sees true also sees the address stored
    // before it, which is why that load can be relaxed.
    if (m_ConstructorInvoked.load(std::memory_order_acquire))
    {
        InvokeScriptMethod(m_Constructor, m_ConstructorCall.load(std::memory_order_relaxed), instance, nullptr, thrown);
        return;
    }
    mono_runtime_invoke(m_Constructor, instance, nullptr, thrown);
    // After a throw the flag stays false, and the next instance goes through the full invoke
    // again.
    if (*exception != nullptr)
        return;
    m_ConstructorCall.store(GetDirectCallAddress(m_Constructor), std::memory_order_relaxed);
    m_ConstructorInvoked.store(true, std::memory_order_release);
}

void MonoScript::InitFromClass(MonoClass* klass)
{
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    m_PropertiesHash = 0;
    MonoAssemblyName* name = mono_assembly_get_name(mono_image_get_assembly(mono_class_get_image(klass)));
    // The full display name, with version, culture and key token, in memory that the runtime
    // allocates and mono_free must release.
    char* display = mono_stringify_assembly_name(name);
    m_AssemblyName = display ? display : "";
    mono_free(display);
    m_IsEditorScript = false;
}

// Gives null if the object cannot be produced. The names must be filled in before AwakeFromLoad,
// whose Rebuild finds the class by them. A script is returned even if that lookup fails, so its
// script type tells whether it is usable.
MonoScript* CreateMonoScriptFromClass(MonoClass* klass)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->GetScripts().insert(PPtr<MonoScript>(script));
    script->AwakeFromLoad(4);
    return script;
}

IMPLEMENT_CLASS(MonoScript)
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)
