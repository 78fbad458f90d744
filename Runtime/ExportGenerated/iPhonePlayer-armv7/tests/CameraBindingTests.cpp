#include <gtest/gtest.h>

#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"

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
