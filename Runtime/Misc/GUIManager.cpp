/*
 * Delivers input and repaint events to the registered scripts through the installed
 * GUIScriptCalls. QueueEvent stores input, ProcessQueuedEvents sends it, and Repaint reuses the
 * last event seen. Both senders go through DispatchEvent, which gathers the scripts, runs a layout
 * pass that fills and sorts m_DepthList, and settles the keyboard focus. Queued input then visits
 * the list from lowest depth up until a script uses it, while a repaint walks the other way, so
 * the lowest depth is drawn last and on top.
 */
#include "Runtime/Misc/GUIManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
GUIManager* s_GUIManager = nullptr;
GUIScriptCalls s_Calls;
}

void SetGUIScriptCalls(const GUIScriptCalls& calls)
{
    s_Calls = calls;
}

const GUIScriptCalls& GetGUIScriptCalls()
{
    return s_Calls;
}

GUIManager* GetGUIManager()
{
    return s_GUIManager;
}

void GUIManager::Create()
{
    if (s_GUIManager == nullptr)
        s_GUIManager = new GUIManager();
}

void GUIManager::Destroy()
{
    delete s_GUIManager;
    s_GUIManager = nullptr;
}

void GUIManager::AddToOnGUIList(Object& script)
{
    // Removing first keeps a script in the list once; adding it again moves it to the end.
    RemoveFromOnGUIList(script);
    m_OnGUIScripts.push_back(script.GetInstanceID());
}

void GUIManager::RemoveFromOnGUIList(Object& script)
{
    auto found = std::find(m_OnGUIScripts.begin(), m_OnGUIScripts.end(), script.GetInstanceID());
    if (found != m_OnGUIScripts.end())
        m_OnGUIScripts.erase(found);
}

Object* GUIManager::GetCurrentScript() const
{
    return m_CurrentScript ? Object::IDToPointer(m_CurrentScript) : nullptr;
}

bool GUIManager::CurrentScriptHasKeyboardFocus() const
{
    return m_CurrentScript != 0 && m_CurrentScript == m_KeyboardScriptInstanceID;
}

void GUIManager::ResetCursorFlash()
{
    TimeManager* time = GetTimeManagerPtr();
    m_CursorFlashOffset = time ? (float)time->GetRealtimeSinceStartup() : 0.0F;
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    // Moves are not queued. They only update the last event, from which the next repaint is made.
    if (event.type == kMouseMove)
    {
        m_LastEvent = event;
        return;
    }
    if (event.type == kIgnore)
        return;
    // One bit per held button: pressing button 1 sets 1 << 1 = 2, and releasing it clears that bit
    // alone.
    if (event.type == kMouseDown)
        m_MouseButtonMask |= 1 << event.button;
    else if (event.type == kMouseUp)
        m_MouseButtonMask &= ~(1 << event.button);
    if (event.type == kMouseDown || event.type == kMouseUp || event.type == kKeyDown)
        ResetCursorFlash();
    m_LastEvent = event;
    m_EventQueue.push_back(event);
}

void GUIManager::ProcessQueuedEvents()
{
    while (!m_EventQueue.empty())
    {
        InputEvent event = m_EventQueue.front();
        // Handlers get a copy. An event queued during the dispatch goes to the back and is handled
        // by this same loop.
        DispatchEvent(event, true);
        m_EventQueue.pop_front();
    }
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    InputEvent event = m_LastEvent;
    event.type = kRepaint;
    DispatchEvent(event, false);
}

bool GUIManager::DoGUI(Object& script, InputEvent& event, bool layout, int layoutType, bool windows, int mode)
{
    // With no call installed the event counts as unused.
    return s_Calls.doGUI ? s_Calls.doGUI(script, event, layout, layoutType, windows, mode) : false;
}

bool GUIManager::DoWindows(InputEvent& event, int mode, int third)
{
    m_DidGUIWindowsEatLastEvent = false;
    return s_Calls.doWindows ? s_Calls.doWindows(event, mode, third) : false;
}

bool GUIManager::CallOnGUI(const GUIDepthEntry& entry, InputEvent& event, bool windows)
{
    m_CurrentScript = entry.scriptInstanceID;
    Object* script = Object::IDToPointer(entry.scriptInstanceID);
    return script ? DoGUI(*script, event, true, 1, windows, 0) : false;
}

// Returns the scripts that take part in the layout and depth passes. Scripts that do without
// layout are called right here instead.
std::vector<int> GUIManager::CollectLayoutScripts(InputEvent& event, Object* dialog)
{
    std::vector<int> collected;
    if (dialog)
    {
        collected.push_back(dialog->GetInstanceID());
        return collected;
    }
    // A copy of the membership: scripts may leave the list while it is walked.
    const std::vector<int> scripts = m_OnGUIScripts;
    for (int id : scripts)
    {
        // A script called earlier in this loop may have removed this one, so membership is checked
        // in the current list.
        if (std::find(m_OnGUIScripts.begin(), m_OnGUIScripts.end(), id) == m_OnGUIScripts.end())
            continue;
        Object* script = Object::IDToPointer(id);
        if (script == nullptr)
            continue;
        if (s_Calls.useGUILayout == nullptr || s_Calls.useGUILayout(*script))
        {
            collected.push_back(id);
            continue;
        }
        // No layout means no depth order: the script gets the event at once, with its original
        // type, and is not collected.
        m_HasKeyboardControl = false;
        m_Depth = 1;
        DoGUI(*script, event, false, 0, false, 0);
    }
    return collected;
}

void GUIManager::LayoutPass(InputEvent& event, const std::vector<int>& scripts)
{
    event.type = kLayout;
    DoWindows(event, 0, 0);
    m_DepthList.clear();
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        Object* script = Object::IDToPointer(scripts[i]);
        if (script == nullptr)
            continue;
        // Both fields are reset before the call and recorded after it, so a script that sets no
        // depth gets 1 and not its predecessor's value.
        m_Depth = 1;
        m_HasKeyboardControl = false;
        DoGUI(*script, event, true, 1, i + 1 == scripts.size(), 0);
        m_DepthList.push_back({m_Depth, scripts[i], m_HasKeyboardControl});
    }
    // Stable, so scripts of equal depth keep their list order: A, B, C with depths 1, 0, 1 become
    // B, A, C.
    std::stable_sort(m_DepthList.begin(), m_DepthList.end(),
        [](const GUIDepthEntry& a, const GUIDepthEntry& b) { return a.depth < b.depth; });
}

void GUIManager::UpdateKeyboardFocus()
{
    // The focus stays with a script that is alive and was laid out this time; otherwise it goes to
    // the one with the lowest depth.
    if (m_KeyboardScriptInstanceID != 0 && Object::IDToPointer(m_KeyboardScriptInstanceID))
        for (const GUIDepthEntry& entry : m_DepthList)
            if (entry.scriptInstanceID == m_KeyboardScriptInstanceID)
                return;
    // With every script gone during the layout pass, the focus stays where it was.
    if (!m_DepthList.empty())
        m_KeyboardScriptInstanceID = m_DepthList.front().scriptInstanceID;
}

bool GUIManager::EventPass(InputEvent& event)
{
    bool used = false;
    bool windowsGiven = false;
    for (size_t i = 0; i < m_DepthList.size() && !used; ++i)
    {
        const GUIDepthEntry entry = m_DepthList[i];
        bool windows = false;
        // Windows get the event just before the first script of positive depth, or before the last
        // script if there is none. With depths -1, 0, 1 the first two scripts come before the
        // windows, and the third after them.
        if (!windowsGiven && (i + 1 == m_DepthList.size() || entry.depth > 0))
        {
            if (DoWindows(event, 0, 0))
            {
                used = true;
                break;
            }
            windowsGiven = true;
            windows = true;
        }
        used = CallOnGUI(entry, event, windows);
    }
    return used;
}

void GUIManager::RepaintPass(InputEvent& event)
{
    m_InRepaint = true;
    m_MouseUsed = false;
    DoWindows(event, 0, 0);
    bool windowsGiven = false;
    // The test comes before the decrement, so the unsigned index cannot wrap inside the body, and
    // an empty list is skipped.
    for (size_t i = m_DepthList.size(); i-- > 0;)
    {
        const GUIDepthEntry entry = m_DepthList[i];
        bool windows = false;
        // Picks the same script as EventPass, seen from the other end: for depths -1, 0, 1 it is
        // the one with 1, as the entry below it is not positive.
        if (!windowsGiven && (i == 0 || m_DepthList[i - 1].depth <= 0))
        {
            windows = true;
            windowsGiven = true;
        }
        CallOnGUI(entry, event, windows);
    }
    m_InRepaint = false;
}

void GUIManager::DispatchEvent(InputEvent& event, bool queuedInput)
{
    // While an authorization request waits, only its dialog's script gets events.
    Object* dialog = GetUserAuthorizationManager().CreateDialog();
    if (m_OnGUIScripts.empty() && dialog == nullptr)
    {
        m_MouseUsed = false;
        return;
    }
    // A locked cursor would move the event's position out of every control;
    // this platform's screen manager never locks it.
    const int type = event.type;
    int direction = 0;
    if (type == kKeyDown && (event.character == 9 || event.character == 25))
    {
        // The low modifier bit reverses the search: modifiers 1 gives -1, and 0 gives 1. A
        // direction of 0 means that no search is under way.
        direction = (event.modifiers & 1) ? -1 : 1;
        if (s_Calls.beginTabControlSearch)
            s_Calls.beginTabControlSearch();
    }
    const std::vector<int> scripts = CollectLayoutScripts(event, dialog);
    if (scripts.empty())
        return;
    LayoutPass(event, scripts);
    UpdateKeyboardFocus();
    // LayoutPass left the type at kLayout, so the saved type must be restored before the real
    // pass.
    event.type = type;
    bool used = false;
    if (queuedInput)
    {
        used = EventPass(event);
        // A press that nothing used clears the keyboard control.
        if (type == kMouseDown && !used && s_Calls.setKeyboardControl)
            s_Calls.setKeyboardControl(0);
        // Adds up over presses and releases until RepaintPass resets it, so a used press followed
        // by an unused release still counts as used.
        if (type == kMouseDown || type == kMouseUp)
            m_MouseUsed = m_MouseUsed || used;
    }
    else
        RepaintPass(event);
    // The focus moves only if no script used the key itself.
    if (direction != 0 && !used && s_Calls.endTabControlSearch)
        s_Calls.endTabControlSearch(direction);
}
