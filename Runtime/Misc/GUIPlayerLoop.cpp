#include "Runtime/Misc/GUIPlayerLoop.h"

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"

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

bool ScriptDoGUI(Object& script, InputEvent& event, bool layout, int layoutType, bool windows, int mode)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&script);
    return behaviour && behaviour->DoGUI(layout, layoutType, windows, mode);
}

bool ScriptUsesGUILayout(Object& script)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&script);
    return behaviour == nullptr || behaviour->GetUseGUILayout();
}
} // namespace

void InstallGUIPlayerLoopServices()
{
    static GUIPlayerLoop s_Services;
    InstallPlayerLoopService<GUIServices>(&s_Services);
    RegisterTextMeshGeneratorFlush();
    MonoBehaviour::SetGUIListHook(&JoinOrLeaveOnGUIList);
    GUIScriptCalls calls;
    calls.doGUI = &ScriptDoGUI;
    calls.useGUILayout = &ScriptUsesGUILayout;
    SetGUIScriptCalls(calls);
}
