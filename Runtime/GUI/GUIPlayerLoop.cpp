/*
 * Connects the player loop to the GUI: one stateless object passes the loop's calls on to the GUI
 * manager, the clip state and the text mesh cache. The manager has to be created before queued
 * events or repaints have an effect.
 */
#include "Runtime/GUI/GUIPlayerLoop.h"

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"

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
        // Between DestroyGUIManager and the next creation there may be no manager, and the call
        // then does nothing.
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
} // namespace

void InstallGUIPlayerLoopServices()
{
    // Static, because the service registry is given its address.
    static GUIPlayerLoop s_Services;
    InstallPlayerLoopService<GUIServices>(&s_Services);
    RegisterTextMeshGeneratorFlush();
}
