/*
 * Runs the managed cases for fonts, labels, text inputs, the line log, the hint popup and text
 * drawn on screen. As in the kit's other suites, RunGameCase gets a class and a method by name and
 * an empty string is a pass, so a failure shows the text that the managed case returned. The tests
 * share nothing in C++ but the scene that SetUp asks for.
 */
#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
class UiKitText : public testing::Test
{
protected:
    void SetUp() override { EnsureUiKitScene(); }
};
}

// The seven tests of FontCases begin with Font, but the filter UiKitText.Font* runs eight, because
// FontsAndAtlasesRefreshTheirLabels from LabelCases fits it too.
TEST_F(UiKitText, FontDataGlyphAndSymbolLookup) { EXPECT_EQ(RunGameCase("FontCases", "GlyphAndSymbolLookup"), ""); }
TEST_F(UiKitText, FontDataLegacyConversionAndTrimming) { EXPECT_EQ(RunGameCase("FontCases", "LegacyConversionAndTrimming"), ""); }
TEST_F(UiKitText, FontMeasuresTexts) { EXPECT_EQ(RunGameCase("FontCases", "MeasureText"), ""); }
TEST_F(UiKitText, FontBreaksLinesAndFitsTails) { EXPECT_EQ(RunGameCase("FontCases", "BreakLinesAndTails"), ""); }
TEST_F(UiKitText, FontEmitsQuadsColoursSymbolsAndAlignments) { EXPECT_EQ(RunGameCase("FontCases", "EmitTextQuads"), ""); }
TEST_F(UiKitText, FontSubstitutesPixelScaleAndAtlasImage) { EXPECT_EQ(RunGameCase("FontCases", "SubstitutesPixelScaleAndAtlasImage"), ""); }
TEST_F(UiKitText, FontToolRendersAFaceWithKerningAndASymbol) { EXPECT_EQ(RunGameCase("FontCases", "RenderedFontRecords"), ""); }

TEST_F(UiKitText, LabelSettersAndRefreshSnapshots) { EXPECT_EQ(RunGameCase("LabelCases", "SettersAndRefreshSnapshots"), ""); }
TEST_F(UiKitText, LabelProcessedTextsAndSizes) { EXPECT_EQ(RunGameCase("LabelCases", "ProcessedTextsAndSizes"), ""); }
TEST_F(UiKitText, LabelAlignmentEffectsAndSnapping) { EXPECT_EQ(RunGameCase("LabelCases", "AlignmentEffectsAndSnapping"), ""); }
TEST_F(UiKitText, FontsAndAtlasesRefreshTheirLabels) { EXPECT_EQ(RunGameCase("LabelCases", "FontsAndAtlasesRefreshTheirLabels"), ""); }

TEST_F(UiKitText, TextInputFocusTypingAndSubmit) { EXPECT_EQ(RunGameCase("InputCases", "FocusTypingAndSubmit"), ""); }
TEST_F(UiKitText, TextInputMaskedFieldsAndPreferences) { EXPECT_EQ(RunGameCase("InputCases", "MaskedFieldsAndPreferences"), ""); }
TEST_F(UiKitText, TextInputOnScreenKeyboardTypesAndSubmits) { EXPECT_EQ(RunGameCase("InputCases", "OnScreenKeyboardTypesAndSubmits"), ""); }

TEST_F(UiKitText, LineLogViewWindowAndWheel) { EXPECT_EQ(RunGameCase("LogAndHintCases", "WindowAndWheel"), ""); }
TEST_F(UiKitText, HintPopupSizePlacementAndFade) { EXPECT_EQ(RunGameCase("LogAndHintCases", "PopupSizePlacementAndFade"), ""); }

// TextFrameCases is split from FontCases and LabelCases, so a wrong glyph on screen can be
// narrowed down by seeing whether the quad tests of those classes pass.
TEST_F(UiKitText, BlockFontGlyphsAndAlignmentOnScreen) { EXPECT_EQ(RunGameCase("TextFrameCases", "GlyphsAndAlignment"), ""); }
TEST_F(UiKitText, ShadowAndOutlineOnScreen) { EXPECT_EQ(RunGameCase("TextFrameCases", "ShadowAndOutline"), ""); }
