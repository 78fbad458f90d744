#include "Runtime/Mono/tests/ScriptTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/TextAsset.h"

void RegisterScriptTestClasses(void (*registerMore)())
{
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<MonoManager>();
    RegisterClass<MonoScript>();
    RegisterClass<TextAsset>();
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClassWithCallbacks<MonoBehaviour>();
    RegisterClass<TimeManager>();
    RegisterClass<DelayedCallManager>();
    if (registerMore)
        registerMore();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
}

TimeManager& InstallManualTimeManagers(ManualTimeClock& clock)
{
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    time->SetClock(&clock);
    time->SetMaximumTimestep(1.0e6f);
    time->ResetTime();
    SetManagerByIndex(ManagerContext::kTimeManager, time);
    time->UpdateClocks();
    time->UpdateClocks();
    SetManagerByIndex(ManagerContext::kDelayedCallManager,
                      Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));
    return *time;
}
