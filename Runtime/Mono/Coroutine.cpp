#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cstring>
#include <new>
#include <unordered_map>

#include "Runtime/Export/WWW.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/Word.h"

extern "C" {
// Linked from the runtime's static archive: what a handle's Target setter calls.
void mono_gchandle_set_target(uint32_t gchandle, MonoObject* object);
}

namespace
{
const int kScriptWarningMode = 4;
const int kNextFrameMode = kDelayedCallFrameUpdate | kDelayedCallNextFrame;

// The managed Coroutine object's finalizer lets go of records on the finalizer thread;
// this lock keeps that apart from the main thread's last release.
Mutex& RecordLifetimeMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

std::atomic<int> gLiveRecords{ 0 };

// Taken under the record lock: the finalizer thread deletes records too. Never destroyed, as
// a finalizer may still let go of one while the process ends.
MemoryPool& RecordPool()
{
    static MemoryPool* pool = new MemoryPool(false, "coroutine records", sizeof(Coroutine), 0x4000);
    return *pool;
}

// Pinned handles of finished coroutines with their target cleared, for the next starts: making a
// handle searches the runtime's handle table, pointing a kept one at an enumerator does not. A
// cleared handle holds nothing. Taken and given back under the record lock.
struct SpareEnumeratorHandles
{
    static const size_t kCapacity = 64;
    uint32_t handles[kCapacity];
    size_t count = 0;
};

SpareEnumeratorHandles gSpareEnumeratorHandles;

uint32_t HoldEnumerator(MonoObject* enumerator)
{
    {
        Mutex::AutoLock lock(RecordLifetimeMutex());
        SpareEnumeratorHandles& spare = gSpareEnumeratorHandles;
        if (spare.count != 0)
        {
            uint32_t handle = spare.handles[--spare.count];
            // Needs no region of its own: a caller holding the enumerator's address already runs
            // where the collector waits for it.
            mono_gchandle_set_target(handle, enumerator);
            return handle;
        }
    }
    return mono_gchandle_new(enumerator, true);
}

// Under the record lock.
void LetGoOfEnumerator(uint32_t handle)
{
    SpareEnumeratorHandles& spare = gSpareEnumeratorHandles;
    if (spare.count == SpareEnumeratorHandles::kCapacity)
    {
        mono_gchandle_free(handle);
        return;
    }
    // A collection that reads the slot before the clearing keeps the enumerator one collection longer.
    mono_gchandle_set_target(handle, nullptr);
    spare.handles[spare.count++] = handle;
}

void WriteScriptWarning(const std::string& message, int instanceID)
{
    WriteLogEntry(message.c_str(), 0, __FILE__, __LINE__, kScriptWarningMode, instanceID, 0);
}

template<class T>
T& FirstField(MonoObject* object)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(object) + sizeof(MonoObject));
}

// Yielded objects are mostly of a row's class itself, which the runtime's walk of the class's
// bases and interfaces would find too.
bool IsInstanceOfRow(MonoClass* klass, MonoClass* row)
{
    return row != nullptr && (klass == row || mono_class_is_subclass_of(klass, row, true));
}

// The first instance method that matches, searched in the class, then its bases.
template<class Matches>
MonoMethod* FindInstanceMethod(MonoClass* klass, Matches matches)
{
    for (; klass; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if ((mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) == 0 && matches(mono_method_get_name(method)))
                return method;
        }
    }
    return nullptr;
}

bool EndsWith(const char* text, const char* suffix)
{
    size_t length = std::strlen(text);
    size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

int ManagedInstanceID(Coroutine& coroutine)
{
    MonoObject* instance = coroutine.m_Behaviour ? coroutine.m_Behaviour->GetInstance() : nullptr;
    return instance ? AsWrapper(instance)->instanceID : 0;
}

MonoObject* InvokeEnumerator(Coroutine& coroutine, MonoMethod* method, void* directCall, MonoObject** exception)
{
    *exception = nullptr;
    return InvokeScriptMethod(method, directCall, coroutine.m_CoroutineEnumerator, nullptr, exception);
}

const int kNotAFieldRead = -1;

// The offset of the field a getter returns when its whole body is "return this.field;"
// (ldarg.0, ldfld of a reference field declared in its own class, ret), as the compiler
// writes the Current of every iterator it makes; else kNotAFieldRead. Reading that field in
// place gives what the invoke returns, without its cost, and cannot throw. A class with a
// static constructor is left to the invoke, which may be what runs it.
int FieldReturnedByGetter(MonoMethod* getter)
{
    MonoClass* klass = mono_method_get_class(getter);
    if (klass == nullptr || IsGenericOrInflatedClass(klass) || mono_class_get_method_from_name(klass, ".cctor", 0) != nullptr)
        return kNotAFieldRead;
    MonoMethodHeader* header = mono_method_get_header(getter);
    if (header == nullptr)
        return kNotAFieldRead;
    uint32_t size = 0;
    uint32_t maxStack = 0;
    const unsigned char* code = mono_method_header_get_code(header, &size, &maxStack);
    const unsigned char kLoadThis = 0x02, kLoadField = 0x7B, kReturn = 0x2A;
    int offset = kNotAFieldRead;
    if (code && size == 7 && code[0] == kLoadThis && code[1] == kLoadField && code[6] == kReturn)
    {
        uint32_t token = code[2] | code[3] << 8 | code[4] << 16 | uint32_t(code[5]) << 24;
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            if (mono_class_get_field_token(field) != token)
                continue;
            bool instance = (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0;
            if (instance && mono_type_is_reference(mono_field_get_type(field)))
                offset = mono_field_get_offset(field);
            break;
        }
    }
    mono_metadata_free_mh(header);
    return offset;
}

MonoObject* CurrentOfEnumerator(Coroutine& coroutine, MonoObject** exception)
{
    if (coroutine.m_CurrentFieldOffset == kNotAFieldRead)
        return InvokeEnumerator(coroutine, coroutine.m_Current, coroutine.m_CurrentDirectCall, exception);
    *exception = nullptr;
    return *reinterpret_cast<MonoObject**>(reinterpret_cast<uint8_t*>(coroutine.m_CoroutineEnumerator) + coroutine.m_CurrentFieldOffset);
}

// The invoke boxes a returned bool; the stepping helper returns nothing and writes the result
// through its reference argument, so a step allocates no managed memory.
bool MoveEnumerator(Coroutine& coroutine, MonoObject** exception)
{
    if (coroutine.m_StepMoveNext == nullptr)
    {
        MonoObject* moved = InvokeEnumerator(coroutine, coroutine.m_MoveNext, coroutine.m_MoveNextDirectCall, exception);
        return moved && *static_cast<uint8_t*>(mono_object_unbox(moved)) != 0;
    }
    *exception = nullptr;
    MonoBoolean moved = 0;
    void* arguments[] = { coroutine.m_CoroutineEnumerator, &moved };
    InvokeScriptMethod(coroutine.m_StepMoveNext, coroutine.m_MoveNextDirectCall, nullptr, arguments, exception);
    return moved != 0;
}

// Looked up by name once per loaded assembly set instead of at every coroutine's start.
struct StepHelperLookup
{
    bool declaredLooked = false;
    MonoMethod* declared = nullptr;
    bool helperLooked = false;
    MonoMethod* helper = nullptr;
};

StepHelperLookup gStepHelperLookup;

MonoMethod* DeclaredMoveNext(const CoreManagedClassTable& table)
{
    if (!gStepHelperLookup.declaredLooked)
    {
        gStepHelperLookup.declared = mono_class_get_method_from_name(table.iEnumerator, "MoveNext", 0);
        gStepHelperLookup.declaredLooked = true;
    }
    return gStepHelperLookup.declared;
}

MonoMethod* HelperMoveNext(const CoreManagedClassTable& table)
{
    if (!gStepHelperLookup.helperLooked)
    {
        MonoClass* helper = mono_class_from_name(mono_class_get_image(table.coroutine), "OrvexEngine", "CoroutineStep");
        gStepHelperLookup.helper = helper ? mono_class_get_method_from_name(helper, "MoveNext", 2) : nullptr;
        gStepHelperLookup.helperLooked = true;
    }
    return gStepHelperLookup.helper;
}

// The helper calls the interface method, so it serves only where that is the MoveNext found by name.
MonoMethod* SteppingHelperFor(MonoObject* enumerator, MonoMethod* moveNext)
{
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    if (table == nullptr || table->iEnumerator == nullptr || table->coroutine == nullptr)
        return nullptr;
    MonoMethod* declared = DeclaredMoveNext(*table);
    if (declared == nullptr || mono_object_get_virtual_method(enumerator, declared) != moveNext)
        return nullptr;
    return HelperMoveNext(*table);
}

// What a coroutine's steps call on an enumerator of a class: the same for every enumerator of
// it, so found once per class until the assemblies go (the coroutines of one script method
// share their class). Null methods when the class has none by those names.
struct EnumeratorMethods
{
    MonoMethod* moveNext = nullptr;
    MonoMethod* current = nullptr;
    MonoMethod* stepMoveNext = nullptr;
    int currentFieldOffset = kNotAFieldRead;
    // Direct-call addresses stay valid for the life of the process; kept here so that a start
    // does not look them up again. Null while direct calls are off.
    bool directCallsOn = false;
    void* moveNextDirectCall = nullptr;
    void* currentDirectCall = nullptr;
};

void FindDirectCalls(EnumeratorMethods& methods)
{
    methods.directCallsOn = GetUseDirectScriptMethodCalls();
    methods.moveNextDirectCall = GetDirectCallAddress(methods.stepMoveNext ? methods.stepMoveNext : methods.moveNext);
    methods.currentDirectCall = GetDirectCallAddress(methods.current);
}

std::unordered_map<MonoClass*, EnumeratorMethods> gEnumeratorMethods;

EnumeratorMethods FindEnumeratorMethods(MonoObject* enumerator, MonoClass* klass)
{
    EnumeratorMethods methods;
    methods.moveNext = FindInstanceMethod(klass, [](const char* name) { return std::strcmp(name, "MoveNext") == 0; });
    methods.current = FindInstanceMethod(klass, [](const char* name) { return EndsWith(name, "get_Current"); });
    if (methods.moveNext == nullptr || methods.current == nullptr)
        return methods;
    methods.stepMoveNext = SteppingHelperFor(enumerator, methods.moveNext);
    methods.currentFieldOffset = FieldReturnedByGetter(methods.current);
    FindDirectCalls(methods);
    return methods;
}

// The class's entry asked for last, by the vtable in the enumerator's header: a collect starts
// one method's coroutines on every character in a row. The entries stay where they are until
// the map is emptied, with the assemblies.
struct LastEnumeratorClass
{
    MonoVTable* vtable = nullptr;
    EnumeratorMethods* methods = nullptr;
};

LastEnumeratorClass gLastEnumeratorClass;

EnumeratorMethods MethodsOfEnumerator(MonoObject* enumerator)
{
    LastEnumeratorClass& last = gLastEnumeratorClass;
    if (enumerator->vtable != last.vtable || last.methods == nullptr)
    {
        MonoClass* klass = mono_object_get_class(enumerator);
        auto found = gEnumeratorMethods.find(klass);
        if (found == gEnumeratorMethods.end())
        {
            EnumeratorMethods methods = FindEnumeratorMethods(enumerator, klass);
            // Without the class table the stepping helper is not known yet: nothing is kept then.
            if (GetCoreManagedClasses() == nullptr)
                return methods;
            found = gEnumeratorMethods.emplace(klass, methods).first;
        }
        last.vtable = enumerator->vtable;
        last.methods = &found->second;
    }
    if (last.methods->directCallsOn != GetUseDirectScriptMethodCalls())
        FindDirectCalls(*last.methods);
    return *last.methods;
}

void Schedule(Coroutine& coroutine, float delay, int mode)
{
    coroutine.m_RefCount++;
    GetDelayedCallManager().CallDelayed(Coroutine::ContinueCoroutineCallback, coroutine.m_Behaviour->GetInstanceID(), delay,
                                        &coroutine, 0.0f, Coroutine::ReleaseCallback, mode);
}

void WaitForCoroutine(Coroutine& coroutine, MonoObject* yielded)
{
    Coroutine* other = GetCoroutineOfManagedObject(yielded);
    if (other == nullptr)
    {
        Schedule(coroutine, 0.0f, kNextFrameMode);
        return;
    }
    if (other->m_DoneRunning)
    {
        Coroutine::ContinueCoroutineCallback(coroutine.m_Behaviour, &coroutine);
        return;
    }
    if (other->m_ContinueWhenFinished)
    {
        WriteScriptWarning("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                           coroutine.m_Behaviour->GetInstanceID());
        return;
    }
    other->m_ContinueWhenFinished = &coroutine;
    coroutine.m_WaitingFor = other;
    coroutine.m_RefCount++;
}

void WaitForAsyncOperation(Coroutine& coroutine, MonoObject* yielded)
{
    AsyncOperation* operation = FirstField<AsyncOperation*>(yielded);
    if (operation == nullptr)
    {
        Schedule(coroutine, 0.0f, kNextFrameMode);
        return;
    }
    coroutine.m_RefCount++;
    if (operation->IsDone())
    {
        CallDelayed(Coroutine::ContinueCoroutineCallback, coroutine.m_Behaviour->GetInstanceID(), 0.0f, &coroutine, 0.0f,
                    Coroutine::ReleaseCallback, kNextFrameMode);
    }
    else if (!operation->HasCompletionCallback())
    {
        operation->SetCallbacks(Coroutine::ContinueCoroutineCallback, coroutine.m_Behaviour, &coroutine, Coroutine::ReleaseCallback);
        coroutine.m_AsyncOperation = operation;
        operation->Retain();
    }
    else
    {
        ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.");
        CallDelayed(Coroutine::ContinueCoroutineCallback, coroutine.m_Behaviour->GetInstanceID(), 0.0f, &coroutine, 0.0f,
                    Coroutine::ReleaseCallback, kNextFrameMode);
    }
}

// A coroutine that waits for a web request: asked every frame whether the request is done.
struct WebRequestWait
{
    WWW* request;
    Coroutine* coroutine;
};

bool IsSameWait(void* callUserData, void* wait)
{
    return callUserData == wait;
}

void ContinueAfterWebRequest(Object* object, void* userData)
{
    WebRequestWait* wait = static_cast<WebRequestWait*>(userData);
    if (!wait->request->IsDone())
        return;
    int instanceID = object->GetInstanceID();
    Coroutine::ContinueCoroutineCallback(object, wait->coroutine);
    GetDelayedCallManager().CancelCallDelayed(instanceID, ContinueAfterWebRequest, IsSameWait, wait);
}

void ReleaseWebRequestWait(void* userData)
{
    WebRequestWait* wait = static_cast<WebRequestWait*>(userData);
    wait->request->Release();
    Coroutine::ReleaseCallback(wait->coroutine);
    delete wait;
}

// A request without its native side (disposed) never completes: the coroutine is not
// scheduled again.
void WaitForWebRequest(Coroutine& coroutine, MonoObject* yielded)
{
    WWW* request = FirstField<WWW*>(yielded);
    if (request == nullptr)
        return;
    request->Retain();
    coroutine.m_RefCount++;
    CallDelayed(ContinueAfterWebRequest, coroutine.m_Behaviour->GetInstanceID(), 0.0f, new WebRequestWait{ request, &coroutine }, -1.0f,
                ReleaseWebRequestWait, kNextFrameMode);
}

enum class YieldKind
{
    kNextFrame,
    kSeconds,
    kFixedStep,
    kEndOfFrame,
    kCoroutine,
    kAsyncOperation,
    kWebRequest
};

// The first row in this order that the class is an instance of gives its kind.
YieldKind KindOfYieldedClass(MonoClass* klass, const CoreManagedClassTable& table)
{
    const struct
    {
        MonoClass* row;
        YieldKind kind;
    } rows[] = {
        { table.waitForSeconds, YieldKind::kSeconds },       { table.waitForFixedUpdate, YieldKind::kFixedStep },
        { table.waitForEndOfFrame, YieldKind::kEndOfFrame }, { table.coroutine, YieldKind::kCoroutine },
        { table.asyncOperation, YieldKind::kAsyncOperation }, { table.www, YieldKind::kWebRequest },
    };
    for (const auto& entry : rows)
        if (IsInstanceOfRow(klass, entry.row))
            return entry.kind;
    return YieldKind::kNextFrame;
}

// The kind of the class yielded last, by the vtable in the object's header: steps mostly yield
// objects of one class in a row, and the runtime's class query costs more than the test. A
// vtable belongs to one class in one domain; forgotten with the assemblies.
struct YieldKindAnswer
{
    MonoVTable* vtable = nullptr;
    YieldKind kind = YieldKind::kNextFrame;
};

YieldKindAnswer gLastYieldKind;

YieldKind KindOfYielded(MonoObject* yielded, const CoreManagedClassTable& table)
{
    YieldKindAnswer& last = gLastYieldKind;
    if (yielded->vtable != last.vtable)
    {
        last.kind = KindOfYieldedClass(mono_object_get_class(yielded), table);
        last.vtable = yielded->vtable;
    }
    return last.kind;
}

void ScheduleByYieldedObject(Coroutine& coroutine, MonoObject* yielded)
{
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    if (yielded == nullptr || table == nullptr)
    {
        Schedule(coroutine, 0.0f, kNextFrameMode);
        return;
    }
    switch (KindOfYielded(yielded, *table))
    {
        case YieldKind::kSeconds: Schedule(coroutine, FirstField<float>(yielded), kNextFrameMode); break;
        case YieldKind::kFixedStep: Schedule(coroutine, 0.0f, kDelayedCallFixedStep); break;
        case YieldKind::kEndOfFrame: Schedule(coroutine, 0.0f, kDelayedCallFrameEnd); break;
        case YieldKind::kCoroutine: WaitForCoroutine(coroutine, yielded); break;
        case YieldKind::kAsyncOperation: WaitForAsyncOperation(coroutine, yielded); break;
        case YieldKind::kWebRequest: WaitForWebRequest(coroutine, yielded); break;
        case YieldKind::kNextFrame: Schedule(coroutine, 0.0f, kNextFrameMode); break;
    }
}

bool CoroutineHasMethodName(void* callUserData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    return coroutine->m_CoroutineMethod != nullptr
           && std::strcmp(mono_method_get_name(coroutine->m_CoroutineMethod), static_cast<const char*>(name)) == 0;
}

bool HasDelayedCallManager()
{
    return GetManagerIfExists(ManagerContext::kDelayedCallManager) != nullptr;
}

// Every scheduled resumption is bound to its coroutine's behaviour, and that coroutine stays in
// the behaviour's list while the schedule holds it; without one of the name in the list, a
// stop by name would walk every scheduled call and cancel none.
bool HasCoroutineNamed(const CoroutineList& coroutines, const char* name)
{
    for (const ListNode<Coroutine>& node : coroutines)
    {
        if (CoroutineHasMethodName(node.GetData(), const_cast<char*>(name)))
            return true;
    }
    return false;
}
}

Coroutine::Coroutine()
    : m_CoroutineEnumerator(nullptr)
    , m_CoroutineEnumeratorGCHandle(0)
    , m_CoroutineMethod(nullptr)
    , m_MoveNext(nullptr)
    , m_MoveNextDirectCall(nullptr)
    , m_Current(nullptr)
    , m_CurrentDirectCall(nullptr)
    , m_CurrentFieldOffset(kNotAFieldRead)
    , m_StepMoveNext(nullptr)
    , m_Behaviour(nullptr)
    , m_RefCount(1)
    , m_IsReferencedByMono(false)
    , m_DoneRunning(false)
    , m_ContinueWhenFinished(nullptr)
    , m_WaitingFor(nullptr)
    , m_AsyncOperation(nullptr)
    , m_Node(this)
{
    gLiveRecords++;
}

void* Coroutine::operator new(size_t size)
{
    Mutex::AutoLock lock(RecordLifetimeMutex());
    void* record = RecordPool().Allocate(size);
    if (record == nullptr)
        throw std::bad_alloc();
    return record;
}

void Coroutine::operator delete(void* record)
{
    Mutex::AutoLock lock(RecordLifetimeMutex());
    RecordPool().Deallocate(record);
}

int Coroutine::CountLiveRecords()
{
    return gLiveRecords.load();
}

void ContinueCoroutine(Coroutine& coroutine)
{
    coroutine.m_RefCount++;
    MonoObject* exception = nullptr;
    bool didMove = MoveEnumerator(coroutine, &exception);
    int count = coroutine.m_RefCount;
    Coroutine::Release(coroutine);
    if (count == 1)
        return;

    if (exception)
    {
        LogMonoException(reinterpret_cast<MonoException*>(exception), ManagedInstanceID(coroutine));
        return;
    }
    if (!didMove)
    {
        if (Coroutine* waiter = coroutine.m_ContinueWhenFinished)
        {
            waiter->m_WaitingFor = nullptr;
            coroutine.m_ContinueWhenFinished = nullptr;
            if (waiter->m_Behaviour)
                ContinueCoroutine(*waiter);
            Coroutine::Release(*waiter);
        }
        return;
    }
    if (coroutine.m_Behaviour == nullptr)
        return;

    MonoObject* yielded = CurrentOfEnumerator(coroutine, &exception);
    if (exception)
    {
        LogMonoException(reinterpret_cast<MonoException*>(exception), ManagedInstanceID(coroutine));
        return;
    }
    ScheduleByYieldedObject(coroutine, yielded);
}

void Coroutine::ContinueCoroutineCallback(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine->m_Behaviour == nullptr || static_cast<Object*>(coroutine->m_Behaviour) != object)
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    ContinueCoroutine(*coroutine);
}

void Coroutine::ReleaseCallback(void* userData)
{
    Release(*static_cast<Coroutine*>(userData));
}

void Coroutine::Release(Coroutine& coroutine)
{
    // Only the main thread changes the count, and the finalizer thread acts on a record only by
    // what the count says about it: a release that leaves it above 0 changes nothing the
    // finalizer could see differently, so it needs no lock. Every step makes two or three, so
    // this part is small enough for the callers here to take in.
    if (coroutine.m_RefCount.load() > 1)
    {
        coroutine.m_RefCount--;
        return;
    }
    ReleaseLast(coroutine);
}

void Coroutine::ReleaseLast(Coroutine& coroutine)
{
    Mutex::AutoLock lock(RecordLifetimeMutex());
    if (--coroutine.m_RefCount > 0)
        return;
    coroutine.m_DoneRunning = true;
    if (Coroutine* waiter = coroutine.m_ContinueWhenFinished)
    {
        coroutine.m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(*waiter);
    }
    if (Coroutine* other = coroutine.m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
    }
    coroutine.m_Node.RemoveFromList();
    if (AsyncOperation* operation = coroutine.m_AsyncOperation)
    {
        coroutine.m_AsyncOperation = nullptr;
        operation->SetCallbacks(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    if (coroutine.m_CoroutineEnumeratorGCHandle)
    {
        LetGoOfEnumerator(coroutine.m_CoroutineEnumeratorGCHandle);
        coroutine.m_CoroutineEnumeratorGCHandle = 0;
        coroutine.m_CoroutineEnumerator = nullptr;
    }
    if (!coroutine.m_IsReferencedByMono)
    {
        coroutine.m_Node.RemoveFromList();
        delete &coroutine;
        gLiveRecords--;
    }
}

void Coroutine::CleanupCoroutineFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    Mutex::AutoLock lock(RecordLifetimeMutex());
    if (!coroutine->m_IsReferencedByMono)
        return;
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_IsReferencedByMono = false;
        return;
    }
    AssertMsg(!coroutine->m_Node.IsInList(), "coroutine->m_Node.is_attached()");
    coroutine->m_Node.RemoveFromList();
    delete coroutine;
    gLiveRecords--;
}

MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    if (coroutine == nullptr || table == nullptr || table->coroutine == nullptr)
        return nullptr;
    coroutine->m_IsReferencedByMono = true;
    MonoObject* managed = mono_object_new(mono_domain_get(), table->coroutine);
    FirstField<Coroutine*>(managed) = coroutine;
    return managed;
}

Coroutine* GetCoroutineOfManagedObject(MonoObject* managed)
{
    return managed ? FirstField<Coroutine*>(managed) : nullptr;
}

void StartCoroutineFromReturnValue(MonoBehaviour& behaviour, MonoMethod* method, MonoObject* returned)
{
    behaviour.HandleCoroutineReturnValue(method, returned);
}

namespace
{
// The method asked about last: a collect restarts one method on every character in a row.
struct ReturnTypeAnswer
{
    MonoMethod* method = nullptr;
    MonoClass* enumeratorClass = nullptr;
    bool returnsEnumerator = false;
};

ReturnTypeAnswer gLastReturnTypeAnswer;

bool ReturnsEnumerator(MonoMethod* method, MonoClass* enumeratorClass)
{
    ReturnTypeAnswer& last = gLastReturnTypeAnswer;
    if (last.method != method || last.enumeratorClass != enumeratorClass)
    {
        MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
        last.returnsEnumerator = returnType != nullptr && mono_class_from_mono_type(returnType) == enumeratorClass;
        last.method = method;
        last.enumeratorClass = enumeratorClass;
    }
    return last.returnsEnumerator;
}
}

Coroutine* MonoBehaviour::HandleCoroutineReturnValue(MonoMethod* method, MonoObject* returned)
{
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    if (returned == nullptr || method == nullptr || table == nullptr || table->iEnumerator == nullptr)
        return nullptr;
    if (!ReturnsEnumerator(method, table->iEnumerator))
        return nullptr;
    return CreateCoroutine(returned, method);
}

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* enumerator, MonoMethod* method)
{
    const EnumeratorMethods methods = MethodsOfEnumerator(enumerator);
    if (methods.moveNext == nullptr || methods.current == nullptr)
    {
        if (method)
            WriteScriptWarning(Format("Coroutine '%s' couldn't be started!", mono_method_get_name(method)), GetInstanceID());
        else
            WriteScriptWarning("Coroutine couldn't be started!", GetInstanceID());
        return nullptr;
    }

    Coroutine* coroutine = new Coroutine();
    coroutine->m_CoroutineEnumerator = enumerator;
    coroutine->m_CoroutineEnumeratorGCHandle = HoldEnumerator(enumerator);
    coroutine->m_CoroutineMethod = method;
    coroutine->m_MoveNext = methods.moveNext;
    coroutine->m_MoveNextDirectCall = methods.moveNextDirectCall;
    coroutine->m_StepMoveNext = methods.stepMoveNext;
    coroutine->m_Current = methods.current;
    coroutine->m_CurrentDirectCall = methods.currentDirectCall;
    coroutine->m_CurrentFieldOffset = methods.currentFieldOffset;
    coroutine->m_Behaviour = this;
    m_ActiveCoroutines.push_back(coroutine->m_Node);

    ContinueCoroutine(*coroutine);
    if (coroutine->m_RefCount > 1)
    {
        Coroutine::Release(*coroutine);
        return coroutine;
    }
    Coroutine::Release(*coroutine);
    return nullptr;
}

// The script method a start by the name runs, or null after logging why none can run.
MonoMethod* MonoBehaviour::FindCoroutineMethod(const char* name)
{
    if (!IsActive())
    {
        ErrorStringInstanceID(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName()),
                              GetInstanceID());
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
        ErrorStringInstanceID(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
    return method;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    MonoMethod* method = FindCoroutineMethod(name);
    if (method == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* returned = InvokeMethodWithArgument(method, GetDirectCallAddress(method), argument, &exception);
    if (exception)
    {
        LogMonoException(reinterpret_cast<MonoException*>(exception), GetInstanceID());
        return nullptr;
    }
    return HandleCoroutineReturnValue(method, returned);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    return CreateManagedCoroutine(StartCoroutineByName(name, argument));
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator)
{
    if (!IsActive())
    {
        ErrorStringInstanceID(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
                              GetInstanceID());
        return nullptr;
    }
    return CreateManagedCoroutine(CreateCoroutine(enumerator, nullptr));
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    if (name == nullptr || !HasDelayedCallManager() || !HasCoroutineNamed(m_ActiveCoroutines, name))
        return;
    // Only delayed steps: a coroutine waiting for a web request goes on when it is done.
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), Coroutine::ContinueCoroutineCallback, CoroutineHasMethodName,
                                              const_cast<char*>(name));
}

// A stop and a start by the name, leaving the caller no handle: the record goes with its last
// step instead of waiting for a managed object's finalizer. The caller made the routine by
// calling the method of the name, which the start would invoke; an iterator's making runs none
// of its body, so making it before the stop changes nothing.
void MonoBehaviour::RestartCoroutine(const char* name, MonoObject* routine)
{
    StopCoroutine(name);
    if (MonoMethod* method = FindCoroutineMethod(name))
        HandleCoroutineReturnValue(method, routine);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    if (HasDelayedCallManager())
    {
        GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), Coroutine::ContinueCoroutineCallback, nullptr, nullptr);
        GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), ContinueAfterWebRequest, nullptr, nullptr);
    }
    while (!m_ActiveCoroutines.empty())
    {
        Coroutine& coroutine = **m_ActiveCoroutines.begin();
        coroutine.m_Node.RemoveFromList();
        coroutine.m_Behaviour = nullptr;
        if (Coroutine* other = coroutine.m_WaitingFor)
        {
            other->m_ContinueWhenFinished = nullptr;
            coroutine.m_WaitingFor = nullptr;
            Coroutine::Release(coroutine);
        }
        else if (coroutine.m_AsyncOperation)
        {
            Coroutine::Release(coroutine);
        }
    }
}

void ForgetCoroutineStepHelper()
{
    gStepHelperLookup = StepHelperLookup();
    gEnumeratorMethods.clear();
    gLastEnumeratorClass = LastEnumeratorClass();
    gLastReturnTypeAnswer = ReturnTypeAnswer();
    gLastYieldKind = YieldKindAnswer();
}
