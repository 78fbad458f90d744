// Halos, flares, image filters and depth textures of cameras, drawn on a real
// ES 2 device into a 64 x 64 target with the built-in shaders, checked by
// pixels. With ORVEX_EFFECTS_FRAMES set to a folder the drawn frames are
// also written there as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFunctions.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/GrabPass.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/defaultresources/DefaultResourcesFixture.h"

namespace
{
// Class IDs must differ between registered classes, so the probe takes 217 and RayRecorder below
// takes the next number, 218. A further test class needs a number of its own.
enum
{
    ClassID_PostRenderProbe = 217
};

// Runs a hook when its camera sends "OnPostRender".
class PostRenderProbe : public Component
{
    REGISTER_DERIVED_CLASS(PostRenderProbe, Component)
public:
    PostRenderProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(ClassID(PostRenderProbe), kOnPostRender, [](Object* receiver, int, MessageData&) {
            // A copy: the hook may destroy the probe with its camera.
            const std::function<void()> hook = static_cast<PostRenderProbe*>(receiver)->m_Hook;
            // A probe without a hook does nothing, because calling an empty std::function would
            // throw. Cases add the probe first and set m_Hook afterwards, so an empty hook is a
            // normal state.
            if (hook)
                hook();
        }, 0);
    }
    static void CleanupClass() {}
    std::function<void()> m_Hook;
};
IMPLEMENT_CLASS(PostRenderProbe)

[[maybe_unused]] const int s_Registrations[] = {
    AddTestClassRegistration(&RegisterClassWithCallbacks<Camera>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<Renderer>),
    AddTestClassRegistration(&RegisterClass<RenderManager>),
    AddTestClassRegistration(&RegisterClass<Scene>),
    AddTestClassRegistration(&RegisterClass<Shader>),
    AddTestClassRegistration(&RegisterClass<Material>),
    AddTestClassRegistration(&RegisterClass<Texture2D>),
    AddTestClassRegistration(&RegisterClass<Cubemap>),
    AddTestClassRegistration(&RegisterClass<Texture3D>),
    AddTestClassRegistration(&RegisterClass<RenderTexture>),
    AddTestClassRegistration(&RegisterClass<Mesh>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<MeshFilter>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<MeshRenderer>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<Light>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<RenderSettings>),
    AddTestClassRegistration(&RegisterClass<ScriptMapper>),
    AddTestClassRegistration(&RegisterClass<HaloManager>),
    AddTestClassRegistration(&RegisterClass<Halo>),
    AddTestClassRegistration(&RegisterClass<HaloLayer>),
    AddTestClassRegistration(&RegisterClass<Flare>),
    AddTestClassRegistration(&RegisterClass<FlareLayer>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<PostRenderProbe>),
};

// Width and height of the target and of the window rectangle. The pixel positions in the cases are
// worked out from it: 32 is the centre, and with the 60 degree camera one unit at depth 5 spans 32
// / (5 tan 30 degrees), about 11 pixels.
const int kSize = 64;

enum
{
    ClassID_RayRecorder = 218
};

// Stands in for the physics manager: records each ray and answers with the set result.
class RayRecorder : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RayRecorder, GlobalGameManager)
public:
    RayRecorder(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // The ray is recorded before the answer is chosen, so misses are recorded as well. A hit
    // returns the recorder itself, which serves as a non-null object without needing a real
    // collider.
    Object* Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, int layerMask) override
    {
        rays.push_back({ origin, direction, maxDistance, layerMask });
        return hits ? this : nullptr;
    }
    struct Ray
    {
        Vector3f origin, direction;
        float distance;
        int layerMask;
    };
    // Grows with each call and is not cleared here, so a case that wants the newest ray reads the
    // back. A reference into it may dangle after the next Raycast.
    std::vector<Ray> rays;
    bool hits = false;
};
IMPLEMENT_CLASS(RayRecorder)
[[maybe_unused]] const int s_RayRecorder = AddTestClassRegistration(&RegisterClass<RayRecorder>);

// What the filters of a frame were handed, in call order.
struct FilterCall
{
    Object* component;
    RenderTexture* source;
    RenderTexture* destination;
};
// The filter callbacks are free functions and cannot reach the fixture, so their record lives at
// file scope. It adds up over frames: a case that checks one frame out of several clears it first,
// and TearDown clears it for the next case.
std::vector<FilterCall> s_FilterCalls;
// Set by ImageFilterTest::SetUp and null in the other fixtures. TearDown resets it because the
// material is destroyed there with the other assets.
Material* s_TintMaterial = nullptr;

// Records its arguments and then copies source to destination through the tint material, which
// multiplies red by 0.5 and leaves green and blue as they are. A red of 255 becomes about 128
// after one run and about 32 after three.
void TintFilter(Object* component, RenderTexture* source, RenderTexture* destination)
{
    s_FilterCalls.push_back({ component, source, destination });
    ImageFilters::Blit(source, destination, s_TintMaterial, -1, true);
}

// Writes nothing, as a filter script does whose OnRenderImage threw before its blit.
void SilentFilter(Object* component, RenderTexture* source, RenderTexture* destination)
{
    s_FilterCalls.push_back({ component, source, destination });
}

// Builds a shader that ignores its texture and puts out one constant colour. The colour is written
// into the text as the property's default, so a material made from it needs no further set-up. The
// queue name decides whether the geometry is drawn before or after the opaque filters.
std::string SolidShader(const char* name, const char* color, const char* queue)
{
    return std::string("Shader \"") + name + "\" {\n"
           " Properties { _Color (\"Main Color\", Color) = " + color + " _MainTex (\"Base\", 2D) = \"white\" {} }\n"
           " SubShader { Tags { \"Queue\" = \"" + queue + "\" \"RenderType\" = \"Opaque\" }\n"
           "  Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] combine constant } } }\n"
           "}\n";
}

// A full-screen filter pass: the source times the colour.
const char kTintFilterShader[] =
    "Shader \"Test/TintFilter\" {\n"
    " Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (0.5,1,1,1) }\n"
    " SubShader { Pass { Cull Off ZWrite Off ZTest Always\n"
    "   SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } }\n"
    "}\n";

class CameraEffectsTest : public GameObjectTest
{
protected:
    // Builds a small player around the shared device: target and device first, then the file of
    // built-in resources, then the managers. The order matters, since each stage uses what the one
    // before it set up.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        SetConsolePrintCallback([](int, const char*, va_list) {});
        // Has to come before SharedDevice, which needs a current context and a bound framebuffer.
        // When the target could not be made, the assertion ends the set-up before the device is
        // touched.
        ASSERT_TRUE(SharedTarget());
        m_Device = SharedDevice();
        SetGfxDevice(m_Device);
        InitRenderBufferManager();
        // As at start-up: the global properties exist before the render settings set theirs.
        Tintscape::InitializeLibrary();

        // Made once and kept for the whole process, unlike the managers below. That is why
        // TearDown has to close the resources file and take back the path remap by hand.
        static PathNamePersistentManager* persistent = new PathNamePersistentManager(0, 2);
        (void)persistent;
        // Numbers the resource files so that no two cases of a run share one: the first case
        // writes a name ending in 1, the second one ending in 2.
        static int s_Files = 0;
        m_ResourcesFile = TestFolder() + "/orvex default resources " + std::to_string(++s_Files);
        ASSERT_TRUE(WriteDefaultResourcesFile(m_ResourcesFile, BuiltinShadingResourceEntries()));
        // The table may still hold instance IDs from the previous case, whose objects TearDown
        // destroyed. It is emptied and the path pointed at the new file before
        // InitializeBuiltinResources runs.
        GetBuiltinResourceTable().Clear();
        GetPersistentManager().SetPathRemap("library/orvex default resources", m_ResourcesFile);
        InitializeBuiltinResources();

        m_RenderManager = NewTestObject<RenderManager>();
        SetManagerByIndex(ManagerContext::kRenderManager, m_RenderManager);
        m_RenderManager->SetWindowRect(Rectf(0, 0, kSize, kSize));
        m_Scene = NewTestObject<Scene>();
        SetManagerByIndex(ManagerContext::kScene, m_Scene);
        InstallSceneRendererServices();
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerByIndex(ManagerContext::kRenderSettings, m_Settings);
        // The settings sit in their manager slot before they are woken, and the global shader
        // properties they write to were created by InitializeLibrary above.
        m_Settings->AwakeFromLoad(0);
        m_Halos = NewTestObject<HaloManager>();
        SetManagerByIndex(ManagerContext::kHaloManager, m_Halos);
        m_Halos->AwakeFromLoad(0);
    }

    // Takes the case apart from users to used things: game objects first, then meshes, materials
    // and shaders, then the managers, and the device last. The context, the device and the
    // persistent manager outlive it, so whatever they hold of this case has to be dropped here.
    void TearDown() override
    {
        DeleteFlareManager();
        std::vector<Object*> materials;
        // Collects the materials that exist at this point, including those not made by
        // NewMaterial. One that NewMaterial had already listed is then in m_Assets twice, which
        // does no harm in the loop below.
        Object::FindObjectsOfType(ClassID(Material), &materials);
        for (Object* material : materials)
            m_Assets.push_back(material->GetInstanceID());
        for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources())
            m_Assets.push_back(resource.instanceID);
        // Destroys the game objects while their meshes and materials still exist, so that no
        // renderer is left pointing at a destroyed asset.
        GameObjectTest::TearDown();
        // Goes by instance ID and not by pointer: an object that is already gone, or listed twice,
        // looks up as null and is passed over.
        for (int id : m_Assets)
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
        if (Shader* shader = Shader::GetDefault())
            DestroyOneObject(shader);
        Shader::CleanupEmptyShaderData();
        Culler::FlushAll();
        // The script mapper and the physics manager are set up in a few cases only, so an empty
        // slot is normal here. Setting the slot to null afterwards keeps the next case from
        // finding a destroyed manager.
        for (int slot : { ManagerContext::kHaloManager, ManagerContext::kRenderSettings, ManagerContext::kScene,
                          ManagerContext::kRenderManager, ManagerContext::kScriptMapper, ManagerContext::kPhysicsManager })
        {
            if (Object* manager = GetManagerIfExists(slot))
                DestroyOneObject(manager);
            SetManagerByIndex(slot, nullptr);
        }
        s_FilterCalls.clear();
        s_TintMaterial = nullptr;
        // The pooled render buffers are released while the device is still set, which is why this
        // stands before SetGfxDevice(nullptr).
        CleanupRenderBufferManager();
        GetPersistentManager().CloseFile("library/orvex default resources");
        GetPersistentManager().SetPathRemap("library/orvex default resources", "");
        // The device lives on into the next case. Its cached fixed-function programs are dropped
        // and its remembered state invalidated, so that the next case does not build on state left
        // over from this one.
        ClearFixedFunctionProgramsGLES20();
        m_Device->InvalidateState();
        SetGfxDevice(nullptr);
        SetConsolePrintCallback(nullptr);
    }

    // One context, target and device for every case, as in the player: the
    // device's state lives as long as its context.
    static bool SharedTarget()
    {
        // The lambda runs once per process and its result is kept, failure included. If no context
        // can be made, later cases also stop at the assertion in SetUp and do not try again.
        static bool made = [] {
            EAGLContext* context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES2);
            if (context == nullptr || !EAGLContext::SetCurrentContext(context))
                return false;
            GLuint color = 0, depth = 0, framebuffer = 0;
            gGlesFBO.GenRenderbuffersOES(1, &color);
            gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, color);
            gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kSize, kSize);
            gGlesFBO.GenRenderbuffersOES(1, &depth);
            gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, depth);
            gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, 0x88F0, kSize, kSize);
            gGlesFBO.GenFramebuffersOES(1, &framebuffer);
            gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
            gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color);
            gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth);
            // The device takes the bound framebuffer as the screen.
            DefaultFramebuffer = -1;
            // An incomplete framebuffer counts as a failed target, since drawing into it or
            // reading from it would only give GL errors and no pixels.
            return gGlesFBO.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        }();
        return made;
    }

    static GfxDevice* SharedDevice()
    {
        // Created on the first call and kept until the process ends. The first call has to follow
        // SharedTarget, as it does in SetUp.
        static GfxDevice* device = CreateGfxDeviceGLES20();
        return device;
    }

    static std::string TestFolder()
    {
        static std::string folder = [] {
            // A writable array and not a pointer to a literal, because mkdtemp replaces the X
            // characters in place. The static keeps one folder for the whole run.
            char name[] = "/tmp/orvex-effects-XXXXXX";
            return std::string(mkdtemp(name));
        }();
        return folder;
    }

    // A perspective camera at the origin looking down +z with a black background.
    Camera& NewCamera(const std::string& name = "cam")
    {
        // The solid black background makes a pixel exactly 0 wherever nothing was drawn, and the
        // cases rely on that. With a field of view of 60 degrees on a square target, the view at
        // depth 5 reaches about 2.9 units from the centre to each side.
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        Camera& camera = *go.QueryComponent<Camera>();
        camera.SetClearFlags(kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFov(60);
        return camera;
    }

    Material& NewMaterial(const std::string& text)
    {
        // Shader and material are both noted for TearDown. A script that fails to parse is
        // reported with EXPECT and not ASSERT, because a function that returns a value cannot use
        // ASSERT.
        Shader* shader = NewTestObject<Shader>();
        m_Assets.push_back(shader->GetInstanceID());
        EXPECT_TRUE(shader->SetScript(text));
        Material* material = Material::CreateMaterial(*shader, 0);
        m_Assets.push_back(material->GetInstanceID());
        return *material;
    }

    // A square of side 2 facing the camera.
    GameObject& NewSquare(const Vector3f& centre, Material& material, float side = 2.0F)
    {
        // The side can be changed: GrabsLastOneCamera passes 20, which at depth 5 covers the whole
        // view, while the default of 2 spans about 22 pixels. The test shaders turn culling off,
        // so the winding of the triangles does not decide whether the square shows.
        Mesh* mesh = NewTestObject<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        const float h = side / 2;
        const Vector3f corners[4] = { { -h, -h, 0 }, { h, -h, 0 }, { h, h, 0 }, { -h, h, 0 } };
        mesh->SetVertices(corners, 4);
        const int32_t triangles[6] = { 0, 2, 1, 0, 3, 2 };
        mesh->SetTriangles(triangles, 6, 0, false);
        // The bounds are worked out from the four corners before the mesh is used. Culling goes by
        // the bounds, so a mesh without them could be dropped although it is in view.
        mesh->RecalculateBounds();
        mesh->AwakeFromLoad(4);
        GameObject& go = NewGameObject("square");
        go.GetTransform().SetPosition(centre);
        static_cast<MeshFilter*>(AddComponent(go, ClassID(MeshFilter)))->SetSharedMesh(mesh);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(go, ClassID(MeshRenderer)));
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        return go;
    }

    // Draws one frame without moving the game time. Effects that change with time, such as the
    // brightness of a flare, need FlareTest::Frames, which advances the clock before it calls
    // this.
    void RenderFrame()
    {
        UpdateAllRenderers();
        m_Scene->NotifyInvisible();
        m_RenderManager->RenderOffscreenCameras();
        m_RenderManager->RenderCameras();
    }

    std::vector<uint8_t> ReadFrame()
    {
        // Makes the screen the active target again, in case a render texture was left active,
        // since the pixels are read from the screen.
        RenderTexture::SetActive(nullptr);
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_Device->ReadScreenPixels(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    // Four bytes a pixel, red first, with row 0 at the bottom: pixel (43, 32) starts at byte (32 *
    // 64 + 43) * 4 = 8364. The pointer refers into the frame, so with a temporary from ReadFrame
    // the byte has to be read in the same expression.
    static const uint8_t* Pixel(const std::vector<uint8_t>& frame, int x, int y) { return &frame[(y * kSize + x) * 4]; }

    // Writes the frame when a folder for frames is given.
    static void KeepFrame(const std::vector<uint8_t>& frame, const char* name)
    {
        const char* folder = std::getenv("ORVEX_EFFECTS_FRAMES");
        if (folder == nullptr)
            return;
        // Rows of the read-back start at the bottom; the file's at the top.
        std::vector<uint8_t> flipped(frame.size());
        // Row y of the file comes from row 63 - y of the frame, so the bottom row of the
        // read-back, row 0, ends up as the last row of the picture.
        for (int y = 0; y < kSize; ++y)
            std::memcpy(&flipped[y * kSize * 4], &frame[(kSize - 1 - y) * kSize * 4], kSize * 4);
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, flipped.data());
        std::vector<uint8_t> png;
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, png));
        std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    // Counts the pooled render textures that were handed out and not yet given back. Cases expect
    // 0 after a frame; a higher number means that some path of the render kept a temporary.
    size_t TakenTemporaries() const { return GetRenderBufferManager().GetTakenCount(); }

    GfxDevice* m_Device = nullptr;
    std::string m_ResourcesFile;
    RenderManager* m_RenderManager = nullptr;
    Scene* m_Scene = nullptr;
    RenderSettings* m_Settings = nullptr;
    HaloManager* m_Halos = nullptr;
    // Instance IDs of the assets that do not belong to a game object. TearDown destroys them after
    // the game objects; an ID may be in here twice or belong to an object already gone.
    std::vector<int> m_Assets;
};
} // namespace

TEST_F(CameraEffectsTest, HaloHandlesGrowAndDeletedOnesLeaveTheOthersInOrder)
{
    HaloManager& halos = *m_Halos;
    EXPECT_EQ(1, halos.AddHalo());
    EXPECT_EQ(2, halos.AddHalo());
    EXPECT_EQ(3, halos.AddHalo());
    // Deletes the handle at the end, so the last one left is 2 and the next is 2 + 1 = 3 again.
    // Deleting 2 afterwards leaves a gap: the list then holds 1 and 3, and a handle is no longer
    // an index into it.
    halos.DeleteHalo(3);
    EXPECT_EQ(3, halos.AddHalo()) << "the last handle + 1";
    halos.DeleteHalo(2);
    ASSERT_EQ(2u, halos.GetHalos().size());
    EXPECT_EQ(1, halos.GetHalos()[0].handle);
    EXPECT_EQ(3, halos.GetHalos()[1].handle);
    // Handle 2 was deleted just above. The size is still 1 afterwards, the value a new entry
    // starts with, and not the 7 passed here.
    halos.UpdateHalo(2, Vector3f(1, 2, 3), ColorRGBA32(1, 2, 3, 4), 7, 1);
    EXPECT_EQ(1.0F, halos.GetHalos()[0].size) << "an unknown handle changes nothing";

    const struct
    {
        // The factor in 256ths, so 256 leaves the colour alone. The result is cut and not rounded:
        // alpha 255 * 128 / 256 = 127.5 gives 127.
        int f;
        ColorRGBA32 expected;
    } scales[] = {
        { 256, ColorRGBA32(200, 100, 50, 255) },
        { 128, ColorRGBA32(100, 50, 25, 127) },
        { 0, ColorRGBA32(0, 0, 0, 0) },
    };
    for (const auto& c : scales)
        EXPECT_EQ(c.expected.GetUInt32(), ScaleColorBytes(ColorRGBA32(200, 100, 50, 255), c.f).GetUInt32()) << c.f;
}

// A halo of size 1 in front of a camera that looks down +z: its colour fades in
// from nothing at one size away to full at two, and only cameras that see its
// layer draw it.
TEST_F(CameraEffectsTest, AHaloFadesInWithDistanceAndShowsOnlyOnItsLayer)
{
    Camera& camera = NewCamera();
    GameObject& go = NewGameObject("halo");
    go.GetTransform().SetPosition(Vector3f(0, 0, 3));
    Halo& halo = *static_cast<Halo*>(AddComponent(go, ClassID(Halo)));
    halo.SetColor(ColorRGBA32(200, 160, 80, 255));
    halo.SetSize(1);
    halo.AwakeFromLoad(0);
    ASSERT_EQ(1u, m_Halos->GetHalos().size());

    RenderFrame();
    std::vector<uint8_t> frame = ReadFrame();
    KeepFrame(frame, "halo");
    const uint8_t* full = Pixel(frame, 32, 32);
    // An ASSERT, because the checks below compare with this value and would mean nothing for a
    // dark centre.
    ASSERT_GT(full[0], 60) << "the halo's centre is lit";
    EXPECT_GT(full[0], full[1]);
    EXPECT_GT(full[1], full[2]);
    const int fullRed = full[0];
    // At depth 3 one unit covers about 32 / (3 tan 30 degrees) = 18 pixels. Seven pixels from the
    // centre is therefore still inside the glow of size 1, while the top row, 31 pixels up, lies
    // outside it.
    const int halfway = Pixel(frame, 32 + 7, 32)[0];
    EXPECT_LT(halfway, fullRed) << "the glow falls off from the centre";
    EXPECT_GT(halfway, 0);
    EXPECT_EQ(0, Pixel(frame, 32, 63)[0]) << "nothing past the rim";

    const struct
    {
        // With size 1 the depth is also the distance in sizes, and the fade is depth - 1, held
        // between 0 and 1. Depth 1.5 gives 0.5, or 128/256, so half the full red is expected. The
        // centre pixel does not depend on how large the halo appears.
        float depth;
        int expectedRed;
        const char* what;
    } cases[] = {
        { 2.0F, fullRed, "two sizes away: full colour" },
        { 1.5F, (fullRed * 128) / 256, "one and a half: the colour scaled by 128/256" },
        { 1.0F, 0, "one size away: not drawn" },
        { -2.0F, 0, "behind the camera: not drawn" },
    };
    for (const auto& c : cases)
    {
        go.GetTransform().SetPosition(Vector3f(0, 0, c.depth));
        // The manager draws from its own entry with a copy of position, colour, size and layer
        // mask. Waking the halo again after a move brings that entry up to date before the frame
        // is drawn.
        halo.AwakeFromLoad(0);
        RenderFrame();
        EXPECT_NEAR(c.expectedRed, Pixel(ReadFrame(), 32, 32)[0], 3) << c.what;
    }

    go.GetTransform().SetPosition(Vector3f(0, 0, 3));
    go.SetLayer(8);
    halo.AwakeFromLoad(0);
    // Layer 8 is bit 8 of the mask. The first mask has all bits but that one, the second has that
    // one alone, so the two renders differ only in whether the camera sees the halo's layer.
    camera.SetCullingMask(~(1u << 8));
    RenderFrame();
    EXPECT_EQ(0, Pixel(ReadFrame(), 32, 32)[0]) << "a camera without the halo's layer";
    camera.SetCullingMask(1u << 8);
    RenderFrame();
    EXPECT_NEAR(fullRed, Pixel(ReadFrame(), 32, 32)[0], 3) << "a camera with it";

    halo.SetEnabled(false);
    EXPECT_TRUE(m_Halos->GetHalos().empty()) << "a disabled halo leaves the manager";
    EXPECT_EQ(0, halo.GetHandle());
}

TEST_F(CameraEffectsTest, OnlyTheFirst3120HalosAreDrawn)
{
    NewCamera();
    // Every halo but the last lies behind the camera; the last, in front, is past the limit.
    for (int i = 0; i < HaloManager::kMaxDrawnHalos; ++i)
        m_Halos->UpdateHalo(m_Halos->AddHalo(), Vector3f(0, 0, -5), ColorRGBA32(255, 255, 255, 255), 1, 1);
    const int last = m_Halos->AddHalo();
    m_Halos->UpdateHalo(last, Vector3f(0, 0, 3), ColorRGBA32(255, 255, 255, 255), 1, 1);
    RenderFrame();
    EXPECT_EQ(0, Pixel(ReadFrame(), 32, 32)[0]);
    // Removing the first entry moves the others up by one. The halo in front then has index 3119,
    // the last one inside the limit, and shows up in the next frame.
    m_Halos->DeleteHalo(1);
    RenderFrame();
    EXPECT_GT(Pixel(ReadFrame(), 32, 32)[0], 60) << "one fewer: the last one is drawn";
}

// A light's halo: strength x intensity x alpha of its colour, strength x range
// in size, at the light's position; it goes with the light.
TEST_F(CameraEffectsTest, ALightWithAHaloKeepsAnEntryWhileItIsEnabled)
{
    m_Settings->SetHaloStrength(0.5F);
    GameObject& go = NewGameObject("lamp");
    go.SetLayer(3);
    go.GetTransform().SetPosition(Vector3f(1, 2, 3));
    Light& light = *static_cast<Light*>(AddComponent(go, ClassID(Light)));
    light.SetType(kLightPoint);
    light.SetColor(ColorRGBAf(1, 0.5F, 0, 1));
    light.SetIntensity(1);
    light.SetRange(4);
    EXPECT_TRUE(m_Halos->GetHalos().empty()) << "no halo asked for";
    light.SetDrawHalo(true);
    ASSERT_EQ(1u, m_Halos->GetHalos().size());
    const HaloEntry& entry = m_Halos->GetHalos()[0];
    EXPECT_EQ(light.GetHaloHandle(), entry.handle);
    // Worked out: strength 0.5 * intensity 1 * alpha 1 = 0.5. Red 1 gives 127.5, rounded to 128;
    // green 0.5 gives 63.75, rounded to 64; alpha gives 128. The size is strength 0.5 * range 4 =
    // 2, and layer 3 becomes the mask 1 << 3 = 8.
    EXPECT_EQ(ColorRGBA32(128, 64, 0, 128).GetUInt32(), entry.color.GetUInt32());
    EXPECT_FLOAT_EQ(2.0F, entry.size);
    EXPECT_EQ(Vector3f(1, 2, 3), entry.position);
    EXPECT_EQ(1u << 3, entry.layerMask);

    go.GetTransform().SetPosition(Vector3f(4, 5, 6));
    // The entry is fetched from the manager again and not read through the reference above, which
    // would not survive a change to the list. Unlike the halo component in the case before, the
    // light is not woken after the move.
    EXPECT_EQ(Vector3f(4, 5, 6), m_Halos->GetHalos()[0].position) << "the halo follows the light";
    m_Settings->SetHaloStrength(1.0F);
    // Has the lights hand their halos over again with the new strength: 1 * range 4 = 4, where it
    // was 2 before.
    m_Settings->RefreshLights();
    EXPECT_FLOAT_EQ(4.0F, m_Halos->GetHalos()[0].size) << "a new strength reaches the lights";

    light.SetEnabled(false);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
    EXPECT_EQ(0, light.GetHaloHandle());
    light.SetEnabled(true);
    EXPECT_EQ(1u, m_Halos->GetHalos().size());
    DestroyObjectWithComponents(&go);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
}

namespace
{
class FlareTest : public CameraEffectsTest
{
protected:
    // A flare of two elements over a white texture: red at the light, blue at the screen centre.
    Flare& NewFlare()
    {
        // Both elements have size 10 and keep their own colour instead of the light's. Position
        // runs along the line from the light towards the screen centre: the first element stays at
        // the light and the second, with position 1, sits on the centre.
        Flare* flare = NewTestObject<Flare>();
        m_Assets.push_back(flare->GetInstanceID());
        Texture2D* white = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) {
            // White in all four channels, so the colour on screen is that of the element alone.
            p[0] = p[1] = p[2] = p[3] = 255;
        }, false);
        m_Assets.push_back(white->GetInstanceID());
        flare->SetTexture(white);
        flare->SetTextureLayout(Flare::kLayoutGrid1x1);
        FlareElement atLight;
        atLight.size = 10;
        atLight.useLightColor = false;
        atLight.color = ColorRGBAf(1, 0, 0, 1);
        FlareElement atCentre = atLight;
        atCentre.position = 1;
        atCentre.color = ColorRGBAf(0, 0, 1, 1);
        flare->GetElements() = { atLight, atCentre };
        return *flare;
    }

    // Layer, position and type are set before the flare is assigned, so the light is fully
    // described when it gets its flare. The caller may still move or turn it afterwards.
    Light& NewFlaringLight(Flare& flare, const Vector3f& position, int type = kLightPoint, int layer = 0)
    {
        GameObject& go = NewGameObject("lamp");
        go.SetLayer(layer);
        go.GetTransform().SetPosition(position);
        Light& light = *static_cast<Light*>(AddComponent(go, ClassID(Light)));
        light.SetType(type);
        light.SetFlareInstanceID(flare.GetInstanceID());
        return light;
    }

    // The FlareLayer component gives the camera its list of brightnesses. A camera without an
    // enabled one has no list and draws no flares.
    Camera& NewFlareCamera()
    {
        Camera& camera = NewCamera();
        AddComponent(camera.GetGameObject(), ClassID(FlareLayer));
        return camera;
    }

    // Reads the camera's list at the light's flare handle. Flare handles start at 0, so a negative
    // one means no flare, unlike halo handles, where 0 means none. The result is -1 if there is no
    // list or no flare, which keeps that apart from a flare that has dimmed to 0.
    float Brightness(const Camera& camera, const Light& light)
    {
        const std::vector<float>* list = GetFlareManager().GetBrightness(camera);
        return list && light.GetFlareHandle() >= 0 ? (*list)[light.GetFlareHandle()] : -1.0F;
    }

    // Frames at 30 a second.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before the frame is drawn, so the fade in that frame covers 1/30 of
            // a second.
            AdvanceGameTime(1.0 / 30.0);
            RenderFrame();
        }
    }
};
} // namespace

TEST_F(FlareTest, ImageRectanglesOfTheTextureLayouts)
{
    // The amounts by which a rectangle is drawn in from the edges of its image, so that neighbours
    // do not bleed in. Different values for x and y make a mix-up of the two show. Layout 3, image
    // 3 is the lower right quarter: u from 0.625 to 0.875 and v from 0.0625 to 0.4375.
    const float hx = 0.125F, hy = 0.0625F;
    const struct
    {
        int layout, image;
        FlareImageRect expected;
    } cases[] = {
        { 0, 0, { hx, 1 - hx, 0.5F + hy, 1 } },
        { 0, 3, { hx, 0.5F - hx, 1 - (0.5F + 0.5F - hy), 1 - (0.25F + 0.5F + hy) } },
        { 0, 4, { 0.5F + hx, 1 - hx, 1 - (0.5F + 0.5F - hy), 1 - (0.25F + 0.5F + hy) } },
        { 1, 0, { 0, 1 - hx, 0.5F + hy, 1 } },
        { 1, 2, { 0, 0.5F - hx, hy, 0.25F } },
        { 1, 4, { 0.75F + hx, 1 - hx, 1 - (0.125F + 0.5F - hy), 1 - (0.5F + hy) } },
        { 2, 0, { hx, 1 - hx, hy, 1 - hy } },
        { 3, 3, { 0.5F + hx, 1 - hx, hy, 0.5F - hy } },
    };
    for (const auto& c : cases)
    {
        const FlareImageRect r = GetFlareImageRect(c.layout, c.image, hx, hy);
        const std::string what = "layout " + std::to_string(c.layout) + " image " + std::to_string(c.image);
        EXPECT_FLOAT_EQ(c.expected.umin, r.umin) << what;
        EXPECT_FLOAT_EQ(c.expected.umax, r.umax) << what;
        EXPECT_FLOAT_EQ(c.expected.vlower, r.vlower) << what;
        EXPECT_FLOAT_EQ(c.expected.vupper, r.vupper) << what;
    }
}

// At 30 frames a second a visible flare takes 10 frames to full brightness and
// 20 back to nothing.
TEST_F(FlareTest, AFlareBrightensWhileOnScreenAndDimsAtHalfTheSpeed)
{
    Camera& camera = NewFlareCamera();
    Light& light = NewFlaringLight(NewFlare(), Vector3f(1, 0, 5));
    ASSERT_EQ(0, light.GetFlareHandle());
    // Five frames at 0.1 each bring the flare to 0.5 and five more to 1. On the way down a frame
    // takes 0.05, so ten frames from 1 end at 0.5 and twenty at 0.
    Frames(5);
    EXPECT_NEAR(0.5F, Brightness(camera, light), 1e-4);
    Frames(5);
    EXPECT_NEAR(1.0F, Brightness(camera, light), 1e-4);

    std::vector<uint8_t> frame = ReadFrame();
    KeepFrame(frame, "flare");
    // The light is at x = 32 + 32 * 1 / (5 tan 30 degrees) = 43; each element is 11 pixels wide.
    EXPECT_GT(Pixel(frame, 43, 32)[0], 200) << "the red element at the light";
    // The blue element covers about pixels 27 to 37 and the red one about 38 to 48. They do not
    // overlap, so there is no blue at the light.
    EXPECT_EQ(0, Pixel(frame, 43, 32)[2]);
    EXPECT_GT(Pixel(frame, 32, 32)[2], 200) << "the blue element at the screen centre";
    EXPECT_EQ(0, Pixel(frame, 20, 32)[0] + Pixel(frame, 20, 32)[2]) << "nothing on the far side";

    // At depth 5 the view ends at about x = 2.9, so x = 100 is far outside it.
    light.GetGameObject().GetTransform().SetPosition(Vector3f(100, 0, 5));
    Frames(10);
    EXPECT_NEAR(0.5F, Brightness(camera, light), 1e-4);
    Frames(10);
    EXPECT_NEAR(0.0F, Brightness(camera, light), 1e-4);
    EXPECT_EQ(0, Pixel(ReadFrame(), 43, 32)[0]) << "a flare at brightness 0 is not drawn";

    // The camera loses its list with its flare layer and draws no flares.
    light.GetGameObject().GetTransform().SetPosition(Vector3f(1, 0, 5));
    // The light has just been put back into view. That leaves the missing flare layer as the
    // reason why the pixel stays black.
    camera.GetGameObject().QueryComponent<FlareLayer>()->SetEnabled(false);
    EXPECT_EQ(nullptr, GetFlareManager().GetBrightness(camera));
    Frames(10);
    EXPECT_EQ(0, Pixel(ReadFrame(), 43, 32)[0]);
}

TEST_F(FlareTest, WhichFlaresACameraSees)
{
    Camera& camera = NewFlareCamera();
    camera.SetFar(10);
    Flare& flare = NewFlare();
    const struct
    {
        // For a directional light this holds angles in degrees, of which only y is used, and not a
        // place.
        Vector3f position;
        int type, layer;
        bool brightens;
        const char* what;
    } cases[] = {
        { Vector3f(0.5F, 0.5F, 5), kLightPoint, 0, true, "a point light in view" },
        { Vector3f(0.5F, 0.5F, 5), kLightPoint, 1, false, "on layer 1, which flares ignore" },
        { Vector3f(0.5F, 0.5F, 5), kLightPoint, 2, false, "on layer 2, which flares ignore" },
        { Vector3f(0, 0, 20), kLightPoint, 0, false, "a point light beyond the far clip" },
        { Vector3f(0, 0, -5), kLightPoint, 0, false, "a point light behind the camera" },
        { Vector3f(50, 0, 5), kLightPoint, 0, false, "a point light off to the side" },
        // A directional light pointing back at the camera shines from straight ahead.
        { Vector3f(0, 180, 0), kLightDirectional, 0, true, "a directional light ahead ignores the far clip" },
        { Vector3f(0, 0, 0), kLightDirectional, 0, false, "a directional light from behind the camera" },
    };
    for (const auto& c : cases)
    {
        Light& light = NewFlaringLight(flare, Vector3f(0, 0, 0), c.type, c.layer);
        // Turns y from degrees into radians. With 180 the light shines along -z, towards the
        // camera, so its source lies ahead; with 0 it shines along +z and its source is behind the
        // camera.
        if (c.type == kLightDirectional)
            light.GetGameObject().GetTransform().SetRotation(EulerToQuaternion(Vector3f(0, c.position.y * 3.14159265F / 180.0F, 0)));
        else
            light.GetGameObject().GetTransform().SetPosition(c.position);
        // Three frames bring a visible flare to about 0.3, while a hidden one stays at 0, so a
        // check against 0 tells them apart.
        Frames(3);
        EXPECT_EQ(c.brightens, Brightness(camera, light) > 0.0F) << c.what;
        // Removes the light with its flare, so the next row starts with a new flare at no
        // brightness.
        DestroyObjectWithComponents(&light.GetGameObject());
    }
}

TEST_F(FlareTest, APhysicsHitHidesTheFlare)
{
    RayRecorder* physics = NewTestObject<RayRecorder>();
    SetManagerByIndex(ManagerContext::kPhysicsManager, physics);
    Camera& camera = NewFlareCamera();
    // Chosen for round numbers: 7, 24 and 25 form a right triangle. The light is 25 away from the
    // camera at the origin, and the direction is (0, 7/25, 24/25) = (0, 0.28, 0.96).
    Light& light = NewFlaringLight(NewFlare(), Vector3f(0, 7, 24));
    physics->hits = true;
    Frames(3);
    EXPECT_EQ(0.0F, Brightness(camera, light)) << "hidden behind a collider";
    ASSERT_FALSE(physics->rays.empty());
    // A reference into the recorder's list. It is read before the next call of Frames, which adds
    // rays and may move the list.
    const RayRecorder::Ray& ray = physics->rays.back();
    EXPECT_EQ(Vector3f(0, 0, 0), ray.origin);
    EXPECT_NEAR(0.28F, ray.direction.y, 1e-5);
    EXPECT_NEAR(0.96F, ray.direction.z, 1e-5);
    EXPECT_NEAR(25.0F, ray.distance, 1e-4) << "up to the light";
    // 6 is bits 1 and 2, the two layers whose flares stay dark in the case above. The ray leaves
    // the same layers out.
    EXPECT_EQ(~6, ray.layerMask) << "against the layers flares do not ignore";
    physics->hits = false;
    Frames(3);
    EXPECT_GT(Brightness(camera, light), 0.0F) << "in the open";
}

namespace
{
class ImageFilterTest : public CameraEffectsTest
{
protected:
    void SetUp() override
    {
        CameraEffectsTest::SetUp();
        // Follows the base set-up because the material needs the device and the built-in
        // resources. NewMaterial lists it for TearDown, so nothing has to be destroyed here.
        s_TintMaterial = &NewMaterial(kTintFilterShader);
    }

    // The component on the camera's game object that filter entries belong to.
    Object* FilterComponent(Camera& camera)
    {
        GameObject& go = camera.GetGameObject();
        // Reuses the component if the camera already has one. Several filters added to one camera
        // thus share an owner, and they run in the order in which they were added.
        if (Component* component = go.QueryComponentByClassID(ClassID(HaloLayer)))
            return component;
        return AddComponent(go, ClassID(HaloLayer));
    }

    void AddFilter(Camera& camera, ImageFilterCallback callback, bool opaque = false)
    {
        camera.GetImageFilters().AddImageFilter({ FilterComponent(camera), callback, false, opaque });
    }
};
} // namespace

TEST_F(ImageFilterTest, FiltersKeepTheOrderOfTheirComponents)
{
    Camera& camera = NewCamera();
    Object* first = AddComponent(camera.GetGameObject(), ClassID(HaloLayer));
    Object* second = AddComponent(camera.GetGameObject(), ClassID(FlareLayer));
    Object* third = AddComponent(camera.GetGameObject(), ClassID(PostRenderProbe));
    ImageFilters& filters = camera.GetImageFilters();
    // Added out of order on purpose: the list has to follow the order of the components on the
    // game object and not the order of these calls.
    for (Object* component : { third, first, second })
        filters.AddImageFilter({ component, &TintFilter, false, false });
    filters.AddImageFilter({ second, &SilentFilter, false, true });
    ASSERT_EQ(3u, filters.GetNormalFilters().size());
    EXPECT_EQ(first, filters.GetNormalFilters()[0].component);
    EXPECT_EQ(second, filters.GetNormalFilters()[1].component);
    EXPECT_EQ(third, filters.GetNormalFilters()[2].component);
    ASSERT_EQ(1u, filters.GetOpaqueFilters().size()) << "an opaque filter has its own list";

    // An entry is found by component and callback together. The second component also owns the
    // SilentFilter entry, which has to stay until it is removed by its own callback.
    filters.RemoveImageFilter(second, &TintFilter);
    EXPECT_EQ(2u, filters.GetNormalFilters().size());
    EXPECT_EQ(1u, filters.GetOpaqueFilters().size()) << "only the entry of that callback goes";
    filters.RemoveImageFilter(second, &SilentFilter);
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
}

// Each filter halves the red of the picture: the scene goes into a temporary,
// the filters ping-pong between temporaries, the last one writes the screen,
// and every temporary is back in the pool after the frame.
TEST_F(ImageFilterTest, AFilterChainHandsItsTexturesOnAndGivesThemBack)
{
    const struct
    {
        int filters;
        // The red of the background after the chain: 255 halved once is about 128, and halved
        // three times about 32. Green has the factor 1 and stays at 255 however many filters run.
        int red;
    } cases[] = { { 1, 128 }, { 3, 32 } };
    for (const auto& c : cases)
    {
        Camera& camera = NewCamera();
        camera.SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
        // One unit left of the centre at depth 5, so the square covers about pixels 10 to 32.
        // Pixel 26 lies inside it and pixel 60 on the background.
        NewSquare(Vector3f(-1, 0, 5), NewMaterial(SolidShader("Test/Green", "(0,1,0,1)", "Geometry")));
        for (int i = 0; i < c.filters; ++i)
            AddFilter(camera, &TintFilter);
        s_FilterCalls.clear();
        RenderFrame();
        const std::vector<uint8_t> frame = ReadFrame();
        if (c.filters == 3)
            KeepFrame(frame, "filtered");
        const std::string what = std::to_string(c.filters) + " filters";
        EXPECT_NEAR(c.red, Pixel(frame, 60, 32)[0], 3) << what << ": background";
        EXPECT_NEAR(255, Pixel(frame, 26, 32)[1], 3) << what << ": the green square keeps its green";
        EXPECT_EQ(0, Pixel(frame, 26, 32)[0]) << what;

        ASSERT_EQ(size_t(c.filters), s_FilterCalls.size()) << what;
        ASSERT_NE(nullptr, s_FilterCalls[0].source);
        EXPECT_EQ(kSize, s_FilterCalls[0].source->GetWidth()) << "temporaries have the screen's size";
        // A null destination stands for the screen, so the filters before the last one need a
        // texture there, as the loop below checks.
        EXPECT_EQ(nullptr, s_FilterCalls.back().destination) << what << ": the last filter writes the screen";
        for (int i = 0; i + 1 < c.filters; ++i)
        {
            EXPECT_NE(nullptr, s_FilterCalls[i].destination);
            EXPECT_EQ(s_FilterCalls[i].destination, s_FilterCalls[i + 1].source) << "each reads what the last wrote";
        }
        if (c.filters == 3)
            EXPECT_NE(s_FilterCalls[0].destination, s_FilterCalls[1].destination) << "the two spares alternate";
        EXPECT_EQ(0u, TakenTemporaries()) << what;
        EXPECT_EQ(nullptr, camera.GetImageFilters().GetFirstTexture());
        // The next round makes its own camera with its own filters, so this one has to go. The
        // square stays, but the new one has the same place and colour.
        DestroyObjectWithComponents(&camera.GetGameObject());
    }
}

// An opaque filter runs before the transparent queue, and with no normal
// filters the picture is copied to the screen at the end.
TEST_F(ImageFilterTest, AnOpaqueFilterRunsBeforeTransparentGeometry)
{
    Camera& camera = NewCamera();
    // The red square covers the left half around pixel 20 and the green one the right half around
    // pixel 44. They do not overlap, so each pixel shows one square alone.
    NewSquare(Vector3f(-1, 0, 5), NewMaterial(SolidShader("Test/Red", "(1,0,0,1)", "Geometry")));
    NewSquare(Vector3f(1, 0, 5), NewMaterial(SolidShader("Test/Green", "(0,1,0,1)", "Transparent")));
    AddFilter(camera, &TintFilter, true);
    EXPECT_TRUE(camera.NeedsImageFilterTexture());
    RenderFrame();
    const std::vector<uint8_t> frame = ReadFrame();
    EXPECT_NEAR(128, Pixel(frame, 20, 32)[0], 3) << "the opaque square went through the filter";
    EXPECT_NEAR(255, Pixel(frame, 44, 32)[1], 3) << "the transparent one did not";
    ASSERT_EQ(1u, s_FilterCalls.size());
    EXPECT_EQ(camera.GetImageFilters().GetFirstTexture(), nullptr);
    // The filter is the only one and still gets a texture and not the screen, because the
    // transparent queue has yet to be drawn on top of its result.
    EXPECT_NE(nullptr, s_FilterCalls[0].destination) << "it writes the second texture, copied out at the end";
    EXPECT_EQ(0u, TakenTemporaries());
}

TEST_F(ImageFilterTest, TemporariesGoBackWhenAFilterWritesNothingOrTheChainIsSkipped)
{
    Camera& camera = NewCamera();
    camera.SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    // The silent filter comes first, so the tint filter reads a texture that nothing was written
    // to. Its pixels are undefined, and the case checks only the calls and the temporaries.
    AddFilter(camera, &SilentFilter);
    AddFilter(camera, &TintFilter);
    RenderFrame();
    EXPECT_EQ(2u, s_FilterCalls.size());
    EXPECT_EQ(0u, TakenTemporaries()) << "a filter that wrote nothing";

    // Disabled from OnPostRender: the filters are skipped for this render.
    PostRenderProbe& probe = *static_cast<PostRenderProbe*>(AddComponent(camera.GetGameObject(), ClassID(PostRenderProbe)));
    // OnPostRender is sent after the scene was drawn into its temporary and before the filters
    // run. The render therefore has to give that temporary back although no filter will take it.
    probe.m_Hook = [&camera] { camera.SetEnabled(false); };
    s_FilterCalls.clear();
    RenderFrame();
    EXPECT_TRUE(s_FilterCalls.empty());
    EXPECT_EQ(0u, TakenTemporaries()) << "a chain skipped after the scene";
    EXPECT_EQ(nullptr, camera.GetImageFilters().GetFirstTexture());
}

TEST_F(ImageFilterTest, ABlitWithAnInvalidPassDrawsNothing)
{
    NewCamera();
    // The tint shader has a single pass, so 0 is its one valid index: 1 is just past the end and
    // -2 is below the -1 that TintFilter uses.
    for (int pass : { 1, -2 })
    {
        ImageFilters::Blit(nullptr, nullptr, s_TintMaterial, pass, true);
        EXPECT_EQ(1, m_Log.Count("Invalid pass number for Graphics.Blit")) << pass;
        // Without this the second round would count the message of the first one too.
        m_Log.Clear();
    }
    ImageFilters::Blit(nullptr, nullptr, s_TintMaterial, 0, true);
    EXPECT_FALSE(m_Log.Contains("Invalid pass"));
}

// The depth textures exist for the camera's render only, drawn with the hidden depth shaders.
TEST_F(CameraEffectsTest, DepthTexturesLastOneCameraRender)
{
    if (!gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] || gGraphicsCaps.shaderCaps < 20)
        GTEST_SKIP() << "no depth render textures on this device";
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    SetManagerByIndex(ManagerContext::kScriptMapper, mapper);
    // The depth shaders have to be in the mapper before a camera renders with a depth mode. One
    // that the resources do not hold is passed over here, and the checks on the textures below
    // then fail.
    for (const char* file : { "Camera-DepthTexture.shader", "Camera-DepthNormalTexture.shader" })
        if (Shader* shader = GetBuiltinResource<Shader>(file))
            mapper->AddShader(shader);
    Camera& camera = NewCamera();
    NewSquare(Vector3f(0, 0, 5), NewMaterial(SolidShader("Test/Red", "(1,0,0,1)", "Geometry")));
    Texture* depth = nullptr;
    Texture* normals = nullptr;
    PostRenderProbe& probe = *static_cast<PostRenderProbe*>(AddComponent(camera.GetGameObject(), ClassID(PostRenderProbe)));
    // Runs while the camera is still rendering, the one time at which the textures can be seen. It
    // sets both pointers anew in each frame, so a null replaces what an earlier mode left behind.
    probe.m_Hook = [&] {
        depth = camera.GetDepthTexture();
        normals = camera.GetDepthNormalsTexture();
    };
    const struct
    {
        // A set of bits: 1 asks for the depth texture, 2 for depth with normals and 3 for both.
        int mode;
        bool depth, normals;
    } cases[] = { { 0, false, false }, { 1, true, false }, { 2, false, true }, { 3, true, true } };
    for (const auto& c : cases)
    {
        camera.SetDepthTextureMode(c.mode);
        RenderFrame();
        EXPECT_EQ(c.depth, depth != nullptr) << c.mode;
        EXPECT_EQ(c.normals, normals != nullptr) << c.mode;
        if (normals)
            EXPECT_EQ(kSize, normals->GetDataWidth()) << "the camera's pixel size";
        EXPECT_EQ(nullptr, camera.GetDepthTexture()) << "given back after the render";
        EXPECT_EQ(0u, TakenTemporaries()) << c.mode;
        const std::vector<uint8_t> frame = ReadFrame();
        EXPECT_NEAR(255, Pixel(frame, 32, 32)[0], 2) << c.mode << ": the scene still reaches the screen";
    }
}

// A square that shows, at half strength, what was drawn behind it, grabbed
// into a named texture after an unnamed grab.
const char kGrabShader[] =
    "Shader \"Test/Behind\" {\n"
    " Properties { _Color (\"Tint\", Color) = (0.5,0.5,0.5,1) }\n"
    " SubShader { GrabPass { } GrabPass { \"_Behind\" }\n"
    "  Pass { Cull Off SetTexture [_Behind] { constantColor [_Color] combine texture * constant } } }\n"
    "}\n";

// Each camera grabs its own picture and gives its grabs back at its end:
// nothing is reused by the next camera or frame.
TEST_F(CameraEffectsTest, GrabsLastOneCamera)
{
    // The function is global and not part of the fixture, so the case sets it back at its end. The
    // checks in between use EXPECT, which does not leave the function early and skip that.
    Tintscape::SetGrabPassFunction(&Tintscape::GrabPass::Apply);
    Camera& left = NewCamera("left");
    left.SetNormalizedViewportRect(Rectf(0, 0, 0.5F, 1));
    Camera& right = NewCamera("right");
    right.SetNormalizedViewportRect(Rectf(0.5F, 0, 0.5F, 1));
    // The higher depth makes the right camera draw second. A grab kept from the left camera would
    // then show up as the wrong colour in the right half.
    right.SetDepth(1);
    NewSquare(Vector3f(0, 0, 5), NewMaterial(kGrabShader), 20);
    const struct
    {
        ColorRGBAf left, right;
        // Half of the background's red, as seen through the square: 255 * 0.5 is about 128, or 0
        // for a blue background. The backgrounds are pure red or pure blue, so the expected blue
        // is 128 minus this. The second frame swaps the colours, which would expose a grab kept
        // from the first.
        int leftRed, rightRed;
    } frames[] = { { ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1), 128, 0 },
                   { ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 0, 0, 1), 0, 128 } };
    for (size_t i = 0; i < 2; ++i)
    {
        left.SetBackgroundColor(frames[i].left);
        right.SetBackgroundColor(frames[i].right);
        RenderFrame();
        const std::vector<uint8_t> frame = ReadFrame();
        const std::string what = "frame " + std::to_string(i);
        EXPECT_NEAR(frames[i].leftRed, Pixel(frame, 16, 32)[0], 3) << what << ": left camera";
        EXPECT_NEAR(128 - frames[i].leftRed, Pixel(frame, 16, 32)[2], 3) << what << ": left camera";
        EXPECT_NEAR(frames[i].rightRed, Pixel(frame, 48, 32)[0], 3) << what << ": right camera";
        EXPECT_NEAR(128 - frames[i].rightRed, Pixel(frame, 48, 32)[2], 3) << what << ": right camera";
        EXPECT_EQ(0u, TakenTemporaries()) << what;
    }
    Tintscape::SetGrabPassFunction(nullptr);
}

// A camera that one of its scripts destroys in the middle of its own render
// still gives its grabs back, as at the end of any camera.
TEST_F(CameraEffectsTest, ACameraDestroyedDuringItsRenderGivesItsGrabsBack)
{
    Tintscape::SetGrabPassFunction(&Tintscape::GrabPass::Apply);
    NewSquare(Vector3f(0, 0, 5), NewMaterial(kGrabShader), 20);
    Camera& camera = NewCamera();
    PostRenderProbe& probe = *static_cast<PostRenderProbe*>(AddComponent(camera.GetGameObject(), ClassID(PostRenderProbe)));
    // Kept as a number, because the reference to the camera is dangling once the hook has run. The
    // lookup afterwards shows that the camera is really gone.
    const int cameraID = camera.GetInstanceID();
    // Destroys the game object and with it the probe whose hook is running. The message handler
    // calls a copy of the hook for this reason.
    probe.m_Hook = [&camera] { DestroyObjectWithComponents(&camera.GetGameObject()); };
    RenderFrame();
    EXPECT_EQ(nullptr, Object::IDToPointer(cameraID));
    // The shader grabs once without a name and once as _Behind, so both kinds have to be checked:
    // the default texture and the count of named ones.
    EXPECT_EQ(nullptr, Tintscape::GrabPass::GetDefaultTexture());
    EXPECT_EQ(0u, Tintscape::GrabPass::GetNamedCount());
    EXPECT_EQ(0u, TakenTemporaries());
    Tintscape::SetGrabPassFunction(nullptr);
}

// The cases that sample a texture in a fixed-function pass each run in a
// process of their own (see this area's CMakeLists.txt); a run without a
// filter leaves them out.
int main(int argc, char** argv)
{
    // Has to come first, as it reads the filter from the command line, which the next step looks
    // at.
    testing::InitGoogleTest(&argc, argv);
    // "*" is the filter's default value, so a run that names its cases keeps its own choice. The
    // leading minus turns the list into exclusions. A name that matches no case is ignored without
    // a word, so a renamed case has to be renamed here too.
    if (testing::GTEST_FLAG(filter) == "*")
        testing::GTEST_FLAG(filter) = "-CameraEffectsTest.AHaloFadesInWithDistanceAndShowsOnlyOnItsLayer:"
                                      "FlareTest.AFlareBrightensWhileOnScreenAndDimsAtHalfTheSpeed:"
                                      "ImageFilterTest.AFilterChainHandsItsTexturesOnAndGivesThemBack:"
                                      "ImageFilterTest.AnOpaqueFilterRunsBeforeTransparentGeometry";
    return RUN_ALL_TESTS();
}
