/*
 * Renders small scenes through the camera fixture and checks the pixels and the state left behind.
 * Helpers build shaders, materials, meshes and squares in code, and the fixture remembers the
 * instance IDs of these assets so that TearDown can destroy them. The usual path is to set up a
 * camera and a square, call RenderFrame and read single pixels back from the active target. Tests
 * that need render or quality settings install them as a manager and clear that slot before
 * destroying the object. Colour space, graphics capabilities and shader keywords are global, so
 * the tests that change them put them back.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/tests/CameraTestSupport.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// The array exists for its initializers: they run during static initialization, so the classes are
// listed before a test starts. Its values are never read, hence maybe_unused.
[[maybe_unused]] const int s_Registrations[] = {
    AddTestClassRegistration(&RegisterClass<Shader>),
    AddTestClassRegistration(&RegisterClass<Material>),
    AddTestClassRegistration(&RegisterClass<Mesh>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<MeshFilter>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<MeshRenderer>),
    AddTestClassRegistration(&RegisterClass<RenderTexture>),
    AddTestClassRegistration(&RegisterClass<Skybox>),
    AddTestClassRegistration(&RegisterClass<QualitySettings>),
};

// The ES 2 device, noting the sRGB-write state of every clear.
class SRGBRecordingDevice : public GfxDeviceGLES20
{
public:
    // Only records the state and does not pass it on to the ES 2 device, so the flag shows what
    // the camera asked for last.
    void SetSRGBWrite(bool enable) override { srgb = enable; }
    void Clear(unsigned clearFlags, const float color[4], float depth, int stencil) override
    {
        // Notes the state before the real clear runs, giving one entry per clear in call order.
        clears.push_back(srgb);
        GfxDeviceGLES20::Clear(clearFlags, color, depth, stencil);
    }
    bool srgb = false;
    std::vector<bool> clears;
};

// DOUBLE multiplies the lit colour by two, which is where the factor 2 in the expected lighting
// values comes from. Cull Off keeps the winding of the square from mattering.
const char kVertexLitShader[] =
    "Shader \"Test/VertexLit\" {\n"
    " Properties { _Color (\"Main Color\", Color) = (1,1,1,1) _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    " SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Cull Off\n"
    "   Material { Diffuse [_Color] Ambient [_Color] } Lighting On\n"
    "   SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary } } }\n"
    "}\n";

// Builds a shader that ignores light and texture and outputs its _Color default. The colour is
// given in shader syntax, such as "(1,0,0,1)", and the queue decides when it draws relative to
// other materials.
std::string SolidShader(const char* name, const char* color, const char* queue)
{
    return std::string("Shader \"") + name + "\" {\n"
           " Properties { _Color (\"Main Color\", Color) = " + color + " _MainTex (\"Base\", 2D) = \"white\" {} }\n"
           " SubShader { Tags { \"Queue\" = \"" + queue + "\" } Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] combine constant } } }\n"
           "}\n";
}

class CameraDrawTest : public CameraTest
{
protected:
    void TearDown() override
    {
        // The list holds instance IDs instead of pointers, so an asset that a test has already
        // destroyed is looked up as null and skipped, not destroyed twice.
        for (int id : m_Assets)
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
        CameraTest::TearDown();
    }

    // Records both the shader and the material for TearDown. The script check is an EXPECT because
    // a fatal assertion cannot be used in a function that returns a value.
    Material& NewMaterial(const std::string& shaderText)
    {
        Shader* shader = NewTestObject<Shader>();
        m_Assets.push_back(shader->GetInstanceID());
        EXPECT_TRUE(shader->SetScript(shaderText));
        Material* material = Material::CreateMaterial(*shader, 0);
        m_Assets.push_back(material->GetInstanceID());
        return *material;
    }

    // A square of side 2 around the origin, facing the camera (which looks down +z).
    Mesh& NewSquareMesh()
    {
        Mesh* mesh = NewTestObject<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        const Vector3f corners[4] = { { -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 } };
        mesh->SetVertices(corners, 4);
        // The camera sits on the negative z side, so normals of -z face it. A directional light
        // shining along +z then hits the square head-on.
        const Vector3f towardsCamera[4] = { { 0, 0, -1 }, { 0, 0, -1 }, { 0, 0, -1 }, { 0, 0, -1 } };
        mesh->SetNormals(towardsCamera, 4);
        const int32_t triangles[6] = { 0, 2, 1, 0, 3, 2 };
        mesh->SetTriangles(triangles, 6, 0, false);
        // The bounds come from the vertices and are what culling tests, so they are calculated
        // once the vertices are set.
        mesh->RecalculateBounds();
        // As after loading: the mesh gets its device buffer.
        mesh->AwakeFromLoad(4);
        return *mesh;
    }

    // Makes a game object with its own mesh, so squares share nothing but the material passed in.
    // It stays on the default layer unless the caller moves it.
    GameObject& NewSquare(const std::string& name, const Vector3f& centre, Material& material)
    {
        Mesh* mesh = &NewSquareMesh();
        GameObject& go = NewGameObject(name);
        go.GetTransform().SetPosition(centre);
        static_cast<MeshFilter*>(AddComponent(go, ClassID(MeshFilter)))->SetSharedMesh(mesh);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(go, ClassID(MeshRenderer)));
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        return go;
    }

    // Looks down +z from (0, 0, -10) onto x from -4 to 4 and y from -2 to 2, over blue.
    Camera& NewBlueOrthographicCamera()
    {
        Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
        camera.SetClearFlags(kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
        camera.SetOrthographic(true);
        // The size is half the view's height, so 2 gives 4 units of height. The 8 x 4 target makes
        // that 8 units of width, one unit per pixel: the centre of pixel (x, y) lies at world (x -
        // 3.5, y - 1.5).
        camera.SetOrthographicSize(2);
        return camera;
    }

    // Compares red, green and blue of the active target with a tolerance of 2 steps, which absorbs
    // rounding in the colour conversion. Alpha is not checked.
    void ExpectPixel(int x, int y, int r, int g, int b, const std::string& what)
    {
        std::vector<uint8_t> pixel = ReadPixel(x, y);
        EXPECT_NEAR(r, pixel[0], 2) << what;
        EXPECT_NEAR(g, pixel[1], 2) << what;
        EXPECT_NEAR(b, pixel[2], 2) << what;
    }

    std::vector<int> m_Assets;
};
}

TEST_F(CameraDrawTest, ACameraDrawsTheRenderersItSeesOverItsClearColour)
{
    Camera& camera = NewBlueOrthographicCamera();
    Material& red = NewMaterial(SolidShader("Test/Red", "(1,0,0,1)", "Geometry"));
    Material& green = NewMaterial(SolidShader("Test/Green", "(0,1,0,1)", "Transparent"));
    // The 8 x 4 target shows x from -4 to 4 and y from -2 to 2.
    NewSquare("left", Vector3f(-3, 0, 0), red);
    // At x = 30 this square lies far outside the view, which ends at x = 4. It must be dropped by
    // the frustum, since its layer 4 is still in the camera's mask.
    GameObject& hidden = NewSquare("culled", Vector3f(30, 0, 0), red);
    hidden.SetLayer(4);
    // The transparent square draws after the opaque one it covers.
    NewSquare("front", Vector3f(-3, 1, -1), green);

    RenderFrame();
    // The red square covers x from -4 to -2 and y from -1 to 1, the green one the same x and y
    // from 0 to 2. Pixel (0, 1) is centred at (-3.5, -0.5), in red only; (1, 2) at (-2.5, 0.5), in
    // both; (1, 3) at (-2.5, 1.5), in green only; (0, 0) at (-3.5, -1.5), in neither.
    ExpectPixel(0, 1, 255, 0, 0, "red square");
    ExpectPixel(1, 2, 0, 255, 0, "green square over the red one");
    ExpectPixel(1, 3, 0, 255, 0, "green square above it");
    ExpectPixel(0, 0, 0, 0, 255, "below both");
    ExpectPixel(6, 1, 0, 0, 255, "background");
    // The two squares on the left count; the one at x = 30 does not.
    EXPECT_EQ(2u, camera.GetVisibleNodes().size());

    // A layer the camera does not see is neither culled in nor drawn.
    camera.SetCullingMask(~(1u << 0));
    RenderFrame();
    ExpectPixel(0, 1, 0, 0, 255, "default layer hidden");
}

TEST_F(CameraDrawTest, ACameraWithATargetTextureDrawsIntoItAndLendsItsSizeToRenderTextures)
{
    RenderTexture* target = NewTestObject<RenderTexture>();
    m_Assets.push_back(target->GetInstanceID());
    target->SetWidth(16);
    target->SetHeight(16);
    // Comes after the size is set, so the texture is made with 16 x 16 pixels.
    target->AwakeFromLoad(4);
    Camera& onscreen = NewCamera("screen");
    onscreen.SetClearFlags(kClearSolidColor);
    onscreen.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    Camera& offscreen = NewCamera("target");
    offscreen.SetClearFlags(kClearSolidColor);
    offscreen.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    offscreen.SetTargetTextureInstanceID(target->GetInstanceID());

    RenderFrame();
    // Pixels are read from the active render target, so null selects the back buffer here and the
    // texture is made active for the next check.
    RenderTexture::SetActive(nullptr);
    ExpectPixel(3, 2, 0, 0, 255, "the back buffer keeps the on-screen camera's colour");
    RenderTexture::SetActive(target);
    // Pixel (10, 10) exists only in the 16 x 16 texture; the 8 x 4 back buffer has no such place.
    ExpectPixel(10, 10, 0, 255, 0, "the target texture holds the other camera's colour");
    RenderTexture::SetActive(nullptr);

    // Render textures ask the current camera for its size and its grab-pass values.
    m_RenderManager->SetCurrentCamera(&onscreen);
    float width = 0, height = 0;
    ASSERT_TRUE(GetRenderTextureHost().GetCurrentCameraPixelSize(width, height));
    EXPECT_EQ(8.0F, width);
    EXPECT_EQ(4.0F, height);
    GrabPassCamera grab;
    ASSERT_TRUE(GetRenderTextureHost().GetGrabPassCamera(grab));
    EXPECT_EQ(8, grab.targetRect[2]);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(onscreen.GetProjectionMatrix()[i], grab.projection[i]);
    // With no current camera the size query must report failure instead of the last camera's size.
    m_RenderManager->SetCurrentCamera(nullptr);
    EXPECT_FALSE(GetRenderTextureHost().GetCurrentCameraPixelSize(width, height));
}

// A square facing the camera, lit head-on by a directional light of
// intensity 0.25 under the scene's ambient 0.2: the doubled vertex lighting
// gives 2 * (0.2 / 2 + 0.25) = 0.7 of white, whichever loop draws it.
TEST_F(CameraDrawTest, LightsLightTheRenderersTheyReach)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    SetManagerByIndex(ManagerContext::kRenderSettings, settings);
    // As when loaded: the built-in textures (white for the shader's default) exist.
    settings->AwakeFromLoad(0);
    Camera& camera = NewBlueOrthographicCamera();
    Material& lit = NewMaterial(kVertexLitShader);
    NewSquare("square", Vector3f(-3, 0, 0), lit);
    GameObject& sun = NewGameObject("sun");
    Light& light = *static_cast<Light*>(AddComponent(sun, ClassID(Light)));
    light.SetType(kLightDirectional);
    light.SetIntensity(0.25F);

    struct Case
    {
        int path;
        uint32_t lightMask;
        int expected;
        const char* what;
    };
    // Full light gives 0.7 * 255 = 178.5 and ambient alone gives 2 * (0.2 / 2) = 0.2, which is 51;
    // the pixel tolerance covers the rounding. The mask ~1u clears bit 0, the square's layer, so
    // the light stays in the scene but does not reach the square.
    const Case cases[] = {
        { kRenderPathVertex, ~0u, 178, "vertex-lit loop: ambient and the light" },
        { kRenderPathForward, ~0u, 178, "forward loop, vertex fallback: the same" },
        { kRenderPathForward, ~1u, 51, "the light's mask leaves the square's layer out: ambient only" },
        { kRenderPathVertex, ~1u, 51, "the same in the vertex-lit loop" },
    };
    for (const Case& c : cases)
    {
        camera.SetRenderingPath(c.path);
        light.SetCullingMask(c.lightMask);
        RenderFrame();
        ExpectPixel(0, 1, c.expected, c.expected, c.expected, c.what);
        ExpectPixel(6, 1, 0, 0, 255, std::string(c.what) + ": background");
    }
    EXPECT_TRUE(settings->GetLightManager().GetVisibleLights().empty()) << "culled lights last one camera render";

    // The light goes while the render settings are still installed, so that its removal from their
    // light manager can be checked after the next frame.
    DestroyObjectWithComponents(&sun);
    camera.SetRenderingPath(kRenderPathForward);
    RenderFrame();
    ExpectPixel(0, 1, 51, 51, 51, "a destroyed light leaves the manager");
    EXPECT_TRUE(settings->GetLightManager().GetAllLights().empty());
    // The slot is cleared first, so that no manager lookup can return the destroyed settings.
    SetManagerByIndex(ManagerContext::kRenderSettings, nullptr);
    DestroyOneObject(settings);
}

TEST_F(CameraDrawTest, AMeshDrawnForOneFrameShowsInThatFrameAndIsGoneInTheNext)
{
    Camera& camera = NewBlueOrthographicCamera();
    // Draws only what is on layer 0, where out-of-range layers end up.
    camera.SetCullingMask(1u << 0);
    Material& red = NewMaterial(SolidShader("Test/Red", "(1,0,0,1)", "Geometry"));
    Mesh& mesh = NewSquareMesh();
    Matrix4x4f left;
    left.SetTranslate(Vector3f(-3, 0, 0));

    struct Case
    {
        const char* what;
        bool withCamera;
        int layer;
    };
    // Covers both places a one-frame renderer can wait: the camera's own list and the scene's.
    // Layer 40 does not fit a 32-bit layer mask, and the square shows under a mask of bit 0 only
    // if that layer is replaced by 0.
    const Case cases[] = {
        {"camera list", true, 0},
        {"scene list", false, 0},
        {"layer 40 drawn on layer 0", false, 40},
    };
    for (const Case& c : cases)
    {
        // The list takes over the new renderer and deletes it when emptied, so the test must not
        // keep or delete it. A null camera puts it in the scene's list.
        IntermediateRenderer::AddToList(
            new IntermediateRenderer(left, &mesh, PPtr<Material>(&red), c.layer, true, true, 0),
            c.withCamera ? &camera : nullptr);
        RenderFrame();
        ExpectPixel(0, 1, 255, 0, 0, std::string(c.what) + ": drawn in its frame");
        ExpectPixel(6, 1, 0, 0, 255, std::string(c.what) + ": background");
        // What the player loop does once every camera has rendered.
        m_Scene->ClearIntermediateRenderers();
        EXPECT_TRUE(camera.GetIntermediateRenderers().empty()) << c.what;
        EXPECT_TRUE(m_Scene->GetIntermediateRenderers().empty()) << c.what;
        // Nothing is added before this frame, so a red pixel now would mean that a list still held
        // its renderer.
        RenderFrame();
        ExpectPixel(0, 1, 0, 0, 255, std::string(c.what) + ": gone in the next frame");
    }
}

namespace
{
// More than the pool's element holds, and a layer mask of its own.
class WideIntermediateRenderer : public IntermediateRenderer
{
public:
    using IntermediateRenderer::IntermediateRenderer;
    uint32_t GetLayerMask() const override { return 0xFFu; }
    // Makes the object larger than its base class, which is what the pool's element size is
    // checked against.
    char m_Extra[64] = {};
};
}

// The pool refuses an element it cannot hold: the draw gets no renderer instead of one built
// on a null element. The layer mask is the renderer's own operation.
TEST_F(CameraDrawTest, AnIntermediateRendererThePoolCannotHoldIsNotMade)
{
    Mesh& mesh = NewSquareMesh();
    // The null result must come from the allocation itself: the constructor is then skipped, and
    // no member is written through a null pointer.
    IntermediateRenderer* refused = new WideIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Material>(), 0, true, true, 0);
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(1, m_Log.Count("requested larger amount than block size!"));

    // A stack object does not go through the pool, so the same class can still be built here.
    WideIntermediateRenderer wide(Matrix4x4f::identity, &mesh, PPtr<Material>(), 3, true, true, 0);
    const IntermediateRenderer& asBase = wide;
    // Called through the base class to show that the override is used. The base class would answer
    // 1 << 3 = 8 for layer 3, not 0xFF.
    EXPECT_EQ(0xFFu, asBase.GetLayerMask());
}

TEST_F(CameraDrawTest, AnIntermediateRendererFixesItsDataAndLetsGoOfADeletedMesh)
{
    Mesh& mesh = NewSquareMesh();
    struct Case
    {
        Vector3f scale;
        uint32_t transformType;
        float invScale;
    };
    // A uniform scale of 2 is undone by an inverse scale of 1 / 2 = 0.5. A non-uniform scale has
    // no single inverse, so the value stays 1 and the transform type alone tells the cases apart.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform, 1.0F},
        {Vector3f(2, 2, 2), kUniformScaleTransform, 0.5F},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform, 1.0F},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f matrix;
        matrix.SetScale(c.scale);
        // Asks for sub-mesh 5 of a mesh that has one, which has to end as index 0. Layer 3 and no
        // shadow casting are checked below.
        IntermediateRenderer renderer(matrix, &mesh, PPtr<Material>(), 3, false, true, 5);
        const TransformInfo& info = renderer.GetTransformInfo();
        EXPECT_EQ(c.transformType, info.transformType);
        EXPECT_FLOAT_EQ(c.invScale, info.invScale);
        // The square reaches 1 unit up from its centre, so its world extent in y equals the y
        // scale: 1, 2 and 2 for the three cases.
        EXPECT_FLOAT_EQ(c.scale.y, info.worldAABB.m_Extent.y);
        EXPECT_EQ(0, renderer.GetSubMeshIndex()) << "one sub-mesh only";
        EXPECT_EQ(1u << 3, renderer.GetLayerMask());
        EXPECT_TRUE(renderer.GetIsVisibleInSceneFlag());
        EXPECT_FALSE(renderer.GetCastShadows());
    }

    IntermediateRenderers pending;
    for (int i = 0; i < 2; i++)
        pending.push_back(new IntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Material>(), 0, true, true, 0));
    // Drops the ID while the mesh still exists, since it is read from the mesh. The search always
    // finds it because NewSquareMesh added it.
    m_Assets.erase(std::find(m_Assets.begin(), m_Assets.end(), mesh.GetInstanceID()));
    DestroyOneObject(&mesh);
    // The renderers outlive their mesh here. Each must have let go of its pointer, or a later draw
    // would use a deleted mesh.
    for (BaseRenderer* renderer : pending)
        EXPECT_EQ(nullptr, static_cast<IntermediateRenderer*>(renderer)->GetMesh());
    // Deletes both renderers as well as emptying the list, so they need no entry in m_Assets.
    DeleteIntermediateRenderers(pending);
    EXPECT_TRUE(pending.empty());
}

// A camera's own enabled Skybox draws instead of the scene's skybox material.
TEST_F(CameraDrawTest, ACameraDrawsItsOwnSkyboxFirst)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    SetManagerByIndex(ManagerContext::kRenderSettings, settings);
    Material& sceneSky = NewMaterial(SolidShader("Test/SceneSky", "(1,0,0,1)", "Background"));
    Material& ownSky = NewMaterial(SolidShader("Test/OwnSky", "(0,1,0,1)", "Background"));
    settings->SetSkyboxMaterial(&sceneSky);
    Camera& camera = NewCamera("cam");
    camera.SetClearFlags(kClearSkybox);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    Skybox& skybox = *static_cast<Skybox*>(AddComponent(camera.GetGameObject(), ClassID(Skybox)));

    // The camera's skybox counts only when it is enabled and has a material; failing either, the
    // scene's red one draws. Each case sets both values, as one component serves all of them.
    const struct
    {
        bool enabled;
        Material* material;
        Material* drawn;
        int green;
        const char* what;
    } cases[] = {
        { true, &ownSky, &ownSky, 255, "an enabled skybox of the camera" },
        { false, &ownSky, &sceneSky, 0, "a disabled one" },
        { true, nullptr, &sceneSky, 0, "one without a material" },
    };
    for (const auto& c : cases)
    {
        skybox.SetEnabled(c.enabled);
        skybox.SetMaterial(c.material);
        EXPECT_EQ(c.drawn, camera.GetSkyboxMaterial()) << c.what;
        RenderFrame();
        // The sky is either pure green or pure red, so red is 255 minus green. Blue stays 0, which
        // also shows that the blue background colour is fully covered.
        ExpectPixel(4, 2, 255 - c.green, c.green, 0, c.what);
    }
    SetManagerByIndex(ManagerContext::kRenderSettings, nullptr);
    DestroyOneObject(settings);
}

TEST_F(CameraDrawTest, ASkyboxStoresItsMaterialReference)
{
    Skybox* skybox = NewTestObject<Skybox>();
    m_Assets.push_back(skybox->GetInstanceID());
    TypeTree tree;
    // Collects the names and types of the stored fields instead of values, so the layout can be
    // checked without any data.
    TypeTreeTransfer transfer(tree, 0);
    skybox->TransferVirtual(transfer);
    EXPECT_EQ("Skybox", tree.m_Type);
    ASSERT_NE(nullptr, tree.FindChild("m_Enabled")) << "a behaviour";
    ASSERT_NE(nullptr, tree.FindChild("m_CustomSkybox"));
    EXPECT_EQ("PPtr<Material>", tree.FindChild("m_CustomSkybox")->m_Type);
    EXPECT_EQ(45, skybox->GetClassID());
}

// The camera's own replacement shader draws every material in its place.
TEST_F(CameraDrawTest, ACamerasReplacementShaderDrawsTheScene)
{
    Camera& camera = NewBlueOrthographicCamera();
    NewSquare("square", Vector3f(-3, 0, 0), NewMaterial(SolidShader("Test/Red", "(1,0,0,1)", "Geometry")));
    // It reads no property: the materials' sheets are what it draws with.
    Material& replacement = NewMaterial("Shader \"Test/Replacement\" { SubShader { Pass { Cull Off\n"
                                        " SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } } }\n");
    // Only the shader of the helper material is used; the square keeps its own red material, which
    // is why clearing the replacement brings red back.
    camera.SetReplacementShader(replacement.GetShader(), "");
    RenderFrame();
    ExpectPixel(0, 1, 0, 255, 0, "the square in the replacement shader");
    ExpectPixel(6, 1, 0, 0, 255, "background");
    camera.SetReplacementShader(nullptr, "");
    RenderFrame();
    ExpectPixel(0, 1, 255, 0, 0, "the square's own shader again");
}

// The clear writes sRGB when the target it draws into asks for it.
TEST_F(CameraDrawTest, TheClearWritesSRGBAsItsTargetAsks)
{
    SRGBRecordingDevice* device = new SRGBRecordingDevice;
    // The fixture's pointer owns the device. The raw pointer is kept to read what the device
    // recorded.
    m_Device.reset(device);
    SetGfxDevice(device);
    const struct
    {
        int colorSpace;
        bool target, targetSRGB;
        bool expected;
        const char* what;
    } cases[] = {
        { kLinearColorSpace, true, true, true, "an sRGB render texture" },
        { kLinearColorSpace, true, false, false, "a plain render texture" },
        { kLinearColorSpace, false, false, true, "the back buffer in linear space" },
        { kGammaColorSpace, false, false, false, "the back buffer in gamma space" },
    };
    for (const auto& c : cases)
    {
        SetActiveColorSpace(c.colorSpace);
        Camera& camera = NewCamera("cam");
        camera.SetClearFlags(kClearSolidColor);
        if (c.target)
        {
            RenderTexture* target = NewTestObject<RenderTexture>();
            m_Assets.push_back(target->GetInstanceID());
            target->SetWidth(16);
            target->SetHeight(16);
            // This device's HDR format is its default one, which is never sRGB.
            target->SetColorFormat(kRTFormatARGB4444);
            target->SetSRGB(c.targetSRGB);
            // Checked before the frame because a format without sRGB support would drop the
            // request and make the case meaningless.
            ASSERT_EQ(c.targetSRGB, target->GetSRGB()) << c.what;
            target->AwakeFromLoad(4);
            camera.SetTargetTextureInstanceID(target->GetInstanceID());
        }
        // Discards earlier clears, so that the single entry expected below belongs to this case's
        // camera.
        device->clears.clear();
        RenderFrame();
        // An ASSERT, since clears[0] must not be read when nothing was recorded.
        ASSERT_EQ(1u, device->clears.size()) << c.what;
        EXPECT_EQ(c.expected, device->clears[0]) << c.what;
        EXPECT_FALSE(device->srgb) << c.what << ": off after the camera";
        // Each case makes its own camera. Left alive, it would render in the next case too and add
        // a second clear.
        DestroyObjectWithComponents(&camera.GetGameObject());
        RenderTexture::SetActive(nullptr);
    }
    SetActiveColorSpace(kGammaColorSpace);
}

TEST_F(CameraDrawTest, ClearsAddTheirTimeToTheDeviceStatistic)
{
    const struct
    {
        unsigned clearFlags;
        bool counted;
    } cases[] = { { kClearSolidColor, true }, { kClearDepthOnly, true }, { kClearNothing, false } };
    for (const auto& c : cases)
    {
        // Without the reset, time counted in an earlier case would still be there, and the last
        // case, which clears nothing, would fail.
        m_Device->ResetFrameStats();
        ClearWithSkybox(c.clearFlags, Rectf(0, 0, 8, 4), ColorRGBAf(0, 0, 0, 1), false, 1.0F, 0);
        EXPECT_EQ(c.counted, m_Device->GetFrameStats().counters.clearTime > 0) << c.clearFlags;
    }
}

// Without render textures there are no depth textures, so soft particles stay off.
TEST_F(CameraDrawTest, SoftParticlesNeedDepthTexturesTheDeviceCanMake)
{
    if (!gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] || gGraphicsCaps.shaderCaps < 20)
        GTEST_SKIP() << "no depth render textures on this device";
    QualitySettings* quality = NewTestObject<QualitySettings>();
    SetManagerByIndex(ManagerContext::kQualitySettings, quality);
    // Setting the flag needs at least one level to exist. The loop then sets it on all of them, so
    // it does not matter which level is current.
    if (quality->GetLevelCount() == 0)
        quality->GetLevelsForEditing().emplace_back();
    for (QualitySetting& level : quality->GetLevelsForEditing())
        level.softParticles = true;
    Camera& camera = NewCamera("cam");
    camera.SetDepthTextureMode(1);
    const int keyword = GetShaderKeywordIndex("SOFTPARTICLES_ON");
    // Keeps a full copy, because the loop edits the global capabilities that other tests read as
    // well.
    const GraphicsCaps saved = gGraphicsCaps;
    for (bool renderTextures : { true, false })
    {
        gGraphicsCaps.hasRenderToTexture = renderTextures;
        RenderFrame();
        // The second pass must turn the keyword off again after the first has turned it on, so a
        // stale keyword would fail here.
        EXPECT_EQ(renderTextures, GetCurrentShaderKeywords().IsEnabled(keyword)) << renderTextures;
    }
    gGraphicsCaps = saved;
    // Shader keywords are global, so this one is switched off whatever the last frame left.
    GetCurrentShaderKeywords().Disable(keyword);
    SetManagerByIndex(ManagerContext::kQualitySettings, nullptr);
    DestroyOneObject(quality);
}
