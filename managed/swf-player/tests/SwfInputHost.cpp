/*
 * Feeds touches, a mouse and typed text to the engine for the managed input cases. The scene is
 * set up first; touches then go straight into the device's touch table, while the mouse is held
 * here and written to the input manager in each frame. Fingers that ended stay alive until the
 * scripts have seen that frame.
 */
#include "managed/swf-player/tests/SwfInputHost.h"

#include <map>
#include <memory>
#include <vector>

#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/InputManager.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
const int kScreenWidth = 640;
const int kScreenHeight = 960;

// Owns the touches by finger ID. The touch table is given raw pointers, and a finger keeps one
// UITouch from its first report until it is lifted.
std::map<int, std::unique_ptr<UITouch>> gTouches;
std::vector<int> gLifted;
// The mouse as the cases set it, over what the touches' mouse emulation writes.
bool gMouseSet = false;
float gMouseX = 0, gMouseY = 0;
bool gMouseDown = false;

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}
}

void EnsureSwfInputScene()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    PhysicsManager* physics = NewObject<PhysicsManager>();
    physics->Reset();
    SetManagerByIndex(ManagerContext::kPhysicsManager, physics);
    physics->AwakeFromLoad(0);
    // Touches reach the engine as on the device: view points through the device's screen.
    ScreenManagerIPhone* screen = new ScreenManagerIPhone();
    screen->SetCurrentSize(kScreenWidth, kScreenHeight);
    SetScreenManager(screen);
    SetManagerByIndex(ManagerContext::kInputManager, NewObject<InputManager>());
    // Static because the engine keeps being reached through this address after the function
    // returns.
    static MinimalShellEngine shell;
    SetShellEngine(&shell);
    iPhoneInitTouchInput();
}

void SwfTouch(int id, SwfFinger phase, float x, float y)
{
    std::unique_ptr<UITouch>& touch = gTouches[id];
    // Callers count y from the bottom and touch locations count it from the top: y = 100 becomes
    // 860.
    CGPoint point = CGPointMake(x, kScreenHeight - y);
    if (!touch)
    {
        touch.reset(new UITouch());
        // Gives a new finger the same previous and current location, so its first report shows no
        // movement.
        touch->location = point;
    }
    touch->previousLocation = touch->location;
    touch->location = point;
    touch->phase = static_cast<UITouchPhase>(phase);
    touch->tapCount = 1;
    touch->timestamp += 1.0 / 30.0;
    UITouchSet all;
    for (auto& live : gTouches)
        all.push_back(live.second.get());
    UpdateTouchTableFromEvent(UITouchSet({ touch.get() }), all);
    if (phase == SwfFinger::Ended)
        gLifted.push_back(id);
}

void SwfMouse(float x, float y, bool down)
{
    gMouseSet = true;
    gMouseX = x;
    gMouseY = y;
    gMouseDown = down;
}

void SwfTyped(const std::string& text) { GetInputManager().m_InputString = text; }

void RunSwfInputFrame(double seconds)
{
    EndTouchFrame();
    // Written after the touches and just before the scripts, so these values win over the emulated
    // mouse. Once set, the mouse is written again in every later frame.
    if (gMouseSet)
    {
        InputManager& input = GetInputManager();
        input.m_MousePosition[0] = gMouseX;
        input.m_MousePosition[1] = gMouseY;
        input.SetKeyState(kMouseButtonKeyCode, gMouseDown);
    }
    RunSwfFrame(seconds);
    // Freed only after the frame, since the touch table was given pointers to them. The same ID
    // used again then starts as a new touch.
    for (int id : gLifted)
        gTouches.erase(id);
    gLifted.clear();
    GetInputManager().NextFrame();
}
