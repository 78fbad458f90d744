/*
 * Feeds short shader texts to the lexer and compares what comes out with expected text, lines and
 * errors. ScanAll runs one lexer from Begin to End over a text, turns each token into a word
 * through Describe, and stores token lines and reported errors beside the joined words. Tokens
 * wraps it for checks that need the words alone. The lexer carries state from token to token, so
 * the table rows often start with a lead word whose job is to put it into the context under test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "External/tintscape/Library/ShaderErrors.h"
#include "External/tintscape/Library/ShaderLexer.h"
#include "ShaderParser.tab.hpp"

using namespace Tintscape;

namespace
{
// One token as text: the kind's name and its value, e.g. "CMPFUNC:4", "IDENT:x", "'{'".
std::string Describe(int kind, const SHADERYYSTYPE& v)
{
    // The kind decides which field of v may be read: fval for numbers, str for strings,
    // identifiers and property references, ival for kinds that carry a code. Plain keywords carry
    // no value and print their name only.
    switch (kind)
    {
    // %g drops trailing zeros and a bare point, so "7." prints as NUM:7 and "-.5" as NUM:-0.5.
    case TOK_NUMBER: { char b[32]; snprintf(b, sizeof b, "NUM:%g", v.fval); return b; }
    case TOK_STRING: return "STR:" + *v.str;
    case TOK_IDENTIFIER: return "IDENT:" + *v.str;
    case TOK_PROPERTYREF: return "PROP:" + *v.str;
    case TOK_CMPFUNC: return "CMPFUNC:" + std::to_string(v.ival);
    case TOK_BLENDFACTOR: return "BF:" + std::to_string(v.ival);
    case TOK_BLENDOPVALUE: return "BOP:" + std::to_string(v.ival);
    case TOK_CULLMODE: return "CULL:" + std::to_string(v.ival);
    case TOK_FOGMODE: return "FOGMODE:" + std::to_string(v.ival);
    case TOK_COLORMASKVALUE: return "MASK:" + std::to_string(v.ival);
    case TOK_COLORMATERIALMODE: return "CMM:" + std::to_string(v.ival);
    case TOK_CHANNELNAME: return "CHAN:" + std::to_string(v.ival);
    case TOK_COMBINERSOURCE: return "SRC:" + std::to_string(v.ival);
    case TOK_TEXDIMENSION: return "DIM:" + std::to_string(v.ival);
    case TOK_TEXGENMODE: return "TEXGEN:" + std::to_string(v.ival);
    case TOK_ZTEST: return "ZTest";
    case TOK_LIGHTING: return "Lighting";
    case TOK_CULL: return "Cull";
    case TOK_BLEND: return "Blend";
    case TOK_COLORMASK: return "ColorMask";
    case TOK_ON: return "On";
    case TOK_OFF: return "Off";
    case TOK_OFFSET: return "Offset";
    case TOK_SETTEXTURE: return "SetTexture";
    case TOK_COMBINE: return "Combine";
    case TOK_BIND: return "Bind";
    case TOK_FOG: return "Fog";
    case TOK_COLOR: return "Color";
    case TOK_COLORMATERIAL: return "ColorMaterial";
    case TOK_PASS: return "Pass";
    case TOK_TEXGEN: return "TexGen";
    case TOK_ONE: return "One";
    case TOK_EMISSION: return "Emission";
    case TOK_MODE: return "Mode";
    default:
        // A single-character token has its character code as its kind. A named token without a
        // case above prints its number, so it shows up in the failed comparison instead of passing
        // unseen.
        if (kind < 256)
            return std::string("'") + (char)kind + "'";
        return "KIND:" + std::to_string(kind);
    }
}

struct Scanned
{
    std::string tokens;    // space-separated descriptions
    std::vector<int> lines; // the line of each token
    int endLine;
    ShaderErrors errors;
};

void ScanAll(const std::string& text, Scanned& out)
{
    ShaderLexer lexer;
    // The lexer reads the text by pointer and length and reports into out.errors, so both must
    // stay alive until End.
    lexer.Begin(text.data(), text.size(), &out.errors);
    SHADERYYSTYPE value;
    int kind;
    // Kind 0 marks the end of the text and is not recorded as a token.
    while ((kind = lexer.Scan(&value)) != 0)
    {
        if (!out.tokens.empty())
            out.tokens += ' ';
        out.tokens += Describe(kind, value);
        // Read before the next Scan, which may move the count past further line breaks.
        out.lines.push_back(lexer.Line());
        // These three kinds hand over a heap string that the caller owns. It is freed only after
        // Describe has copied its characters.
        if (kind == TOK_STRING || kind == TOK_IDENTIFIER || kind == TOK_PROPERTYREF)
            delete value.str;
    }
    out.endLine = lexer.Line();
    lexer.End();
}

std::string Tokens(const std::string& text)
{
    Scanned s;
    ScanAll(text, s);
    return s.tokens;
}
} // namespace

// The same word can give different tokens: True is CMPFUNC:4 after ZTest but On after Lighting,
// and One is a combiner word inside a SetTexture block but BF:1 after its closing brace.
TEST(ShaderLexer, TokensOfEachStateTable)
{
    struct Case { const char* text; const char* tokens; };
    // ColorMask letters add up bits in whatever order they come: GR gives 12, RGB 14 and RGBA 15,
    // so blue adds 2 and alpha 1. "Texture Alpha" with one space is a single token, SRC:5; with
    // two spaces it splits into SRC:1 and an identifier.
    const Case cases[] = {
        // Keywords ignore case; compare words end CompareState.
        {"ztest lequal", "ZTest CMPFUNC:4"},
        {"ZTEST LEQUAL", "ZTest CMPFUNC:4"},
        {"ZTest LEqual", "ZTest CMPFUNC:4"},
        {"ZTest True", "ZTest CMPFUNC:4"},
        {"ZTest False", "ZTest Off"},
        {"ZTest Off", "ZTest Off"},
        {"ZTest On", "ZTest IDENT:On"},
        {"Lighting True False", "Lighting On Off"},
        {"Blend ConstantColor OneMinusConstantColor", "Blend BF:1 BF:0"},
        {"Blend SrcAlpha OneMinusSrcAlpha", "Blend BF:5 BF:10"},
        {"Cull Front Back", "Cull CULL:1 CULL:2"},
        // Colour masks.
        {"ColorMask RGB", "ColorMask MASK:14"},
        {"ColorMask A", "ColorMask MASK:1"},
        {"ColorMask 0", "ColorMask MASK:0"},
        {"ColorMask GR", "ColorMask MASK:12"},
        {"ColorMask rgba", "ColorMask MASK:15"},
        {"ColorMask 01", "ColorMask NUM:1"},
        {"ColorMask Off", "ColorMask IDENT:Off"},
        // Longest match, keyword on ties.
        {"Off Offset Offsets", "Off Offset IDENT:Offsets"},
        {"#line40", "IDENT:#line40"},
        {"2D 2x }", "DIM:2 NUM:2 IDENT:x '}'"},
        // Numbers: no plus sign, no exponent.
        {"-.5 -0.5 +1 1e3 7.", "NUM:-0.5 NUM:-0.5 '+' NUM:1 NUM:1 IDENT:e3 NUM:7"},
        {"[_MainTex] [ _MainTex ]", "PROP:_MainTex '[' IDENT:_MainTex ']'"},
        {"\"a b\" \"", "STR:a b '\"'"},
        {"\f ; !", "'\f' ';' '!'"},
        // Texture stages: their own vocabulary until the closing brace.
        {"SetTexture [_A] { Combine Texture Alpha }", "SetTexture PROP:_A '{' Combine SRC:5 '}'"},
        {"SetTexture [_A] { Combine Texture  Alpha }", "SetTexture PROP:_A '{' Combine SRC:1 IDENT:Alpha '}'"},
        {"SetTexture [_A] { Combine One - Previous Alpha Pass }", "SetTexture PROP:_A '{' Combine One '-' SRC:4 IDENT:Pass '}'"},
        {"SetTexture [_A] { TexGen CubeNormal Pass } One", "SetTexture PROP:_A '{' TexGen TEXGEN:5 IDENT:Pass '}' BF:1"},
        {"Pass TexGen SphereMap", "Pass IDENT:TexGen IDENT:SphereMap"},
        // Channel names after Bind; Color is the channel there.
        {"Bind \"color\", Color Color", "Bind STR:color ',' CHAN:2 Color"},
        {"Bind \"v\", Attr15 TexCoord7", "Bind STR:v ',' CHAN:28 IDENT:TexCoord7"},
        {"Bind \"v\", texcoord TexCoord0 Attr1", "Bind STR:v ',' CHAN:4 IDENT:TexCoord0 IDENT:Attr1"},
        // Fog has its own modes and keeps them until the closing brace.
        {"Fog { Mode Off Color } Off", "Fog '{' Mode FOGMODE:0 Color '}' Off"},
        // ColorMaterial skips everything up to its mode word.
        {"ColorMaterial {x}; AmbientAndDiffuse Emission", "ColorMaterial CMM:2 Emission"},
    };
    for (const Case& c : cases)
    {
        // Tokens returns a std::string, so this compares characters and not pointers.
        EXPECT_EQ(c.tokens, Tokens(c.text)) << "text: " << c.text;
    }
}

TEST(ShaderLexer, CountsLinesAcrossBreaksStringsAndComments)
{
    struct Case { const char* text; int lastTokenLine; };
    const Case cases[] = {
        {"a\r\nb\n\rc\rd\ne", 5},         // CR LF and LF CR count once each
        {"a\n\nb", 3},
        {"\"x\ny\r\nz\" w", 3},           // breaks inside a string
        {"// note\nx", 2},
        {"/* a\r\n b\n */ x", 3},
        {"/* a /* b */ c */ x", 1},
        {"/* /* a */* b */ */ x", 1},     // "*/*" closes one level and opens one
        {"/* *\n/ */ x", 2},              // a star run then a break: no delimiter
        {"#line 40\nx", 40},
        {"#line 4 0\nx", 40},
        {"#line 7\r\nx", 7},
        {"a\n#line\nx", 0},
        {"#line 99999999999\nx\ny", INT_MAX},  // the count stays at the largest line
    };
    for (const Case& c : cases)
    {
        Scanned s;
        ScanAll(c.text, s);
        // Stops the test when no token came out, because back() on an empty vector is undefined.
        ASSERT_FALSE(s.lines.empty()) << c.text;
        EXPECT_EQ(c.lastTokenLine, s.lines.back()) << "text: " << c.text;
        EXPECT_TRUE(s.errors.Empty()) << c.text;
    }
    EXPECT_EQ("IDENT:x", Tokens("/* a /* b */ c */ x"));
}

TEST(ShaderLexer, DirectivesAndTheirErrors)
{
    struct Case { const char* text; const char* message; int line; bool warning; const char* tokens; };
    const Case cases[] = {
        {"a\n#warning  look here\nb", "look here", 2, true, "IDENT:a IDENT:b"},
        {"#error broken\r\nb", "broken", 1, false, "IDENT:b"},
        {"#warning", "Parse error: #warning not terminated", 1, false, ""},
        {"#warning \nb", "Parse error: #warning not terminated", 1, false, ""},
        {"a #error no end", "Parse error: #error not terminated", 1, false, "IDENT:a"},
        {"x\n/* never closed\n", "Parse error: Block comment not closed (EOF in comment)", 3, false, "IDENT:x"},
    };
    for (const Case& c : cases)
    {
        Scanned s;
        ScanAll(c.text, s);
        EXPECT_EQ(c.tokens, s.tokens) << c.text;
        // Exactly one entry must exist before begin() is dereferenced below.
        ASSERT_EQ(1u, s.errors.GetEntries().size()) << c.text;
        const ShaderErrors::Entry& e = *s.errors.GetEntries().begin();
        EXPECT_EQ(c.message, e.message) << c.text;
        EXPECT_EQ(c.line, e.line) << c.text;
        EXPECT_EQ(c.warning, e.warning) << c.text;
    }
}

TEST(ShaderLexer, ZeroBytesInsideTheTextAreBytes)
{
    const std::string text("/* \0 */ x", 9);
    EXPECT_EQ("IDENT:x", Tokens(text));
}
