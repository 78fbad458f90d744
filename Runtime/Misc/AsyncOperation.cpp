/*
 * Keeps the reference count and the one pending callback of an asynchronous operation. The
 * constructor takes the first reference, and the Release that brings the count to zero deletes the
 * object. SetCallbacks stores the waiter; InvokeCompletion or CancelCompletion then consumes it,
 * so its cleanup runs at most once for one SetCallbacks.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"

AsyncOperation::AsyncOperation()
    : m_RefCount(0)
    , m_CompletionCallback(nullptr)
    , m_CleanupCallback(nullptr)
    , m_UserData(nullptr)
    , m_ResultObjectInstanceID(0)
{
    Retain();
}

AsyncOperation::~AsyncOperation()
{
}

void AsyncOperation::Retain()
{
    Mutex::AutoLock lock(m_RefCountMutex);
    m_RefCount++;
}

void AsyncOperation::Release()
{
    bool last;
    {
        Mutex::AutoLock lock(m_RefCountMutex);
        m_RefCount--;
        last = m_RefCount == 0;
    }
    // The mutex is a member: it must be released before the object goes.
    if (last)
        delete this;
}

int AsyncOperation::GetRetainCount()
{
    Mutex::AutoLock lock(m_RefCountMutex);
    return m_RefCount;
}

void AsyncOperation::SetCallbacks(CompletionCallback* completion, Object* resultObject, void* userData, CleanupCallback* cleanup)
{
    m_CompletionCallback = completion;
    // Kept as an ID, not a pointer: the object may be destroyed before the work completes, so
    // ResolveResultObject looks it up again then.
    m_ResultObjectInstanceID = resultObject ? resultObject->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

static Object* ResolveResultObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    return LoadObjectByInstanceID(instanceID);
}

void AsyncOperation::InvokeCompletion()
{
    if (m_CompletionCallback == nullptr)
        return;
    // Cleared before the calls so that a callback re-entering here does nothing.
    CompletionCallback* completion = m_CompletionCallback;
    m_CompletionCallback = nullptr;
    if (Object* result = ResolveResultObject(m_ResultObjectInstanceID))
        completion(result, m_UserData);
    // Runs even when the result object could not be found and the completion was skipped, so the
    // user data still reaches its cleanup.
    if (m_CleanupCallback)
        m_CleanupCallback(m_UserData);
}

void AsyncOperation::CancelCompletion()
{
    if (m_CompletionCallback == nullptr)
        return;
    m_CompletionCallback = nullptr;
    if (m_CleanupCallback)
        m_CleanupCallback(m_UserData);
}
