// The element registry, GUIText and GUITexture rectangles, and the texture grids.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/defaultresources/DefaultResourcesFixture.h"

namespace
{
// These tests draw nothing, so neither a camera nor a GUI layer is registered.
[[maybe_unused]] const int s_Registrations[] = {
    AddTestClassRegistration(&RegisterClass<GUIText>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<GUITexture>),
    AddTestClassRegistration(&RegisterClass<Font>),
    AddTestClassRegistration(&RegisterClass<Shader>),
    AddTestClassRegistration(&RegisterClass<Material>),
    AddTestClassRegistration(&RegisterClass<RenderManager>),
};

class GUIElementTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_RenderManager = NewTestObject<RenderManager>();
        SetManagerByIndex(ManagerContext::kRenderManager, m_RenderManager);
        // The same size as the camera rectangle passed in most of the cases below.
        m_RenderManager->SetWindowRect(Rectf(0, 0, 320, 480));
    }
    void TearDown() override
    {
        // The IDs are collected before the table is cleared further down; after that the built-in
        // objects could no longer be found through it.
        for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources())
            m_Assets.push_back(resource.instanceID);
        for (int id : m_Assets)
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
        // Only a test that called UseSmallBuiltinResources has a file to close, unmap and delete.
        if (!m_ResourcesFile.empty())
        {
            GetPersistentManager().CloseFile("library/orvex default resources");
            GetPersistentManager().SetPathRemap("library/orvex default resources", "");
            GetBuiltinResourceTable().Clear();
            std::remove(m_ResourcesFile.c_str());
        }
        GameObjectTest::TearDown();
        // Destroyed after the base class's clean-up, which therefore still finds a render manager
        // in its slot.
        DestroyOneObject(m_RenderManager);
        SetManagerByIndex(ManagerContext::kRenderManager, nullptr);
    }
    template<class T>
    T& AddElement(GameObject& go)
    {
        // The cast holds because the component is created from T's own class ID.
        return *static_cast<T*>(AddComponent(go, T::GetClassIDStatic()));
    }
    // Built-in resources from the small default resources file, whose font holds only its name:
    // no default material.
    void UseSmallBuiltinResources()
    {
        // Static and never deleted: the manager outlives the test that first needs it and is used
        // again by later ones.
        static PathNamePersistentManager* persistent = new PathNamePersistentManager(0, 2);
        (void)persistent;
        // The process ID keeps test processes that run at the same time from writing the same
        // file.
        m_ResourcesFile = "/tmp/orvex-guielement-resources-" + std::to_string(getpid());
        ASSERT_TRUE(WriteDefaultResourcesFile(m_ResourcesFile, SmallDefaultResourceEntries()));
        GetBuiltinResourceTable().Clear();
        // The mapping has to stand before InitializeBuiltinResources, which looks for the
        // resources under the mapped name.
        GetPersistentManager().SetPathRemap("library/orvex default resources", m_ResourcesFile);
        InitializeBuiltinResources();
    }
    // 'A' 10 wide, 'B' 7 wide, lines of 20, and a material to draw with.
    GUIText& NewText(const std::string& text)
    {
        Font* font = NewTestObject<Font>();
        m_Assets.push_back(font->GetInstanceID());
        // Reset gives the defaults, so it comes before the values set here; afterwards it could
        // overwrite them.
        font->Reset();
        font->SetGridFont(false);
        font->SetLineSpacingValue(20);
        CharacterInfo a, b;
        a.index = 'A';
        // The negative height makes the glyph hang 20 units down from its line's top.
        a.vert = Rectf(0, 0, 10, -20);
        a.width = 10;
        b.index = 'B';
        b.vert = Rectf(0, 0, 7, -20);
        b.width = 7;
        font->GetCharacterRectsForWriting() = {a, b};
        // Called once the glyph rectangles are in place, so that the font awakes with its final
        // data.
        font->AwakeFromLoad(1);
        Material* material = NewTestObject<Material>();
        m_Assets.push_back(material->GetInstanceID());
        GameObject& go = NewGameObject("Text");
        GUIText& guiText = AddElement<GUIText>(go);
        // With the font and material both set, the text needs no built-in resources.
        guiText.m_Font = PPtr<Font>(font);
        guiText.m_Material = PPtr<Material>(material);
        guiText.SetText(text);
        return guiText;
    }
    RenderManager* m_RenderManager = nullptr;
    std::vector<int> m_Assets;
    std::string m_ResourcesFile;
};

TEST_F(GUIElementTest, RegistryTakesTheLastChangeAtTheNextRender)
{
    GameObject& shown = NewGameObject("Shown");
    GUITexture& kept = AddElement<GUITexture>(shown);
    GameObject& flicker = NewGameObject("Flicker");
    GUITexture& gone = AddElement<GUITexture>(flicker);
    // Asking for the list applies the changes made since the last request, so enabling and
    // disabling in between counts only by its final state.
    std::vector<int> drawn = GetRegisteredGUIElements();
    EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), kept.GetInstanceID()));

    // Off and on again before a render stays drawn; on and off is not drawn.
    kept.SetEnabled(false);
    kept.SetEnabled(true);
    gone.SetEnabled(false);
    GameObject& brief = NewGameObject("Brief");
    GUITexture& late = AddElement<GUITexture>(brief);
    // Deactivating the object, instead of disabling the component, must also take the element out.
    brief.Deactivate(kNormalDeactivate);
    drawn = GetRegisteredGUIElements();
    EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), kept.GetInstanceID()));
    EXPECT_EQ(drawn.end(), std::find(drawn.begin(), drawn.end(), gone.GetInstanceID()));
    EXPECT_EQ(drawn.end(), std::find(drawn.begin(), drawn.end(), late.GetInstanceID()));
    // The list is in ascending order of instance ID, not in the order the elements were added.
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
}

TEST_F(GUIElementTest, TextureScreenRectangles)
{
    struct RectCase
    {
        Vector3f position, scale;
        Rectf inset, camera, expected;
    };
    // The third case uses every term. With a 100 x 200 camera, left is 100 * (0.25 - 0.25) + 10 =
    // 10 and right is 100 * 0.5 + 10 - 20 = 40, so the width is 30. Bottom is 200 * -0.25 + 5 =
    // -45 and top is 50 + 5 + 2 = 57, so the height is 102. The camera's origin of (40, 60) has no
    // effect.
    const RectCase cases[] = {
        {{0.5F, 0.5F, 0}, {0, 0, 0}, {-32, -32, 64, 64}, {0, 0, 320, 480}, {128, 208, 64, 64}},
        {{0.5F, 0.5F, 0}, {1, 1, 1}, {}, {0, 0, 320, 480}, {0, 0, 320, 480}},
        {{0.25F, 0, 0}, {0.5F, 0.5F, 1}, {10, 5, -20, 2}, {40, 60, 100, 200}, {10, -45, 30, 102}},
    };
    for (const RectCase& c : cases)
    {
        GameObject& go = NewGameObject("Texture");
        go.GetTransform().SetPosition(c.position);
        go.GetTransform().SetLocalScale(c.scale);
        GUITexture& texture = AddElement<GUITexture>(go);
        texture.m_PixelInset = c.inset;
        const Rectf r = texture.GetScreenRect(c.camera);
        EXPECT_FLOAT_EQ(c.expected.x, r.x);
        EXPECT_FLOAT_EQ(c.expected.y, r.y);
        EXPECT_FLOAT_EQ(c.expected.width, r.width);
        EXPECT_FLOAT_EQ(c.expected.height, r.height);
    }
}

TEST_F(GUIElementTest, NineSliceGridRowsAndColumns)
{
    GUITextureVertex up[16], down[16];
    const ColorRGBA32 white(255, 255, 255, 255);
    // x 10.5 snaps to 11, the right edge 10.5 + 89.4 to 100; y -0.5 to 0, 49.9 to 50.
    FillGUITextureGrid(up, Rectf(10.5F, -0.5F, 89.4F, 50.4F), Rectf(0, 0, 1, 1), 100, 50, 10, 20, 5, 15, white, false);
    FillGUITextureGrid(down, Rectf(10.5F, -0.5F, 89.4F, 50.4F), Rectf(0, 0, 1, 1), 100, 50, 10, 20, 5, 15, white, true);
    // The inner columns lie a border in from the snapped edges: 11 + 10 = 21 and 100 - 20 = 80.
    const float xs[4] = {11, 21, 80, 100};
    // The borders as parts of the 100 wide texture: 10/100 = 0.1 and 1 - 20/100 = 0.8.
    const float us[4] = {0, 0.1F, 0.8F, 1};
    // The bottom border of 15 belongs to row 1 and the top border of 5 to row 2: 0 + 15 and 50 -
    // 5.
    const float upYs[4] = {0, 15, 45, 50};
    // The same borders seen from the other end: 50 - 15 = 35 and 0 + 5 = 5.
    const float downYs[4] = {50, 35, 5, 0};
    // Shared by both directions, since only positions are turned round: 15/50 = 0.3 and 1 - 5/50 =
    // 0.9.
    const float vs[4] = {0, 0.3F, 0.9F, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const int i = 4 * row + column;
            EXPECT_FLOAT_EQ(xs[column], up[i].x) << i;
            EXPECT_FLOAT_EQ(us[column], up[i].u) << i;
            EXPECT_FLOAT_EQ(upYs[row], up[i].y) << i;
            EXPECT_FLOAT_EQ(downYs[row], down[i].y) << i;
            EXPECT_FLOAT_EQ(vs[row], up[i].v) << i;
            EXPECT_FLOAT_EQ(vs[row], down[i].v) << i;
            EXPECT_EQ(255, up[i].color.a);
        }
    EXPECT_FLOAT_EQ(10, std::floor(10.4F + 0.5F));
    // Every grid cell is two triangles of its own four corners.
    for (int cell = 0; cell < 9; ++cell)
    {
        // The first vertex of the cell. A row has three cells but four vertices, so cell 3 starts
        // at vertex 4 and cell 8 at vertex 10.
        const int i = 4 * (cell / 3) + cell % 3;
        const uint16_t expected[6] = {uint16_t(i), uint16_t(i + 4), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + 4), uint16_t(i + 5)};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(expected[k], kGUITextureGridIndices[cell * 6 + k]) << cell;
    }
}

TEST_F(GUIElementTest, ColoursBecomeBytes)
{
    struct ColorCase
    {
        ColorRGBAf color;
        ColorRGBA32 bytes;
    };
    // The last case covers both clamps and the rounding: -0.2 becomes 0, 1.7 becomes 255, and 0.1
    // gives 25.5 + 0.5 = 26.
    const ColorCase cases[] = {
        {{1, 1, 1, 1}, {255, 255, 255, 255}},
        {{0.5F, 0.5F, 0.5F, 0.5F}, {128, 128, 128, 128}},
        {{-0.2F, 1.7F, 0.1F, 0}, {0, 255, 26, 0}},
    };
    for (const ColorCase& c : cases)
    {
        const ColorRGBA32 b = ConvertColorToBytes(c.color);
        EXPECT_EQ(c.bytes.r, b.r);
        EXPECT_EQ(c.bytes.g, b.g);
        EXPECT_EQ(c.bytes.b, b.b);
        EXPECT_EQ(c.bytes.a, b.a);
    }
}

TEST_F(GUIElementTest, TextScreenRectangles)
{
    // The longest line is 10 + 7 = 17 wide and two lines of 20 make 40, which is the block
    // measured below.
    GUIText& text = NewText("AB\nA");
    text.QueryComponent<Transform>()->SetPosition(Vector3f(0.5F, 0.5F, 0));
    // Less than half a pixel each way, so the pixel-correct result must come out as if there were
    // no offset.
    text.m_PixelOffset = Vector2f(0.3F, 0.2F);
    // Pixel-correct: the block of 17 x 40 hangs below (160, 240).
    Rectf r = text.GetScreenRect(Rectf(0, 0, 320, 480));
    // The text starts at y = 240 and reaches down 40, so the rectangle's lower edge is at 200.
    EXPECT_EQ(Rectf(160, 200, 17, 40), r);

    // Not pixel-correct: a tenth of the font units, a twentieth of the scale, the offset in viewport units.
    text.m_PixelCorrect = false;
    // In this mode the offset is divided by the camera's size: 32 / 320 = 0.1 of its width.
    text.m_PixelOffset = Vector2f(32, 0);
    text.m_Anchor = 4;
    // A twentieth of 10 is the factor 0.5 used in the expected values.
    text.QueryComponent<Transform>()->SetLocalScale(Vector3f(10, 10, 1));
    r = text.GetScreenRect(Rectf(0, 0, 320, 480));
    // Block 1.7 x 4 centred: half extents 0.85 x 2, times 0.5; centre x = 0.5 + 0.1.
    EXPECT_NEAR((0.6F - 0.425F) * 320, r.x, 1e-3);
    // A block two viewport heights tall is centred at 0.5, so its lower edge is at -240, off the
    // screen; the rectangle is not clipped.
    EXPECT_NEAR((0.5F - 1.0F) * 480, r.y, 1e-3);
    EXPECT_NEAR(0.85F * 320, r.width, 1e-3);
    EXPECT_NEAR(2.0F * 480, r.height, 1e-3);

    text.SetText("");
    // With no text there is no block to place, so the rectangle is empty and not a point at the
    // text's position.
    EXPECT_EQ(Rectf(), text.GetScreenRect(Rectf(0, 0, 320, 480)));
}

TEST_F(GUIElementTest, OverridesOnBitmapFontsAreCleared)
{
    GUIText& text = NewText("A");
    text.m_FontSize = 20;
    text.m_FontStyle = 1;
    // Drops whatever creating the objects logged, so the count below concerns only the two calls.
    m_Log.Clear();
    text.GetScreenRect(Rectf(0, 0, 320, 480));
    // The first call has set the overrides back to zero, so the second finds nothing to report and
    // the log keeps one entry.
    text.GetScreenRect(Rectf(0, 0, 320, 480));
    ASSERT_EQ(1u, m_Log.Entries().size());
    // A position of zero means that the message starts with this text; more may follow it.
    EXPECT_EQ(0u, m_Log.Entries()[0].message.find("Font size and style overrides are only supported for dynamic fonts."));
    EXPECT_EQ(0, text.m_FontSize);
    EXPECT_EQ(0, text.m_FontStyle);
}

// Each report names the fixed source and line log readers match, with its own mode.
TEST_F(GUIElementTest, ReportsCarryTheirFixedSourceAndLine)
{
    GUIText& overridden = NewText("A");
    overridden.m_FontSize = 20;
    // The element gets neither a font nor a material, so the lookup has to fall back to the
    // defaults.
    GUIText& fontless = AddElement<GUIText>(NewGameObject("No font"));
    fontless.SetText("A");
    struct Case
    {
        std::function<void()> trigger;
        const char* message;
        int mode;
        const char* file;
        int line;
    };
    // The order counts. The missing font is checked before any resources exist; the next case
    // installs a font without a material, so the same call then gets one step further and reports
    // the material.
    const Case cases[] = {
        { [&] { overridden.GetScreenRect(Rectf(0, 0, 320, 480)); },
          "Font size and style overrides are only supported for dynamic fonts.", kError,
          "Runtime/Camera/RenderLayers/GUIText", 44 },
        { [&] { fontless.GetScreenRect(Rectf(0, 0, 320, 480)); }, "Couldn't load default font!", kLog,
          "Runtime/Camera/RenderLayers/GUIText", 314 },
        { [&] {
             UseSmallBuiltinResources();
             fontless.GetScreenRect(Rectf(0, 0, 320, 480));
         },
          "Couldn't load default font material!", kLog, "Runtime/Camera/RenderLayers/GUIText", 319 },
        { [] { DrawGUITexture(Rectf(0, 0, 8, 8), nullptr, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(), nullptr); },
          "DrawGUITexture: texture is null", kError, "Runtime/Camera/RenderLayers/GUITexture", 522 },
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty log, so a report left by the one before cannot satisfy
        // it.
        m_Log.Clear();
        c.trigger();
        LogCapture::Entry entry = m_Log.Find(c.message);
        EXPECT_EQ(0u, entry.message.find(c.message)) << c.message << "\n" << m_Log.All();
        EXPECT_EQ(c.mode, entry.mode) << c.message;
        EXPECT_EQ(c.file, entry.file) << c.message;
        EXPECT_EQ(c.line, entry.line) << c.message;
    }
}

TEST_F(GUIElementTest, StoredForms)
{
    GUIText& text = NewText("Hi");
    // The values differ from the defaults (0, 0, 4 and true for the anchor, alignment, tab size
    // and pixel flag), so a field that is not read back shows up.
    text.m_Anchor = 4;
    text.m_Alignment = 2;
    text.m_PixelOffset = Vector2f(1.5F, -2);
    text.m_TabSize = 8;
    text.m_PixelCorrect = false;
    std::vector<uint8_t> bytes = WriteObject(text);
    // After the behaviour part: the text, anchor and alignment, the offset, two floats,
    // two references, two ints and one byte for the pixel flag.
    GameObject& go = NewGameObject("Copy");
    GUIText& copy = AddElement<GUIText>(go);
    ReadObject(copy, bytes);
    EXPECT_EQ("Hi", copy.GetText());
    EXPECT_EQ(4, copy.m_Anchor);
    EXPECT_EQ(2, copy.m_Alignment);
    EXPECT_FLOAT_EQ(-2, copy.m_PixelOffset.y);
    EXPECT_FLOAT_EQ(8, copy.m_TabSize);
    EXPECT_FALSE(copy.m_PixelCorrect);
    // References are compared by instance ID: the copy must point to the same font, not to a new
    // one.
    EXPECT_EQ(text.m_Font.GetInstanceID(), copy.m_Font.GetInstanceID());

    GameObject& textureObject = NewGameObject("Texture");
    GUITexture& texture = AddElement<GUITexture>(textureObject);
    // A freshly added element already carries the half-grey default colour.
    EXPECT_FLOAT_EQ(0.5F, texture.m_Color.a);
    // Four different numbers reveal fields that are swapped or read out of order, as does setting
    // one border only.
    texture.m_PixelInset = Rectf(1, 2, 3, 4);
    texture.m_TopBorder = 7;
    std::vector<uint8_t> textureBytes = WriteObject(texture);
    GUITexture& textureCopy = AddElement<GUITexture>(NewGameObject("TextureCopy"));
    ReadObject(textureCopy, textureBytes);
    EXPECT_EQ(Rectf(1, 2, 3, 4), textureCopy.m_PixelInset);
    EXPECT_EQ(7, textureCopy.m_TopBorder);
}
} // namespace
