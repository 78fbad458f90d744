/*
 * Checks how lights are ranked, culled, split per object and handed to the shaders, and how fog,
 * lightmap, LOD fade and shadow state reach the keyword set. The light manager lives inside a
 * RenderSettings object that the fixture registers, so lights, culling and selection in a test
 * work on the same manager. The selection tests create lights, build a visible node, cull, and
 * only then select, because selection works from the culled result. The set-up tests skip that
 * path: they fill a light record or coefficient array by hand, call the set-up function, and read
 * back the device's built-in vectors and the current keywords.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Owns the RenderSettings for one test. Light helpers go through Manager(), so they work only
// between SetUp and TearDown.
class LightingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The settings are registered before the camera or a light is created, so that whatever
        // looks up the render settings slot finds this test's instance.
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerByIndex(ManagerContext::kRenderSettings, m_Settings);
        m_Camera = &NewCamera("cam", Vector3f(0, 0, -10));
    }

    void TearDown() override
    {
        // The base tear-down runs while the settings are still registered and alive. The slot is
        // then emptied before the object is destroyed, so the manager table never holds a dangling
        // pointer.
        CameraTest::TearDown();
        SetManagerByIndex(ManagerContext::kRenderSettings, nullptr);
        DestroyOneObject(m_Settings);
    }

    LightManager& Manager() { return m_Settings->GetLightManager(); }

    Light& NewLight(int type, float intensity, const Vector3f& position = Vector3f(0, 0, 0), int renderMode = 0)
    {
        GameObject& go = NewGameObject("light");
        go.GetTransform().SetPosition(position);
        Light& light = *static_cast<Light*>(AddComponent(go, ClassID(Light)));
        light.SetType(type);
        light.SetIntensity(intensity);
        light.SetRenderMode(renderMode);
        // Type, intensity and render mode are set first because UpdateMainLight ranks the light by
        // them. A test that changes the intensity later has to call UpdateMainLight again itself.
        light.TransformChanged();
        Manager().UpdateMainLight(&light);
        return light;
    }

    // The visible record of a unit box at the position on layer 0.
    VisibleNode NodeAt(const Vector3f& position)
    {
        TestRenderer& renderer = NewRenderer("object", position);
        VisibleNode node;
        // Only the TransformInfo part of the node is copied from the renderer; the renderer
        // pointer is filled in separately below.
        static_cast<TransformInfo&>(node) = renderer.GetTransformInfo();
        node.renderer = &renderer;
        return node;
    }

    void Cull()
    {
        // Drops the result of an earlier cull first, so that a test can cull repeatedly as its
        // lights change.
        Manager().EndCullLights();
        LightCullingParameters parameters;
        CalculateLightCullingParameters(*m_Camera, parameters);
        Manager().CullLights(parameters);
    }

    const Vector4f& BuiltinVector(const char* name)
    {
        // The name lookup needs the name maps, which are built on first use. The returned
        // reference reads the device's live values, so it shows whatever the latest set-up call
        // wrote.
        if (!AreBuiltinParamNameMapsInitialized())
            InitBuiltinParamNameMaps();
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return m_Device->GetBuiltinParamValues().GetVectorParam(index);
    }

    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
};

// Turns light pointers into their creation order so that expectations can be written as small
// numbers. A light that is not in the list gives the list's size, an index no expectation
// contains.
std::vector<int> IndicesOf(Light* const* lights, int count, const std::vector<Light*>& all)
{
    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(int(std::find(all.begin(), all.end(), lights[i]) - all.begin()));
    return indices;
}
} // namespace

TEST_F(LightingTest, TheMainLightIsTheBrightestDirectionalLightFirstOfferedOnATie)
{
    Light& first = NewLight(kLightDirectional, 1);
    Light& second = NewLight(kLightDirectional, 1);
    // The point light is the brightest at 5 but cannot become the main light, as only directional
    // lights compete.
    NewLight(kLightPoint, 5);
    EXPECT_EQ(&first, Manager().GetMainLight()) << "equal importance keeps the first";
    second.SetIntensity(2);
    Manager().UpdateMainLight(&second);
    EXPECT_EQ(&second, Manager().GetMainLight());
    // The current main light drops from 2 to 0.5. Comparing it with itself would keep it, so the
    // manager has to look at the other lights again and finds the first one at 1.
    second.SetIntensity(0.5F);
    Manager().UpdateMainLight(&second);
    EXPECT_EQ(&first, Manager().GetMainLight()) << "a weakened main light is recomputed from every light";
    Light& unimportant = NewLight(kLightDirectional, 8, Vector3f(0, 0, 0), 2);
    EXPECT_EQ(&first, Manager().GetMainLight()) << "not-important lights never become main";
    // This leaves the second light at 0.5 and the not-important one at 8; the dimmer light wins
    // because render mode 2 rules the other out.
    DestroyObjectWithComponents(&first.GetGameObject());
    EXPECT_EQ(&second, Manager().GetMainLight()) << "removing the main light recomputes it";
    EXPECT_NE(&unimportant, Manager().GetMainLight());
}

TEST_F(LightingTest, LightFadeFactorBlendsBetweenItsNeighbours)
{
    // For index 1 the fade is the light's lead over the next one, divided by the span between its
    // two neighbours plus 0.001: (6 - 2) / (10 - 2 + 0.001) = 4 / 8.001. The first and last
    // entries lack a neighbour on one side and get no fade.
    const ForwardLightCandidate candidates[] = { { nullptr, 10, true }, { nullptr, 6, true }, { nullptr, 2, true } };
    // With the first light at 1010 the same formula would give 4 / 1008.001, about 0.004, and the
    // function reports no fade instead.
    const ForwardLightCandidate far[] = { { nullptr, 1010, true }, { nullptr, 6, true }, { nullptr, 2, true } };
    struct Case
    {
        const ForwardLightCandidate* candidates;
        int index;
        bool ok;
        float fade;
    };
    const Case cases[] = {
        { candidates, 1, true, 4.0F / 8.001F },
        { candidates, 0, false, 0 },
        { candidates, 2, false, 0 },
        { far, 1, false, 0 },
    };
    for (const Case& c : cases)
    {
        // Starts outside the range of a real fade, so a call that returns true without writing a
        // value fails the check.
        float fade = -1;
        EXPECT_EQ(c.ok, LightFadeFactor(c.candidates, 3, c.index, fade)) << c.index;
        if (c.ok)
            EXPECT_NEAR(c.fade, fade, 1e-6F);
    }
}

// Being listed and being on screen are separate results. A light outside the view stays listed
// with onScreen false, since it may still matter to objects, while an empty culling mask removes
// it from the list altogether.
TEST_F(LightingTest, CullingKeepsLightsThatCanReachTheViewAndMarksThoseOnScreen)
{
    Light& sun = NewLight(kLightDirectional, 1);
    Light& front = NewLight(kLightPoint, 1, Vector3f(0, 0, 5));
    Light& behind = NewLight(kLightPoint, 1, Vector3f(0, 0, -40));
    Light& masked = NewLight(kLightPoint, 1, Vector3f(0, 0, 5));
    masked.SetCullingMask(0);
    Light& spot = NewLight(kLightSpot, 1, Vector3f(0, 0, 5000));
    Cull();
    struct Expected
    {
        Light* light;
        bool listed;
        bool onScreen;
        const char* what;
    };
    const Expected expected[] = {
        { &sun, true, true, "directional" },
        { &front, true, true, "point in front" },
        { &behind, true, false, "point behind the camera" },
        { &masked, false, false, "empty culling mask" },
        { &spot, true, false, "spot beyond the far plane" },
    };
    // Each light is searched for by pointer, so the test does not depend on the order of the
    // visible list.
    for (const Expected& e : expected)
    {
        const VisibleLight* found = nullptr;
        for (const VisibleLight& visible : Manager().GetVisibleLights())
            if (visible.light == e.light)
                found = &visible;
        EXPECT_EQ(e.listed, found != nullptr) << e.what;
        if (found)
            EXPECT_EQ(e.onScreen, found->onScreen) << e.what;
    }
    Manager().EndCullLights();
    EXPECT_TRUE(Manager().GetVisibleLights().empty());
}

TEST_F(LightingTest, ForwardSelectionSplitsLightsIntoPixelVertexAndSphericalHarmonics)
{
    struct Case
    {
        const char* what;
        // All lights sit at the object's own position, so distance does not change the ranking.
        std::vector<float> intensities;   // point lights at the object, importance = intensity
        // May be shorter than the intensities; the lights without an entry get mode 0. Mode 1
        // marks a light as important, which makes it per-pixel even when it is dimmer than the
        // others.
        std::vector<int> renderModes;
        int pixelLightCount;
        bool lightmapped;
        bool noAddLights;
        std::vector<int> pixel;
        std::vector<int> vertex;
        // A value of 1 means the last pixel light is at full strength. In the fading case light 1
        // appears in both lists: its per-pixel share is 4 / 8.001, and its vertex copy supplies
        // the rest.
        float pixelFade;
    };
    const Case cases[] = {
        { "one pixel light: the brightest; no fade at index 0", { 9, 5, 1 }, {}, 1, false, false, { 0 }, { 1, 2 }, 1 },
        { "no pixel lights: all vertex", { 9, 5, 1 }, {}, 0, false, false, {}, { 0, 1, 2 }, 1 },
        { "important lights are per-pixel even at count 0", { 5, 9 }, { 1, 0 }, 0, false, false, { 0 }, { 1 }, 1 },
        { "two pixel lights, the second fading into a vertex light", { 10, 6, 2 }, {}, 2, false, false, { 0, 1 },
          { 1, 2 }, 4.0F / 8.001F },
        { "no add pass: no pixel lights", { 10, 6, 2 }, {}, 2, false, true, {}, { 0, 1, 2 }, 1 },
        { "lightmapped objects drop vertex and SH lights", { 9, 5, 1 }, {}, 0, true, false, {}, {}, 1 },
        { "a fifth vertex light goes to SH", { 9, 8, 7, 6, 5 }, {}, 0, false, false, {}, { 0, 1, 2, 3 }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Light*> lights;
        for (size_t i = 0; i < c.intensities.size(); ++i)
            lights.push_back(&NewLight(kLightPoint, c.intensities[i], Vector3f(0, 0, 0),
                                       i < c.renderModes.size() ? c.renderModes[i] : 0));
        VisibleNode node = NodeAt(Vector3f(0, 0, 0));
        Cull();
        // Selection appends a record to the block and returns its offset, so the record is looked
        // up only after the call has finished writing.
        LightRecordBlock block;
        LightCandidates scratch;
        size_t offset = SelectForwardLights(Manager(), node, c.lightmapped, false, false, c.pixelLightCount,
                                            c.noAddLights, ColorRGBAf(0.1F, 0.2F, 0.3F, 1), block, scratch);
        const ForwardLightRecord& record = GetForwardLightRecord(block, offset);
        EXPECT_EQ(c.pixel, IndicesOf(record.GetLights(), record.pixelLightCount, lights));
        EXPECT_EQ(c.vertex, IndicesOf(record.GetVertexLights(), record.vertexLightCount, lights));
        EXPECT_NEAR(c.pixelFade, record.pixelFade, 1e-5F);
        EXPECT_EQ(nullptr, record.mainLight);
        // True only for the last case: five lights, no lightmap and no pixel lights. Four lights
        // fill the vertex slots and the fifth, with intensity 5, is added to the harmonics.
        bool extraSH = c.intensities.size() > 4 && !c.lightmapped && c.pixelLightCount == 0;
        // The factor 3.5449078 is 2 * sqrt(pi), the inverse of the constant basis term 0.28209478.
        // A red ambient of 0.1 is therefore stored as about 0.3545, and SetSHConstants scales it
        // back to 0.1.
        if (extraSH)
            EXPECT_GT(record.sh[0], 0.1F * 3.5449078F) << "the fifth light adds to the ambient term";
        else
            EXPECT_NEAR(0.1F * 3.5449078F, record.sh[0], 1e-5F) << "the ambient alone in coefficient 0";
        EXPECT_TRUE(scratch.empty()) << "the scratch block is restored";
        // The manager outlives the case, so lights left here would join the next case's selection
        // and shift its indices.
        for (Light* light : lights)
            DestroyObjectWithComponents(&light->GetGameObject());
    }
}

TEST_F(LightingTest, DirectionalLightsBecomeTheMainLightOrSphericalHarmonics)
{
    Light& sun = NewLight(kLightDirectional, 2);
    Light& moon = NewLight(kLightDirectional, 1);
    VisibleNode node = NodeAt(Vector3f(0, 0, 0));
    Cull();
    // The same block serves both selections below. It is cleared in between, so the first record
    // must not be read after that point.
    LightRecordBlock block;
    LightCandidates scratch;
    // The ambient colour is black, so anything found in the harmonics comes from the moon. The
    // pixel light count of 0 does not stop the sun from becoming the main light.
    const ForwardLightRecord& record = GetForwardLightRecord(
        block, SelectForwardLights(Manager(), node, false, false, false, 0, false, ColorRGBAf(0, 0, 0, 1), block, scratch));
    EXPECT_EQ(&sun, record.mainLight);
    EXPECT_EQ(0, record.pixelLightCount + record.vertexLightCount) << "a directional light is never a vertex light";
    // The moon shines down +z (towards it is -z): coefficient 2 carries z.
    EXPECT_LT(record.sh[2 * 3], 0.0F);
    EXPECT_NE(&moon, record.mainLight);

    // The vertex fallback takes every light as a vertex light, the brightest first.
    block.clear();
    const ForwardLightRecord& fallback = GetForwardLightRecord(
        block, SelectForwardLights(Manager(), node, false, false, true, 4, false, ColorRGBAf(0, 0, 0, 1), block, scratch));
    EXPECT_EQ(2, fallback.vertexLightCount);
    EXPECT_EQ(&sun, fallback.GetVertexLights()[0]);
    EXPECT_EQ(nullptr, fallback.mainLight);
}

// Runs three set-ups in a row on the same device and keyword set, so each one must also switch off
// what the one before it left on.
TEST_F(LightingTest, ForwardBaseSetUpWritesTheVertexLightsAndMainLight)
{
    Light& lamp = NewLight(kLightPoint, 1, Vector3f(1, 2, 3));
    lamp.SetRange(5);
    Light& sun = NewLight(kLightDirectional, 0.5F);
    // The record is a header followed by its light pointers in the same memory, so the buffer has
    // room for the header plus one pointer.
    std::vector<uint8_t> storage(sizeof(ForwardLightRecord) + sizeof(Light*));
    ForwardLightRecord& record = *reinterpret_cast<ForwardLightRecord*>(storage.data());
    std::memset(&record, 0, sizeof(record));
    record.vertexLightCount = 1;
    record.pixelFade = 0.25F;
    record.vertexFade = 1;
    // Pixel lights come first in the pointer array. With a pixel light count of 0 from the memset,
    // entry 0 is already the first vertex light.
    record.GetLights()[0] = &lamp;

    SetupForwardBaseLights(record);
    // The pixel fade is 0.25, so the vertex copy gets the remaining 1 - 0.25 = 0.75. Vertex light
    // colours are also doubled, unlike the main light colour checked further down.
    EXPECT_FLOAT_EQ(2 * 1 * 0.75F, BuiltinVector("orvex_LightColor0").x) << "the copied light fades in";
    EXPECT_FLOAT_EQ(0, BuiltinVector("orvex_LightColor1").x);
    EXPECT_FLOAT_EQ(1, BuiltinVector("orvex_4LightPosX0").x);
    EXPECT_FLOAT_EQ(3, BuiltinVector("orvex_4LightPosZ0").x);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), BuiltinVector("orvex_4LightAtten0")) << "25 / 5^2 in slot 0, 1 in the empty ones";
    EXPECT_TRUE(GetCurrentShaderKeywords().IsEnabled(kKeywordVertexLightOn));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), BuiltinVector("_LightColor0")) << "no main light";

    record.vertexLightCount = 0;
    record.mainLight = &sun;
    SetupForwardBaseLights(record);
    EXPECT_FALSE(GetCurrentShaderKeywords().IsEnabled(kKeywordVertexLightOn));
    EXPECT_EQ(Vector4f(0.5F, 0.5F, 0.5F, 0.5F), BuiltinVector("_LightColor0"));
    // The fourth component tells shaders how to read the vector: 0 for a direction, as here, and 1
    // for a position, as for the lamp below.
    EXPECT_EQ(Vector4f(0, 0, -1, 0), BuiltinVector("_WorldSpaceLightPos0")) << "towards the light";
    EXPECT_TRUE(GetCurrentShaderKeywords().IsEnabled(kKeywordDirectional));
    EXPECT_FALSE(GetCurrentShaderKeywords().IsEnabled(kKeywordPoint));

    // The second argument scales the colour: intensity 1 times 0.5 gives 0.5 in each channel.
    SetupForwardAddLight(lamp, 0.5F);
    EXPECT_EQ(Vector4f(1, 2, 3, 1), BuiltinVector("_WorldSpaceLightPos0"));
    EXPECT_EQ(Vector4f(0.5F, 0.5F, 0.5F, 0.5F), BuiltinVector("_LightColor0"));
    EXPECT_TRUE(GetCurrentShaderKeywords().IsEnabled(kKeywordPoint));
    EXPECT_FALSE(GetCurrentShaderKeywords().IsEnabled(kKeywordDirectional));
    Matrix4x4f matrix;
    ASSERT_TRUE(ComputeLightMatrix(lamp, lamp.GetWorldToLocalMatrix(), matrix));
    // The matrix moves the light to the origin and divides by its range of 5. The light's own
    // position maps to 0, and a point one unit along x maps to 1 / 5 = 0.2.
    EXPECT_NEAR(0.0F, (matrix.MultiplyPoint3(Vector3f(1, 2, 3))).x, 1e-6F);
    EXPECT_NEAR(0.2F, (matrix.MultiplyPoint3(Vector3f(2, 2, 3))).x, 1e-6F) << "one unit is a fifth of the range";
    EXPECT_FALSE(ComputeLightMatrix(sun, sun.GetWorldToLocalMatrix(), matrix)) << "directional without cookie";
}

TEST_F(LightingTest, SphericalHarmonicsConstantsFollowTheBasis)
{
    // Nine coefficients of three channels each, stored as coefficient * 3 + channel. The three
    // values differ in both coefficient and channel, so a mixed-up stride or channel order lands
    // in the wrong vector.
    float sh[27] = {};
    sh[0] = 1;        // L0 red
    sh[3 * 2 + 1] = 2;  // L2 green
    sh[3 * 8 + 2] = 4;  // L8 blue
    SetSHConstants(sh);
    EXPECT_FLOAT_EQ(0.28209478F, BuiltinVector("orvex_SHAr").w);
    EXPECT_FLOAT_EQ(0.32573497F * 2, BuiltinVector("orvex_SHAg").z);
    // The last coefficient has a vector of its own: 0.13656855 * 4 in blue, nothing in red and
    // green, and a constant 1 in the fourth component.
    EXPECT_EQ(Vector4f(0, 0, 0.13656855F * 4, 1), BuiltinVector("orvex_SHC"));
}

TEST_F(LightingTest, RenderSettingsSetFogLightmapAndLODKeywords)
{
    m_Settings->SetFogMode(2);
    m_Settings->SetFogDensity(0.5F);
    EXPECT_EQ(0, m_Settings->GetActiveFogMode()) << "fog off hands mode 0 to the device";
    EXPECT_EQ(Vector4f(0.5F, 0.5F, 0.5F, 0.5F), BuiltinVector("orvex_FogDensity")) << "the vectors are still written";
    // While fog is off the factor is 0 at a distance of 2, even though a mode and a density are
    // set.
    EXPECT_FLOAT_EQ(0.0F, m_Settings->CalcFogFactor(2));
    m_Settings->SetUseFog(true);
    EXPECT_EQ(2, m_Settings->GetActiveFogMode());
    // Mode 2 is plain exponential fog: 1 - exp(-0.5 * 2) = 1 - exp(-1), about 0.632.
    EXPECT_FLOAT_EQ(1.0F - std::exp(-1.0F), m_Settings->CalcFogFactor(2));

    ShaderKeywordSet& keywords = GetCurrentShaderKeywords();
    // No lightmap is bound for index 255 with null settings, and the call has to select the off
    // variants of both keyword groups rather than leave the previous choice standing.
    EXPECT_FALSE(SetupLightmaps(nullptr, 255, Vector4f(1, 1, 0, 0), true));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordLightmapOff));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordDirLightmapOff));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordLightmapOn));

    int lodFade = GetShaderKeywordIndex("ENABLE_LOD_FADE");
    SetLODFade(*m_Device, 0.5F, 2.0F);
    EXPECT_TRUE(keywords.IsEnabled(lodFade));
    EXPECT_EQ(Vector4f(0, 0, 0.5F, 2.0F), BuiltinVector("orvex_Scale"));
    // A fade of 0.999 counts as fully shown, so the keyword is switched off again instead of
    // keeping the fading shader variant.
    SetLODFade(*m_Device, 0.999F, 1.0F);
    EXPECT_FALSE(keywords.IsEnabled(lodFade));

    // Switched on by hand first, so that the check below proves the call clears it.
    keywords.Enable(kKeywordShadowsScreen);
    SetNoShadowsKeywords();
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsOff));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsScreen));
}
