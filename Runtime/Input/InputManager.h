/*
 * Declares the axis and the manager that turn raw key, mouse, joystick and window state into named
 * values. The manager owns the axes and passes itself to their Update, which reads the state back
 * through GetKey, GetJoystickValue and the public delta fields. Key codes share one number range
 * for keyboard, mouse and joystick buttons, so one bitset per kind of key state covers them.
 */
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"

class InputManager;

enum
{
    // 330 + 12 rows * 20 buttons = 570.
    kKeyCodeCount = 570,   // highest key code is 569
    kMouseButtonKeyCode = 323,
    // Row 0 holds the merged joysticks, rows 1 to 11 the single ones.
    kJoystickRowCount = 12,
    kJoystickAxisCount = 20
};

int KeyCodeFromName(const std::string& name);
std::string KeyNameFromCode(int code);
void InitKeyNames();

class InputAxis
{
public:
    enum Type { kKeyOrButton = 0, kMouseMovement = 1, kJoystickAxis = 2, kWindowMovement = 3 };

    InputAxis();
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() {}

    virtual void Update(float deltaTime, const InputManager& input);

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int m_PositiveButton;
    int m_NegativeButton;
    int m_AltPositiveButton;
    int m_AltNegativeButton;
    int m_JoystickNumber;
    // Holds a Type value, kept as int for serialization.
    int m_Type;
    // Carries over between frames, with m_Invert already applied.
    float m_Value;
    float m_RawValue;
    // Picks the mouse delta, stick axis or window direction, depending on m_Type.
    int m_Axis;
    float m_Gravity;
    // Read by joystick axes only.
    float m_Dead;
    float m_Sensitivity;
    bool m_Snap;
    bool m_Invert;

private:
    void UpdateKeyAxis(float deltaTime, const InputManager& input);
    void UpdateJoystickAxis(const InputManager& input);
};

class InputManager : public GlobalGameManager
{
public:
    typedef std::bitset<kKeyCodeCount> KeySet;

    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(InputManager)

    InputManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;


    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    // Buttons run from 0 to 6; 7 would land on 330, the first joystick button.
    bool GetMouseButton(int button) const { return GetKey(kMouseButtonKeyCode + button); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(kMouseButtonKeyCode + button); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(kMouseButtonKeyCode + button); }
    void SetKeyState(int code, bool down);

    float GetAxis(const std::string& name) const;
    bool GetButton(const std::string& name) const;

    void ProcessInput();
    void NextFrame();
    void ResetInput();
    void MakeDefault();

    float GetJoystickValue(int joystick, int axis) const;
    void SetJoystickValue(int joystick, int axis, float value);

    // Hands out the live list, so edits take effect at the next ProcessInput.
    std::vector<InputAxis>& GetAxes() { return m_Axes; }

    // Mouse and window values written by the touch-to-mouse emulation.
    float m_MouseDelta[3];
    float m_MousePosition[2];
    float m_WindowShakeDelta[2];

    // Emptied by NextFrame.
    std::string m_InputString;
    std::string m_CompositionString;
    float m_CompositionCursorPos[2];
    bool m_TextFieldInput;
    int m_IMECompositionMode;
    bool m_ShouldQuit;

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    bool ShouldQuit() const { return m_ShouldQuit; }
    // Only raises a flag, which CancelQuitApplication can still take back.
    void QuitApplication() { m_ShouldQuit = true; }
    void CancelQuitApplication() { m_ShouldQuit = false; }

private:
    std::vector<InputAxis> m_Axes;
    KeySet m_CurrentKeyState;
    // Edge bits, set when a key changes state and cleared by NextFrame.
    KeySet m_ThisFrameKeyDown;
    KeySet m_ThisFrameKeyUp;
    std::vector<std::vector<float>> m_JoystickPos;

    static bool ValidKey(int code) { return code >= 0 && code < kKeyCodeCount; }
};

InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
