/*
 * Runs the managed "FrameCases", which cover quads, depth order, clip edges, opacity and sprites,
 * against the shared scene; a case passes by returning an empty string.
 */
#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
class UiKitFrames : public testing::Test
{
protected:
    // The scene is shared by the tests in the process, not rebuilt for each one.
    void SetUp() override { EnsureUiKitScene(); }
};
}

TEST_F(UiKitFrames, QuadsAtTheirPixels) { EXPECT_EQ(RunGameCase("FrameCases", "QuadsAtTheirPixels"), ""); }
TEST_F(UiKitFrames, DepthsDecideWhatIsOnTop) { EXPECT_EQ(RunGameCase("FrameCases", "DepthsDecideWhatIsOnTop"), ""); }
TEST_F(UiKitFrames, HardAndSoftClipEdges) { EXPECT_EQ(RunGameCase("FrameCases", "HardAndSoftClipEdges"), ""); }
TEST_F(UiKitFrames, OpacityFadesThePanel) { EXPECT_EQ(RunGameCase("FrameCases", "OpacityFadesThePanel"), ""); }
TEST_F(UiKitFrames, SpritesAtTheirPixels) { EXPECT_EQ(RunGameCase("FrameCases", "SpritesAtTheirPixels"), ""); }
