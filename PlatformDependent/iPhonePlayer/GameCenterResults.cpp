/*
 * A first-in, first-out queue behind a mutex carries pairs of method name and value to the
 * delivery call, which hands one pair at a time to the current invoker. The default invoker looks
 * up a managed static method by that name and runs it. The player loop service installed at the
 * end only forwards to that delivery call.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterResults.h"

#include <deque>
#include <mutex>

#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct Result
{
    // The queue keeps the pointer and not a copy of the text, so the characters must outlive the
    // entry; a string literal does.
    const char* name;
    int value;
};

const char kManagedNamespace[] = "OrvexEngine.SocialPlatforms.GameCenter";
const char kManagedClass[] = "GameCenterPlatform";

// This static and the queue's are built on first use, so a result queued during another file's
// static initialization finds them ready.
std::mutex& QueueMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::deque<Result>& Queue()
{
    static std::deque<Result> queue;
    return queue;
}

void InvokeManagedGameCenterPlatform(const char* name, int value)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? mono_class_from_name(manager->GetEngineImage(), kManagedNamespace, kManagedClass) : nullptr;
    // The marker value -1000 selects the method without parameters, so a real value of -1000
    // cannot be passed as an argument.
    int arguments = value == kGameCenterNoArgument ? 0 : 1;
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s in class %s because it wasn't found.", name, kManagedClass));
        return;
    }
    void* argument[] = { &value };
    // A managed exception ends up here and is logged, so it does not unwind into the player loop.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments ? argument : nullptr, &exception);
    if (exception)
        LogMonoException(reinterpret_cast<MonoException*>(exception));
}

GameCenterCallbackInvoker gInvoker = InvokeManagedGameCenterPlatform;

class GameCenterDelivery : public GameCenterServices
{
public:
    void DeliverGameCenterCallbacks() override { ::DeliverGameCenterCallbacks(); }
};
}

void QueueGameCenterResult(const char* callbackName, int value)
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    Queue().push_back({ callbackName, value });
}

void SetGameCenterCallbackInvoker(GameCenterCallbackInvoker invoker)
{
    gInvoker = invoker ? invoker : InvokeManagedGameCenterPlatform;
}

void DeliverGameCenterCallbacks()
{
    // The entry is copied out before the callback runs. A result that the callback queues goes to
    // the back and waits for a later call.
    Result front;
    {
        std::lock_guard<std::mutex> lock(QueueMutex());
        if (Queue().empty())
            return;
        front = Queue().front();
        Queue().pop_front();
    }
    // Outside the lock: the callback takes the platform's own locks, whose holders queue results.
    if (front.name)
        gInvoker(front.name, front.value);
}

size_t GetQueuedGameCenterResultCount()
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    return Queue().size();
}

void ClearGameCenterResults()
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    Queue().clear();
}

void InstallGameCenterDelivery()
{
    static GameCenterDelivery delivery;
    InstallPlayerLoopService<GameCenterServices>(&delivery);
}
