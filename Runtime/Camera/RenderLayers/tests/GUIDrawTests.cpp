// A camera's frame with GUI elements drawn over its scene, on the real ES 2
// device into a 64 x 32 target, checked by pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/OpenGLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/defaultresources/DefaultResourcesFixture.h"

namespace
{
// The array exists for what its initialisers do: they register the classes before main runs the
// tests. GUITexture has class callbacks, while GUIText deletes its InitializeClass and is
// registered without them.
[[maybe_unused]] const int s_Registrations[] = {
    AddTestClassRegistration(&RegisterClassWithCallbacks<Camera>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<Renderer>),
    AddTestClassRegistration(&RegisterClass<RenderManager>),
    AddTestClassRegistration(&RegisterClass<Scene>),
    AddTestClassRegistration(&RegisterClass<Shader>),
    AddTestClassRegistration(&RegisterClass<Material>),
    AddTestClassRegistration(&RegisterClass<Texture2D>),
    AddTestClassRegistration(&RegisterClass<Font>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<GUILayer>),
    AddTestClassRegistration(&RegisterClass<GUIText>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<GUITexture>),
};

const int kWidth = 64, kHeight = 32;

// A camera over a 64 x 32 target of its own context, a render manager and a
// scene in their slots, and the built-in resources with the font.
class GUIDrawTest : public GameObjectTest
{
protected:
    // The order matters: the context must be current before the first GL call, the framebuffer
    // bound before the device is made, and the device set before objects that draw are created.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Replaces console printing with a function that does nothing; TearDown puts the default
        // back.
        SetConsolePrintCallback([](int, const char*, va_list) {});
        m_Context.reset(EAGLContext::Create(kEAGLRenderingAPIOpenGLES2));
        ASSERT_TRUE(m_Context && EAGLContext::SetCurrentContext(m_Context.get()));
        gGlesFBO.GenRenderbuffersOES(1, &m_Color);
        gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, m_Color);
        gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kWidth, kHeight);
        gGlesFBO.GenFramebuffersOES(1, &m_Framebuffer);
        gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, m_Framebuffer);
        gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_Color);
        // An incomplete framebuffer would make later pixel checks fail for reasons that have
        // nothing to do with the GUI, so set-up stops here.
        ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_OES, gGlesFBO.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));
        // The device takes the bound framebuffer as the screen.
        DefaultFramebuffer = -1;
        m_Device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(m_Device.get());
        m_RenderManager = NewTestObject<RenderManager>();
        SetManagerByIndex(ManagerContext::kRenderManager, m_RenderManager);
        m_RenderManager->SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        m_Scene = NewTestObject<Scene>();
        SetManagerByIndex(ManagerContext::kScene, m_Scene);
        InstallSceneRendererServices();

        // Made once and never deleted, so later set-ups in the same process go on using the same
        // manager.
        static PathNamePersistentManager* persistent = new PathNamePersistentManager(0, 2);
        (void)persistent;
        // The counter gives each set-up a file name of its own within the shared folder.
        static int s_Files = 0;
        m_ResourcesFile = TestFolder() + "/orvex default resources " + std::to_string(++s_Files);
        ASSERT_TRUE(WriteDefaultResourcesFile(m_ResourcesFile, BuiltinFontResourceEntries()));
        // The table is emptied and the path mapped before InitializeBuiltinResources, so that it
        // starts without entries of an earlier test and finds this test's file.
        GetBuiltinResourceTable().Clear();
        GetPersistentManager().SetPathRemap("library/orvex default resources", m_ResourcesFile);
        InitializeBuiltinResources();

        // The GUILayer on the camera's object is what draws the elements; the last check of the
        // test switches it off.
        GameObject& cameraObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", "GUILayer", nullptr);
        m_Camera = cameraObject.QueryComponent<Camera>();
        m_Camera->SetClearFlags(kClearSolidColor);
        // Blue appears in none of the coloured test textures alone, so a pixel with blue but no
        // red or green can only be the background.
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    }
    void TearDown() override
    {
        // The built-in objects and the GUI texture material keep device state: they go with the context.
        std::vector<Object*> materials;
        Object::FindObjectsOfType(ClassID(Material), &materials);
        for (Object* material : materials)
            m_Assets.push_back(material->GetInstanceID());
        // Reading the table only gathers IDs; the objects are destroyed in the loop below.
        for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources())
            m_Assets.push_back(resource.instanceID);
        // IDs are looked up again one by one, so an object listed twice, or already gone, gives
        // null and is skipped.
        for (int id : m_Assets)
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
        if (Shader* shader = Shader::GetDefault())
            DestroyOneObject(shader);
        Shader::CleanupEmptyShaderData();
        // The base class cleans up while the scene and render manager are still in their slots;
        // they are destroyed afterwards.
        GameObjectTest::TearDown();
        Culler::FlushAll();
        DestroyOneObject(m_Scene);
        SetManagerByIndex(ManagerContext::kScene, nullptr);
        DestroyOneObject(m_RenderManager);
        SetManagerByIndex(ManagerContext::kRenderManager, nullptr);
        // The file is closed before its path is forgotten, so that the next set-up can map the
        // same name to a new file.
        GetPersistentManager().CloseFile("library/orvex default resources");
        GetPersistentManager().SetPathRemap("library/orvex default resources", "");
        // The generated fixed-function programs belong to this context.
        ClearFixedFunctionProgramsGLES20();
        // The global pointer is cleared before the device it points to is destroyed.
        SetGfxDevice(nullptr);
        m_Device.reset();
        // Deleting GL names needs a current context, so the context goes last.
        gGlesFBO.DeleteFramebuffersOES(1, &m_Framebuffer);
        gGlesFBO.DeleteRenderbuffersOES(1, &m_Color);
        m_Context.reset();
        SetConsolePrintCallback(nullptr);
    }

    void RenderFrame()
    {
        // Pending renderer changes are taken in before the cameras draw.
        UpdateAllRenderers();
        m_Scene->NotifyInvisible();
        m_RenderManager->RenderOffscreenCameras();
        m_RenderManager->RenderCameras();
    }

    static std::string TestFolder()
    {
        // The initialiser runs once, so the tests of a process share one folder. mkdtemp writes
        // the final name over the X characters, which is why the template is a writable array.
        static std::string folder = [] {
            char name[] = "/tmp/orvex-guidraw-XXXXXX";
            return std::string(mkdtemp(name));
        }();
        return folder;
    }

    Texture2D& SolidTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        m_Assets.push_back(texture->GetInstanceID());
        // A size of 4 x 4 is a power of two, so the coordinates are not scaled for unused space in
        // the device texture.
        texture->InitTexture(4, 4, kTexFormatRGBA32);
        uint8_t* pixels = texture->GetRawImageData();
        for (int i = 0; i < 16; ++i)
        {
            const uint8_t texel[4] = {r, g, b, 255};
            std::memcpy(pixels + 4 * i, texel, 4);
        }
        // The texels above are written to the texture's memory only; they must be uploaded before
        // a frame can show them.
        texture->UploadTexture(false);
        return *texture;
    }

    // Position and scale are fractions of the screen, so a position of 0.5 and a scale of 1 fill
    // it; z gives the depth among elements.
    GUITexture& NewGUITexture(Texture2D& texture, const Vector3f& position, const Vector3f& scale, int layer = 0)
    {
        GameObject& go = NewGameObject("Texture");
        go.SetLayer(layer);
        go.GetTransform().SetPosition(position);
        go.GetTransform().SetLocalScale(scale);
        GUITexture& element = *static_cast<GUITexture*>(AddComponent(go, ClassID(GUITexture)));
        // The texture arrives after the component has awoken without one. The first Render sees a
        // width of 4 against a cached 0 and builds the sheet then.
        element.m_Texture = PPtr<Texture>(&texture);
        return element;
    }

    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(m_Device->ReadScreenPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    void ExpectElementsDrawByDepthOnTheLayersTheCameraSees();
    // Four bytes per pixel, row by row. The rows must run the same way as the y of GetScreenRect,
    // since the text check compares the two directly.
    static const uint8_t* Pixel(const std::vector<uint8_t>& frame, int x, int y) { return &frame[(y * kWidth + x) * 4]; }

    std::unique_ptr<EAGLContext> m_Context;
    std::unique_ptr<GfxDevice> m_Device;
    RenderManager* m_RenderManager = nullptr;
    Scene* m_Scene = nullptr;
    GLuint m_Color = 0, m_Framebuffer = 0;
    std::string m_ResourcesFile;
    Camera* m_Camera = nullptr;
    // Instance IDs instead of pointers, so TearDown can tell which assets still exist.
    std::vector<int> m_Assets;
};

TEST_F(GUIDrawTest, TextAndTexturesOverTheCamerasScene)
{
    Texture2D& white = SolidTexture(255, 255, 255);
    // The left half of the screen; the default colour of 0.5 doubles to the texture's own.
    NewGUITexture(white, Vector3f(0.25F, 0.5F, 0), Vector3f(0.5F, 1, 1));
    GameObject& textObject = NewGameObject("Text");
    // On the 64 x 32 target this is the point (40, 28), inside the right half that the white
    // texture leaves free.
    textObject.GetTransform().SetPosition(Vector3f(0.625F, 0.875F, 0));
    GUIText& text = *static_cast<GUIText*>(AddComponent(textObject, ClassID(GUIText)));
    text.SetText("HI");
    // Without a font there would be no glyphs, and the pixel counts below would fail without
    // showing why.
    ASSERT_NE(nullptr, text.GetFont());

    RenderFrame();
    const std::vector<uint8_t> frame = ReadFrame();
    // The rectangle spans x from 0 to 32, so column 31 is its last; the samples take in both ends
    // and the middle.
    for (int y : {0, 15, 31})
        for (int x : {0, 16, 31})
        {
            const uint8_t* p = Pixel(frame, x, y);
            // A little slack is left for rounding in the colour path.
            EXPECT_GE(p[0], 250) << x << "," << y;
            EXPECT_GE(p[1], 250) << x << "," << y;
        }

    // The text's rectangle in pixels: only there do white pixels appear in the right half.
    const Rectf r = text.GetScreenRect(Rectf(0, 0, kWidth, kHeight));
    EXPECT_GT(r.width, 10);
    EXPECT_GT(r.height, 10);
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 32; x < kWidth; ++x)
        {
            const uint8_t* p = Pixel(frame, x, y);
            // The blue background has no red or green, so these two channels alone tell a glyph
            // from it. White blended over blue keeps blue full, so a faintly covered glyph edge
            // passes the background check as well.
            const bool bright = p[0] > 128 && p[1] > 128;
            if (!bright)
            {
                EXPECT_GE(p[2], 250) << "blue background at " << x << "," << y;
                continue;
            }
            // Half a pixel is added to test the pixel's centre, which keeps pixels on the
            // rectangle's edge from being counted on the wrong side.
            if (r.Contains(x + 0.5F, y + 0.5F))
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 15) << "the glyphs of H and I";
    EXPECT_EQ(0, outside);
    // The stems of "H" at the text's left edge reach from its top toward its bottom.
    int stem = 0;
    for (int y = (int)r.y; y < (int)(r.y + r.height); ++y)
        for (int x = (int)r.x; x < (int)r.x + 4; ++x)
            if (Pixel(frame, x, y)[0] > 128)
            {
                // The break counts a row once, however many of its first four columns are bright,
                // so stem is a height in rows.
                ++stem;
                break;
            }
    EXPECT_GE(stem, 8);

    // The same camera's next frames: elements by depth, on the layers it sees.
    DestroyObjectWithComponents(&textObject);
    ExpectElementsDrawByDepthOnTheLayersTheCameraSees();
}

void GUIDrawTest::ExpectElementsDrawByDepthOnTheLayersTheCameraSees()
{
    Texture2D& red = SolidTexture(255, 0, 0);
    Texture2D& green = SolidTexture(0, 255, 0);
    Texture2D& blackTexture = SolidTexture(0, 0, 0);
    const Vector3f fullScreen(0.5F, 0.5F, 0), unit(1, 1, 1);
    // Created before the green element but moved to z = 2, so red can win only if drawing goes by
    // depth and not by creation.
    GUITexture& top = NewGUITexture(red, fullScreen, unit);
    top.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5F, 0.5F, 2));
    NewGUITexture(green, fullScreen, unit);
    // Nearest of the three at z = 3, yet on layer 5: it shows only when the camera's mask includes
    // that layer.
    GUITexture& hidden = NewGUITexture(blackTexture, fullScreen, unit, 5);
    hidden.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5F, 0.5F, 3));
    // A border leaves the grid's corners where they are: the texture still fills the screen.
    top.m_LeftBorder = top.m_TopBorder = 1;

    // Clears bit 5 alone, so the elements on layer 0 are still drawn.
    m_Camera->SetCullingMask(~(1u << 5));
    RenderFrame();
    std::vector<uint8_t> frame = ReadFrame();
    // Red without green proves that the element at z = 2 covered the one at z = 0.
    EXPECT_GE(Pixel(frame, 10, 10)[0], 250);
    EXPECT_LE(Pixel(frame, 10, 10)[1], 5);
    // The far corner pixel shows that the sliced grid reaches the edge of the screen.
    EXPECT_GE(Pixel(frame, 63, 31)[0], 250);

    m_Camera->SetCullingMask(~0u);
    RenderFrame();
    frame = ReadFrame();
    EXPECT_LE(Pixel(frame, 10, 10)[0], 5) << "the element on layer 5 draws last";

    // A layer that is disabled draws nothing of them.
    static_cast<Behaviour*>(m_Camera->GetGameObjectPtr()->QueryComponentByClassID(ClassID(GUILayer)))->SetEnabled(false);
    // The camera itself stays enabled and still clears, so the blue background comes back where
    // the black element was.
    RenderFrame();
    frame = ReadFrame();
    EXPECT_GE(Pixel(frame, 10, 10)[2], 250);
    EXPECT_LE(Pixel(frame, 10, 10)[0], 5);
}
} // namespace
