#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "managed/game/tests/GameTestRuntime.h"

namespace
{
template<class T>
T* NewTestObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

TEST(DevelopmentDisplays, EveryDisplayAndProbeIsOffAfterItsWake)
{
    EXPECT_EQ(RunGameCase("DisplayCases", "AllOffAfterWake"), "");
}

// The display averages time scale over scaled frame time: the frames shown each real second,
// whatever the time scale, coloured by how smooth that is.
TEST(DevelopmentDisplays, FrameRateSwitchedOnShowsTheRateInItsColour)
{
    struct Case
    {
        float framesPerSecond;
        float timeScale;
        const char* shown;
        const char* colour;
    };
    const Case cases[] = {
        { 60, 1.0f, "60.0", "green" },
        { 60, 0.5f, "60.0", "green" },
        { 20, 1.0f, "20.0", "yellow" },
        { 5, 1.0f, "5.0", "red" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        GetTimeManager().SetTimeScale(c.timeScale);
        MonoObject* wrapper = CallGameFixture("DisplayCases", "SwitchFrameRateOn");
        ASSERT_NE(wrapper, nullptr);
        GUIText* text = ManagedWrapperToObject<GUIText>(wrapper);
        ASSERT_NE(text, nullptr);
        // A font and a material of its own, so that the display can colour its text.
        text->m_Font = PPtr<Font>(NewTestObject<Font>());
        text->SetMaterial(NewTestObject<Material>());
        // A second and a half: at least one half-second period of game time at either scale.
        for (int frame = 0; frame < c.framesPerSecond * 1.5f; ++frame)
            RunGameFrame(1.0 / c.framesPerSecond);
        EXPECT_EQ(text->GetText(), c.shown);
        EXPECT_EQ(RunGameCase("DisplayCases", "FrameRateColour"), c.colour);
        RunGameCase("DisplayCases", "RemoveFrameRate");
    }
    GetTimeManager().SetTimeScale(1.0f);
}
}
