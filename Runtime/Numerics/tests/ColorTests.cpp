/*
 * Checks packed 8-bit colours, the active colour space setting and gradient evaluation against
 * hand-worked values. TwoColorKeys builds the simple gradients, the tests then adjust copies by
 * writing key slots, times and counts directly, and tables of cases run them through Evaluate.
 * SameColor turns a mismatch into a message with the channel values.
 */
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Numerics/Gradient.h"

#include <gtest/gtest.h>

namespace
{
// Alpha times are copied from the colour times, so the alpha stored in a key ramps over the same
// span as its colour.
GradientNEW TwoColorKeys(ColorRGBA32 first, float firstTime, ColorRGBA32 second, float secondTime)
{
    GradientNEW g;
    g.m_Keys[0] = first;
    g.m_Keys[1] = second;
    g.m_ColorTimes[0] = GradientNEW::FloatToKeyTime(firstTime);
    g.m_ColorTimes[1] = GradientNEW::FloatToKeyTime(secondTime);
    g.m_AlphaTimes[0] = g.m_ColorTimes[0];
    g.m_AlphaTimes[1] = g.m_ColorTimes[1];
    return g;
}

::testing::AssertionResult SameColor(const ColorRGBA32& expected, const ColorRGBA32& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    // The int casts make the 8-bit channels print as numbers; streamed as they are, they would
    // come out as characters.
    return ::testing::AssertionFailure() << "expected (" << int(expected.r) << ", " << int(expected.g) << ", "
        << int(expected.b) << ", " << int(expected.a) << ") got (" << int(actual.r) << ", " << int(actual.g)
        << ", " << int(actual.b) << ", " << int(actual.a) << ")";
}
}

TEST(ColorSpace, UnsetUntilTheDeviceSetsIt)
{
    // Expects the state before any SetActiveColorSpace call, so nothing that runs earlier in the
    // same process may set it.
    EXPECT_EQ(-1, GetActiveColorSpace());
    SetActiveColorSpace(kLinearColorSpace);
    EXPECT_EQ(1, GetActiveColorSpace());
    SetActiveColorSpace(kGammaColorSpace);
    EXPECT_EQ(0, GetActiveColorSpace());
}

TEST(Color, PackedFormAndConversion)
{
    ColorRGBA32 c(1, 2, 3, 4);
    // r is the lowest byte and a the highest, so 1, 2, 3, 4 packs to 0x04030201.
    EXPECT_EQ(0x04030201U, c.GetUInt32());
    EXPECT_EQ(c, ColorRGBA32(0x04030201U));
    EXPECT_EQ(4U, sizeof(ColorRGBA32));
    EXPECT_EQ(16U, sizeof(ColorRGBAf));

    // Clamped, times 255, plus 0.5, truncated.
    EXPECT_TRUE(SameColor(ColorRGBA32(0, 128, 255, 64), ColorRGBA32(ColorRGBAf(-1.0F, 0.5F, 2.0F, 0.25F))));
    ColorRGBAf back = ColorRGBA32(255, 0, 51, 255).ToColorRGBAf();
    EXPECT_EQ(1.0F, back.r);
    EXPECT_FLOAT_EQ(0.2F, back.b);
}

TEST(Gradient, DefaultIsWhiteEverywhere)
{
    GradientNEW g;
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(0, g.m_ColorTimes[2]);
    for (float t : { -1.0F, 0.0F, 0.3F, 1.0F, 7.0F })
        EXPECT_TRUE(SameColor(ColorRGBA32(255, 255, 255, 255), g.Evaluate(t))) << t;
}

TEST(Gradient, KeyTimeConversion)
{
    struct Case { float time; uint16_t key; };
    // Times are clamped to 0..1 and rounded to the nearest of 65535 steps: 0.25 gives 16383.75,
    // stored as 16384, and 0.5 gives 32767.5, stored as 32768.
    const Case cases[] = { { -0.5F, 0 }, { 0.0F, 0 }, { 0.5F, 32768 }, { 1.0F, 65535 }, { 3.0F, 65535 }, { 0.25F, 16384 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, GradientNEW::FloatToKeyTime(c.time)) << c.time;
    EXPECT_EQ(1.0F, GradientNEW::KeyTimeToFloat(65535));
}

TEST(Gradient, Evaluate)
{
    const ColorRGBA32 black(0, 0, 0, 255), white(255, 255, 255, 255);
    const ColorRGBA32 red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);

    GradientNEW blackToWhite = TwoColorKeys(black, 0, white, 1);

    GradientNEW rgb;
    rgb.m_Keys[0] = red;
    rgb.m_Keys[1] = green;
    rgb.m_Keys[2] = blue;
    rgb.m_ColorTimes[0] = 0;
    rgb.m_ColorTimes[1] = GradientNEW::FloatToKeyTime(0.5F);
    rgb.m_ColorTimes[2] = 65535;
    rgb.m_NumColorKeys = 3;

    // Both keys at 0.5: the relative position divides by 0.0001.
    GradientNEW step = TwoColorKeys(black, 0.5F, white, 0.5F);

    // Key 0 now carries alpha 0, yet the case below expects 255: with no alpha keys the result is
    // opaque and the keys' own alpha is ignored.
    GradientNEW noAlpha = blackToWhite;
    noAlpha.m_NumAlphaKeys = 0;
    noAlpha.m_Keys[0].a = 0;

    GradientNEW fade = TwoColorKeys(ColorRGBA32(10, 20, 30, 0), 0, ColorRGBA32(10, 20, 30, 255), 1);

    // The counterpart: without colour keys the colour is white, while alpha still fades and
    // reaches 127.5, rounded to 128, halfway.
    GradientNEW noColor = fade;
    noColor.m_NumColorKeys = 0;

    // Cases point at the local gradients above, which therefore have to outlive the table.
    struct Case { const char* name; const GradientNEW* gradient; float time; ColorRGBA32 expected; };
    const Case cases[] = {
        { "midpoint", &blackToWhite, 0.5F, ColorRGBA32(128, 128, 128, 255) },
        { "before start", &blackToWhite, -0.5F, black },
        { "after end", &blackToWhite, 1.5F, white },
        { "at end", &blackToWhite, 1.0F, white },
        { "second span", &rgb, 0.8F, ColorRGBA32(0, 102, 153, 255) },
        // The middle key sits at 32768 / 65535, a little after 0.5: f = 0.4999924.
        { "first span", &rgb, 0.25F, ColorRGBA32(128, 127, 0, 255) },
        { "middle key", &rgb, 0.5F, green },
        { "step before", &step, 0.49F, black },
        { "step at", &step, 0.5F, white },
        { "no alpha keys", &noAlpha, 0.0F, ColorRGBA32(0, 0, 0, 255) },
        { "alpha fade", &fade, 0.25F, ColorRGBA32(10, 20, 30, 64) },
        { "no colour keys", &noColor, 0.5F, ColorRGBA32(255, 255, 255, 128) },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameColor(c.expected, c.gradient->Evaluate(c.time))) << c.name;
}

TEST(Gradient, KeyCountsBeyondEightStayInsideTheSlots)
{
    GradientNEW g;
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 9;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        g.m_ColorTimes[i] = (uint16_t)(i * 1000);
        g.m_AlphaTimes[i] = (uint16_t)(i * 1000);
        g.m_Keys[i] = ColorRGBA32((uint8_t)(i * 30), 0, 0, 255);
    }
    // Time 1.0 lies past the last slot's time of 7000 / 65535, so the last key wins: slot 7 holds
    // red 7 * 30 = 210. An unclamped count would read beyond the arrays.
    EXPECT_TRUE(SameColor(ColorRGBA32(210, 0, 0, 255), g.Evaluate(1.0F)));
}
