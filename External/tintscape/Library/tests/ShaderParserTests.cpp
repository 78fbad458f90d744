/*
 * Parses small shader texts into a tree and checks the tree, the reported errors and the helpers
 * that resolve passes taken from other shaders. Parse fills a Parsed with the tree and the error
 * list; ParsePass wraps a pass body in a minimal shader, demands an error-free parse and returns
 * the pass through FirstPass. The tests then read state, stages and programs straight from the
 * tree, so the Parsed object has to outlive the references taken from it. Numeric expectations are
 * the codes that the lexer attaches to keywords, and names are compared through the IDs they map
 * to.
 */
#include <gtest/gtest.h>

#include <string>

#include "External/tintscape/Library/ShaderParser.h"
#include "External/tintscape/Library/UsePass.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using namespace Tintscape;

namespace
{
// The two members vary independently: a syntax error leaves tree null, while other errors, such as
// an invalid channel binding, are listed next to a usable tree.
struct Parsed
{
    std::unique_ptr<ParserShader> tree;
    ShaderErrors errors;
};

// The renderer decides which sub-programs are kept. The default keeps those named "gles " and
// skips "glesdesktop ".
void Parse(const std::string& text, Parsed& out, int renderer = kRendererGLES20)
{
    out.tree = ParseShaderText(text.data(), text.size(), renderer, out.errors);
}

// The first pass of the first subshader, which must be a normal pass.
const ParserPass& FirstPass(const Parsed& p)
{
    // at() throws when there is no subshader or pass, where an index would read past the end.
    const ParserBasePass* base = p.tree->subShaders.at(0)->passes.at(0).get();
    // The kind is what tells the derived type behind the base pointer; static_cast does no check
    // of its own.
    EXPECT_EQ(kParserPassNormal, base->kind);
    return *static_cast<const ParserPass*>(base);
}

// The returned reference points into p.tree, so it ends with p or with the next parse into p.
const ParserPass& ParsePass(const std::string& passBody, Parsed& p)
{
    Parse("Shader \"T\" { SubShader { Pass { " + passBody + " } } }", p);
    EXPECT_TRUE(p.tree != nullptr) << passBody;
    EXPECT_TRUE(p.errors.Empty()) << passBody;
    return FirstPass(p);
}

// Gives the index the parser stores for a property name, so tests need not know the numbers handed
// out to names.
int ID(const char* name)
{
    return FastPropertyName(name).index;
}
} // namespace

TEST(ShaderParser, WholeShaderIntoTree)
{
    const char* text =
        "Shader \"Group/Name\" {\n"
        "  Properties {\n"
        "    _Color (\"Main Color\", Color) = (1, 0.5, 0.25, 1)\n"
        "    _Offsets (\"Offsets\", Vector) = (1, 2, 3)\n"
        "    _Shine (\"Shininess\", Float) = 0.7\n"
        "    _Amount (\"Amount\", Range (0.01, 2)) = 0.5\n"
        "    _MainTex (\"Base\", 2D) = \"white\" { TexGen CubeReflect Matrix [_Mat] 3D LightmapMode }\n"
        "    _Cube (\"Cube\", Cube) = \"\" { }\n"
        "  }\n"
        "  Category {\n"
        "    ZWrite Off\n"
        "    SubShader {\n"
        "      LOD 200.9\n"
        "      Tags { \"Queue\" = \"Transparent\" RenderType = Opaque }\n"
        "      Pass { Name \"base\" }\n"
        "      UsePass \"Other/SHADOW\"\n"
        "      GrabPass { Name \"grab\" \"_Grabbed\" Tags { \"A\" = \"B\" } }\n"
        "    }\n"
        "  }\n"
        "  SubShader { Pass { } }\n"
        "  Fallback \"Diffuse\", 2\n"
        "  Dependency \"BaseMap\" = \"Other/Base\"\n"
        "}\n";
    Parsed p;
    Parse(text, p);
    ASSERT_TRUE(p.tree != nullptr);
    EXPECT_TRUE(p.errors.Empty());
    const ParserShader& s = *p.tree;
    EXPECT_EQ("Group/Name", s.name);
    // The global name still holds the parsed shader's name after the parse has returned.
    EXPECT_EQ("Group/Name", CurrentShaderName);
    EXPECT_EQ("Diffuse", s.fallback);
    EXPECT_FALSE(s.fallbackOff);
    ASSERT_EQ(1u, s.dependencies.size());
    EXPECT_EQ("BaseMap", s.dependencies[0].first);
    EXPECT_EQ("Other/Base", s.dependencies[0].second);

    // The count is asserted because the loop below indexes six entries.
    ASSERT_EQ(6u, s.properties.size());
    // The meaning of the four values depends on the kind. A range keeps its default first and its
    // limits next, so Range (0.01, 2) = 0.5 becomes 0.5, 0.01, 2. A vector written with three
    // numbers gets 1 as its fourth. Textures leave the values at zero and use texOptions.
    struct PropCase { const char* name; const char* description; int kind; float v0, v1, v2, v3; };
    const PropCase props[] = {
        {"_Color", "Main Color", kParserPropColor, 1, 0.5f, 0.25f, 1},
        {"_Offsets", "Offsets", kParserPropVector, 1, 2, 3, 1},
        {"_Shine", "Shininess", kParserPropFloat, 0.7f, 0, 0, 0},
        {"_Amount", "Amount", kParserPropRange, 0.5f, 0.01f, 2, 0},
        {"_MainTex", "Base", kParserPropTexture, 0, 0, 0, 0},
        {"_Cube", "Cube", kParserPropTexture, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(props[i].name, s.properties[i].name);
        EXPECT_EQ(props[i].description, s.properties[i].description);
        EXPECT_EQ(props[i].kind, s.properties[i].kind);
        EXPECT_FLOAT_EQ(props[i].v0, s.properties[i].value[0]) << i;
        EXPECT_FLOAT_EQ(props[i].v1, s.properties[i].value[1]) << i;
        EXPECT_FLOAT_EQ(props[i].v2, s.properties[i].value[2]) << i;
        EXPECT_FLOAT_EQ(props[i].v3, s.properties[i].value[3]) << i;
    }
    const ParserTexEnvOptions& tex = s.properties[4].texOptions;
    EXPECT_EQ(2, tex.dimension); // the declared dimension wins over "3D" in the block
    // CubeReflect has code 4. The empty block of _Cube leaves the mode at 0, checked below.
    EXPECT_EQ(4, tex.texGenMode);
    EXPECT_EQ("_Mat", tex.matrixName);
    EXPECT_EQ("white", tex.defaultTexture);
    EXPECT_EQ(4, s.properties[5].texOptions.dimension);
    EXPECT_EQ(0, s.properties[5].texOptions.texGenMode);

    ASSERT_EQ(2u, s.subShaders.size());
    const ParserSubShader& sub = *s.subShaders[0];
    // The fraction is cut off, not rounded: 200.9 gives 200, not 201.
    EXPECT_EQ(200, sub.lod);
    ASSERT_EQ(2u, sub.tags.size());
    // Tags are stored as a map from ID to ID. The text says "Queue" and the lookup "queue", so IDs
    // must ignore case; quoted and bare words must also give the same IDs.
    EXPECT_EQ(GetTagID("Transparent"), sub.tags.at(GetTagID("queue")));
    EXPECT_EQ(GetTagID("Opaque"), sub.tags.at(GetTagID("RenderType")));
    ASSERT_EQ(3u, sub.passes.size());
    const ParserPass& pass = static_cast<const ParserPass&>(*sub.passes[0]);
    // Names of normal and grab passes are put in upper case, "base" to "BASE", while the grab
    // texture name below keeps its case.
    EXPECT_EQ("BASE", pass.state.name);
    EXPECT_FALSE(pass.state.zWrite); // from the category
    EXPECT_EQ(200, pass.state.lod);
    // Asserted, not just expected, so that the cast on the next line is reached only with the
    // matching type.
    ASSERT_EQ(kParserPassUse, sub.passes[1]->kind);
    EXPECT_EQ("Other/SHADOW", static_cast<const ParserUsePass&>(*sub.passes[1]).name);
    ASSERT_EQ(kParserPassGrab, sub.passes[2]->kind);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*sub.passes[2]);
    EXPECT_EQ("GRAB", grab.name);
    EXPECT_EQ("_Grabbed", grab.textureName);
    EXPECT_EQ(GetTagID("B"), grab.tags.at(GetTagID("A")));

    // The category's state does not reach the subshader after it.
    EXPECT_TRUE(FirstPass(p).state.zWrite == false);
    EXPECT_TRUE(static_cast<const ParserPass&>(*s.subShaders[1]->passes[0]).state.zWrite);
}

// Pins the values a pass starts from when neither it nor its parents set anything. Changing one of
// them changes each shader that relies on the default.
TEST(ShaderParser, DefaultsOfAPassWithoutState)
{
    Parsed p;
    const ParserShaderState& st = ParsePass("", p).state;
    // 4 is the code of LEqual, and cull 2 below is Back.
    EXPECT_EQ(4, st.zTest);
    EXPECT_TRUE(st.zWrite);
    EXPECT_EQ(2, st.cull);
    // One and Zero for both pairs: the source replaces the target, which is the same as Blend Off.
    EXPECT_EQ(1, st.srcBlend);
    EXPECT_EQ(0, st.dstBlend);
    EXPECT_EQ(1, st.srcBlendAlpha);
    EXPECT_EQ(0, st.dstBlendAlpha);
    EXPECT_EQ(15, st.colorMask);
    EXPECT_FALSE(st.lighting);
    // -1 means that no fog mode was written, which stays distinct from the 0 of "Mode Off".
    EXPECT_EQ(-1, st.fogMode);
    // Fog values default to property references and not to literals, so they are looked up by name
    // unless the shader writes its own.
    EXPECT_EQ(ID("orvex_FogStart"), st.fogStart.property);
    EXPECT_EQ(ID("orvex_FogEnd"), st.fogEnd.property);
    EXPECT_EQ(ID("orvex_FogDensity"), st.fogDensity.property);
    EXPECT_EQ(ID("orvex_FogColor"), st.fogColor.vectorProperty);
    EXPECT_EQ(0u, st.channels.targetMask);
}

TEST(ShaderParser, StateCommandsTable)
{
    struct Case
    {
        const char* body;
        // A plain function pointer, so the lambdas cannot capture; they get what they need from
        // the state argument and from ID.
        bool (*check)(const ParserShaderState&);
    };
    // A single blend pair or blend operation also sets the alpha side, so "BlendOp RevSub" gives 2
    // twice; a second part after the comma sets alpha alone. Float checks are exact: -1.9 in the
    // text must become the same float as the literal -1.9f.
    const Case cases[] = {
        {"ZTest Greater", [](const ParserShaderState& s) { return s.zTest == 5; }},
        {"ZTest Off", [](const ParserShaderState& s) { return s.zTest == 0; }},
        {"ZWrite Off Lighting True SeparateSpecular On AlphaToMask On",
         [](const ParserShaderState& s) { return !s.zWrite && s.lighting && s.separateSpecular && s.alphaToMask; }},
        {"Cull Front", [](const ParserShaderState& s) { return s.cull == 1; }},
        {"Cull Off", [](const ParserShaderState& s) { return s.cull == 0; }},
        {"ColorMask RG", [](const ParserShaderState& s) { return s.colorMask == 12; }},
        {"ColorMaterial AmbientAndDiffuse", [](const ParserShaderState& s) { return s.colorMaterial == 2; }},
        {"AlphaTest Greater 0.5", [](const ParserShaderState& s) { return s.alphaTest == 5 && s.alphaRef.value == 0.5f && s.alphaRef.IsLiteral(); }},
        {"AlphaTest GEqual [_Cutoff]", [](const ParserShaderState& s) { return s.alphaTest == 7 && s.alphaRef.property == ID("_Cutoff"); }},
        {"AlphaTest Greater 0.5 AlphaTest Off", [](const ParserShaderState& s) { return s.alphaTest == 0; }},
        {"Blend SrcAlpha OneMinusSrcAlpha",
         [](const ParserShaderState& s) { return s.srcBlend == 5 && s.dstBlend == 10 && s.srcBlendAlpha == 5 && s.dstBlendAlpha == 10; }},
        {"Blend DstColor Zero, One One",
         [](const ParserShaderState& s) { return s.srcBlend == 2 && s.dstBlend == 0 && s.srcBlendAlpha == 1 && s.dstBlendAlpha == 1; }},
        {"BlendOp RevSub", [](const ParserShaderState& s) { return s.blendOp == 2 && s.blendOpAlpha == 2; }},
        {"BlendOp Min, Max", [](const ParserShaderState& s) { return s.blendOp == 3 && s.blendOpAlpha == 4; }},
        {"Offset -1.5, -1.9", [](const ParserShaderState& s) { return s.offsetFactor == -1.5f && s.offsetUnits == -1.9f; }},
        {"Color (1, [_A], 0)",
         [](const ParserShaderState& s) {
             // A vectorProperty of -1 means the colour is held as separate components, each a
             // literal or a property. The fourth was not written and becomes the literal 1.
             return s.color.vectorProperty == -1 && s.color.components[0].value == 1 && s.color.components[1].property == ID("_A") &&
                    s.color.components[3].value == 1 && s.color.components[3].IsLiteral();
         }},
        {"Color [_Tint]", [](const ParserShaderState& s) { return s.color.vectorProperty == ID("_Tint"); }},
        {"Material { Diffuse (1,0,0,0.5) Ambient [_Amb] Shininess [_Shininess] Emission (0,0,1) Specular (1,1,1,1) }",
         [](const ParserShaderState& s) {
             // Each material colour is either a whole property, as Ambient is here, or a set of
             // components. Shininess is a single value.
             return s.diffuse.components[0].value == 1 && s.diffuse.components[3].value == 0.5f && s.ambient.vectorProperty == ID("_Amb") &&
                    s.shininess.property == ID("_Shininess") && s.emission.components[2].value == 1 && s.specular.components[1].value == 1;
         }},
        {"Fog { Mode Exp2 Density 0.25 Color (1,1,1,1) Range 1, [_End] }",
         [](const ParserShaderState& s) {
             // A literal colour must reset vectorProperty to -1, because the default refers to a
             // property. Start and end of the range are independent, so one can be a literal and
             // the other a property.
             return s.fogMode == 3 && s.fogDensity.value == 0.25f && s.fogColor.vectorProperty == -1 && s.fogColor.components[2].value == 1 &&
                    s.fogStart.value == 1 && s.fogStart.IsLiteral() && s.fogEnd.property == ID("_End");
         }},
        {"Fog { Mode Off }", [](const ParserShaderState& s) { return s.fogMode == 0; }},
        {"BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord0 Bind \"Color\", color }",
         [](const ParserShaderState& s) {
             // Each mask has one bit for each bound channel. Targets 1, 5 and 2 give 2 + 32 + 4 =
             // 38, and sources 0, 3 and 2 give 1 + 8 + 4 = 13.
             return s.channels.sourceForTarget[1] == 0 && s.channels.sourceForTarget[5] == 3 && s.channels.sourceForTarget[2] == 2 &&
                    s.channels.targetMask == ((1u << 1) | (1u << 5) | (1u << 2)) && s.channels.sourceMask == ((1u << 0) | (1u << 3) | (1u << 2));
         }},
        // An unknown source passes the check but is not merged into the record.
        {"BindChannels { Bind \"tangent\", texcoord1 Bind \"unknown\", attr3 }",
         [](const ParserShaderState& s) {
             // Only tangent to texcoord1 leaves a trace: target 6 gives the mask 64 and source 5
             // gives 32.
             return s.channels.sourceForTarget[6] == 5 && s.channels.targetMask == (1u << 6) && s.channels.sourceMask == (1u << 5);
         }},
        {"Name \"MyPass\" Tags { LightMode = Vertex } LOD 3",
         [](const ParserShaderState& s) { return s.name == "MYPASS" && s.tags.at(GetTagID("LIGHTMODE")) == GetTagID("vertex") && s.lod == 3; }},
        {"Tags { \"A\" = \"1\" \"A\" = \"2\" }", [](const ParserShaderState& s) { return s.tags.at(GetTagID("A")) == GetTagID("2"); }},
    };
    for (const Case& c : cases)
    {
        // A new Parsed for each row keeps one row's errors and tree out of the next.
        Parsed p;
        const ParserPass& pass = ParsePass(c.body, p);
        EXPECT_TRUE(c.check(pass.state)) << c.body;
    }
}

TEST(ShaderParser, ChannelBindingChecks)
{
    ShaderErrors errors;
    ParserChannelAssigns a;
    a.Bind(-1, 16, true, &errors); // an unknown source may feed a generic attribute
    EXPECT_EQ(-1, a.sourceForTarget[16]);
    EXPECT_EQ(1u << 16, a.targetMask);
    // The source -1 has no bit, and shifting by it would be undefined, so only the target mask
    // records this binding.
    EXPECT_EQ(0u, a.sourceMask);
    struct Case { int source; int target; bool valid; };
    // Sources 0 and 1, vertex and normal, reach only certain targets here: normal is accepted for
    // 3 but refused for 5. The last row shows that a texture coordinate may also feed target 13.
    const Case cases[] = {
        {0, 1, true}, {1, 3, true}, {2, 2, true}, {3, 4, true}, {4, 12, true}, {5, 6, true}, {0, 28, true},
        {1, 5, false}, {0, 2, false}, {2, 3, false}, {5, 3, false}, {-1, 1, false}, {3, 13, true},
    };
    for (const Case& c : cases)
    {
        ShaderErrors e;
        ParserChannelAssigns b;
        b.Bind(c.source, c.target, true, &e);
        EXPECT_EQ(c.valid, e.Empty()) << c.source << " to " << c.target;
        // A refused binding must leave no mark besides its error: 1 to 5 may not result in the
        // mask 32.
        EXPECT_EQ(c.valid, b.targetMask == (1u << c.target)) << c.source << " to " << c.target;
    }
}

TEST(ShaderParser, InheritedStateAndTags)
{
    Parsed p;
    // State written in the subshader before its passes is the starting point of each pass. The two
    // passes differ only in what they write themselves, so comparing them shows what is inherited.
    Parse("Shader \"A\" { SubShader { Tags { \"Queue\" = \"Geometry\" } Blend SrcAlpha OneMinusSrcAlpha Cull Front "
          "Pass { Tags { \"Queue\" = \"Transparent\" } Blend Off } Pass { } } }",
          p);
    ASSERT_TRUE(p.tree != nullptr);
    const ParserSubShader& sub = *p.tree->subShaders[0];
    const ParserShaderState& first = static_cast<const ParserPass&>(*sub.passes[0]).state;
    const ParserShaderState& second = static_cast<const ParserPass&>(*sub.passes[1]).state;
    // For a tag set in both places the subshader wins: the pass asks for Transparent but keeps
    // Geometry.
    EXPECT_EQ(GetTagID("Geometry"), first.tags.at(GetTagID("Queue")));
    // Blend Off is stored as the factors 1 and 0 and has to overwrite all four inherited ones,
    // alpha included.
    EXPECT_EQ(1, first.srcBlend);
    EXPECT_EQ(0, first.dstBlend);
    EXPECT_EQ(1, first.srcBlendAlpha);
    EXPECT_EQ(0, first.dstBlendAlpha);
    EXPECT_EQ(1, first.cull);
    // The first pass's Blend Off stays inside it.
    EXPECT_EQ(5, second.srcBlend);
    EXPECT_EQ(10, second.dstBlend);
    EXPECT_EQ(1, second.cull);
}

TEST(ShaderParser, TextureStagesAndCombinerWords)
{
    // Reading the rows against each other, the top byte is the scale (1, 2 for Double, 4 for
    // Quad), the next the first source, then the operation, then the last source. "Texture *
    // Primary Double" is 02 01 01 03: scale 2, Texture 1, multiply 1, Primary 3. An alpha source
    // is the plain one plus 4, and "One -" adds 8, so "One - Texture Alpha" is 0D.
    struct Case { const char* stage; uint32_t color; uint32_t alpha; };
    // With three sources the operation byte also holds the middle one in its low bits: Lerp starts
    // from 80, and multiply followed by +, + - or - from A0, C0 or E0. "Texture * Constant +
    // Previous" gives A2, since Constant is 2.
    const Case cases[] = {
        {"SetTexture [_MainTex]", 0x01010000, 0x01050004},
        {"SetTexture [_MainTex] { Combine Texture }", 0x01010000, 0x01010000},
        {"SetTexture [_MainTex] { Combine Texture * Primary Double }", 0x02010103, 0x02010103},
        {"SetTexture [_MainTex] { Combine Texture * Primary, Texture }", 0x01010103, 0x01050004},
        {"SetTexture [_MainTex] { Combine Texture * Primary, Texture * Constant }", 0x01010103, 0x01050106},
        {"SetTexture [_MainTex] { Combine Previous Lerp (Texture) Constant }", 0x01008102, 0x01008102},
        {"SetTexture [_MainTex] { Combine One - Texture Alpha * Previous Quad }", 0x040D0100, 0x040D0100},
        {"SetTexture [_MainTex] { Combine Texture + Previous }", 0x01010200, 0x01010200},
        {"SetTexture [_MainTex] { Combine Texture +- Previous }", 0x01010300, 0x01010300},
        {"SetTexture [_MainTex] { Combine Texture - Previous }", 0x01010400, 0x01010400},
        {"SetTexture [_MainTex] { Combine Texture Dot3 Primary }", 0x01010603, 0x01010603},
        {"SetTexture [_MainTex] { Combine Texture Dot3RGBA Primary }", 0x01010703, 0x01010703},
        {"SetTexture [_MainTex] { Combine Texture * Constant + Previous }", 0x0101A200, 0x0101A200},
        {"SetTexture [_MainTex] { Combine Texture * Constant + - Previous }", 0x0101C200, 0x0101C200},
        {"SetTexture [_MainTex] { Combine Texture * Constant - Primary Alpha }", 0x0101E207, 0x0101E207},
    };
    for (const Case& c : cases)
    {
        Parsed p;
        const ParserPass& pass = ParsePass(c.stage, p);
        ASSERT_EQ(1u, pass.stages.size()) << c.stage;
        const TexStage& st = pass.stages[0];
        EXPECT_EQ(ID("_MainTex"), st.textureProperty);
        EXPECT_EQ(c.color, st.colorCombiner) << c.stage;
        // Without a comma the alpha word repeats the colour word. With one it is built from the
        // alpha sources, so ", Texture * Constant" becomes 01050106. A stage without a Combine
        // gets that alpha form by default, 01050004.
        EXPECT_EQ(c.alpha, st.alphaCombiner) << c.stage;
        EXPECT_FALSE(st.hasConstantColor);
    }

    Parsed p;
    // Lighting comes first because the grammar accepts no state command after a texture stage.
    const ParserPass& pass = ParsePass("Lighting On SetTexture [_A] { ConstantColor (1,0,0,1) Matrix [_M] } SetTexture [_B]", p);
    ASSERT_EQ(2u, pass.stages.size());
    EXPECT_TRUE(pass.stages[0].hasConstantColor);
    EXPECT_EQ(1, pass.stages[0].constantColor.components[0].value);
    EXPECT_EQ(ID("_M"), pass.stages[0].matrixProperty);
    EXPECT_EQ(ID("_B"), pass.stages[1].textureProperty);
    // The second stage does not take over the matrix of the first; -1 means none.
    EXPECT_EQ(-1, pass.stages[1].matrixProperty);

    // Names of the device's built-in parameters carry their table bits.
    Parsed builtin;
    const ParserPass& b = ParsePass("Color [orvex_Scale] SetTexture [white] { Matrix [_Projector] }", builtin);
    // The tree already holds indices, so they are put into empty names directly. Looking them up
    // again by text would not test what the parser stored.
    FastPropertyName texture, matrix, vector;
    texture.index = b.stages[0].textureProperty;
    matrix.index = b.stages[0].matrixProperty;
    vector.index = b.state.color.vectorProperty;
    EXPECT_TRUE(texture.IsBuiltinTexEnv());
    EXPECT_TRUE(vector.IsBuiltinVector());
    EXPECT_TRUE(matrix.IsBuiltinMatrix());
}

TEST(ShaderParser, ProgramsAndSubPrograms)
{
    // Lists each kind of sub-program entry once or more. Order matters: a parameter after
    // ConstBuffer goes into that buffer, and a texture without a number depends on the textures
    // before it.
    const char* body =
        "Program \"vp\" {\n"
        "  SubProgram \"gles \" {\n"
        "    Keywords { \"LIGHTMAP_ON\" \"MY_KEYWORD\" }\n"
        "    Bind \"vertex\" Vertex\n"
        "    Bind \"normal\" TexCoord0\n"
        "    Vector 4 [_Color]\n"
        "    Float 5 [_Shine]\n"
        "    Matrix 0 [_Mat]\n"
        "    Matrix 8 [_Small] 3\n"
        "    SetTexture 2 [_MainTex] 2D\n"
        "    SetTexture [_Bump] 2D\n"
        "    ConstBuffer \"Globals\" 64\n"
        "    Vector 0 [_InBuffer]\n"
        "    BindCB \"Globals\" 1\n"
        "    \"first\" \"!!GLES program text\"\n"
        "  }\n"
        "  SubProgram \"glesdesktop \" { \"skipped\" }\n"
        "  SubProgram { \"unnamed\" }\n"
        "}\n"
        "Program \"fp\" { SubProgram \"d3d9 gles \" { \"fragment\" } }\n";
    Parsed p;
    const ParserPass& pass = ParsePass(body, p);
    ASSERT_TRUE(pass.programs[kProgramSlotVertex] != nullptr);
    ASSERT_TRUE(pass.programs[kProgramSlotFragment] != nullptr);
    // Slots without a program stay null, so a reader has to check before using one.
    EXPECT_TRUE(pass.programs[0] == nullptr);
    const ParserSubProgramList& vp = *pass.programs[kProgramSlotVertex];
    // Two of three are kept for the default renderer: "gles " and the unnamed one. The skipped one
    // leaves no gap, so the unnamed one is at index 1.
    ASSERT_EQ(2u, vp.size());
    const ParserSubProgram& sp = *vp[0];
    EXPECT_EQ("!!GLES program text", sp.text);
    // The expected bits are built from the same keyword lookup, so the test holds whatever indices
    // the two keywords receive.
    ShaderKeywordSet keywords;
    keywords.Enable(GetShaderKeywordIndex("LIGHTMAP_ON"));
    keywords.Enable(GetShaderKeywordIndex("MY_KEYWORD"));
    EXPECT_EQ(keywords.GetLow(), sp.keywordsLow);
    EXPECT_EQ(keywords.GetHigh(), sp.keywordsHigh);
    EXPECT_EQ(0, sp.channels.sourceForTarget[1]);
    EXPECT_EQ(1, sp.channels.sourceForTarget[5]); // no validity check inside programs
    // Two and not three, because _InBuffer belongs to the constant buffer. Vector gives 4
    // components and Float gives 1.
    ASSERT_EQ(2u, sp.values.size());
    EXPECT_EQ("_Color", sp.values[0].name);
    EXPECT_EQ(4, sp.values[0].registerIndex);
    EXPECT_EQ(4, sp.values[0].components);
    EXPECT_EQ(1, sp.values[1].components);
    ASSERT_EQ(2u, sp.matrices.size());
    // A matrix has 4 rows unless a number follows its name, as the 3 after [_Small] does.
    EXPECT_EQ(4, sp.matrices[0].rows);
    EXPECT_EQ(3, sp.matrices[1].rows);
    EXPECT_EQ(8, sp.matrices[1].registerIndex);
    ASSERT_EQ(2u, sp.textures.size());
    EXPECT_EQ(2, sp.textures[0].unit);
    EXPECT_EQ(1, sp.textures[1].unit); // the count of texture parameters before it
    EXPECT_EQ(2, sp.textures[1].dimension);
    ASSERT_EQ(1u, sp.constantBuffers.size());
    EXPECT_EQ("Globals", sp.constantBuffers[0].name);
    EXPECT_EQ(64, sp.constantBuffers[0].size);
    ASSERT_EQ(1u, sp.constantBuffers[0].values.size());
    EXPECT_EQ("_InBuffer", sp.constantBuffers[0].values[0].name);
    ASSERT_EQ(1u, sp.bufferBindings.size());
    // The index comes from BindCB, not from the buffer's position in the list, which is 0.
    EXPECT_EQ(1, sp.bufferBindings[0].index);
    EXPECT_EQ("unnamed", vp[1]->text);
    // "d3d9 gles " is accepted as well, so a name may list several targets.
    EXPECT_EQ("fragment", (*pass.programs[kProgramSlotFragment])[0]->text);
}

TEST(ShaderParser, SubProgramsChosenByRenderer)
{
    struct Case { int renderer; size_t taken; };
    // The text below has three sub-programs, and taken is how many survive. With the null renderer
    // the list still exists but is empty, as size() is called through the slot's pointer.
    const Case cases[] = {
        {kRendererGLES20, 1},        // "gles " only
        {kRendererGLES, 3},          // no named sub-program is skipped
        {kRendererGLES20Desktop, 1}, // "glesdesktop " only
        {kRendererNull, 0},
        {kRendererOpenGL, 1},
    };
    const std::string text = "Shader \"A\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"a\" } "
                             "SubProgram \"glesdesktop \" { \"b\" } SubProgram \"opengl\" { \"c\" } } } } }";
    for (const Case& c : cases)
    {
        Parsed p;
        Parse(text, p, c.renderer);
        ASSERT_TRUE(p.tree != nullptr);
        EXPECT_EQ(c.taken, FirstPass(p).programs[kProgramSlotVertex]->size()) << c.renderer;
    }
    // A sub-program without a name is never excluded for this renderer. The name "gles" without
    // its closing blank is, since the blank is what sets "gles " apart from "glesdesktop ".
    EXPECT_FALSE(IsRendererExcluded(kRendererGLES20, nullptr));
    EXPECT_TRUE(IsRendererExcluded(kRendererGLES20, "gles"));
}

TEST(ShaderParser, ErrorsWithTheirLines)
{
    // The flag tree says whether a tree is still returned. Syntax errors and an open comment give
    // none; #error, program and channel errors are recorded while parsing goes on.
    struct Case { const char* text; const char* message; int line; bool tree; };
    const Case cases[] = {
        {"Shader \"A\" { SubShader { } }", "Parse error: syntax error", 1, false},
        {"Shader \"A\" {\n SubShader { Pass { }\n ZWrite Off } }", "Parse error: syntax error", 3, false},
        {"Shader \"A\" { SubShader { Pass {\n SetTexture [_A] { Combine Texture }\n Lighting On } } }", "Parse error: syntax error", 3, false},
        {"Shader \"A\" { Tags { \"Queue\" = Geometry } }", "Parse error: syntax error", 1, false},
        {"Shader \"A\" { SubShader { Pass { } } Properties { } }", "Parse error: syntax error", 1, false},
        {"Shader \"A\" { SubShader { Pass { ZTest On } } }", "Parse error: syntax error", 1, false},
        {"Shader \"A\" { } }", "Parse error: syntax error", 1, false},
        // Errors after values that the grammar took over already (the name, the properties).
        {"Shader \"A\" { Properties { _C (\"c\", Color) = (1,1,1,1) } SubShaolr { } }", "Parse error: syntax error", 1, false},
        {"Shader \"A\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { Bind } } } } }", "Parse error: syntax error", 1, false},
        {"Shader \"A\" {\n\n SubShader { Pass { ; } } }", "Parse error: syntax error", 3, false},
        {"Shader \"A\" { /* open", "Parse error: Block comment not closed (EOF in comment)", 1, false},
        {"Shader \"A\" {\n#error stop here\n}", "stop here", 2, true},
        {"Shader \"A\" { SubShader { Pass {\n Program \"VP\" { } } } }", "Shader program had errors", 2, true},
        {"Shader \"A\" { SubShader { Pass {\n Program \"vp\" { }\n Program \"vp\" { SubProgram { \"x\" } } } } }",
         "Shader program of type 'vp' already exists", 3, true},
        {"Shader \"A\" { SubShader { Pass { BindChannels {\n Bind \"normal\", texcoord0 } } } }", "Invalid channel binding (1 to 5)", 0, true},
    };
    for (const Case& c : cases)
    {
        Parsed p;
        Parse(c.text, p);
        EXPECT_EQ(c.tree, p.tree != nullptr) << c.text;
        // Searched by text, so a row still passes when the parser lists further entries.
        const ShaderErrors::Entry* e = p.errors.Find(c.message);
        ASSERT_TRUE(e != nullptr) << c.text;
        EXPECT_EQ(c.line, e->line) << c.text;
        EXPECT_FALSE(e->warning) << c.text;
        EXPECT_TRUE(p.errors.HasErrors());
    }

    // The second "vp" program takes the slot.
    Parsed p;
    Parse("Shader \"A\" { SubShader { Pass { Program \"vp\" { } Program \"vp\" { SubProgram { \"x\" } } } } }", p);
    ASSERT_TRUE(p.tree != nullptr);
    // The first program is empty and the second holds one sub-program, so a size of 1 proves which
    // of them was kept.
    EXPECT_EQ(1u, FirstPass(p).programs[kProgramSlotVertex]->size());
}

TEST(ShaderParser, AcceptedFormsTable)
{
    // A shader without subshaders is complete, whereas an empty SubShader is a syntax error in the
    // table above. Keywords ignore case throughout, as the last row shows.
    const char* accepted[] = {
        "Shader \"A\" { }",
        "Shader \"A\" { Fallback Off }",
        "Shader \"A\" { Fallback False }",
        "Shader \"A\" { SubShader { Tags { Queue = Geometry } Pass { } } }",
        "Shader \"A\" { SubShader { Tags { \"Queue\" = \"Geometry\" } Pass { } } }",
        "Shader \"A\" { SubShader { Pass { Lighting True } } }",
        "Shader \"A\" { SubShader { Pass { SetTexture [_A] } } }", // the pass's brace ends the stage vocabulary
        "Shader \"A\" { Category { Category { SubShader { Pass { } } } } Fallback \"B\" }",
        "shader \"A\" { subshader { pass { ztest always zwrite off } } }",
    };
    for (const char* text : accepted)
    {
        Parsed p;
        Parse(text, p);
        EXPECT_TRUE(p.tree != nullptr) << text;
        EXPECT_TRUE(p.errors.Empty()) << text;
    }
    Parsed off;
    Parse("Shader \"A\" { Fallback False }", off);
    // Off and False both turn the fallback off; the flag tells this apart from a shader that names
    // none.
    EXPECT_TRUE(off.tree->fallbackOff);
}

TEST(ShaderParser, DeepNestingExhaustsTheStacks)
{
    std::string deep = "Shader \"A\" { ";
    // 300 open levels exceed the 200 entries of Bison's default initial stack, so the stacks must
    // grow with the values on them intact.
    for (int i = 0; i < 300; ++i)
        deep += "Category { ";
    deep += "SubShader { Pass { } } ";
    for (int i = 0; i < 300; ++i)
        deep += "} ";
    deep += "}";
    Parsed ok;
    Parse(deep, ok);
    ASSERT_TRUE(ok.tree != nullptr);
    EXPECT_EQ(1u, ok.tree->subShaders.size());

    std::string tooDeep = "Shader \"A\" { ";
    // These levels are never closed, but the stack limit is hit before the end of the text. That
    // is why the message is about memory and not about syntax.
    for (int i = 0; i < 5000; ++i)
        tooDeep += "Category { ";
    Parsed p;
    Parse(tooDeep, p);
    // Running out of stack ends like a syntax error, with a null tree and an entry in the list.
    EXPECT_TRUE(p.tree == nullptr);
    EXPECT_TRUE(p.errors.Find("Parse error: memory exhausted") != nullptr);
}

TEST(UsePass, NamesSplitAtTheLastSlash)
{
    struct Case { const char* name; bool ok; const char* shader; const char* pass; };
    // Splitting at the last slash lets shader names contain slashes: "Some/Shader/BASE" gives
    // "Some/Shader" and "BASE". An empty pass part is accepted, but an empty shader part is
    // refused just like a name without a slash.
    const Case cases[] = {
        {"Diffuse/BASE", true, "Diffuse", "BASE"},
        {"Some/Shader/BASE", true, "Some/Shader", "BASE"},
        {"Diffuse/", true, "Diffuse", ""},
        {"NoSlash", false, "", ""},
        {"/BASE", false, "", ""},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        std::string shader, pass;
        EXPECT_EQ(c.ok, SplitUsePassName(c.name, shader, pass, errors)) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(c.shader, shader);
            EXPECT_EQ(c.pass, pass);
            EXPECT_TRUE(errors.Empty());
            // The rest of the loop body is for refused names only; their output strings are not
            // checked.
            continue;
        }
        const ShaderErrors::Entry* e = errors.Find(std::string("UsePass: unable to separate shader/passname part in '") + c.name + "'");
        ASSERT_TRUE(e != nullptr) << c.name;
        // The function gets only a name and no position in a source text, so the entry has the
        // line -1.
        EXPECT_EQ(-1, e->line);
        EXPECT_FALSE(e->warning);
    }
    ShaderErrors errors;
    std::string shader, pass;
    // A shader part of 300 characters is cut to 255 and the split still succeeds, so an overlong
    // name raises no error here.
    ASSERT_TRUE(SplitUsePassName(std::string(300, 'x') + "/P", shader, pass, errors));
    EXPECT_EQ(255u, shader.size());
}

TEST(UsePass, BuildStackRefusesAShaderAlreadyInProgress)
{
    ShaderBuildStack stack;
    ASSERT_TRUE(stack.Enter("A"));
    ASSERT_TRUE(stack.Enter("B"));
    EXPECT_FALSE(stack.Enter("A")); // A -> B -> A
    EXPECT_FALSE(stack.Enter("B")); // B uses a pass of itself
    // A refused Enter adds nothing, so the depth stays 2 and the caller must not call Leave for
    // it.
    EXPECT_EQ(2u, stack.Depth());
    // Removes B, the latest name. C then takes its place, and the two calls after that remove C
    // and A.
    stack.Leave();
    EXPECT_TRUE(stack.Enter("C"));
    stack.Leave();
    stack.Leave();
    // Only names in progress are refused. Once A has been left, it may be entered again.
    EXPECT_TRUE(stack.Enter("A"));
}
