// The managed immediate-mode GUI run by the engine's GUI manager over scripted
// events (mouse, keys, repaints) on a real ES 2 device; the cases are C# in
// fixtures/GUIScripts.cs. Records shared with the managed side are checked here.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Classes/Keyboard.h"
#include "Platform/UIKit/UITextInput.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GUIPlayerLoop.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"

GfxDevice* CreateGfxDeviceGLES20();

namespace
{
// One scripted event: a layout pass and then the event; a repaint at the mouse position.
void GUIHarness_Send(int type, float x, float y, float dx, float dy, int keyCode, int character, int modifiers)
{
    GUIManager* manager = GetGUIManager();
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.delta = Vector2f(dx, dy);
    event.keyCode = (uint16_t)keyCode;
    event.character = (uint16_t)character;
    event.modifiers = modifiers;
    if (type == kRepaint)
    {
        event.type = kMouseMove;
        manager->QueueEvent(event);
        manager->Repaint();
        return;
    }
    manager->QueueEvent(event);
    manager->ProcessQueuedEvents();
}

const int kBuiltinSkinPathID = 11000;

int BuiltinSkinInstanceID()
{
    return GetPersistentManager().GetInstanceIDFromPathAndFileID(kBuiltinResourcesFilePath, kBuiltinSkinPathID);
}

// The built-in skin as the default resources of a bundle hold it: a skin script object under the
// instance ID of the resource's place, with the look that the bundle writers give it.
void MakeBuiltinSkinResource()
{
    if (GetPersistentManagerPtr() == nullptr)
        new PathNamePersistentManager(0, 2);
    if (!GetBuiltinResourceTable().IsFilled())
        InitializeBuiltinResources();
    const int id = BuiltinSkinInstanceID();
    if (Object::IDToPointer(id) != nullptr)
        return;
    MonoClass* skinClass = GetMonoManager().GetBuiltinEngineClass("GUISkin", true);
    MonoScript* script = GetMonoManager().FindScriptByClass(skinClass);
    if (script == nullptr)
        script = CreateMonoScriptFromClass(skinClass);
    MonoBehaviour* skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), id, kMemBaseObject, kCreateObjectDefault));
    skin->SetScript(PPtr<MonoScript>(script), nullptr);
    ResetAndAwake(*skin);
    MonoClass* look = mono_class_from_name(BindingScriptImage(), "", "BuiltinSkin");
    MonoMethod* fill = look ? mono_class_get_method_from_name(look, "Fill", 1) : nullptr;
    ASSERT_NE(nullptr, fill);
    void* arguments[] = { skin->GetInstance() };
    MonoObject* raised = nullptr;
    mono_runtime_invoke(fill, nullptr, arguments, &raised);
    EXPECT_EQ(nullptr, raised);
}

class GUIBindingTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_GL.Create(kEAGLRenderingAPIOpenGLES2));
        s_Device = CreateGfxDeviceGLES20();
        SetGfxDevice(s_Device);
        ScreenManager* screen = new ScreenManager();
        screen->SetCurrentSize(640, 960);
        SetScreenManager(screen);
        GUIManager::Create();
        GUIClip::CreateState();
        InstallGUIPlayerLoopServices();
        mono_add_internal_call("BindingFixtures.GUIHarness::Send", reinterpret_cast<const void*>(&GUIHarness_Send));
    }

    static void TearDownTestSuite()
    {
        GetBuiltinResourceTable().Clear();
        SetGUIScriptCalls(GUIScriptCalls());
        MonoBehaviour::SetGUIListHook(nullptr);
        GUIManager::Destroy();
        SetScreenManager(nullptr);
        DestroyDeviceBoundObjects();
        SetGfxDevice(nullptr);
        delete s_Device;
        s_GL.Destroy();
    }

    void SetUp() override
    {
        MakeBuiltinSkinResource();
        ClearCaptured();
    }

    static GLContextFixture s_GL;
    static GfxDevice* s_Device;
};

GLContextFixture GUIBindingTest::s_GL;
GfxDevice* GUIBindingTest::s_Device = nullptr;

std::string Case(const char* name)
{
    return CallFixtureForString("ImmediateGUICases", name);
}

} // namespace

TEST_F(GUIBindingTest, RecordsSharedWithTheManagedSideLineUp)
{
    ExpectFieldsWhereTheEngineHasThem({
        { "Event", "m_Type", offsetof(InputEvent, type) },
        { "Event", "m_MousePosition", offsetof(InputEvent, mousePosition) },
        { "Event", "m_Delta", offsetof(InputEvent, delta) },
        { "Event", "m_Button", offsetof(InputEvent, button) },
        { "Event", "m_Modifiers", offsetof(InputEvent, modifiers) },
        { "Event", "m_Pressure", offsetof(InputEvent, pressure) },
        { "Event", "m_ClickCount", offsetof(InputEvent, clickCount) },
        { "Event", "m_Character", offsetof(InputEvent, character) },
        { "Event", "m_KeyCode", offsetof(InputEvent, keyCode) },
        { "Event", "m_CommandName", offsetof(InputEvent, commandName) },
        { "GUIStyle", "m_EngineHandle", 0 },
        { "IDList", "nativeList", 0 },
    });
    ExpectValueSizeOfRecord("Event", sizeof(InputEvent));
}

TEST_F(GUIBindingTest, ButtonsTogglesAndControlIDsOverScriptedEvents)
{
    for (const char* name : { "ButtonsOverPressesAndReleases", "ControlIDsStayTheSameFromEventToEvent", "RepeatButtonsAndToggles",
             "EventTypesAsControlsSeeThem", "KeyEventsFromDescriptions" })
        EXPECT_EQ("", Case(name)) << name;
    // A number beyond the 16-bit key code is refused with a log line, not wrapped.
    EXPECT_TRUE(CapturedLogContains("'70000'"));
}

TEST_F(GUIBindingTest, LayoutAgainstHandWorkedRectangles)
{
    for (const char* name : { "LayoutRectanglesAgainstHandWorkedValues", "LayoutGroupsMeasureAndPlace", "ScrollGroupsNeedScrollbars" })
        EXPECT_EQ("", Case(name)) << name;
}

TEST_F(GUIBindingTest, GroupsScrollViewsSlidersScrollbarsAndGrids)
{
    for (const char* name : { "GroupsOffsetTheirContents", "ScrollViewsShowScrollbarsAndFollowTheWheel", "ScrollbarArrowsRepeatAndClamp",
             "SlidersFollowTheMouse", "GridsAndToolbarsPickCells" })
        EXPECT_EQ("", Case(name)) << name;
}

TEST_F(GUIBindingTest, WindowsTakeFocusOrderAndDrag)
{
    EXPECT_EQ("", Case("WindowsFocusOrderAndDrag"));
}

TEST_F(GUIBindingTest, TextFieldsAndTextEditing)
{
    for (const char* name : { "TextFieldsKeepTheirLimit", "TextEditingOperations", "TextFieldsFillTheirEditingState" })
        EXPECT_EQ("", Case(name)) << name;
    DestroyKeyboardDelegate();
    UIKeyboard::Shared().Reset();
}

// Nothing stands in for a skin that the build's default resources do not hold.
TEST_F(GUIBindingTest, WithoutTheSkinResourceTheBuiltinSkinSlotsStayEmpty)
{
    DestroyOneObject(Object::IDToPointer(BuiltinSkinInstanceID()));
    GetBuiltinResourceTable().Clear();
    EXPECT_EQ("", Case("NoBuiltinSkin"));
}

TEST_F(GUIBindingTest, ATooltipLastsWhileItsControlIsDrawn)
{
    EXPECT_EQ("", Case("TooltipsLastWhileTheirControlIsDrawn"));
}

TEST_F(GUIBindingTest, TheTabKeyMovesKeyboardFocus)
{
    EXPECT_EQ("", Case("TabKeyMovesKeyboardFocus"));
}

// A list without its engine part or its tab order logs each before the engine refuses it.
TEST_F(GUIBindingTest, AnIDListWithoutItsPartsSaysSo)
{
    EXPECT_EQ("", Case("IDListsWithoutTheirParts"));
    std::vector<std::string> errors;
    for (const CapturedLogEntry& entry : CapturedLog())
        errors.push_back(entry.message.substr(0, entry.message.find('\n')));
    EXPECT_EQ((std::vector<std::string>{ "No IDList", "No tab order." }), errors);
}

TEST_F(GUIBindingTest, SkinsAndTheSmallBindings)
{
    for (const char* name : { "SkinsFindStylesByName", "SmallBindings", "ControlsOutsideAGUIPass", "FreedStylesRefuseUse", "ExitingTheGUIPass" })
        EXPECT_EQ("", Case(name)) << name;
}

// The managed style's settings land in the engine record in the engine's order
// (border, margin, padding, overflow), and a later colour change follows at once.
TEST_F(GUIBindingTest, StylesCopyTheirSettingsIntoTheEngineRecord)
{
    MonoObject* managed = CallFixture("ImmediateGUICases", "StyleWithSettings");
    ASSERT_NE(nullptr, managed);
    GUIStyle* style = FirstWrapperField<GUIStyle*>(managed);
    ASSERT_NE(nullptr, style);
    EXPECT_EQ(1, style->m_Border.left);
    EXPECT_EQ(3, style->m_Margin.left);
    EXPECT_EQ(2, style->m_Padding.left);
    EXPECT_EQ(4, style->m_Overflow.left);
    EXPECT_FLOAT_EQ(0.5F, style->m_Hover.textColor.g);
    EXPECT_EQ(4, style->m_Alignment);
    EXPECT_TRUE(style->m_WordWrap);
    EXPECT_EQ(1, style->m_Clipping);
    EXPECT_FLOAT_EQ(33, style->m_FixedWidth);
    EXPECT_EQ(12, style->m_FontSize);
    EXPECT_FLOAT_EQ(6, style->m_ContentOffset.y);
    void* arguments[] = { managed };
    CallFixture("ImmediateGUICases", "ChangeTextColours", arguments);
    EXPECT_FLOAT_EQ(1, style->m_OnFocused.textColor.b);
    EXPECT_FLOAT_EQ(0, style->m_OnFocused.textColor.g);
}

// The manager hands each script the event as the one before left it.
TEST_F(GUIBindingTest, AnEventOneScriptUsesIsUsedForTheNext)
{
    EXPECT_EQ("", Case("AUsedEventIsUsedForTheNextScript"));
}

// The script's method cache refuses the method, so the GUI pass never calls it.
TEST_F(GUIBindingTest, AnOnGUIThatTakesParametersIsRefused)
{
    CallFixture("ImmediateGUICases", "AddScriptWithParameter");
    CallFixture("ImmediateGUICases", "ExitingTheGUIPass");
    EXPECT_TRUE(CapturedLogContains("Script error: OnGUI() can not take parameters."));
    EXPECT_EQ("", CallFixtureForString("ImmediateGUICases", "RemoveScriptWithParameter"));
}
