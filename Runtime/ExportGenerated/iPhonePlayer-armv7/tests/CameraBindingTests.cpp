/*
 * Checks the camera and light bindings by calling C# cases in the scripting runtime and comparing
 * what they return or log. The first group needs no graphics device and expects an empty string
 * from each case. The second creates an ES 2 context, a device and the render buffer manager once
 * for its suite, lets a script build a camera with three image filters, and renders it through
 * RenderManager. The filter calls are then read back as text and the buffer pool is checked for
 * leftovers.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/RenderBufferManager.h"

namespace
{
class CameraBindingTest : public testing::Test
{
protected:
    void SetUp() override { ClearCaptured(); }
};
}

TEST_F(CameraBindingTest, CameraAndLightMembersFromScripts)
{
    EXPECT_EQ("", CallFixtureForString("CameraCases", "CameraMembers"));
    EXPECT_EQ("", CallFixtureForString("CameraCases", "Conversions"));
    EXPECT_EQ("", CallFixtureForString("CameraCases", "MainCamera"));
    EXPECT_EQ("", CallFixtureForString("CameraCases", "LightColor"));
}

namespace
{
// Scripts with OnRenderImage on a camera drawing into a real ES 2 context.
class CameraFilterBindingTest : public testing::Test
{
protected:
    // The order matters: the device is created on the context, and the render buffer manager
    // starts once the device is registered. TearDownTestSuite undoes this in reverse.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_GL.Create(kEAGLRenderingAPIOpenGLES2));
        s_Device = CreateGfxDeviceGLES20();
        SetGfxDevice(s_Device);
        InitRenderBufferManager();
    }

    static void TearDownTestSuite()
    {
        CleanupRenderBufferManager();
        DestroyDeviceBoundObjects();
        SetGfxDevice(nullptr);
        delete s_Device;
        s_GL.Destroy();
    }

    void SetUp() override { ClearCaptured(); }

    // Counts log entries that contain the text, not occurrences, so a text appearing twice in one
    // entry counts once.
    static int LoggedCount(const std::string& text)
    {
        int count = 0;
        for (const CapturedLogEntry& entry : CapturedLog())
            count += entry.message.find(text) != std::string::npos;
        return count;
    }

    static GLContextFixture s_GL;
    static GfxDevice* s_Device;
};

GLContextFixture CameraFilterBindingTest::s_GL;
GfxDevice* CameraFilterBindingTest::s_Device = nullptr;
}

TEST_F(CameraFilterBindingTest, FilterScriptsRunInOrderAndAThrowingOneLeavesNoTemporaryBehind)
{
    CallFixture("CameraCases", "AddFilterScripts");
    RenderManager& manager = GetRenderManager();
    // Applies the pending camera additions; the onscreen list is read after this.
    manager.AddRemoveCamerasDelayed();
    ASSERT_EQ(1u, manager.GetOnscreenCameras().size());
    Camera* camera = static_cast<Camera*>(Object::IDToPointer(manager.GetOnscreenCameras().front()));
    ASSERT_NE(nullptr, camera);
    const std::vector<ImageFilter>& filters = camera->GetImageFilters().GetNormalFilters();
    ASSERT_EQ(3u, filters.size());
    EXPECT_EQ(std::vector<bool>({ false, true, false }),
              std::vector<bool>({ filters[0].transformsToLDR, filters[1].transformsToLDR, filters[2].transformsToLDR }))
        << "the attribute on the throwing script's method";

    manager.RenderCameras();
    // Each filter is logged as source>destination. The throwing one leaves no sizes, yet the last
    // filter still runs and writes to the screen.
    EXPECT_EQ("first:640x960>640x960 throwing last:640x960>screen ", CallFixtureForString("CameraCases", "TakeFilterCalls"));
    EXPECT_EQ(1, LoggedCount("filter failed")) << "the exception is logged";
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "every temporary is back in the pool";

    CallFixture("CameraCases", "DisableThrowingFilter");
    EXPECT_EQ(2u, camera->GetImageFilters().GetNormalFilters().size()) << "a disabled script leaves the chain";
    manager.RenderCameras();
    EXPECT_EQ("first:640x960>640x960 last:640x960>screen ", CallFixtureForString("CameraCases", "TakeFilterCalls"));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    CallFixture("CameraCases", "DestroyFilterCamera");
    // Flushes the removal, so the manager does not keep the destroyed camera for later tests.
    manager.AddRemoveCamerasDelayed();
}
