/*
 * Checks how shader text becomes a shader that can run, and what its passes then hand to the
 * device. Plain tests build Program, Pass and ChannelAssigns objects by hand. The ShaderRuntime
 * fixture parses text with an ES 2 context and a recording device, and resolves fallbacks and
 * UsePass through a finder that looks in the fixture's own map. With that finder, a shader has to
 * be kept before another one that refers to it is built. The device notes colors, materials and
 * combiners in its fields, which the tests read back after a pass is applied.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/Program.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace Tintscape;

namespace
{
// Carries only the inherited support flag and compiles nothing, so the Program tests can choose
// between supported and unsupported variants without a GL context.
class FakeGpuProgram : public GpuProgram
{
public:
    explicit FakeGpuProgram(bool supported) { m_NotSupported = !supported; }
};

// Returns a raw pointer that the callers here hand straight to, or soon pass on to,
// Program::AddSubProgram; none of them deletes it.
SubProgram* MakeSubProgram(bool supported)
{
    SubProgram* subProgram = new SubProgram();
    subProgram->SetGpuProgram(new FakeGpuProgram(supported));
    return subProgram;
}

// An empty list gives a set with nothing enabled, which the tests use as the variant without
// keywords.
ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(GetShaderKeywordIndex(name));
    return set;
}

// The shared device state without drawing: combiners are a token, so that
// passes without programs are supported.
class CombinerDevice : public GfxDeviceGLESCommon
{
public:
    void SetBlendState(const DeviceBlendState*, float) override {}
    bool IsProgrammablePipeline() const override { return true; }
    TextureCombinersHandle CreateTextureCombiners(int, const TexStage*, const PropertySheet*, bool, bool) override
    {
        // The handle is just an address that isn't null, and it is the same for every pass. A test
        // can tell from it that combiners were set, but not which pass they came from. Nothing in
        // this class reads through it.
        ++combinersMade;
        return reinterpret_cast<TextureCombinersHandle>(&combinersMade);
    }
    void SetColor(const float color[4]) override
    {
        // The base class runs first so that the shared device state stays as it would be in use;
        // the copy is only for the tests.
        GfxDeviceGLESCommon::SetColor(color);
        lastColor = Vector4f(color[0], color[1], color[2], color[3]);
    }
    void SetMaterial(const float a[4], const float d[4], const float s[4], const float e[4], float shininess) override
    {
        GfxDeviceGLESCommon::SetMaterial(a, d, s, e, shininess);
        // Counted as well as stored, because a test has to show that a pass without lighting sets
        // no material at all.
        ++materialsSet;
        lastDiffuse = Vector4f(d[0], d[1], d[2], d[3]);
    }
    void SetTextureCombiners(TextureCombinersHandle handle, const PropertySheet*) override { lastCombiners = handle; }

    int combinersMade = 0;
    int materialsSet = 0;
    Vector4f lastColor, lastDiffuse;
    TextureCombinersHandle lastCombiners = nullptr;
};

// The mode is a global because TestFogMode takes no arguments and so can't be given any state. A
// test sets it before it applies a pass.
int g_TestFogMode = 0;
int TestFogMode() { return g_TestFogMode; }

// An ES 2 context, the test device as the global device and the library started.
class ShaderRuntime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but gtest still calls TearDown, which then
        // finds a null device and an empty map and copes with both.
        ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
        device = std::make_unique<CombinerDevice>();
        // The device becomes the global one before the library starts, so that start-up and every
        // later build find this device.
        SetGfxDevice(device.get());
        InitializeLibrary();
        SetParsedShaderFinder([this](const std::string& name, int* id) -> IntShader* {
            // The id is 100 plus the position in the map, which is sorted by name: with B and C
            // kept, C gets 101, and once A is kept too it gets 102. An id is therefore not stable
            // across calls to Keep. A miss leaves the id unwritten, and a hit stays owned by the
            // map.
            auto it = shaders.find(name);
            if (it == shaders.end())
                return nullptr;
            *id = 100 + (int)std::distance(shaders.begin(), it);
            return it->second.get();
        });
    }
    void TearDown() override
    {
        // The order matters. The finder captures the fixture, so it goes first; the shaders are
        // destroyed while the device is still the global one; and the device is destroyed before
        // the GL context it was made under.
        SetParsedShaderFinder(nullptr);
        shaders.clear();
        SetGfxDevice(nullptr);
        device.reset();
        m_GL.Destroy();
    }

    // Returns a shader the caller owns, or null when none could be built. The parse tree ends with
    // this call. Errors are cleared first, so HasMessage speaks of the latest build only; a finder
    // that builds another shader in the middle of a build clears them as well.
    IntShader* Build(const std::string& text)
    {
        std::unique_ptr<ParserShader> tree;
        errors.Clear();
        return ParseShader(text.data(), text.size(), tree, errors, kRendererGLES20);
    }
    // Builds the text and keeps it under its name for fallbacks and UsePass.
    IntShader* Keep(const std::string& name, const std::string& text)
    {
        // The shader enters the map only after its build has ended, so a lookup of its name during
        // the build misses it, or finds an older shader kept under that name.
        IntShader* shader = Build(text);
        if (shader != nullptr)
            shaders[name].reset(shader);
        // The map owns the shader, so the pointer holds until the same name is kept again or
        // TearDown runs. After a failed build the result is null and an earlier entry stays in
        // place.
        return shader;
    }
    // Compares the whole text, so a message that merely contains the words doesn't count.
    bool HasMessage(const std::string& message) const
    {
        for (const ShaderErrors::Entry& e : errors.GetEntries())
            if (e.message == message)
                return true;
        return false;
    }

    std::unique_ptr<CombinerDevice> device;
    std::map<std::string, std::unique_ptr<IntShader>> shaders;
    ShaderErrors errors;

private:
    GLContextFixture m_GL;
};
} // namespace

TEST(Program, VariantsScoreByKeywordsOnAndOff)
{
    // Comes before the table because Keywords() looks up keyword indices while the cases are being
    // built.
    InitShaderKeywords();
    // The expected value is an index into the variants. A keyword that is on in both sets speaks
    // for a variant, and one that the variant has but the current set lacks speaks against it:
    // with SPOT on, SPOT alone beats SPOT with SHADOWS_OFF. Equal variants go to the one added
    // first.
    struct Case { std::vector<ShaderKeywordSet> variants; ShaderKeywordSet current; int expected; };
    const Case cases[] = {
        {{Keywords({}), Keywords({"LIGHTMAP_ON"})}, Keywords({"LIGHTMAP_ON"}), 1},
        {{Keywords({}), Keywords({"LIGHTMAP_ON"})}, Keywords({}), 0},
        {{Keywords({"SPOT", "SHADOWS_OFF"}), Keywords({"SPOT"})}, Keywords({"SPOT"}), 1},
        {{Keywords({"SPOT"}), Keywords({"SPOT"})}, Keywords({"SPOT"}), 0},
        {{Keywords({"POINT"}), Keywords({"SPOT"}), Keywords({"SPOT", "SHADOWS_SCREEN"})},
            Keywords({"SPOT", "SHADOWS_SCREEN"}), 2},
    };
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        Program* program = new Program((int)cases[c].variants.size());
        // Holds the pointers in the order of adding, so that a case's index can be compared with
        // the sub-program that GetMatchingSubProgram returns.
        std::vector<SubProgram*> added;
        for (const ShaderKeywordSet& keywords : cases[c].variants)
        {
            added.push_back(MakeSubProgram(true));
            program->AddSubProgram(added.back(), keywords);
        }
        EXPECT_EQ(added[cases[c].expected], program->GetMatchingSubProgram(cases[c].current)) << "case " << c;
        // The cached choice follows a change of keywords.
        EXPECT_EQ(added[0], program->GetMatchingSubProgram(cases[c].variants[0])) << "case " << c;
        EXPECT_TRUE(program->IsUsable());
        program->Release();
    }
}

TEST(Program, UnsupportedVariantsAreDroppedAndMakeTheProgramUnusable)
{
    Program* program = new Program(3);
    EXPECT_FALSE(program->IsUsable()); // nothing offered
    EXPECT_EQ(nullptr, program->GetMatchingSubProgram(ShaderKeywordSet()));
    // A null variant isn't held against the program: it stays unusable here, but turns usable once
    // a supported variant is added below.
    program->AddSubProgram(nullptr, ShaderKeywordSet());
    EXPECT_FALSE(program->IsUsable());
    SubProgram* kept = MakeSubProgram(true);
    // Source 2 to target 2 accounts for the mask of 1u << 2, that is 4, which is expected once the
    // other variants have been dropped.
    kept->GetChannels().Bind(2, 2);
    program->AddSubProgram(kept, Keywords({"SHADOWS_CUBE"}));
    EXPECT_TRUE(program->IsUsable());
    // One good variant isn't enough. A variant that can't run is left out of the count, which
    // stays at 1, yet it makes the whole program unusable.
    program->AddSubProgram(MakeSubProgram(false), ShaderKeywordSet());
    program->AddSubProgram(new SubProgram(), ShaderKeywordSet()); // no GPU program at all
    EXPECT_FALSE(program->IsUsable());
    EXPECT_EQ(1, program->GetSubProgramCount());
    EXPECT_EQ(1u << 2, program->GetChannelMask());
    EXPECT_TRUE(program->HasShadowVariants());
    program->Release();

    // After Init(true) there are four parameter sets, and indices 0 and 3 lead to different ones.
    // After Init(false) index 3 leads to the same set as index 0, so a caller may go on using the
    // same index in both cases.
    SubProgram four;
    four.Init(true);
    EXPECT_EQ(4u, four.GetParamSetCount());
    EXPECT_NE(&four.GetParams(0), &four.GetParams(3));
    four.Init(false);
    EXPECT_EQ(&four.GetParams(0), &four.GetParams(3));
}

TEST(ChannelAssigns, DirectOnlyWhileEveryBindingIsNatural)
{
    ChannelAssigns channels;
    EXPECT_TRUE(channels.IsDirect());
    channels.Bind(2, 2);
    EXPECT_TRUE(channels.IsDirect());
    // Bind takes the source first, so source 3 feeds target 6. The target map becomes 4 | 64 = 68
    // and the source map 4 | 8 = 12. One binding between unequal numbers is enough to end
    // IsDirect.
    channels.Bind(3, 6);
    EXPECT_FALSE(channels.IsDirect());
    EXPECT_EQ((1u << 2) | (1u << 6), channels.GetTargetMap());
    EXPECT_EQ((1u << 2) | (1u << 3), channels.GetSourceMap());
    // Unbind takes a target. With 3 to 6 gone only 2 to 2 is left, so the set is direct again.
    channels.Unbind(6);
    EXPECT_TRUE(channels.IsDirect());
    EXPECT_EQ(-1, channels.GetSourceForTarget(6));
    EXPECT_EQ((1u << 2) | (1u << 3), channels.GetSourceMap()); // unbinding keeps the source bit
}

TEST(Pass, LightModeAndOptionsFromTags)
{
    // Without a LightMode tag the lighting flag decides: on gives Vertex, off gives Always. A tag
    // overrides the flag and is matched without regard to case. An unknown value gives Always even
    // with lighting on, so it doesn't fall back to the rule for a missing tag.
    struct Case { const char* lightMode; const char* options; bool lighting; int mode; int optionBits; };
    const Case cases[] = {
        {nullptr, nullptr, true, kLightModeVertex, 0},
        {nullptr, nullptr, false, kLightModeAlways, 0},
        {"forwardbase", nullptr, false, kLightModeForwardBase, 0},
        {"ShadowCollector", "softvegetation", true, kLightModeShadowCollector, kPassOptionSoftVegetation},
        {"Sideways", nullptr, true, kLightModeAlways, 0},
    };
    for (const Case& c : cases)
    {
        Pass* pass = new Pass();
        pass->state.lighting = c.lighting;
        if (c.lightMode)
            pass->tags[GetTagID("LightMode")] = GetTagID(c.lightMode);
        if (c.options)
            pass->tags[GetTagID("RequireOptions")] = GetTagID(c.options);
        EXPECT_EQ(c.mode, pass->GetLightMode()) << (c.lightMode ? c.lightMode : "none");
        EXPECT_EQ(c.optionBits, pass->GetOptions());
        pass->Release();
    }
}

int g_InvalidLightModeErrors = 0;
void CountInvalidLightModes(LogType type, const char* format, va_list args)
{
    // vsnprintf cuts a message after 255 characters and still ends it with a zero, so the words
    // searched for must come before that point.
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    if (type == LogType_Error && std::string(text).find("Invalid lightMode") != std::string::npos)
        g_InvalidLightModeErrors++;
}

// One pass read again and again while its tags and its lighting change between
// readings: each reading answers as a fresh pass would, and an invalid mode is logged each time.
TEST(Pass, LightModeFollowsChangesBetweenReadings)
{
    Pass* pass = new Pass();
    auto setTag = [pass](const char* tag, const char* value) { pass->tags[GetTagID(tag)] = GetTagID(value); };
    // The steps build on each other, so their order can't be changed freely: each one alters the
    // pass as the step before left it. The errors field is a running total, which is why it stays
    // at 2 after the invalid value is gone.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        int mode, optionBits, errors;
    } steps[] = {
        {"no tags, lighting on", [pass] { pass->state.lighting = true; }, kLightModeVertex, 0, 0},
        {"read again", [] {}, kLightModeVertex, 0, 0},
        {"lighting off", [pass] { pass->state.lighting = false; }, kLightModeAlways, 0, 0},
        {"a light mode tag", [&] { setTag("LightMode", "ForwardBase"); }, kLightModeForwardBase, 0, 0},
        {"its value replaced", [&] { setTag("LightMode", "shadowcaster"); }, kLightModeShadowCaster, 0, 0},
        {"options added", [&] { setTag("RequireOptions", "SoftVegetation"); }, kLightModeShadowCaster,
         kPassOptionSoftVegetation, 0},
        {"an invalid value", [&] { setTag("LightMode", "Sideways"); }, kLightModeAlways, kPassOptionSoftVegetation, 1},
        {"read again, logged again", [] {}, kLightModeAlways, kPassOptionSoftVegetation, 2},
        {"the tags removed", [pass] { pass->tags.clear(); }, kLightModeAlways, 0, 2},
        {"a valid value after them", [&] { setTag("LightMode", "Vertex"); }, kLightModeVertex, 0, 2},
    };
    // The counter is global and would otherwise keep its total if the test ran again in the same
    // process.
    g_InvalidLightModeErrors = 0;
    AddLogListener(CountInvalidLightModes);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        // GetLightMode is called exactly once a step, because each reading of an invalid mode adds
        // to the error total. GetOptions adds nothing to it.
        EXPECT_EQ(step.mode, pass->GetLightMode());
        EXPECT_EQ(step.optionBits, pass->GetOptions());
        EXPECT_EQ(step.errors, g_InvalidLightModeErrors);
    }
    // Taken off before the test ends, so that messages logged by later tests don't reach the
    // counter.
    ClearLogListeners();
    pass->Release();
}

TEST(IntShader, RenderQueueNames)
{
    // The result is the named queue plus an offset: Transparent is 3000, so Transparent-100 gives
    // 2900. Case doesn't matter, and a space before the number adds it, as in 3000 + 5 = 3005.
    // Trailing letters, a sign without digits and an empty name are refused.
    struct Case { const char* text; bool ok; int queue; };
    const Case cases[] = {
        {"Geometry+1", true, 2001}, {"Transparent-100", true, 2900}, {"Overlay", true, 4000},
        {"transparent+1", true, 3001}, {"TRANSPARENT 5", true, 3005}, {"Background", true, 1000},
        {"AlphaTest", true, 2450}, {"Geometryx", false, -7}, {"Transparent+", false, -7}, {"", false, -7},
    };
    for (const Case& c : cases)
    {
        // No accepted name in the table gives -7, so finding it afterwards proves that a refused
        // name leaves the output untouched.
        int queue = -7;
        EXPECT_EQ(c.ok, ParseRenderQueueName(c.text, queue)) << c.text;
        EXPECT_EQ(c.queue, queue) << c.text;
    }
}

TEST_F(ShaderRuntime, SubShadersAreSelectedByRenderPathAndLOD)
{
    IntShader* shader = Keep("LOD", R"(Shader "LOD" {
        SubShader { LOD 300 Pass { Tags { "LightMode" = "ForwardBase" } } }
        SubShader { LOD 100 Pass { Tags { "LightMode" = "Vertex" } } Pass { Tags { "LightMode" = "ForwardBase" } } }
    })");
    ASSERT_NE(nullptr, shader);
    // The first sub-shader has only a ForwardBase pass, so the vertex path moves on to index 1
    // while the forward path stops at index 0.
    shader->SelectSubShaders();
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex(kRenderPathVertex));
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex(kRenderPathForward));
    // LOD 300 is now above the limit of 200, which rules out the first sub-shader for both paths
    // once the selection is run again.
    shader->maximumLOD = 200;
    shader->SelectSubShaders();
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex(kRenderPathVertex));
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex(kRenderPathForward));

    // One expected index per render path, with -1 for a path that no sub-shader serves. In A and B
    // the ForwardBase sub-shader is chosen for no path, because a sub-shader with a Vertex or
    // VertexLM pass stands in front of it. In C the passes without tags serve two of the paths.
    struct Case { const char* text; int active[kRenderPathCount]; };
    const Case cases[] = {
        {R"(Shader "A" { SubShader { Pass { Tags { "LightMode" = "Vertex" } } }
                         SubShader { Pass { Tags { "LightMode" = "ForwardBase" } } } })", {0, -1, -1, -1}},
        {R"(Shader "B" { SubShader { Pass { Tags { "LightMode" = "VertexLM" } } }
                         SubShader { Pass { Tags { "LightMode" = "ForwardBase" } } } })", {-1, 0, -1, -1}},
        {R"(Shader "C" { SubShader { Pass { } Pass { } } })", {0, -1, 0, -1}},
        {R"(Shader "D" { SubShader { Pass { Tags { "LightMode" = "PrePassBase" } } } })", {-1, -1, -1, 0}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<IntShader> built(Build(c.text));
        ASSERT_NE(nullptr, built) << c.text;
        built->SelectSubShaders();
        for (int path = 0; path < kRenderPathCount; ++path)
            EXPECT_EQ(c.active[path], built->GetActiveSubShaderIndex(path)) << c.text << " path " << path;
    }
}

TEST_F(ShaderRuntime, QueueAndProjectorTagsComeFromTheFirstSubShader)
{
    std::unique_ptr<IntShader> first(Build(R"(Shader "Q" {
        SubShader { Tags { "Queue" = "Transparent+1" "IgnoreProjector" = "True" } Pass { } } })"));
    ASSERT_NE(nullptr, first);
    first->SelectSubShaders();
    EXPECT_EQ(3001, first->GetRenderQueue());
    EXPECT_TRUE(first->GetIgnoreProjector());

    // The Queue tag is on the second sub-shader only, so the queue keeps the Geometry value of
    // 2000 rather than taking 4000 from Overlay.
    std::unique_ptr<IntShader> second(Build(R"(Shader "Q2" {
        SubShader { LOD 500 Pass { } } SubShader { Tags { "Queue" = "Overlay" } Pass { } } })"));
    ASSERT_NE(nullptr, second);
    second->SelectSubShaders();
    EXPECT_EQ(2000, second->GetRenderQueue());
    // With false, GetTag goes on to the second sub-shader and finds the value; with true it gives
    // -1, since the first sub-shader has no such tag. The tag name is matched without regard to
    // case.
    EXPECT_EQ(GetTagID("Overlay"), second->GetTag(GetTagID("QUEUE"), false));
    EXPECT_EQ(-1, second->GetTag(GetTagID("QUEUE"), true));

    std::unique_ptr<IntShader> bad(Build(R"(Shader "Q3" { SubShader { Tags { "Queue" = "Sideways" } Pass { } } })"));
    ASSERT_NE(nullptr, bad);
    // A queue name that can't be read leaves the shader at 2000 and doesn't make the build fail.
    bad->SelectSubShaders();
    EXPECT_EQ(2000, bad->GetRenderQueue());
}

TEST_F(ShaderRuntime, DefaultPropertiesComeFromTheDeclarations)
{
    std::unique_ptr<IntShader> shader(Build(R"(Shader "P" {
        Properties { _Color ("Tint", Color) = (1, 0.5, 0, 1) _Gloss ("Gloss", Range(0, 1)) = 0.25
                     _Offset ("Offset", Vector) = (1, 2, 3, 4) _MainTex ("Base", 2D) = "white" {} }
        SubShader { Pass { } } })"));
    ASSERT_NE(nullptr, shader);
    // The sheet belongs to the shader, so the pointer is good only while the shader lives.
    const PropertySheet* sheet = shader->GetDefaultProperties();
    ASSERT_NE(nullptr, sheet);
    int color = GetPropertyNameID("_Color");
    // Colors and vectors are both read as vectors; IsColor is what tells _Color from _Offset.
    EXPECT_TRUE(sheet->IsColor(color));
    EXPECT_EQ(0.5f, sheet->FindVector(color)->y);
    EXPECT_EQ(0.25f, *sheet->FindFloat(GetPropertyNameID("_Gloss")));
    EXPECT_FALSE(sheet->IsColor(GetPropertyNameID("_Offset")));
    // A texture property yields two entries: the texture environment under its own name, and a
    // vector under that name with _ST added.
    const TexEnv* env = sheet->FindTexEnvObject(GetPropertyNameID("_MainTex"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(kTexDim2D, env->declaredDimension);
    EXPECT_NE(nullptr, sheet->FindVector(GetPropertyNameID("_MainTex_ST")));
}

TEST_F(ShaderRuntime, FallbacksAppendAndChainsFlatten)
{
    // Kept from the end of the chain forwards, so that each fallback is in the map when it is
    // looked up. B takes over C's sub-shader and has two; A then takes over both of B's and has
    // three, with LOD 1, 2 and 3.
    ASSERT_NE(nullptr, Keep("C", R"(Shader "C" { SubShader { LOD 3 Pass { Name "CP" } } })"));
    ASSERT_NE(nullptr, Keep("B", R"(Shader "B" { SubShader { LOD 2 Pass { } } Fallback "C" })"));
    IntShader* a = Keep("A", R"(Shader "A" { SubShader { LOD 1 Pass { } } Fallback "B" })");
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(3, a->GetSubShaderCount());
    EXPECT_EQ(1, a->GetSubShader(0).lod);
    EXPECT_EQ(2, a->GetSubShader(1).lod);
    EXPECT_EQ(3, a->GetSubShader(2).lod);
    // The fallback's passes are shared, not copied.
    EXPECT_EQ(shaders["C"]->GetSubShader(0).GetPass(0), a->GetSubShader(2).GetPass(0));
    // The three references are those of C, B and A, which all hold this pass. A still lists just
    // one used shader, although its passes come from two others.
    EXPECT_EQ(3, a->GetSubShader(2).GetPass(0)->GetRefCount());
    EXPECT_EQ(1u, a->usedShaders.size());

    // Missing fallbacks and fallbacks to oneself leave the shader its own sub-shaders.
    std::unique_ptr<IntShader> missing(Build(R"(Shader "M" { SubShader { Pass { } } Fallback "Nowhere" })"));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(1, missing->GetSubShaderCount());
    std::unique_ptr<IntShader> self(Build(R"(Shader "S" { SubShader { Pass { } } Fallback "S" })"));
    ASSERT_NE(nullptr, self);
    // Falling back to oneself is reported, but the shader is still built and its fallback name is
    // emptied.
    EXPECT_TRUE(HasMessage("can't fallback to the same shader name 'S'"));
    EXPECT_TRUE(self->fallbackName.empty());
}

TEST_F(ShaderRuntime, FallbackCyclesEndAtTheShaderBeingBuilt)
{
    // X falls back to Y, whose lookup builds Y, which falls back to X again.
    const std::string x = R"(Shader "X" { SubShader { LOD 1 Pass { } } Fallback "Y" })";
    const std::string y = R"(Shader "Y" { SubShader { LOD 2 Pass { } } Fallback "X" })";
    int lookups = 0;
    // Replaces the fixture's finder with one that builds a shader when it is first asked for. It
    // refers to locals of this test, so it must not be called after the body ends; TearDown
    // removes it before anything else.
    SetParsedShaderFinder([&](const std::string& name, int* id) -> IntShader* {
        if (++lookups > 10)
            return nullptr; // a loop; the assertion below reports it
        *id = 7;
        auto it = shaders.find(name);
        if (it != shaders.end())
            return it->second.get();
        // Keep enters Y in the map only when its build is done. A second request for Y during that
        // build would start another one, and so on, which is what the limit on lookups catches.
        return name == "Y" ? Keep("Y", y) : name == "X" ? Keep("X", x) : nullptr;
    });
    std::unique_ptr<IntShader> built(Build(x));
    ASSERT_NE(nullptr, built);
    // One lookup is for Y, and at most one more is for X from inside Y's build.
    EXPECT_LE(lookups, 2);
    // X's own sub-shader and the one from Y. Y gains nothing from X, which wasn't finished when Y
    // was built.
    ASSERT_EQ(2, built->GetSubShaderCount());
    EXPECT_EQ(2, built->GetSubShader(1).lod);
}

TEST_F(ShaderRuntime, UsePassCopiesNamedPassesOrDropsTheSubShader)
{
    ASSERT_NE(nullptr, Keep("Lib/Base", R"(Shader "Lib/Base" { SubShader { Pass { Name "Base" } Pass { Name "Other" } } })"));
    // The shader's name has a slash of its own, so the last slash separates Lib/Base from BASE.
    // The pass is declared as Base but is found as BASE.
    IntShader* user = Keep("User", R"(Shader "User" { SubShader { UsePass "Lib/Base/BASE" } })");
    ASSERT_NE(nullptr, user);
    ASSERT_EQ(1, user->GetSubShaderCount());
    ASSERT_EQ(1, user->GetSubShader(0).GetPassCount());
    // Both shaders hold the same Pass object, so a change made through one shows in the other.
    EXPECT_EQ(shaders["Lib/Base"]->GetSubShader(0).GetPass(0), user->GetSubShader(0).GetPass(0));
    EXPECT_EQ(1u, user->usedShaders.size());

    // A null message means that the general one, which every case here must give, is enough. The
    // UsePass is all the sub-shader has, so losing it leaves the shader with nothing and Build
    // returns null.
    struct Case { const char* usePass; const char* message; };
    const Case cases[] = {
        {"Lib/Base/base", nullptr},  // names compare exactly
        {"Missing/BASE", nullptr},
        {"NoSlash", "UsePass: unable to separate shader/passname part in 'NoSlash'"},
        {"/BASE", "UsePass: unable to separate shader/passname part in '/BASE'"},
    };
    for (const Case& c : cases)
    {
        std::string text = std::string("Shader \"U\" { SubShader { UsePass \"") + c.usePass + "\" } }";
        EXPECT_EQ(nullptr, Build(text)) << c.usePass;
        EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card")) << c.usePass;
        if (c.message)
            EXPECT_TRUE(HasMessage(c.message)) << c.usePass;
    }
    // Fallback Off still gives no shader, but it silences the message. Build has cleared the
    // errors of the cases above, so the check sees only this build.
    std::string off = "Shader \"U\" { SubShader { UsePass \"Missing/BASE\" } Fallback Off }";
    EXPECT_EQ(nullptr, Build(off));
    EXPECT_FALSE(HasMessage("No subshaders can run on this graphics card"));

    // A shader that uses a pass of itself gets none.
    EXPECT_EQ(nullptr, Build(R"(Shader "Lib/Base" { SubShader { UsePass "Lib/Base/BASE" } })"));
}

TEST_F(ShaderRuntime, UnsupportedPassesDropOrHideTheirSubShader)
{
    // Nothing the device can run: a program variant without a GPU program.
    std::unique_ptr<IntShader> shader(Build(R"(Shader "U" {
        SubShader { Pass { Program "vp" { SubProgram "gles " { "!!GLES nothing" } } } }
        SubShader { Pass { } Pass { Tags { "LightMode" = "ShadowCaster" } Program "vp" { SubProgram "gles " { "!!GLES x" } } } }
    })"));
    ASSERT_NE(nullptr, shader);
    // The first sub-shader is dropped because its only pass can't run. The second stays, since
    // just its ShadowCaster pass can't run: it still counts 2 passes, but only 1 usable.
    ASSERT_EQ(1, shader->GetSubShaderCount());
    EXPECT_EQ(2, shader->GetSubShader(0).GetPassCount());
    EXPECT_EQ(1, shader->GetSubShader(0).GetUsablePassCount());
    EXPECT_GT(device->combinersMade, 0);
    // Every sub-shader unsupported: no shader and the warning.
    EXPECT_EQ(nullptr, Build(R"(Shader "V" { SubShader { Pass { Program "vp" { SubProgram "gles " { "!!GLES y" } } } } })"));
    EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card"));
}

TEST_F(ShaderRuntime, DefaultChannelsFollowLightingColorAndStages)
{
    std::unique_ptr<IntShader> shader(Build(R"(Shader "Ch" {
        Properties { _MainTex ("Base", 2D) = "white" {} _Env ("Env", Cube) = "" { TexGen CubeReflect } }
        SubShader {
            Pass { Lighting On SetTexture [_MainTex] { combine texture } SetTexture [_Env] { combine texture } }
            Pass { BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord } SetTexture [_MainTex] { combine texture }
                   SetTexture [_MainTex] { combine texture } SetTexture [_MainTex] { combine texture } }
        } })"));
    ASSERT_NE(nullptr, shader);
    SubShader& sub = shader->GetSubShader(0);
    // vertex, normal (lighting and the cube reflection), texcoord for the first stage only.
    const ChannelAssigns& lit = sub.GetPass(0)->channels;
    // Source 0 is the vertex, 1 the normal and 3 the texcoord; targets from 5 on are the texture
    // stages. Target 6, the second stage, has no source because the cube reflection is generated
    // and reads no texcoord.
    EXPECT_EQ(0, lit.GetSourceForTarget(1));
    EXPECT_EQ(1, lit.GetSourceForTarget(3));
    EXPECT_EQ(3, lit.GetSourceForTarget(5));
    EXPECT_EQ(-1, lit.GetSourceForTarget(6));
    // An explicit texcoord binding feeds every stage.
    const ChannelAssigns& bound = sub.GetPass(1)->channels;
    // The pass has three stages, hence targets 5 to 7. Target 4 stays without a source, as the
    // BindChannels block names only vertex and texcoord.
    for (int target : {5, 6, 7})
        EXPECT_EQ(3, bound.GetSourceForTarget(target)) << target;
    EXPECT_EQ(-1, bound.GetSourceForTarget(4));
    // The sub-shader's mask joins the sources of its passes: 0, 1 and 3 from the first, 0 and 3
    // from the second, which makes 1 | 2 | 8 = 11.
    EXPECT_EQ((1u << 0) | (1u << 1) | (1u << 3), sub.channels);
}

TEST_F(ShaderRuntime, ApplyingAPassEvaluatesItsValuesAgainstTheSheet)
{
    std::unique_ptr<IntShader> shader(Build(R"(Shader "Apply" {
        SubShader {
            Pass { Color [_Tint] }
            Pass { Color (1, [_A], 0) Lighting On Material { Diffuse [_Diffuse] } }
        } })"));
    ASSERT_NE(nullptr, shader);
    SubShader& sub = shader->GetSubShader(0);
    // The sheet leaves out _Tint on purpose, so that the first pass shows what a missing property
    // gives.
    PropertySheet sheet;
    sheet.SetFloat(GetPropertyNameID("_A"), 0.5f);
    sheet.SetVector(GetPropertyNameID("_Diffuse"), Vector4f(0.25f, 0.5f, 0.75f, 1));
    int fogEnd = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_FogEnd", &fogEnd));
    device->GetBuiltinParamValues().SetVectorParam(fogEnd, Vector4f(42, 0, 0, 0));
    // Installed after the last ASSERT of the test, so that an early return can't leave the
    // function in place for later tests.
    SetGlobalFogModeFunction(TestFogMode);

    // Values the pass can't produce here, so that the zeros found below must come from ApplyPass.
    device->lastColor = Vector4f(9, 9, 9, 9);
    g_TestFogMode = 0;
    const ChannelAssigns* channels = sub.GetPass(0)->ApplyPass(&sheet);
    EXPECT_EQ(&sub.GetPass(0)->channels, channels);
    EXPECT_EQ(0, device->lastColor.x); // _Tint is nowhere: zero
    EXPECT_EQ(0, device->lastColor.w);
    EXPECT_EQ(0, device->materialsSet); // lighting off, no vertex program
    EXPECT_EQ(sub.GetPass(0)->combiners, device->lastCombiners);
    EXPECT_EQ(kFogDisabled, device->GetFogParams().mode);

    // Changed between two passes of one shader: the mode is asked for when a pass is applied, not
    // when the shader is built.
    g_TestFogMode = kFogLinear;
    sub.GetPass(1)->ApplyPass(&sheet);
    // Red is a constant, green comes from _A in the sheet, and alpha, which the text leaves out,
    // becomes 1.
    EXPECT_EQ(1, device->lastColor.x);
    EXPECT_EQ(0.5f, device->lastColor.y);
    EXPECT_EQ(1, device->lastColor.w);
    EXPECT_EQ(1, device->materialsSet);
    EXPECT_EQ(0.75f, device->lastDiffuse.z);
    EXPECT_EQ(kFogLinear, device->GetFogParams().mode);
    EXPECT_EQ(42, device->GetFogParams().end); // the default fog values are the device's built-ins
    SetGlobalFogModeFunction(nullptr);
}
