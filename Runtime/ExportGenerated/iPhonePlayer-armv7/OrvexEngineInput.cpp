// Bindings of OrvexEngine.Input and OrvexEngine.Time.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Numerics/Vector3.h"

namespace
{
// Last readable key code, itself included. Both the keyboard check and the mouse mapping use it as
// their limit.
const int kHighestKeyCode = 569;

// Key code 0 is no key; codes beyond the table are refused. True when the key can be read.
bool CheckKeyCode(int key)
{
    if (key == 0)
        return false;
    // Code 0 has already returned false quietly, so this catches negative codes and those past the
    // end: 569 passes, while 570 and -1 raise.
    if (key < 1 || key > kHighestKeyCode)
        RaiseOrvexException("Invalid KeyCode enum.");
    // With no input manager a valid key simply reads as not pressed. Callers depend on this result
    // before they use GetInputManager().
    return GetInputManagerPtr() != nullptr;
}

MonoBoolean Input_GetKeyInt(int key)
{
    // Held, or went down this frame.
    return ToMonoBool(CheckKeyCode(key) && GetInputManager().GetKey(key));
}

MonoBoolean Input_GetKeyUpInt(int key)
{
    // The && keeps GetInputManager() from being called when the check fails, either for key 0 or
    // for a missing manager.
    return ToMonoBool(CheckKeyCode(key) && GetInputManager().GetKeyUp(key));
}

MonoBoolean Input_GetKeyDownInt(int key)
{
    return ToMonoBool(CheckKeyCode(key) && GetInputManager().GetKeyDown(key));
}

// Without an input manager the axis reads as 0, the same as a control at rest.
float Input_GetAxis(MonoString* axisName)
{
    InputManager* input = GetInputManagerPtr();
    return input ? input->GetAxis(ScriptingStringToCpp(axisName)) : 0.0F;
}

MonoBoolean Input_GetButton(MonoString* buttonName)
{
    InputManager* input = GetInputManagerPtr();
    return ToMonoBool(input && input->GetButton(ScriptingStringToCpp(buttonName)));
}

// Mouse button b reads key code 323 + b; there is no exception for a wrong button.
int MouseKeyCode(int button)
{
    int code = kMouseButtonKeyCode + button;
    // The range is tested on the sum, not on the button. With the base of 323, button 246 gives
    // 569 and is accepted, while 247 gives 570 and is refused. The result -1 covers a missing
    // manager as well, so callers have one value to test.
    return code >= 0 && code <= kHighestKeyCode && GetInputManagerPtr() ? code : -1;
}

MonoBoolean Input_GetMouseButton(int button)
{
    int code = MouseKeyCode(button);
    // The test for -1 must come first, since it also tells that the input manager exists.
    return ToMonoBool(code != -1 && GetInputManager().GetKey(code));
}

MonoBoolean Input_GetMouseButtonDown(int button)
{
    int code = MouseKeyCode(button);
    return ToMonoBool(code != -1 && GetInputManager().GetKeyDown(code));
}

MonoBoolean Input_GetMouseButtonUp(int button)
{
    int code = MouseKeyCode(button);
    return ToMonoBool(code != -1 && GetInputManager().GetKeyUp(code));
}

Vector3f Input_get_mousePosition()
{
    InputManager* input = GetInputManagerPtr();
    // The manager keeps two coordinates; z is filled with 0 to make the three-part vector that
    // scripts expect.
    return input ? Vector3f(input->m_MousePosition[0], input->m_MousePosition[1], 0.0F) : Vector3f(0.0F, 0.0F, 0.0F);
}

MonoString* Input_get_inputString()
{
    InputManager* input = GetInputManagerPtr();
    // A missing manager gives an empty string, not null, so scripts can read its length without a
    // test.
    return input ? CppStringToMonoString(input->m_InputString) : MonoStringNew("");
}

// The managed touch record has the layout of the touch table's record.
void Input_GetTouch(int index, Touch* touch)
{
    // With 2 touches, indexes 0 and 1 pass while 2 and -1 raise. The sign is tested first because
    // the comparison with the count is unsigned.
    if (index < 0 || (unsigned)index >= GetTouchCount())
        RaiseOrvexException("Index out of bounds.");
    // The index was in range, so a failure here means that the touch table could not deliver the
    // record. It is raised with a message of its own.
    if (!GetTouch((unsigned)index, *touch))
        RaiseOrvexException("Internal error.");
}

int Input_get_touchCount()
{
    return (int)GetTouchCount();
}

void Input_set_imeCompositionMode(int mode)
{
    // Without an input manager the new mode is dropped silently, and it is not kept for later.
    if (InputManager* input = GetInputManagerPtr())
        input->m_IMECompositionMode = mode;
}

MonoString* Input_get_compositionString()
{
    InputManager* input = GetInputManagerPtr();
    return input ? CppStringToMonoString(input->m_CompositionString) : MonoStringNew("");
}

// The position must point to two floats, x then y. They are copied one by one into the manager.
void Input_INTERNAL_set_compositionCursorPos(const float* position)
{
    if (InputManager* input = GetInputManagerPtr())
    {
        input->m_CompositionCursorPos[0] = position[0];
        input->m_CompositionCursorPos[1] = position[1];
    }
}

// The time getters have no fallback value, unlike the input getters, so the time manager must
// exist before scripts read them. The cast limits precision as time grows: near 100000 seconds,
// neighbouring float values are about 0.008 seconds apart.
float Time_get_time() { return (float)GetTimeManager().GetCurTime(); }
float Time_get_deltaTime() { return GetTimeManager().GetDeltaTime(); }
float Time_get_timeScale() { return GetTimeManager().GetTimeScale(); }
int Time_get_frameCount() { return GetTimeManager().GetFrameCount(); }
float Time_get_realtimeSinceStartup() { return (float)GetTimeManager().GetRealtimeSinceStartup(); }
}

// GetTouch writes a native record straight into the managed one, so a size change on this side
// alone would overrun or misread it. This checks the size only; the field order has to be kept in
// step by hand.
static_assert(sizeof(Touch) == 32, "the managed touch record is 32 bytes");

// The names must match the managed declarations exactly. The three key functions are bound under
// their Int forms, which take the key code as a number.
void RegisterOrvexEngineInputBindings()
{
    RegisterBindingFunction("OrvexEngine.Input::GetKeyInt", Input_GetKeyInt);
    RegisterBindingFunction("OrvexEngine.Input::GetKeyUpInt", Input_GetKeyUpInt);
    RegisterBindingFunction("OrvexEngine.Input::GetKeyDownInt", Input_GetKeyDownInt);
    RegisterBindingFunction("OrvexEngine.Input::GetAxis", Input_GetAxis);
    RegisterBindingFunction("OrvexEngine.Input::GetButton", Input_GetButton);
    RegisterBindingFunction("OrvexEngine.Input::GetMouseButton", Input_GetMouseButton);
    RegisterBindingFunction("OrvexEngine.Input::GetMouseButtonDown", Input_GetMouseButtonDown);
    RegisterBindingFunction("OrvexEngine.Input::GetMouseButtonUp", Input_GetMouseButtonUp);
    RegisterBindingFunction("OrvexEngine.Input::get_mousePosition", Input_get_mousePosition);
    RegisterBindingFunction("OrvexEngine.Input::get_inputString", Input_get_inputString);
    RegisterBindingFunction("OrvexEngine.Input::GetTouch", Input_GetTouch);
    RegisterBindingFunction("OrvexEngine.Input::get_touchCount", Input_get_touchCount);
    RegisterBindingFunction("OrvexEngine.Input::set_imeCompositionMode", Input_set_imeCompositionMode);
    RegisterBindingFunction("OrvexEngine.Input::get_compositionString", Input_get_compositionString);
    RegisterBindingFunction("OrvexEngine.Input::INTERNAL_set_compositionCursorPos", Input_INTERNAL_set_compositionCursorPos);
}

// Kept apart from the input registration, so both functions have to be called for the two classes
// to work.
void RegisterOrvexEngineTimeBindings()
{
    RegisterBindingFunction("OrvexEngine.Time::get_time", Time_get_time);
    RegisterBindingFunction("OrvexEngine.Time::get_deltaTime", Time_get_deltaTime);
    RegisterBindingFunction("OrvexEngine.Time::get_timeScale", Time_get_timeScale);
    RegisterBindingFunction("OrvexEngine.Time::get_frameCount", Time_get_frameCount);
    RegisterBindingFunction("OrvexEngine.Time::get_realtimeSinceStartup", Time_get_realtimeSinceStartup);
}
