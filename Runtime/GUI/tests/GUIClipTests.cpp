// The clip stack: pushes, pops, balance messages, conversions and the clip-texture matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
// Each test starts inside an open mouse-down pass with the pointer at (15, 25), so the expected
// positions below derive from that point.
class GUIClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GUIClip::CreateState();
        m_Event.type = kMouseDown;
        m_Event.mousePosition = Vector2f(15, 25);
        m_Event.delta = Vector2f(5, 5);
        GUIClip::Begin(m_Event, kMouseDown);
    }
    void TearDown() override { GUIClip::DestroyState(); }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (std::string message : m_Log.Messages())
        {
            // Trailing newlines are stripped so that messages can be compared with plain literals.
            while (!message.empty() && message.back() == '\n')
                message.pop_back();
            lines.push_back(message);
        }
        return lines;
    }
    InputEvent m_Event;
    LogCapture m_Log;
};

TEST_F(GUIClipTest, PushMovesTheEventIntoTheClip)
{
    EXPECT_EQ(Vector2f(15, 25), m_Event.mousePosition);
    GUIClip::Push(m_Event, kMouseDown, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // The clip's origin is subtracted: (15, 25) - (10, 20).
    EXPECT_EQ(Vector2f(5, 5), m_Event.mousePosition);
    EXPECT_EQ(Vector2f(5, 5), m_Event.delta);
    EXPECT_TRUE(GUIClip::GetEnabled());
    EXPECT_EQ(Rectf(10, 20, 100, 50), GUIClip::GetState()->m_Clips.back().m_Rect);
    EXPECT_EQ(Rectf(0, 0, 100, 50), GUIClip::GetVisibleRect());
    EXPECT_EQ(Vector2f(15, 25), GUIClip::Unclip(Vector2f(5, 5)));
    EXPECT_EQ(Rectf(11, 22, 3, 4), GUIClip::Unclip(Rectf(1, 2, 3, 4)));

    // A scroll-wheel event keeps its delta.
    m_Event.delta = Vector2f(0, 3);
    GUIClip::Push(m_Event, kScrollWheel, Rectf(50, 0, 20, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(Vector2f(0, 3), m_Event.delta);
    // The nested clip starts at x = 10 + 50 = 60 on the screen, so the pointer at 15 lies outside
    // it.
    EXPECT_FALSE(GUIClip::GetEnabled());
    GUIClip::Pop(m_Event, kMouseDown);
    // One pop returns to the first clip, and the event is again relative to that one.
    EXPECT_EQ(Vector2f(5, 5), m_Event.mousePosition);
}

TEST_F(GUIClipTest, RectanglesAreCutToTheirParent)
{
    GUIClip::Push(m_Event, kMouseDown, Rectf(100, 100, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    // Starting 30 left of the parent: cut there, and the scroll offset absorbs the cut.
    GUIClip::Push(m_Event, kMouseDown, Rectf(-30, 10, 50, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClipEntry& cut = GUIClip::GetState()->m_Clips.back();
    // The left edge would be at 100 - 30 = 70; cutting it to 100 leaves 50 - 30 = 20 of the width.
    EXPECT_EQ(Rectf(100, 110, 20, 20), cut.m_Rect);
    EXPECT_EQ(Vector2f(-30, 0), cut.m_ScrollOffset);
    // Despite the cut, local (0, 0) still maps to the uncut corner, so contents do not shift.
    EXPECT_EQ(Vector2f(70, 110), GUIClip::Unclip(Vector2f(0, 0)));
    GUIClip::Pop(m_Event, kMouseDown);
    // Wholly right of the parent: width 0.
    GUIClip::Push(m_Event, kMouseDown, Rectf(150, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), true);
    const GUIClipEntry& outside = GUIClip::GetState()->m_Clips.back();
    EXPECT_EQ(0, outside.m_Rect.width);
    // The render offset keeps the uncut position, 100 + 150, although nothing is visible.
    EXPECT_EQ(Vector2f(250, 100), outside.m_RenderOffset);
}

TEST_F(GUIClipTest, BalanceMessages)
{
    m_Log.Clear();
    // Only the base clip is left, so the pop is refused with a message and the stack keeps its one
    // entry.
    GUIClip::Pop(m_Event, kMouseDown);
    EXPECT_EQ(1u, GUIClip::GetState()->m_Clips.size());
    GUIClip::Push(m_Event, kMouseDown, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // One push was not popped: End reports it with type 0 and leaves one entry.
    GUIClip::End(kMouseDown);
    EXPECT_EQ(1u, GUIClip::GetState()->m_Clips.size());
    // This End takes the remaining entry silently; the next one finds the stack empty and reports
    // type 7.
    GUIClip::End(kMouseDown);
    GUIClip::End(kRepaint);
    // Used and ignored events end without a check.
    GUIClip::Begin(m_Event, kMouseDown);
    GUIClip::Push(m_Event, kMouseDown, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::Push(m_Event, kMouseDown, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::End(kUsed);
    // Three entries were open and End took one, without a message.
    EXPECT_EQ(2u, GUIClip::GetState()->m_Clips.size());
    // Empties the stack, which is why the next push is refused and Clip returns (0, 0).
    GUIClip::EndThroughException();
    GUIClip::Push(m_Event, kMouseDown, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(Vector2f(0, 0), GUIClip::Clip(Vector2f(5, 5)));
    const std::vector<std::string> expected = {
        "Invalid GUIClip stack popping",
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:0)",
        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:7)",
        "GUIClip pushing empty stack not allowed.",
    };
    // The whole list is compared, so an additional or reordered message fails the test too.
    EXPECT_EQ(expected, Lines());
}

TEST_F(GUIClipTest, MatrixScalesTheConversions)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(m_Event, kMouseDown, scale);
    // Screen to local divides by the scale, 15 / 2 and 25 / 2, while Unclip multiplies by it.
    EXPECT_EQ(Vector2f(7.5F, 12.5F), m_Event.mousePosition);
    EXPECT_EQ(Vector2f(20, 20), GUIClip::Unclip(Vector2f(10, 10)));

    m_Log.Clear();
    Matrix4x4f flat;
    // A z scale of 0 leaves the matrix without an inverse; it must be rejected and the earlier
    // scale of 2 kept.
    flat.SetScale(Vector3f(1, 1, 0));
    GUIClip::SetMatrix(m_Event, kMouseDown, flat);
    EXPECT_FLOAT_EQ(2, GUIClip::GetMatrix().Get(0, 0));
    ASSERT_EQ(1u, Lines().size());
    EXPECT_EQ(0u, Lines()[0].find("Ignoring invalid matrix"));
}

TEST(GUIClipTextureMatrix, MapsTheRectangleOntoTheOpaqueTexels)
{
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    Vector3f corner = m.MultiplyPoint3(Vector3f(10, 20, 0));
    Vector3f far = m.MultiplyPoint3(Vector3f(110, 70, 0));
    // Opposite corners land one sixteenth inside the texture's edges, so the rectangle spans 14/16
    // of it.
    EXPECT_FLOAT_EQ(1.0F / 16, corner.x);
    EXPECT_FLOAT_EQ(1.0F / 16, corner.y);
    EXPECT_FLOAT_EQ(15.0F / 16, far.x);
    EXPECT_FLOAT_EQ(15.0F / 16, far.y);
    EXPECT_FLOAT_EQ(1, corner.z);
    // A width of 0 gives an infinite scale rather than a finite substitute.
    EXPECT_TRUE(std::isinf(MakeGUIClipTextureMatrix(Rectf(0, 0, 0, 10)).Get(0, 0)));
}

// A device that shifts by half a texel, as no device here does: the repaint's pixel
// projection must take the target's adjustment.
class HalfTexelDevice : public GfxDeviceGLESCommon
{
public:
    // The flag is set directly in the base class's state, so the adjustment can be tested without
    // a real device of that kind.
    HalfTexelDevice() { m_UsesHalfTexelOffset = true; }
    void SetBlendState(const DeviceBlendState*, float) override {}
    bool IsProgrammablePipeline() const override { return true; }
};

TEST(GUIClipRepaint, PixelProjectionIsAdjustedForTheTarget)
{
    HalfTexelDevice device;
    ScreenManager* screen = new ScreenManager();
    screen->SetCurrentSize(100, 50);
    SetGfxDevice(&device);
    SetScreenManager(screen); // owned and deleted by the global slot
    GUIClip::CreateState();
    InputEvent repaint;
    repaint.type = kRepaint;
    GUIClip::Begin(repaint, kRepaint);
    // The unadjusted projection for the 100 by 50 screen serves as reference. Its x scale is 2 /
    // 100 and its x translation -1, so the half texel must give -1.01; in y, 1 becomes 0.98.
    Matrix4x4f plain;
    plain.SetOrtho(0, 100, 50, 0, -1, 100);
    const float* projection = device.GetProjectionMatrix();
    // The back buffer's half texel: (0.5, -0.5).
    EXPECT_FLOAT_EQ(plain[12] - plain[0] * 0.5F, projection[12]);
    EXPECT_FLOAT_EQ(plain[13] + plain[5] * 0.5F, projection[13]);
    GUIClip::End(kRepaint);
    GUIClip::DestroyState();
    SetScreenManager(nullptr);
    // The device lives on this test's stack, so the global pointer must be cleared before the
    // function returns.
    SetGfxDevice(nullptr);
}
} // namespace
