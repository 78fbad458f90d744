#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/LanguageAssets.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
class UiKitControls : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureUiKitScene();
        EnsureLanguageAssets();
    }
};
}

TEST_F(UiKitControls, SliderValuesStepsAndNotifications) { EXPECT_EQ(RunGameCase("SliderCases", "ValuesStepsAndNotifications"), ""); }
TEST_F(UiKitControls, SliderKeysAndPointerPresses) { EXPECT_EQ(RunGameCase("SliderCases", "KeysAndPointerPresses"), ""); }
TEST_F(UiKitControls, SliderDragsOnTheColliderAndTheThumb) { EXPECT_EQ(RunGameCase("SliderCases", "DragsOnTheColliderAndTheThumb"), ""); }
TEST_F(UiKitControls, SliderTintRampAndVolume) { EXPECT_EQ(RunGameCase("SliderCases", "TintRampAndVolume"), ""); }

TEST_F(UiKitControls, ByteReaderLinesAndTables) { EXPECT_EQ(RunGameCase("LocalizationCases", "ReaderLinesAndTables"), ""); }
TEST_F(UiKitControls, LocalizationLookupsSwitchesAndBroadcast) { EXPECT_EQ(RunGameCase("LocalizationCases", "LookupsSwitchesAndBroadcast"), ""); }
TEST_F(UiKitControls, LocalizedSprites) { EXPECT_EQ(RunGameCase("LocalizationCases", "LocalizedSprites"), ""); }

TEST_F(UiKitControls, GridCellsOrdersWrappingSortingAndDeferral) { EXPECT_EQ(RunGameCase("LayoutCases", "GridCells"), ""); }
TEST_F(UiKitControls, TableRowsColumnsAndSpacing) { EXPECT_EQ(RunGameCase("LayoutCases", "TableRowsColumnsAndSpacing"), ""); }
TEST_F(UiKitControls, TableChildrenAndPanel) { EXPECT_EQ(RunGameCase("LayoutCases", "TableChildrenAndPanel"), ""); }
