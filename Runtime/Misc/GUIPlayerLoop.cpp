/*
 * Joins the player loop to the GUI manager and the GUI manager to the managed GUI code. The loop's
 * calls arrive through one service object and go on to the manager, the clip state or the text
 * mesh cache. In the other direction the manager calls back through a table of plain functions,
 * which reach the scripts by way of MonoBehaviour or static managed methods. The install function
 * sets up both directions and the hook by which scripts enter or leave the OnGUI list.
 */
#include "Runtime/Misc/GUIPlayerLoop.h"

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoGUIEvent.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
class GUIPlayerLoop : public GUIServices
{
public:
    void CreateGUIManager() override { GUIManager::Create(); }
    void DestroyGUIManager() override { GUIManager::Destroy(); }
    void CreateGUIClipState() override { GUIClip::CreateState(); }
    void DestroyGUIClipState() override { GUIClip::DestroyState(); }
    void ProcessQueuedGUIEvents() override
    {
        // Without a manager, before its creation or after its destruction, this step of the loop
        // does nothing.
        if (GUIManager* manager = GetGUIManager())
            manager->ProcessQueuedEvents();
    }
    void RepaintGUI() override
    {
        if (GUIManager* manager = GetGUIManager())
            manager->Repaint();
    }
    void GarbageCollectTextMeshes() override { TextMeshGenerator2::GarbageCollect(); }
    void FlushTextMeshes() override { TextMeshGenerator2::Flush(); }
};

// Does nothing without a manager, so a script that joins at such a time is not remembered for
// later.
void JoinOrLeaveOnGUIList(MonoBehaviour& script, bool add)
{
    GUIManager* manager = GetGUIManager();
    if (manager == nullptr)
        return;
    if (add)
        manager->AddToOnGUIList(script);
    else
        manager->RemoveFromOnGUIList(script);
}

// An object that is no MonoBehaviour leaves the event unused and the dispatch goes on.
bool ScriptDoGUI(Object& script, InputEvent& event, bool layout, int layoutType, bool windows, int mode)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&script);
    return behaviour && behaviour->DoGUI(event, layout, layoutType, windows, mode);
}

void LogIfRaised(MonoObject* exception)
{
    if (exception)
        LogMonoException(reinterpret_cast<MonoException*>(exception));
}

// The in-game windows take their turn: the managed GUI begins a pass of its own for them.
bool WindowsDoGUI(InputEvent& event, int mode, int third)
{
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    const InGameWindowsIDList& windows = GetInGameWindowsIDList();
    MonoObject* idList = windows.m_ManagedHandle ? mono_gchandle_get_target(windows.m_ManagedHandle) : nullptr;
    // The id list and the three managed methods are needed together; if one is absent, the windows
    // report the event as unused.
    if (classes == nullptr || idList == nullptr || !classes->setBeginGUIArguments || !classes->beginGUI || !classes->beginWindows)
        return false;
    MonoObject* managedEvent = CreateManagedGUIEvent(event);
    if (managedEvent == nullptr)
        return false;
    int instanceID = 0;
    int autoLayout = 1;
    // Mono takes value arguments by address and object references as they are, hence the mix of
    // both here.
    void* beginArguments[] = { managedEvent, &mode, &instanceID, &autoLayout, idList };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(classes->setBeginGUIArguments, nullptr, beginArguments, &exception);
    // Each managed call runs only if the one before it raised nothing, as beginWindows builds on
    // the state set up by the first two.
    if (exception == nullptr)
        mono_runtime_invoke(classes->beginGUI, nullptr, nullptr, &exception);
    void* windowArguments[] = { &mode, idList, &third };
    if (exception == nullptr)
        mono_runtime_invoke(classes->beginWindows, nullptr, windowArguments, &exception);
    LogIfRaised(exception);
    // The managed code worked on its own event object, so its fields are copied back, after an
    // exception too, before the type is tested.
    CopyEventFields(event, ManagedEventRecord(managedEvent));
    return event.type == kUsed;
}

void CallStaticGUIMethod(MonoMethod* method, void** arguments)
{
    if (method == nullptr)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    LogIfRaised(exception);
}

void BeginTabControlSearch()
{
    if (const CoreManagedClassTable* classes = GetCoreManagedClasses())
        CallStaticGUIMethod(classes->beginTabControlSearch, nullptr);
}

void EndTabControlSearch(int direction)
{
    void* arguments[] = { &direction };
    if (const CoreManagedClassTable* classes = GetCoreManagedClasses())
        CallStaticGUIMethod(classes->endTabControlSearch, arguments);
}

void SetKeyboardControl(int controlID)
{
    void* arguments[] = { &controlID };
    if (const CoreManagedClassTable* classes = GetCoreManagedClasses())
        CallStaticGUIMethod(classes->setKeyboardControl, arguments);
}

// An object that is no MonoBehaviour counts as using layout.
bool ScriptUsesGUILayout(Object& script)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&script);
    return behaviour == nullptr || behaviour->GetUseGUILayout();
}
} // namespace

void InstallGUIPlayerLoopServices()
{
    // Static, because the loop is handed its address and calls it long after this function
    // returns.
    static GUIPlayerLoop s_Services;
    InstallPlayerLoopService<GUIServices>(&s_Services);
    RegisterTextMeshGeneratorFlush();
    MonoBehaviour::SetGUIListHook(&JoinOrLeaveOnGUIList);
    GUIScriptCalls calls;
    calls.doGUI = &ScriptDoGUI;
    calls.useGUILayout = &ScriptUsesGUILayout;
    calls.doWindows = &WindowsDoGUI;
    calls.beginTabControlSearch = &BeginTabControlSearch;
    calls.endTabControlSearch = &EndTabControlSearch;
    calls.setKeyboardControl = &SetKeyboardControl;
    SetGUIScriptCalls(calls);
}
