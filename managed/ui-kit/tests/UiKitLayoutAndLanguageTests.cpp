/*
 * Runs the managed cases for sliders, localization, layouts, text filters, drop-downs and saved
 * choices as googletest tests. Each test passes a class name and a method name to RunGameCase and
 * expects an empty string back, so the checks themselves are in managed code and any returned text
 * is what googletest prints as the failure. SetUp puts the scene and then the language assets in
 * place before a case starts. The tests keep no C++ state of their own.
 */
#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/LanguageAssets.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
class UiKitLayoutsAndLanguages : public testing::Test
{
protected:
    void SetUp() override
    {
        // googletest makes a new fixture object and calls SetUp before every test, so these two
        // calls run once per test and not once per program.
        EnsureUiKitScene();
        EnsureLanguageAssets();
    }
};
}

TEST_F(UiKitLayoutsAndLanguages, SliderValuesStepsAndNotifications) { EXPECT_EQ(RunGameCase("SliderCases", "ValuesStepsAndNotifications"), ""); }
TEST_F(UiKitLayoutsAndLanguages, SliderKeysAndPointerPresses) { EXPECT_EQ(RunGameCase("SliderCases", "KeysAndPointerPresses"), ""); }
TEST_F(UiKitLayoutsAndLanguages, SliderDragsOnTheColliderAndTheThumb) { EXPECT_EQ(RunGameCase("SliderCases", "DragsOnTheColliderAndTheThumb"), ""); }
TEST_F(UiKitLayoutsAndLanguages, SliderTintRampAndVolume) { EXPECT_EQ(RunGameCase("SliderCases", "TintRampAndVolume"), ""); }

TEST_F(UiKitLayoutsAndLanguages, ByteReaderLinesAndTables) { EXPECT_EQ(RunGameCase("LocalizationCases", "ReaderLinesAndTables"), ""); }
TEST_F(UiKitLayoutsAndLanguages, LocalizationLookupsSwitchesAndBroadcast) { EXPECT_EQ(RunGameCase("LocalizationCases", "LookupsSwitchesAndBroadcast"), ""); }
TEST_F(UiKitLayoutsAndLanguages, LocalizedSprites) { EXPECT_EQ(RunGameCase("LocalizationCases", "LocalizedSprites"), ""); }

// The test name and the method name need not match: here the long name is only for the report, and
// "GridCells" is what runs. The compiler does not check these strings, so a rename on the managed
// side has to be repeated here by hand.
TEST_F(UiKitLayoutsAndLanguages, GridCellsOrdersWrappingSortingAndDeferral) { EXPECT_EQ(RunGameCase("LayoutCases", "GridCells"), ""); }
TEST_F(UiKitLayoutsAndLanguages, TableRowsColumnsAndSpacing) { EXPECT_EQ(RunGameCase("LayoutCases", "TableRowsColumnsAndSpacing"), ""); }
TEST_F(UiKitLayoutsAndLanguages, TableChildrenAndPanel) { EXPECT_EQ(RunGameCase("LayoutCases", "TableChildrenAndPanel"), ""); }
TEST_F(UiKitLayoutsAndLanguages, TableFollowsAScaleTween) { EXPECT_EQ(RunGameCase("LayoutCases", "TableFollowsAScaleTween"), ""); }
TEST_F(UiKitLayoutsAndLanguages, SliderFilledForeground) { EXPECT_EQ(RunGameCase("SliderCases", "FilledForeground"), ""); }
TEST_F(UiKitLayoutsAndLanguages, SnapToTheNearestChild) { EXPECT_EQ(RunGameCase("LayoutCases", "SnapToTheNearestChild"), ""); }
TEST_F(UiKitLayoutsAndLanguages, LocalizedLabelsAndInputPlaceholders) { EXPECT_EQ(RunGameCase("LocalizationCases", "LocalizedLabelsAndInputs"), ""); }
TEST_F(UiKitLayoutsAndLanguages, TextFilterRules) { EXPECT_EQ(RunGameCase("FilterCases", "FilterRules"), ""); }
// The filter UiKitLayoutsAndLanguages.DropDown* picks five tests, but DropDownCases has a sixth,
// started by LocalizedItemsAndTheLanguageMenu, which that filter leaves out.
TEST_F(UiKitLayoutsAndLanguages, DropDownOpensBelowOrAboveAndLaysOut) { EXPECT_EQ(RunGameCase("DropDownCases", "OpensBelowOrAboveAndLaysOut"), ""); }
TEST_F(UiKitLayoutsAndLanguages, DropDownKeysChoicesAndClosing) { EXPECT_EQ(RunGameCase("DropDownCases", "KeysChoicesAndClosing"), ""); }
TEST_F(UiKitLayoutsAndLanguages, DropDownTakesTheKeysFromAFocusLinkWhileOpen) { EXPECT_EQ(RunGameCase("DropDownCases", "KeyCaptureOverAFocusLink"), ""); }
TEST_F(UiKitLayoutsAndLanguages, DropDownTouchesOpenPickAndClose) { EXPECT_EQ(RunGameCase("DropDownCases", "TouchesOpenPickAndClose"), ""); }
TEST_F(UiKitLayoutsAndLanguages, DropDownAnimatedOpeningAndClosing) { EXPECT_EQ(RunGameCase("DropDownCases", "AnimatedOpeningAndClosing"), ""); }
TEST_F(UiKitLayoutsAndLanguages, LocalizedItemsAndTheLanguageMenu) { EXPECT_EQ(RunGameCase("DropDownCases", "LocalizedItemsAndTheLanguageMenu"), ""); }
TEST_F(UiKitLayoutsAndLanguages, SavedChoicesOfCheckBoxesAndRadioGroups) { EXPECT_EQ(RunGameCase("SavedChoiceCases", "CheckBoxesAndRadioGroups"), ""); }
