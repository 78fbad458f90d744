/*
 * Turns key, mouse, joystick and window state into named axis values, and maps key codes to names
 * and back. Device state is stored through SetKeyState, SetJoystickValue and the public delta
 * fields; ProcessInput then merges the joysticks and steps the axes, and GetAxis and GetButton
 * search the axes by name. NextFrame drops the per-frame edges and deltas, so it has to come after
 * ProcessInput and after the frame's readers. Axes come from a built-in default table or from
 * serialized data, where buttons are stored as key names.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

#include <cmath>
#include <map>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A function-local static is built on first use, so a lookup made while other globals are still
// being constructed finds a ready map.
std::map<int, std::string>& CodeToName()
{
    static std::map<int, std::string> map;
    return map;
}

std::map<std::string, int>& NameToCode()
{
    static std::map<std::string, int> map;
    return map;
}

// Gives the names consecutive codes from firstCode on, so the order of a list matters: {"clear",
// "return"} at 12 yields 12 and 13.
void AddKeyNames(int firstCode, std::initializer_list<const char*> names)
{
    int code = firstCode;
    for (const char* name : names)
        CodeToName()[code++] = name;
}

// Both ends are included, and the code doubles as the ASCII character that becomes the name.
void AddCharacterKeys(int firstCode, int lastCode)
{
    for (int code = firstCode; code <= lastCode; code++)
        CodeToName()[code] = std::string(1, static_cast<char>(code));
}

int ButtonFromName(const std::string& name)
{
    return KeyCodeFromName(name);
}
}

// Fills the code-to-name map once and derives the reverse map from it. Both lookup functions call
// this first, so callers need no setup of their own; after the first run it returns at once.
void InitKeyNames()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;

    AddKeyNames(8, {"backspace", "tab"});
    AddKeyNames(12, {"clear", "return"});
    AddKeyNames(19, {"pause"});
    AddKeyNames(27, {"escape"});
    AddKeyNames(32, {"space"});
    // Code 37 is left out between these two ranges and has no name, and neither do the uppercase
    // letters 65 to 90.
    AddCharacterKeys(33, 36);
    AddCharacterKeys(38, 47);
    AddCharacterKeys(48, 57);
    AddCharacterKeys(58, 64);
    AddCharacterKeys(91, 96);
    AddCharacterKeys(97, 122);
    AddKeyNames(127, {"delete"});
    for (int i = 0; i <= 95; i++)
        CodeToName()[160 + i] = Format("world %d", i);
    for (int i = 0; i <= 9; i++)
        CodeToName()[256 + i] = Format("[%d]", i);
    // Seven names take 266 to 272, which ends right before "up" at 273.
    AddKeyNames(266, {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"});
    AddKeyNames(273, {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"});
    // Starts at i = 1, so f1 is 282 and f15 is 296.
    for (int i = 1; i <= 15; i++)
        CodeToName()[281 + i] = Format("f%d", i);
    // The 23 names fill 300 to 322 and stop just below the mouse buttons at 323. Inserting a name
    // here would shift the later ones and run into that range.
    AddKeyNames(300, {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                      "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                      "right super", "alt gr", "compose", "help", "print screen", "sys req", "break",
                      "menu", "power", "euro", "undo"});
    for (int i = 0; i <= 6; i++)
        CodeToName()[kMouseButtonKeyCode + i] = Format("mouse %d", i);
    for (int joystick = 0; joystick < kJoystickRowCount; joystick++)
    {
        for (int button = 0; button < 20; button++)
        {
            // Twenty codes per row: joystick 3, button 5 is 330 + 60 + 5 = 395. The last one,
            // joystick 11, button 19, is 569 and must stay below kKeyCodeCount.
            int code = 330 + 20 * joystick + button;
            // Row 0 stands for no particular joystick, so its names carry no number.
            if (joystick == 0)
                CodeToName()[code] = Format("joystick button %d", button);
            else
                CodeToName()[code] = Format("joystick %d button %d", joystick, button);
        }
    }

    NameToCode().clear();
    // The map iterates in ascending code order and insert keeps an existing entry, so if two codes
    // shared a name the lower one would win.
    for (const auto& entry : CodeToName())
        NameToCode().insert(std::make_pair(entry.second, entry.first));
}

// The match is exact, including case. An unknown name gives 0, a code that has no name and so
// serves as "no button".
int KeyCodeFromName(const std::string& name)
{
    InitKeyNames();
    auto found = NameToCode().find(name);
    return found == NameToCode().end() ? 0 : found->second;
}

// Gives an empty string for a code without a name.
std::string KeyNameFromCode(int code)
{
    InitKeyNames();
    auto found = CodeToName().find(code);
    return found == CodeToName().end() ? std::string() : found->second;
}

// ---------------------------------------------------------------- InputAxis

InputAxis::InputAxis()
    : m_PositiveButton(0), m_NegativeButton(0), m_AltPositiveButton(0), m_AltNegativeButton(0),
      m_JoystickNumber(0), m_Type(kKeyOrButton), m_Value(0.0f), m_RawValue(0.0f), m_Axis(0),
      m_Gravity(0.0f), m_Dead(0.001f), m_Sensitivity(0.1f), m_Snap(false), m_Invert(false)
{
}

InputAxis::InputAxis(const std::string& name)
    : InputAxis()
{
    // A delegating constructor can't initialize members itself, so the name is assigned here.
    m_Name = name;
}

// Moves the value toward 1 or -1 while a button is held and back to 0 on release, at rates per
// second. With sensitivity 3 and dt 0.02 a step is 0.06, so a full press takes 17 frames. With
// both directions held no branch runs: the value stays where it is and the raw value is 0.
void InputAxis::UpdateKeyAxis(float dt, const InputManager& input)
{
    bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
    bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
    m_RawValue = 0.0f;
    if (positive && !negative)
    {
        // Snapping spends this frame at 0, and the climb toward 1 begins with the next one. The
        // raw value is already 1.
        if (m_Snap && m_Value < 0.0f)
            m_Value = 0.0f;
        else
        {
            m_Value += dt * m_Sensitivity;
            // While the value is still on the other side, gravity helps it back: from -0.5 with
            // both rates 3 and dt 0.02 it goes to -0.44 and then to -0.38.
            if (m_Value < 0.0f)
                m_Value += dt * m_Gravity;
            m_Value = std::min(m_Value, 1.0f);
        }
        m_RawValue = 1.0f;
    }
    else if (negative && !positive)
    {
        if (m_Snap && m_Value > 0.0f)
            m_Value = 0.0f;
        else
        {
            m_Value -= dt * m_Sensitivity;
            if (m_Value > 0.0f)
                m_Value -= dt * m_Gravity;
            m_Value = std::max(m_Value, -1.0f);
        }
        m_RawValue = -1.0f;
    }
    else if (!positive && !negative && m_Gravity != 0.0f)
    {
        // The limit at 0 stops the return from overshooting to the other side. With zero gravity
        // this branch isn't reached, and a released axis keeps its value.
        if (m_Value > 0.0f)
            m_Value = std::max(m_Value - m_Gravity * dt, 0.0f);
        else if (m_Value < 0.0f)
            m_Value = std::min(m_Value + m_Gravity * dt, 0.0f);
    }
}

void InputAxis::UpdateJoystickAxis(const InputManager& input)
{
    m_RawValue = input.GetJoystickValue(m_JoystickNumber, m_Axis);
    float v = m_RawValue * m_Sensitivity;
    if (v > 1.0f)
        m_Value = 1.0f;
    else if (v < -1.0f)
        m_Value = -1.0f;
    else if (v > -m_Dead && v < m_Dead)
        m_Value = 0.0f;
    else if (v > 0.0f)
        m_Value = (v - m_Dead) / (1.0f - m_Dead);
    else
        m_Value = -((-v - m_Dead) / (1.0f - m_Dead));
}

// Steps the axis by one frame according to its type. Key axes build on the previous value, while
// the other types compute it afresh from the current input.
void InputAxis::Update(float dt, const InputManager& input)
{
    // The stored value is negated for inverted axes: undo it before the step.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kKeyOrButton:
        UpdateKeyAxis(dt, input);
        break;
    case kMouseMovement:
        // Deltas are already amounts per frame, so dt plays no part. An index other than 0 or 1
        // reads the third delta.
        m_RawValue = m_Axis == 0 ? input.m_MouseDelta[0] : m_Axis == 1 ? input.m_MouseDelta[1] : input.m_MouseDelta[2];
        m_Value = m_RawValue * m_Sensitivity;
        break;
    case kJoystickAxis:
        UpdateJoystickAxis(input);
        break;
    case kWindowMovement:
        m_RawValue = m_Axis == 0 ? input.m_WindowShakeDelta[0] : input.m_WindowShakeDelta[1];
        m_Value = m_RawValue * m_Sensitivity;
        break;
    default:
        break;
    }

    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// ------------------------------------------------------------- InputManager

IMPLEMENT_CLASS(InputManager)

InputManager& GetInputManager()
{
    // Dereferences the slot unchecked, so the manager must already exist; GetInputManagerPtr
    // returns the pointer for callers that want to test it.
    return *static_cast<InputManager*>(GetManagerByIndex(ManagerContext::kInputManager));
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerByIndex(ManagerContext::kInputManager));
}

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
    m_MouseDelta[0] = m_MouseDelta[1] = m_MouseDelta[2] = 0.0f;
    m_MousePosition[0] = m_MousePosition[1] = 0.0f;
    m_WindowShakeDelta[0] = m_WindowShakeDelta[1] = 0.0f;
    m_CompositionCursorPos[0] = m_CompositionCursorPos[1] = 0.0f;
    // ProcessInput takes row 0 without a check, so the table must never be empty.
    m_JoystickPos.assign(kJoystickRowCount, std::vector<float>(kJoystickAxisCount, 0.0f));
    m_TextFieldInput = false;
    m_IMECompositionMode = 0;
    m_ShouldQuit = false;
    InitKeyNames();
    MakeDefault();
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefault appends, so without this the default axes would be added a second time.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Axis values aren't serialized, so they restart from 0 here, and held keys are dropped as
    // well.
    ResetInput();
}

// The this-frame bit counts too, so a key pressed and released before NextFrame still reads as
// held for that frame.
bool InputManager::GetKey(int code) const
{
    return ValidKey(code) && (m_CurrentKeyState.test(code) || m_ThisFrameKeyDown.test(code));
}

bool InputManager::GetKeyDown(int code) const
{
    return ValidKey(code) && m_ThisFrameKeyDown.test(code);
}

bool InputManager::GetKeyUp(int code) const
{
    return ValidKey(code) && m_ThisFrameKeyUp.test(code);
}

// Records edges only when the state changes: a repeated "down" for a held key sets no new down
// edge, and an "up" for a key that isn't held sets no up edge. A quick tap leaves both edge bits
// set until NextFrame.
void InputManager::SetKeyState(int code, bool down)
{
    if (!ValidKey(code))
        return;
    if (down)
    {
        if (!m_CurrentKeyState.test(code))
            m_ThisFrameKeyDown.set(code);
        m_CurrentKeyState.set(code);
    }
    else
    {
        if (m_CurrentKeyState.test(code))
            m_ThisFrameKeyUp.set(code);
        m_CurrentKeyState.reset(code);
    }
}

// Several axes may share a name, and the one with the largest magnitude wins: 0.3 from the
// keyboard and -0.8 from a stick give -0.8. Ties keep the earlier axis, and an unknown name gives
// 0.
float InputManager::GetAxis(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && std::fabs(axis.m_Value) > std::fabs(result))
            result = axis.m_Value;
    }
    return result;
}

// Looks at the four key slots of the axes with this name, whatever their type, and ignores the
// axis value.
bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name != name)
            continue;
        if (GetKey(axis.m_PositiveButton) || GetKey(axis.m_NegativeButton)
            || GetKey(axis.m_AltPositiveButton) || GetKey(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

float InputManager::GetJoystickValue(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= static_cast<int>(m_JoystickPos.size()))
        return 0.0f;
    const std::vector<float>& row = m_JoystickPos[joystick];
    if (axis < 0 || axis >= static_cast<int>(row.size()))
        return 0.0f;
    return row[axis];
}

// Out-of-range indices are ignored. Real joysticks belong in rows 1 and up, because ProcessInput
// rebuilds row 0.
void InputManager::SetJoystickValue(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= static_cast<int>(m_JoystickPos.size()))
        return;
    std::vector<float>& row = m_JoystickPos[joystick];
    if (axis >= 0 && axis < static_cast<int>(row.size()))
        row[axis] = value;
}

void InputManager::ProcessInput()
{
    // Row 0 combines the other rows and must be finished before the axes update, since an axis
    // with joystick number 0 reads it. Per stick axis the strongest reading wins: 0.2 and -0.7
    // give -0.7.
    std::vector<float>& merged = m_JoystickPos[0];
    // Without the clear, a strong reading from an earlier frame would never be replaced by a
    // weaker one.
    std::fill(merged.begin(), merged.end(), 0.0f);
    for (size_t row = 1; row < m_JoystickPos.size(); row++)
    {
        const std::vector<float>& values = m_JoystickPos[row];
        size_t count = std::min(values.size(), merged.size());
        for (size_t i = 0; i < count; i++)
        {
            if (std::fabs(values[i]) > std::fabs(merged[i]))
                merged[i] = values[i];
        }
    }

    float dt = GetTimeManager().GetDeltaTime();
    for (InputAxis& axis : m_Axes)
        axis.Update(dt, *this);
}

// Held keys, joystick positions and axis values survive; only what belongs to a single frame goes.
void InputManager::NextFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta[0] = m_MouseDelta[1] = m_MouseDelta[2] = 0.0f;
    m_WindowShakeDelta[0] = m_WindowShakeDelta[1] = 0.0f;
    m_InputString.clear();
}

// Keys held at this point go up without an up edge, so GetKeyUp doesn't report them. The axis
// definitions stay.
void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.m_Value = 0.0f;
        axis.m_RawValue = 0.0f;
    }
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (std::vector<float>& row : m_JoystickPos)
        std::fill(row.begin(), row.end(), 0.0f);
    m_MouseDelta[0] = m_MouseDelta[1] = m_MouseDelta[2] = 0.0f;
    m_WindowShakeDelta[0] = m_WindowShakeDelta[1] = 0.0f;
}

namespace
{
struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int axis;
};

// The type column holds InputAxis::Type values. Names such as "Horizontal" and "Fire1" appear
// twice, once for the keyboard or mouse and once for a joystick, and the lookups by name combine
// them. A rate of 1000 makes a button axis switch within one frame: at dt 0.02 the step is 20, cut
// to 1.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "left cmd", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
    {"Window Shake X", 3, "", "", "", "", 0, 0, 0.1f, false, false, 0},
    {"Window Shake Y", 3, "", "", "", "", 0, 0, 0.1f, false, false, 1},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
};
}

// Appends to m_Axes without clearing it. The joystick number keeps its default 0, so the stick
// entries listen to the merged row.
void InputManager::MakeDefault()
{
    for (const DefaultAxis& d : kDefaultAxes)
    {
        InputAxis axis(d.name);
        axis.m_Type = d.type;
        axis.m_PositiveButton = ButtonFromName(d.positive);
        axis.m_NegativeButton = ButtonFromName(d.negative);
        axis.m_AltPositiveButton = ButtonFromName(d.altPositive);
        axis.m_AltNegativeButton = ButtonFromName(d.altNegative);
        axis.m_Gravity = d.gravity;
        axis.m_Dead = d.dead;
        axis.m_Sensitivity = d.sensitivity;
        axis.m_Snap = d.snap;
        axis.m_Invert = d.invert;
        axis.m_Axis = d.axis;
        m_Axes.push_back(axis);
    }
}

namespace
{
// Buttons are stored by key name.
template<class TransferFunction>
void TransferButton(TransferFunction& transfer, int& code, const char* name, int metaFlags)
{
    // A code without a name is written as an empty name and comes back as 0.
    std::string keyName;
    if (transfer.IsWriting())
        keyName = KeyNameFromCode(code);
    transfer.Transfer(keyName, name, metaFlags);
    if (transfer.IsReading())
        code = KeyCodeFromName(keyName);
}
}

// The current value and raw value are left out because they are rebuilt at run time. The strings
// are the stored field names, so renaming one cuts the link to existing data.
template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferButton(transfer, m_NegativeButton, "negativeButton", kDebugPropertyMask);
    TransferButton(transfer, m_PositiveButton, "positiveButton", kDebugPropertyMask);
    TransferButton(transfer, m_AltNegativeButton, "altNegativeButton", kNoTransferFlags);
    TransferButton(transfer, m_AltPositiveButton, "altPositiveButton", kNoTransferFlags);
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", kDebugPropertyMask);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    // The two bools before this take a byte each, and integers follow.
    transfer.Align();
    transfer.TransferWithTypeString(m_Type, "type", "int", kDebugPropertyMask);
    transfer.TransferWithTypeString(m_Axis, "axis", "int");
    transfer.TransferWithTypeString(m_JoystickNumber, "joyNum", "int");
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes", kDebugPropertyMask);
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)
