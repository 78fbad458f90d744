/*
 * Runs groups of managed cases for geometry, events, display objects, containers and library
 * utilities through one helper, which expects an empty result from each. Where a test also checks
 * the log, it clears the captured entries first, so that a message left by an earlier test cannot
 * satisfy it.
 */
#include <gtest/gtest.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
void ExpectCasesPass(const char* className, std::initializer_list<const char*> cases)
{
    // The expectation is not fatal, so the remaining names still run after a failure, and the
    // message tells which case failed.
    for (const char* name : cases)
        EXPECT_EQ("", RunSwfCase(className, name)) << className << "." << name;
}
}

TEST(SwfGeometry, MatricesRectanglesAndClipper)
{
    ExpectCasesPass("GeometryCases", { "MatrixOperations", "ScaleAndRotationReadBack", "Rectangles" });
}

TEST(SwfEvents, DispatchRules)
{
    ClearCaptured();
    ExpectCasesPass("EventCases", { "OrderDuplicatesAndIdentity", "RemovalDuringDispatch", "NestedDispatchKeepsOuterOrder",
                                    "BubblingThroughTheTree" });
}

TEST(SwfEvents, StopDepthLimitAndOrigin)
{
    // Clearing matters here because the depth limit is confirmed by a log message as well as by
    // the case's result.
    ClearCaptured();
    ExpectCasesPass("EventCases", { "ImmediateStopDepthAndOrigin" });
    EXPECT_TRUE(CapturedLogContains("nested too deeply"));
}

TEST(SwfDisplayObject, TransformTintClipStageDragAndTweens)
{
    // No log is read in this test, so nothing is cleared beforehand.
    ExpectCasesPass("DisplayCases", { "SettersAndDirtyFlags", "AssignedMatrixMode", "ReassignedMatricesReadBackEachTime",
                                      "ParentsTintsAndClipping", "StageJoinedAndLeft", "DraggingAndTweens" });
}

TEST(SwfDisplayContainer, AttachTickHitBoundsAndFocus)
{
    ClearCaptured();
    ExpectCasesPass("DisplayCases", { "AttachDetachAndTickOrder", "AttachingAgainAfterAClearing", "LeavesInTheContainerPasses",
                                      "HitTesting", "BoundsAndFocus" });
    EXPECT_TRUE(CapturedLogContains("twin")) << "a typed child lookup of the wrong type is logged";
}

TEST(SwfLibraryUtilities, AttributeTableMathAndLayout)
{
    ClearCaptured();
    ExpectCasesPass("UtilityCases", { "AttributeTable", "MathHelpers", "LayoutOperations", "FittingAndEdges", "AutomaticLayout" });
}
