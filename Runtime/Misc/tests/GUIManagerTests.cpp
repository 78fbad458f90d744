// The GUI manager's queue and its dispatch order by depth, with the windows.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Misc/GUIManager.h"

namespace
{
// Scripts are recorders; each takes the depth given here in its layout call and
// uses the events listed for it.
struct ScriptBehaviour
{
    // These defaults also apply to a script without an entry, since looking it up in the map
    // creates one.
    int depth = 1;
    bool usesEvents = false;
    bool automaticLayout = true;
    std::string label;
};
std::map<int, ScriptBehaviour> s_Scripts;
std::vector<std::string> s_Calls;
bool s_WindowsUse = false;

// Takes the place of the script call and records it as label and event type, with ":nolayout" or
// ":windows" added. The depth is handed to the manager during the layout event, so it is known
// before the real event is dispatched. A script can use neither a layout nor a repaint event.
bool DoGUI(Object& script, InputEvent& event, bool layout, int layoutType, bool windows, int mode)
{
    ScriptBehaviour& behaviour = s_Scripts[script.GetInstanceID()];
    if (event.type == kLayout)
        GetGUIManager()->SetDepth(behaviour.depth);
    // The text is built before the event can change to kUsed, so it shows the type that came in.
    std::string call = behaviour.label + ":" + std::to_string(event.type);
    if (!layout)
        call += ":nolayout";
    if (windows && event.type != kLayout)
        call += ":windows";
    s_Calls.push_back(call);
    if (event.type != kLayout && event.type != kRepaint && behaviour.usesEvents)
    {
        event.type = kUsed;
        return true;
    }
    return false;
}

bool UseGUILayout(Object& script)
{
    return s_Scripts[script.GetInstanceID()].automaticLayout;
}

// Records the windows' turn. They can use a mouse down and nothing else here.
bool DoWindows(InputEvent& event, int, int)
{
    s_Calls.push_back("windows:" + std::to_string(event.type));
    if (s_WindowsUse && event.type == kMouseDown)
    {
        event.type = kUsed;
        return true;
    }
    return false;
}

class GUIManagerTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        GUIManager::Create();
        GUIScriptCalls calls;
        calls.doGUI = &DoGUI;
        calls.useGUILayout = &UseGUILayout;
        calls.doWindows = &DoWindows;
        calls.beginTabControlSearch = [] { s_Calls.push_back("tab-begin"); };
        calls.endTabControlSearch = [](int direction) { s_Calls.push_back("tab-end:" + std::to_string(direction)); };
        calls.setKeyboardControl = [](int id) { s_Calls.push_back("keyboard:" + std::to_string(id)); };
        SetGUIScriptCalls(calls);
        // The tables are static and outlive the fixture, so each test has to start by emptying
        // them.
        s_Scripts.clear();
        s_Calls.clear();
        s_WindowsUse = false;
    }
    void TearDown() override
    {
        // Empty calls are put back so that nothing after this test reaches the functions above.
        SetGUIScriptCalls(GUIScriptCalls());
        GUIManager::Destroy();
        GameObjectTest::TearDown();
    }
    Object& AddScript(const std::string& label, int depth, bool usesEvents = false)
    {
        GameObject& go = NewGameObject(label);
        Recorder& script = AddRecorder(go, label);
        // The entry must exist before the first dispatch, or DoGUI would work with a default one
        // that has no label.
        s_Scripts[script.GetInstanceID()] = {depth, usesEvents, true, label};
        GetGUIManager()->AddToOnGUIList(script);
        return script;
    }
    // Returns the calls of one event from queue to end, which includes the layout calls made ahead
    // of it.
    std::vector<std::string> Dispatch(int type, int character = 0, int modifiers = 0)
    {
        s_Calls.clear();
        InputEvent event;
        event.type = type;
        event.character = (uint16_t)character;
        event.modifiers = modifiers;
        GetGUIManager()->QueueEvent(event);
        GetGUIManager()->ProcessQueuedEvents();
        return s_Calls;
    }
    // Unlike Dispatch, this goes past the queue; the layout calls come first here too.
    std::vector<std::string> Repaint()
    {
        s_Calls.clear();
        GetGUIManager()->Repaint();
        return s_Calls;
    }
};

TEST_F(GUIManagerTest, EventsGoByDepthWithTheWindowsBeforeTheFirstPositiveDepth)
{
    AddScript("five", 5);
    AddScript("zero", 0);
    AddScript("two", 2);
    // The layout (8) runs in the order the scripts were added. The mouse down (0) goes by rising
    // depth, with the windows between 0 and 2, and the script right after them gets the windows
    // flag. As nobody used the event, keyboard control is reset to 0.
    const std::vector<std::string> event = {"windows:8", "five:8", "zero:8", "two:8",
        "zero:0", "windows:0", "two:0:windows", "five:0", "keyboard:0"};
    EXPECT_EQ(event, Dispatch(kMouseDown));
    // The repaint (7) draws from the greatest depth to the smallest, so what is drawn last, on
    // top, is asked first for events. The windows are called first, yet the flag stays with the
    // same script as in the event pass.
    const std::vector<std::string> repaint = {"windows:8", "five:8", "zero:8", "two:8",
        "windows:7", "five:7", "two:7:windows", "zero:7"};
    EXPECT_EQ(repaint, Repaint());
}

TEST_F(GUIManagerTest, WindowsTieToTheLastEntryWhenNoDepthIsPositive)
{
    AddScript("minus", -1);
    AddScript("firstZero", 0);
    AddScript("secondZero", 0);
    std::vector<std::string> calls = Dispatch(kMouseUp);
    // Skips the layout calls, one for the windows and three for the scripts.
    const std::vector<std::string> event(calls.begin() + 4, calls.end());
    EXPECT_EQ((std::vector<std::string>{"minus:1", "firstZero:1", "windows:1", "secondZero:1:windows"}), event);
    calls = Repaint();
    // The scripts come in the exact reverse of the event order, also among equal depths:
    // secondZero before firstZero.
    EXPECT_EQ((std::vector<std::string>{"windows:7", "secondZero:7:windows", "firstZero:7", "minus:7"}),
        std::vector<std::string>(calls.begin() + 4, calls.end()));
}

TEST_F(GUIManagerTest, PositiveDepthsAllSeeTheWindowsFirst)
{
    AddScript("three", 3);
    AddScript("one", 1);
    std::vector<std::string> calls = Dispatch(kKeyDown, 'x');
    EXPECT_EQ((std::vector<std::string>{"windows:4", "one:4:windows", "three:4"}),
        std::vector<std::string>(calls.begin() + 3, calls.end()));
    calls = Repaint();
    EXPECT_EQ((std::vector<std::string>{"windows:7", "three:7", "one:7:windows"}),
        std::vector<std::string>(calls.begin() + 3, calls.end()));
}

TEST_F(GUIManagerTest, UsedEventsStopAndTabsSearch)
{
    AddScript("low", 0, true);
    AddScript("high", 2);
    std::vector<std::string> calls = Dispatch(kMouseDown);
    // Since low used the event, there is no "keyboard:0" at the end as there is for an unused
    // mouse down.
    EXPECT_EQ("low:0", calls.back()) << "high never sees it, and keyboard control stays";
    EXPECT_TRUE(GetGUIManager()->GetMouseUsed());

    // Shift-tab goes backwards; the search ends only when nothing used the event.
    calls = Dispatch(kKeyDown, 9, 1);
    EXPECT_EQ("tab-begin", calls.front());
    EXPECT_EQ("low:4", calls.back());
    // The scripts added earlier stay registered, but without entries they fall back to the
    // defaults and use no events, so the next key goes unused.
    s_Scripts.clear();
    AddScript("idle", 0);
    GetGUIManager()->RemoveFromOnGUIList(*Object::IDToPointer(GetGUIManager()->GetOnGUIScripts().front()));
    // Character 25 runs the tab search without a modifier, and the unused key ends it with
    // direction 1.
    calls = Dispatch(kKeyDown, 25);
    EXPECT_EQ("tab-end:1", calls.back());

    // The windows use a mouse down: no script sees it.
    s_WindowsUse = true;
    calls = Dispatch(kMouseDown);
    // Checks that nothing is called after the windows once they have used the event.
    EXPECT_EQ("windows:0", calls.back());
}

TEST_F(GUIManagerTest, ScriptsWithoutLayoutAreCalledFirstAndAlone)
{
    AddScript("layout", 1);
    Object& plain = AddScript("plain", 1);
    // Such a script gets no layout call at all: its single call comes before the layout of the
    // others and carries the event itself.
    s_Scripts[plain.GetInstanceID()].automaticLayout = false;
    EXPECT_EQ((std::vector<std::string>{"plain:3:nolayout", "windows:8", "layout:8", "windows:3", "layout:3:windows"}),
        Dispatch(kMouseDrag));
}

TEST_F(GUIManagerTest, QueueAndState)
{
    GUIManager& manager = *GetGUIManager();
    InputEvent move;
    move.type = kMouseMove;
    move.mousePosition = Vector2f(3, 4);
    manager.QueueEvent(move);
    InputEvent ignored;
    ignored.mousePosition = Vector2f(9, 9);
    // An event whose type was not set must leave the last event as it was, so the mouse position
    // stays at (3, 4).
    manager.QueueEvent(ignored);
    EXPECT_EQ(0u, manager.GetQueuedEventCount());
    EXPECT_EQ(Vector2f(3, 4), manager.GetLastEvent().mousePosition);

    InputEvent down;
    down.type = kMouseDown;
    down.button = 1;
    down.commandName = new char[4]{'C', 'u', 't', 0};
    manager.QueueEvent(down);
    EXPECT_TRUE(manager.AnyTouchesOnScreen());
    // The mask has one bit per button: button 1 gives 1 << 1 = 2.
    EXPECT_EQ(2, manager.GetMouseButtonMask());
    EXPECT_STREQ("Cut", manager.GetLastEvent().commandName);
    down.type = kMouseUp;
    manager.QueueEvent(down);
    EXPECT_FALSE(manager.AnyTouchesOnScreen());
    // The mouse down and the mouse up are queued, while the move before them just updated the last
    // event.
    EXPECT_EQ(2u, manager.GetQueuedEventCount());

    // With no script, a dispatch only clears the mouse-used flag.
    manager.ProcessQueuedEvents();
    EXPECT_EQ(0u, manager.GetQueuedEventCount());
    EXPECT_FALSE(manager.GetMouseUsed());
    manager.SetMouseUsed(true);
    EXPECT_FALSE(manager.GetMouseUsed()) << "only during the repaint";
}

TEST_F(GUIManagerTest, KeyboardFocusMovesToTheFirstScriptWhenItsHolderLeaves)
{
    AddScript("back", 4);
    Object& front = AddScript("front", 0);
    Object& other = AddScript("other", 2);
    // The script in the middle gets the focus, so a result of front cannot come from the starting
    // state.
    GetGUIManager()->SetKeyboardScriptInstanceID(other.GetInstanceID());
    Dispatch(kMouseDrag);
    EXPECT_EQ(other.GetInstanceID(), GetGUIManager()->GetKeyboardScriptInstanceID());
    GetGUIManager()->RemoveFromOnGUIList(other);
    Dispatch(kMouseDrag);
    // First means first by depth: front has depth 0, although back was added before it.
    EXPECT_EQ(front.GetInstanceID(), GetGUIManager()->GetKeyboardScriptInstanceID());
}
} // namespace
