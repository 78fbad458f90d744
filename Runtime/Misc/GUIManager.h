#pragma once
// The engine side of the immediate-mode GUI: the scripts that define OnGUI,
// the queue of input events, and the dispatch of each event (and of one
// repaint per frame) to the scripts' GUI code: scripts without automatic
// layout first, then a layout pass, then the event in depth order, the
// in-game windows taking their turn at a fixed place in that order.

#include <deque>
#include <vector>

#include "Runtime/Misc/InputEvent.h"

class Object;

// What the dispatch needs of the scripting side; a call that is null is skipped
// (the managed runtime did not provide it).
struct GUIScriptCalls
{
    // Runs the script's OnGUI for the event; true when the event came back used.
    bool (*doGUI)(Object& script, InputEvent& event, bool layout, int layoutType, bool windows, int mode) = nullptr;
    bool (*useGUILayout)(Object& script) = nullptr;
    // The in-game windows' pass; true when they used the event.
    bool (*doWindows)(InputEvent& event, int mode, int third) = nullptr;
    void (*beginTabControlSearch)() = nullptr;
    void (*endTabControlSearch)(int direction) = nullptr;
    void (*setKeyboardControl)(int controlID) = nullptr;
};
void SetGUIScriptCalls(const GUIScriptCalls& calls);
const GUIScriptCalls& GetGUIScriptCalls();

struct GUIDepthEntry
{
    int depth;
    int scriptInstanceID;
    bool hasKeyboardControl;
};

class GUIManager
{
public:
    static void Create();
    static void Destroy();

    // Appends the script (moving it to the end when listed); removing an unlisted script does nothing.
    void AddToOnGUIList(Object& script);
    void RemoveFromOnGUIList(Object& script);
    const std::vector<int>& GetOnGUIScripts() const { return m_OnGUIScripts; }

    void QueueEvent(const InputEvent& event);
    void ProcessQueuedEvents();
    void Repaint();
    void DispatchEvent(InputEvent& event, bool queuedInput);

    int GetDepth() const { return m_Depth; }
    void SetDepth(int depth) { m_Depth = depth; }
    void SetMouseUsed(bool used)
    {
        if (m_InRepaint)
            m_MouseUsed = used;
    }
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetKeyboardScriptInstanceID(int id) { m_KeyboardScriptInstanceID = id; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardScriptInstanceID; }
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    void SetHasKeyboardControl() { m_HasKeyboardControl = true; }
    void SetDidGUIWindowsEatLastEvent(bool eaten) { m_DidGUIWindowsEatLastEvent = eaten; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    float GetCursorFlashOffset() const { return m_CursorFlashOffset; }
    bool AnyTouchesOnScreen() const { return m_MouseButtonMask != 0; }
    int GetMouseButtonMask() const { return m_MouseButtonMask; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_EventQueue.size(); }
    const std::vector<GUIDepthEntry>& GetDepthList() const { return m_DepthList; }
    Object* GetCurrentScript() const;

private:
    bool DoGUI(Object& script, InputEvent& event, bool layout, int layoutType, bool windows, int mode);
    bool DoWindows(InputEvent& event, int mode, int third);
    bool CallOnGUI(const GUIDepthEntry& entry, InputEvent& event, bool windows);
    void ResetCursorFlash();
    std::vector<int> CollectLayoutScripts(InputEvent& event, Object* dialog);
    void LayoutPass(InputEvent& event, const std::vector<int>& scripts);
    void UpdateKeyboardFocus();
    bool EventPass(InputEvent& event);
    void RepaintPass(InputEvent& event);

    std::vector<int> m_OnGUIScripts;
    std::deque<InputEvent> m_EventQueue;
    int m_Depth = 1;
    bool m_MouseUsed = false;
    bool m_DidGUIWindowsEatLastEvent = false;
    bool m_InRepaint = false;
    std::vector<GUIDepthEntry> m_DepthList;
    bool m_HasKeyboardControl = false;
    int m_KeyboardDirection = 0;
    int m_MouseButtonMask = 0;
    float m_CursorFlashOffset = 0;
    InputEvent m_LastEvent;
    int m_KeyboardScriptInstanceID = 0;
    int m_CurrentScript = 0;
};

// The single instance; null before Create and after Destroy.
GUIManager* GetGUIManager();
