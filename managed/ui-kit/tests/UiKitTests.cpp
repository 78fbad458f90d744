/*
 * Runs the managed cases for the kit's core: the engine members it calls, its list and tools,
 * widgets, draw batches, panels, sprites, event dispatch and screen roots. Most tests are a single
 * RunGameCase call that must return an empty string; a returned text is the failure message. The
 * immediate-mode GUI test first asks managed code whether the classes exist and skips itself if
 * they do not. The fixture only makes sure of the scene.
 */
#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
// TEST_F uses the class name as the suite name. The filter UiKit.* with its dot selects this suite
// alone, while UiKit* also takes in suites such as UiKitMotion and UiKitText when they are linked
// into the same program.
class UiKit : public testing::Test
{
protected:
    void SetUp() override { EnsureUiKitScene(); }
};
}

TEST_F(UiKit, EngineApiMembersTheKitAndTheMoviePlayerCall)
{
    // EXPECT_EQ does not end the test, so the second case runs and reports even when the first has
    // found a missing member.
    EXPECT_EQ(RunGameCase("EngineApiCases", "MembersExist"), "");
    EXPECT_EQ(RunGameCase("EngineApiCases", "MembersActAsListed"), "");
}

TEST_F(UiKit, ImmediateModeGuiMembersTheKitCalls)
{
    // CallGameFixture hands back the managed method's result as an object, here a boxed bool,
    // where RunGameCase gives a text to compare.
    _MonoObject* present = CallGameFixture("EngineApiCases", "HasGuiClasses");
    // ASSERT_NE leaves the test at once on null, which the unboxing below needs: mono_object_unbox
    // must have a real object.
    ASSERT_NE(present, nullptr);
    // Unboxing gives a pointer into the managed object, so the value is read on the spot and the
    // pointer is not kept. GTEST_SKIP returns from the test, so the member check below runs only
    // when the classes are there, and their absence is reported as skipped, not as failed.
    if (!*static_cast<bool*>(mono_object_unbox(present)))
        GTEST_SKIP() << "the managed immediate-mode GUI classes are not in the engine's assembly";
    EXPECT_EQ(RunGameCase("EngineApiCases", "GuiMembersExist"), "");
}

TEST_F(UiKit, ListGrowsTrimsAndHandsOutItsStorage) { EXPECT_EQ(RunGameCase("KitListCases", "GrowthAndTrimming"), ""); }
TEST_F(UiKit, ListInsertsRemovesAndRefusesNegativeIndexes) { EXPECT_EQ(RunGameCase("KitListCases", "InsertAndRemove"), ""); }
TEST_F(UiKit, ListSortsStablyAndIteratesOverTheLiveSize) { EXPECT_EQ(RunGameCase("KitListCases", "SortAndIteration"), ""); }

TEST_F(UiKit, ToolsIndexesAndAngles) { EXPECT_EQ(RunGameCase("KitToolsCases", "IndexesAndAngles"), ""); }
TEST_F(UiKit, ToolsColoursAndColourTags) { EXPECT_EQ(RunGameCase("KitToolsCases", "ColoursAndTags"), ""); }
TEST_F(UiKit, ToolsRectanglesSpringsAndOffsets) { EXPECT_EQ(RunGameCase("KitToolsCases", "RectanglesAndSprings"), ""); }
TEST_F(UiKit, ToolsHierarchyBoundsAndColliderFitting) { EXPECT_EQ(RunGameCase("KitToolsCases", "HierarchyBoundsAndColliders"), ""); }
TEST_F(UiKit, ToolsSoundVolumeSavedFilesAndDebugLog) { EXPECT_EQ(RunGameCase("KitToolsCases", "SoundAndFiles"), ""); }

TEST_F(UiKit, RealTimeDeltaInWholeMilliseconds) { EXPECT_EQ(RunGameCase("BehaviourCases", "RealTimeDelta"), ""); }
TEST_F(UiKit, SpringPositionArrivesReportsAndRetargets) { EXPECT_EQ(RunGameCase("BehaviourCases", "SpringArrivesAndReports"), ""); }
TEST_F(UiKit, AlphaAndColourDriversCopyTheirValues) { EXPECT_EQ(RunGameCase("BehaviourCases", "DriversCopyTheirValues"), ""); }

TEST_F(UiKit, WidgetSettersAndVisibility) { EXPECT_EQ(RunGameCase("WidgetCases", "SettersAndVisibility"), ""); }
TEST_F(UiKit, WidgetPivotsSizesAndSnapping) { EXPECT_EQ(RunGameCase("WidgetCases", "PivotsSizesAndSnapping"), ""); }
TEST_F(UiKit, WidgetRegistrationWithItsPanel) { EXPECT_EQ(RunGameCase("WidgetCases", "Registration"), ""); }
// This case belongs to WidgetCases although its name begins with Panel. The filter UiKit.Panel*
// therefore runs nine tests: the eight of PanelCases and this one.
TEST_F(UiKit, PanelNodesNoticeMovesAndVisibility) { EXPECT_EQ(RunGameCase("WidgetCases", "NodesNoticeChanges"), ""); }

TEST_F(UiKit, DrawBatchIndicesAndRefusals) { EXPECT_EQ(RunGameCase("BatchCases", "IndicesAndRefusals"), ""); }
TEST_F(UiKit, DrawBatchAlternatesItsTwoMeshes) { EXPECT_EQ(RunGameCase("BatchCases", "DoubleBuffering"), ""); }
TEST_F(UiKit, DrawBatchClipValuesAndMaterials) { EXPECT_EQ(RunGameCase("BatchCases", "ClipValuesAndMaterials"), ""); }

TEST_F(UiKit, PanelDepthOrderAndBatchRemoval) { EXPECT_EQ(RunGameCase("PanelCases", "DepthOrderAndBatchRemoval"), ""); }
TEST_F(UiKit, PanelParentMovesLayersAndPanelCreation) { EXPECT_EQ(RunGameCase("PanelCases", "ParentMovesAndLayers"), ""); }
TEST_F(UiKit, PanelMovesReachWidgetsThroughSeveralLevels) { EXPECT_EQ(RunGameCase("PanelCases", "MovesThroughSeveralLevels"), ""); }
TEST_F(UiKit, PanelClippingCullingAndItsPause) { EXPECT_EQ(RunGameCase("PanelCases", "ClippingCullingAndItsPause"), ""); }
TEST_F(UiKit, PanelSpringsContentBackIntoItsClipArea) { EXPECT_EQ(RunGameCase("PanelCases", "SpringBackIntoTheClipArea"), ""); }
TEST_F(UiKit, PanelRefillsMatchEveryQuadsGeometry) { EXPECT_EQ(RunGameCase("PanelCases", "RefillsMatchEveryQuadsGeometry"), ""); }
TEST_F(UiKit, PanelFillsThatMeddleDuringTheBuild) { EXPECT_EQ(RunGameCase("PanelCases", "FillsThatMeddleDuringTheBuild"), ""); }
TEST_F(UiKit, PanelOpacityAndStaticWidgets) { EXPECT_EQ(RunGameCase("PanelCases", "OpacityAndStaticWidgets"), ""); }

TEST_F(UiKit, AtlasLookupsFiltersUnitsAndReplacement) { EXPECT_EQ(RunGameCase("SpriteCases", "AtlasLookupsAndReplacement"), ""); }
TEST_F(UiKit, SpriteQuadsPaddingsAndSnapping) { EXPECT_EQ(RunGameCase("SpriteCases", "SpriteQuadsPaddingsAndSnapping"), ""); }
TEST_F(UiKit, SlicedSpriteCellsBordersAndSnapping) { EXPECT_EQ(RunGameCase("SpriteCases", "SlicedCellsBordersAndSnapping"), ""); }
// The forwarder shares the managed class SpriteCases with the atlas and sprite tests, so look
// there for its checks.
TEST_F(UiKit, EventForwarderCallsItsDelegates) { EXPECT_EQ(RunGameCase("SpriteCases", "ForwarderCallsItsDelegates"), ""); }

TEST_F(UiKit, DispatcherTouchesPressClickDragAndDrop) { EXPECT_EQ(RunGameCase("DispatchCases", "TouchesPressClickDragAndDrop"), ""); }
TEST_F(UiKit, DispatcherPressTransferClickModesAndRayLengths) { EXPECT_EQ(RunGameCase("DispatchCases", "PressTransferClickModesAndRays"), ""); }
TEST_F(UiKit, DispatcherSkipsHitsClippedAwayByAPanel) { EXPECT_EQ(RunGameCase("DispatchCases", "HitsClippedAwayAndFallback"), ""); }
TEST_F(UiKit, DispatcherSelectionHighlightCountsKeysAndTypedText) { EXPECT_EQ(RunGameCase("DispatchCases", "SelectionHighlightAndKeys"), ""); }
TEST_F(UiKit, DispatcherAxisRepeatMouseClicksAndTooltips) { EXPECT_EQ(RunGameCase("DispatchCases", "AxisRepeatMouseAndTooltips"), ""); }

TEST_F(UiKit, ScreenRootHeightsScalesAndPixelScales) { EXPECT_EQ(RunGameCase("ScreenCases", "HeightsScalesAndPixelScales"), ""); }
TEST_F(UiKit, ScreenRootBroadcastsAndOrthoSizers) { EXPECT_EQ(RunGameCase("ScreenCases", "BroadcastsAndOrthoSizers"), ""); }
