/*
 * Checks how key, mouse and joystick state becomes button answers and axis values, and how the
 * input and time managers are serialized. Most input tests set raw state on a fresh InputManager,
 * step the axes with a chosen delta time and compare the smoothed and raw values. NextFrame marks
 * the frame boundaries, and its place between calls matters because a press counts as held for the
 * rest of its frame. The serialization tests write an object to memory and read the bytes into a
 * second one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// Walks one table in both directions, so a code and its name must map to each other. Joystick
// buttons are numbered in blocks of 20: joystick 11 button 19 is 350 + 10 * 20 + 19 = 569, the
// last named code.
TEST(KeyNamesTest, CodesAndNames)
{
    struct Case
    {
        int code;
        const char* name;
    };
    const Case named[] = {
        {8, "backspace"}, {13, "return"}, {32, "space"}, {33, "!"}, {34, "\""}, {47, "/"}, {48, "0"},
        {64, "@"}, {92, "\\"}, {96, "`"}, {97, "a"}, {122, "z"}, {127, "delete"}, {160, "world 0"},
        {255, "world 95"}, {256, "[0]"}, {265, "[9]"}, {266, "[.]"}, {271, "enter"}, {272, "equals"},
        {274, "down"}, {281, "page down"}, {282, "f1"}, {296, "f15"}, {300, "numlock"}, {306, "left ctrl"},
        {322, "undo"}, {323, "mouse 0"}, {329, "mouse 6"}, {330, "joystick button 0"},
        {349, "joystick button 19"}, {350, "joystick 1 button 0"}, {569, "joystick 11 button 19"},
    };
    for (const Case& c : named)
    {
        EXPECT_EQ(c.name, KeyNameFromCode(c.code)) << c.code;
        EXPECT_EQ(c.code, KeyCodeFromName(c.name)) << c.name;
    }
    // Codes in the gaps between the named groups, and 570 just past the end, give an empty name.
    for (int unnamed : {0, 1, 7, 10, 37, 65, 90, 123, 159, 297, 299, 570})
        EXPECT_EQ("", KeyNameFromCode(unnamed)) << unnamed;
    // Names are matched with their case, so "Right" is unknown although "right" is a key. An
    // unknown name gives 0, which is itself a code without a name.
    for (const char* unknown : {"Right", "", "joystick 12 button 0", "f16"})
        EXPECT_EQ(0, KeyCodeFromName(unknown)) << unknown;
}

class InputManagerTest : public ::testing::Test
{
protected:
    InputManager input{kMemDefault, kCreateObjectDefault};

    // The returned reference points into the axis vector and lasts until a push_back reallocates
    // it. Tests that add two axes clear the default ones first; clearing keeps the capacity, so
    // the first reference stays valid.
    InputAxis& AddAxis(const char* name, int type)
    {
        InputAxis axis(name);
        axis.m_Type = type;
        input.GetAxes().push_back(axis);
        return input.GetAxes().back();
    }
    // Runs the update of the axes with a fixed delta time.
    void Step(float dt)
    {
        // Updates the axes directly instead of through ProcessInput, so the test chooses the delta
        // time and needs no registered time manager.
        for (InputAxis& axis : input.GetAxes())
            axis.Update(dt, input);
    }
};

TEST_F(InputManagerTest, KeyStateWithinOneFrame)
{
    const int a = KeyCodeFromName("a");
    // A press and a release within one frame must both be seen, or a quick tap between two frames
    // would be lost.
    input.SetKeyState(a, true);
    input.SetKeyState(a, false);
    EXPECT_TRUE(input.GetKeyDown(a));
    EXPECT_TRUE(input.GetKeyUp(a));
    EXPECT_TRUE(input.GetKey(a));  // pressed this frame counts as held
    input.NextFrame();
    EXPECT_FALSE(input.GetKey(a));
    EXPECT_FALSE(input.GetKeyDown(a));
    EXPECT_FALSE(input.GetKeyUp(a));

    input.SetKeyState(a, true);
    input.NextFrame();
    // Down and up are changes of the held state, not counts of calls, so a repeated press reports
    // nothing new.
    input.SetKeyState(a, true);  // already held: no second press
    EXPECT_FALSE(input.GetKeyDown(a));
    EXPECT_TRUE(input.GetKey(a));

    const int b = KeyCodeFromName("b");
    input.SetKeyState(b, false);  // not held: no release
    EXPECT_FALSE(input.GetKeyUp(b));

    input.SetKeyState(569, true);
    EXPECT_TRUE(input.GetKey(569));
    // Codes outside the key sets are no keys.
    input.SetKeyState(570, true);
    // Reading a code outside the range, negative ones included, answers false.
    EXPECT_FALSE(input.GetKey(570));
    EXPECT_FALSE(input.GetKey(-1));
    // Mouse buttons share the key states: button n is the key kMouseButtonKeyCode + n.
    input.SetKeyState(kMouseButtonKeyCode + 1, true);
    EXPECT_TRUE(input.GetMouseButton(1));
}

TEST_F(InputManagerTest, NextFrameAndResetInput)
{
    input.m_MouseDelta[0] = 3;
    input.m_MousePosition[0] = 7;
    input.m_InputString = "x";
    input.SetKeyState(KeyCodeFromName("space"), true);
    // Movement and typed text belong to one frame and are dropped here; the pointer position and
    // held keys carry over.
    input.NextFrame();
    EXPECT_EQ(0, input.m_MouseDelta[0]);
    EXPECT_EQ(7, input.m_MousePosition[0]);
    EXPECT_EQ("", input.m_InputString);
    EXPECT_TRUE(input.GetKey(KeyCodeFromName("space")));

    input.SetJoystickValue(2, 1, 0.5f);
    input.GetAxes()[0].m_Value = 0.4f;
    // Unlike NextFrame, this also releases held keys and zeroes the joystick table and the axis
    // values.
    input.ResetInput();
    EXPECT_FALSE(input.GetKey(KeyCodeFromName("space")));
    EXPECT_EQ(0, input.GetJoystickValue(2, 1));
    EXPECT_EQ(0, input.GetAxes()[0].m_Value);
}

TEST_F(InputManagerTest, KeyAxisRampSnapGravity)
{
    input.GetAxes().clear();
    InputAxis& axis = AddAxis("Test", InputAxis::kKeyOrButton);
    axis.m_PositiveButton = KeyCodeFromName("right");
    axis.m_NegativeButton = KeyCodeFromName("left");
    axis.m_Sensitivity = 3;
    axis.m_Gravity = 3;
    axis.m_Snap = true;

    input.SetKeyState(axis.m_PositiveButton, true);
    // Each step adds sensitivity times delta time, 3 * 0.02 = 0.06. After 16 steps the value is
    // 0.96; the 17th would give 1.02 and is cut to exactly 1.
    for (int frame = 1; frame <= 17; frame++)
    {
        Step(0.02f);
        if (frame < 17)
        {
            EXPECT_NEAR(0.06f * frame, axis.m_Value, 1e-5f) << frame;
        }
    }
    EXPECT_EQ(1.0f, axis.m_Value);
    Step(0.02f);
    EXPECT_EQ(1.0f, axis.m_Value);
    EXPECT_EQ(1.0f, axis.m_RawValue);

    // Both held: the value stays, raw 0.
    input.SetKeyState(axis.m_NegativeButton, true);
    Step(0.02f);
    EXPECT_EQ(1.0f, axis.m_Value);
    EXPECT_EQ(0.0f, axis.m_RawValue);

    // Snap: reversing jumps to 0 first.
    input.SetKeyState(axis.m_PositiveButton, false);
    // The positive key went down in this same frame and would still count as held after its
    // release. Only the next frame leaves the negative key alone.
    input.NextFrame();
    Step(0.02f);
    EXPECT_EQ(0.0f, axis.m_Value);
    EXPECT_EQ(-1.0f, axis.m_RawValue);
    Step(0.02f);
    EXPECT_NEAR(-0.06f, axis.m_Value, 1e-6f);

    // Neither: gravity pulls back to 0, not past it.
    input.SetKeyState(axis.m_NegativeButton, false);
    input.NextFrame();
    // Gravity moves the value by 3 * 0.01 = 0.03, from -0.06 to -0.03. The next step could move it
    // by 0.3 and stops at 0.
    Step(0.01f);
    EXPECT_NEAR(-0.03f, axis.m_Value, 1e-6f);
    Step(0.1f);
    EXPECT_EQ(0.0f, axis.m_Value);
}

TEST_F(InputManagerTest, SnapFromNegativeGivesZeroThenGrows)
{
    input.GetAxes().clear();
    InputAxis& axis = AddAxis("Test", InputAxis::kKeyOrButton);
    axis.m_PositiveButton = KeyCodeFromName("d");
    axis.m_Sensitivity = 3;
    axis.m_Snap = true;
    // Starts on the side opposite to the key. With snap the first step gives 0, not -0.5 + 0.06 =
    // -0.44, and growth begins with the second step.
    axis.m_Value = -0.5f;
    input.SetKeyState(axis.m_PositiveButton, true);
    Step(0.02f);
    EXPECT_EQ(0.0f, axis.m_Value);
    EXPECT_EQ(1.0f, axis.m_RawValue);
    Step(0.02f);
    EXPECT_NEAR(0.06f, axis.m_Value, 1e-6f);
}

TEST_F(InputManagerTest, JoystickDeadZoneTable)
{
    input.GetAxes().clear();
    InputAxis& axis = AddAxis("Stick", InputAxis::kJoystickAxis);
    axis.m_Dead = 0.19f;
    axis.m_Sensitivity = 1;
    axis.m_JoystickNumber = 3;
    axis.m_Axis = 4;
    struct Case
    {
        float raw, expected;
    };
    // Beyond the dead zone the rest of the range is stretched to start at 0: 0.6 gives 0.41 /
    // 0.81, about 0.506. An input of 2 would give about 2.23 and is clamped to 1. The sign is
    // kept, and the raw value stays as it was set.
    const Case cases[] = {
        {0.1f, 0.0f}, {-0.1f, 0.0f}, {0.6f, (0.6f - 0.19f) / 0.81f}, {-0.6f, -((0.6f - 0.19f) / 0.81f)},
        {2.0f, 1.0f}, {-2.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        input.SetJoystickValue(3, 4, c.raw);
        Step(0.02f);
        EXPECT_FLOAT_EQ(c.expected, axis.m_Value) << c.raw;
        EXPECT_EQ(c.raw, axis.m_RawValue);
    }
    // Outside the table reads 0.
    axis.m_JoystickNumber = 12;
    Step(0.02f);
    EXPECT_EQ(0.0f, axis.m_RawValue);
}

TEST_F(InputManagerTest, InvertedMouseAxisNegatesValueAndRaw)
{
    input.GetAxes().clear();
    InputAxis& axis = AddAxis("Mouse", InputAxis::kMouseMovement);
    axis.m_Axis = 1;
    axis.m_Sensitivity = 0.5f;
    axis.m_Invert = true;
    input.m_MouseDelta[1] = 4;
    // The value is 4 * 0.5 with the sign turned, and the raw value leaves out the sensitivity.
    // Delta time plays no part, as the movement is already an amount per frame.
    Step(0.02f);
    EXPECT_EQ(-2.0f, axis.m_Value);
    EXPECT_EQ(-4.0f, axis.m_RawValue);
}

TEST_F(InputManagerTest, GetAxisTakesLargestMagnitudeFirstWins)
{
    input.GetAxes().clear();
    InputAxis& keys = AddAxis("Horizontal", InputAxis::kKeyOrButton);
    InputAxis& stick = AddAxis("Horizontal", InputAxis::kJoystickAxis);
    keys.m_Value = 0.3f;
    stick.m_Value = -0.7f;
    // Axes with the same name answer as one: -0.7 beats 0.3 by magnitude and keeps its sign.
    EXPECT_EQ(-0.7f, input.GetAxis("Horizontal"));
    input.GetAxes()[1].m_Value = 0.5f;
    input.GetAxes()[0].m_Value = 0.5f;
    EXPECT_EQ(0.5f, input.GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input.GetAxis("Nothing"));
    EXPECT_FALSE(input.GetButton("Nothing"));
}

TEST_F(InputManagerTest, DefaultAxesAndButtons)
{
    const std::vector<InputAxis>& axes = input.GetAxes();
    // Stops the test here if the count is off, since the lines below index up to 16.
    ASSERT_EQ(17u, axes.size());
    EXPECT_EQ("Horizontal", axes[0].m_Name);
    EXPECT_EQ(KeyCodeFromName("right"), axes[0].m_PositiveButton);
    EXPECT_EQ(KeyCodeFromName("a"), axes[0].m_AltNegativeButton);
    EXPECT_TRUE(axes[0].m_Snap);
    EXPECT_EQ("Mouse ScrollWheel", axes[8].m_Name);
    EXPECT_EQ(2, axes[8].m_Axis);
    EXPECT_EQ("Vertical", axes[12].m_Name);
    EXPECT_TRUE(axes[12].m_Invert);
    EXPECT_EQ(0.19f, axes[12].m_Dead);
    EXPECT_EQ("Jump", axes[16].m_Name);
    EXPECT_EQ(KeyCodeFromName("joystick button 3"), axes[16].m_PositiveButton);

    EXPECT_FALSE(input.GetButton("Fire1"));
    input.SetKeyState(KeyCodeFromName("mouse 0"), true);
    EXPECT_TRUE(input.GetButton("Fire1"));
    input.SetKeyState(KeyCodeFromName("mouse 0"), false);
    // Without a new frame the mouse press would still count as held, and the joystick check below
    // would pass whatever the joystick did.
    input.NextFrame();
    input.SetKeyState(KeyCodeFromName("joystick button 0"), true);
    EXPECT_TRUE(input.GetButton("Fire1"));

    // Reset has to fill an empty list again with the same defaults that the constructor sets.
    input.GetAxes().clear();
    input.Reset();
    EXPECT_EQ(17u, input.GetAxes().size());
}

TEST_F(InputManagerTest, ProcessInputMergesJoysticksByMagnitude)
{
    // The axes step with the time manager's delta time.
    TimeManager time(kMemDefault, kCreateObjectDefault);
    // ProcessInput finds the time manager through the context, so a local one is registered. It is
    // taken out again at the end, before the local goes out of scope.
    SetManagerByIndex(ManagerContext::kTimeManager, &time);
    input.SetJoystickValue(1, 0, 0.4f);
    input.SetJoystickValue(2, 0, -0.4f);
    input.SetJoystickValue(3, 0, 0.2f);
    input.SetJoystickValue(5, 1, -0.9f);
    input.SetJoystickValue(0, 2, 0.7f);  // row 0 is recomputed from the others
    // Row 0 takes, for each axis, the value of largest magnitude among the joysticks. On axis 0
    // the values 0.4 and -0.4 tie and the lower joystick number wins; on axis 2 no joystick has a
    // value, so the 0.7 is replaced by 0.
    input.ProcessInput();
    EXPECT_EQ(0.4f, input.GetJoystickValue(0, 0));
    EXPECT_EQ(-0.9f, input.GetJoystickValue(0, 1));
    EXPECT_EQ(0.0f, input.GetJoystickValue(0, 2));
    SetManagerByIndex(ManagerContext::kTimeManager, nullptr);
}
}

#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Runs the object's own transfer code into a byte vector; Read runs the same code in the other
// direction, so the two must agree on the order of fields.
std::vector<uint8_t> Write(Object& object)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(writer);
    object.TransferVirtual(transfer);
    transfer.CompleteWriting();
    return bytes;
}

void Read(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size());
    object.TransferVirtual(transfer);
    transfer.EndReading();
}

TEST(InputManagerSerializationTest, ButtonsTravelByName)
{
    InputManager source(kMemDefault, kCreateObjectDefault);
    source.GetAxes().resize(1);
    InputAxis& axis = source.GetAxes()[0];
    axis.m_Name = "Turn";
    axis.m_PositiveButton = KeyCodeFromName("down");
    axis.m_NegativeButton = 37;  // no name: written as ""
    axis.m_AltPositiveButton = 569;
    axis.m_Type = InputAxis::kJoystickAxis;
    axis.m_JoystickNumber = 4;
    axis.m_Snap = true;

    InputManager copy(kMemDefault, kCreateObjectDefault);
    // Buttons are stored as names and looked up again on reading: 274 travels as "down" and
    // returns as 274, while 37 travels as an empty name and returns as 0.
    Read(copy, Write(source));
    // A new manager starts with 17 default axes, so a count of 1 shows that reading replaces the
    // list rather than adding to it.
    ASSERT_EQ(1u, copy.GetAxes().size());
    const InputAxis& read = copy.GetAxes()[0];
    EXPECT_EQ("Turn", read.m_Name);
    EXPECT_EQ(274, read.m_PositiveButton);
    EXPECT_EQ(0, read.m_NegativeButton);
    EXPECT_EQ(569, read.m_AltPositiveButton);
    EXPECT_EQ(InputAxis::kJoystickAxis, read.m_Type);
    EXPECT_EQ(4, read.m_JoystickNumber);
    EXPECT_TRUE(read.m_Snap);
}

TEST(TimeManagerSerializationTest, ThreeSettingsInOrder)
{
    TimeManager source(kMemDefault, kCreateObjectDefault);
    source.SetFixedDeltaTime(0.04f);
    source.SetMaximumTimestep(0.5f);
    source.SetTimeScale(2.0f);
    std::vector<uint8_t> bytes = Write(source);
    // Three floats of 4 bytes and nothing else. The size must hold before the copy below reads 12
    // bytes.
    ASSERT_EQ(12u, bytes.size());
    float values[3];
    std::memcpy(values, bytes.data(), sizeof(values));
    EXPECT_EQ(0.04f, values[0]);
    EXPECT_EQ(0.5f, values[1]);
    EXPECT_EQ(2.0f, values[2]);

    TimeManager copy(kMemDefault, kCreateObjectDefault);
    Read(copy, bytes);
    // The inverse step is not among the stored values; it is derived after loading, here 1 / 0.04
    // = 25.
    copy.AwakeFromLoad(0);
    EXPECT_EQ(0.04f, copy.GetFixedDeltaTime());
    EXPECT_EQ(2.0f, copy.GetTimeScale());
    EXPECT_EQ(1.0f / 0.04f, copy.GetFixedTime().m_InvDeltaTime);
}
}
