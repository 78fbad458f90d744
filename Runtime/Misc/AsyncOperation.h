#pragma once

#include "Runtime/Threads/Mutex.h"

class Object;

// Shared handle of work that finishes later than the call that started it.
// Holders share it through a reference count; at most one waiter (a
// coroutine) is called back when the work completes.
class AsyncOperation
{
public:
    typedef void CompletionCallback(Object* resultObject, void* userData);
    typedef void CleanupCallback(void* userData);

    AsyncOperation();

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) {}

    void Retain();
    // Deletes the operation when the last reference goes.
    void Release();
    int GetRetainCount();

    void SetCallbacks(CompletionCallback* completion, Object* resultObject, void* userData, CleanupCallback* cleanup);
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

    void InvokeCompletion();
    void CancelCompletion();

protected:
    // Only Release deletes an operation.
    virtual ~AsyncOperation();

private:
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    int m_RefCount;
    Mutex m_RefCountMutex;
    CompletionCallback* m_CompletionCallback;
    CleanupCallback* m_CleanupCallback;
    void* m_UserData;
    int m_ResultObjectInstanceID;
};
