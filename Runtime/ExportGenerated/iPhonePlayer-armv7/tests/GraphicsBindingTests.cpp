// Graphics and mesh bindings called from scripts; drawing happens on a real ES 2
// context (8x4 target) and is checked by pixels.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/GraphicsBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/defaultresources/PrimitiveMeshes.h"

namespace
{
// The pass outputs _Color alone, whatever the texture holds, so a pixel's colour tells which
// material drew it. Cull Off makes the winding of the test meshes irrelevant. The single pass also
// gives the pass range test its limit: only index 0 is valid.
const char* const kTintText =
    "Shader \"Test/Tint\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] combine constant } } } }\n";

// Shares one context and device across the suite, but gives each test a new script mapper, tint
// shader and cleared target. Tests call a C# case, then look at the returned text, the captured
// log and one row of pixels.
class GraphicsBindingTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The context must exist before the device is created. The fatal assertion leaves this
        // function on failure, so no device is made without a context.
        ASSERT_TRUE(s_GL.Create(kEAGLRenderingAPIOpenGLES2));
        s_Device = CreateGfxDeviceGLES20();
        SetGfxDevice(s_Device);
        Tintscape::InitializeLibrary();
        ScreenManager* screen = new ScreenManager();
        screen->SetCurrentSize(640, 960);
        SetScreenManager(screen);
    }

    static void TearDownTestSuite()
    {
        // Objects that hold device resources are destroyed while the device is still registered;
        // the device goes next and the context it draws into goes last.
        SetScreenManager(nullptr);
        DestroyDeviceBoundObjects();
        SetGfxDevice(nullptr);
        delete s_Device;
        s_GL.Destroy();
    }

    void SetUp() override
    {
        // A fresh mapper and tint shader each time: one case destroys the shader.
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerByIndex(ManagerContext::kScriptMapper, m_Mapper);
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScript(kTintText);
        // Adding the shader to the mapper is what lets scripts find it by its name, "Test/Tint".
        m_Mapper->AddShader(shader);
        m_ShaderID = shader->GetInstanceID();
        // With identity view and projection, positions are clip coordinates when the world matrix
        // is identity too. The range -1 to 1 then spans 8 pixels, so one unit is 4 pixels and a
        // quad from x = -1 to 0 fills pixels 0 to 3.
        s_Device->SetViewport(0, 0, 8, 4);
        const float black[4] = {0, 0, 0, 1};
        s_Device->Clear(1 | 2, black, 1.0F, 0);
        s_Device->SetViewMatrix(Matrix4x4f::identity.m_Data);
        s_Device->SetProjectionMatrix(Matrix4x4f::identity.m_Data);
        ClearCaptured();
    }

    void TearDown() override
    {
        // Looked up by ID because a test may already have destroyed the shader, in which case a
        // kept pointer would dangle.
        if (Object* shader = Object::IDToPointer(m_ShaderID))
            DestroyOneObject(shader);
        // The slot is emptied before the mapper is destroyed, so the manager table does not point
        // at a dead object.
        SetManagerByIndex(ManagerContext::kScriptMapper, nullptr);
        DestroyOneObject(m_Mapper);
    }

    // Row 1 of the target as one letter per pixel: R, G or B for a pure channel, '.' for black.
    static std::string Row()
    {
        // Eight columns by four rows with four bytes a pixel, 128 bytes in all; the size has to
        // follow the rectangle read below.
        uint8_t pixels[8 * 4 * 4];
        EXPECT_TRUE(s_Device->ReadScreenPixels(0, 0, 8, 4, pixels));
        std::string row;
        for (int x = 0; x < 8; ++x)
        {
            // Skips one full row of eight pixels, then x more. For x = 3 the offset is (8 + 3) * 4
            // = 44.
            const uint8_t* p = pixels + (1 * 8 + x) * 4;
            // The limits of 200 and 50 leave room for rounding in the colour buffer. A mixed
            // colour such as yellow (255, 255, 0) meets none of the conditions and gives '?',
            // which fails the comparison visibly.
            row += p[0] > 200 && p[1] < 50 ? 'R' : p[1] > 200 && p[0] < 50 ? 'G' : p[0] < 50 && p[1] < 50 && p[2] < 50 ? '.' : '?';
        }
        return row;
    }

    // Matches the start of an entry, so a test may give a shortened message and a stack trace
    // after it does no harm. A text found further inside an entry does not count.
    static bool Logged(const std::string& text)
    {
        for (const CapturedLogEntry& entry : CapturedLog())
            if (entry.message.find(text) == 0)
                return true;
        return false;
    }

    static GLContextFixture s_GL;
    static GfxDevice* s_Device;
    ScriptMapper* m_Mapper = nullptr;
    // Kept as an instance ID so that TearDown can tell whether the shader still exists.
    int m_ShaderID = 0;
};

GLContextFixture GraphicsBindingTest::s_GL;
GfxDevice* GraphicsBindingTest::s_Device = nullptr;
}

TEST_F(GraphicsBindingTest, ScreenTexturesMaterialsRenderersAndFilters)
{
    // Each case returns a text that is empty on success; anything else appears in the failure
    // output beside the case name.
    for (const char* name : { "ScreenAndTextures", "MaterialMembers", "RendererMaterials", "MeshFilterMesh" })
        EXPECT_EQ("", CallFixtureForString("GraphicsCases", name)) << name;
}

TEST_F(GraphicsBindingTest, SetPassRefusesPassesOutsideTheSubShader)
{
    // Two of the three attempts are refused, and the log lines below show that these were -1 and
    // 1, one step outside the valid range on either side.
    EXPECT_EQ("False False True", CallFixtureForString("GraphicsCases", "PassRange"));
    EXPECT_TRUE(Logged("Trying to access pass -1, but material 'Test/Tint' subshader (0) has only 1 valid passes."));
    EXPECT_TRUE(Logged("Trying to access pass 1, but material 'Test/Tint' subshader (0) has only 1 valid passes."));
}

// A pass the current render path does not draw is refused, and the pass set before stays current.
TEST_F(GraphicsBindingTest, SetPassRefusesAPassOfAnotherRenderPath)
{
    Shader* vertexLit = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    vertexLit->SetScript(
        "Shader \"Test/VertexLitTint\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) }\n"
        "  SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Cull Off\n"
        "    SetTexture [_MainTex] { constantColor [_Color] combine constant } } } }\n");
    // Registered by name for the script case. The fixture cleans up just its tint shader, so this
    // one is destroyed at the end of the test.
    m_Mapper->AddShader(vertexLit);
    struct Case
    {
        uint32_t paths;
        const char* results;
        const char* row;
    };
    // One bit for each render path, so a mask can allow several paths at once.
    const uint32_t vertex = 1u << Tintscape::kRenderPathVertex, forward = 1u << Tintscape::kRenderPathForward;
    // With forward alone the second SetPass is refused, so the draw still uses the tint pass set
    // before and the row is red. Once the vertex bit is added the second pass is accepted and the
    // same pixels turn green.
    const Case cases[] = {
        {forward, "True False", "RRRR...."},
        {vertex | forward, "True True", "GGGG...."},
    };
    for (const Case& c : cases)
    {
        const float black[4] = {0, 0, 0, 1};
        // Clears what the previous round drew, so that its pixels cannot pass for this round's
        // result.
        s_Device->Clear(1 | 2, black, 1.0F, 0);
        SetCurrentRenderPathMask(c.paths);
        EXPECT_EQ(c.results, CallFixtureForString("GraphicsCases", "PassOfTheRenderPath")) << c.paths;
        EXPECT_EQ(c.row, Row()) << c.paths;
    }
    // The mask is global state, so the bits of all paths are set again for later tests. For a
    // count of 3 the expression would be 8 - 1 = 7, the three lowest bits.
    SetCurrentRenderPathMask((1u << Tintscape::kRenderPathCount) - 1);
    DestroyOneObject(vertexLit);
}

TEST_F(GraphicsBindingTest, AScriptBuildsAMeshAndAMaterialAndDrawsItAtOnce)
{
    EXPECT_EQ("", CallFixtureForString("GraphicsCases", "DrawNow"));
    EXPECT_EQ("RRRR....", Row());
}

TEST_F(GraphicsBindingTest, DrawingAfterThePassShaderIsGoneLogsAndDrawsNothing)
{
    // This case removes the fixture's own shader, which is why TearDown looks it up again instead
    // of assuming it is there.
    EXPECT_EQ("", CallFixtureForString("GraphicsCases", "DrawWithoutPass"));
    EXPECT_TRUE(Logged("DrawMesh requires material.SetPass before!"));
    EXPECT_EQ("........", Row());
}

TEST_F(GraphicsBindingTest, ARendererSetUpByAScriptDrawsItsMeshWithItsMaterial)
{
    // The script returns the managed wrapper; the native object behind it is needed to reach the
    // renderer without going through the bindings.
    MonoObject* wrapper = CallFixture("GraphicsCases", "BuildRendererQuad");
    GameObject* go = static_cast<GameObject*>(ScriptingWrapperToObject(wrapper));
    ASSERT_NE(nullptr, go);
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    // No camera takes part here, so the test does by hand what a render loop would: set the world
    // matrix, set the pass, then render with the channels that the pass returned.
    const TransformInfo& info = renderer->GetTransformInfo();
    s_Device->SetWorldMatrixAndType(info.worldMatrix.m_Data, info.transformType);
    Material* material = renderer->GetMaterial(0);
    ASSERT_NE(nullptr, material);
    const ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(nullptr, channels);
    renderer->Render(renderer->GetSubsetIndex(0), *channels);
    // A move by one unit is four pixels, which takes the quad from pixels 0 to 3 over to pixels 4
    // to 7.
    EXPECT_EQ("....GGGG", Row()) << "the quad moved one unit right by its transform";
    DestroyObjectWithComponents(go);
}

TEST_F(GraphicsBindingTest, AMeshAScriptDrawsForOneFrameShowsInThatFrameOnly)
{
    RenderManager& manager = GetRenderManager();
    // The window rectangle belongs to the shared render manager, so it is saved here and put back
    // at the end. The small one makes the camera draw into the 8x4 area that Row reads.
    const Rectf window = manager.GetWindowRect();
    manager.SetWindowRect(Rectf(0, 0, 8, 4));
    SceneServices& scene = GetPlayerLoopService<SceneServices>();
    Camera* camera = nullptr;
    // The mesh is queued for one given camera in the first round and for no particular camera in
    // the second. The two go into different lists, which are emptied at different moments.
    for (bool withCamera : { true, false })
    {
        SCOPED_TRACE(withCamera ? "the camera's list" : "the scene's list");
        bool flag = withCamera;
        void* arguments[] = { &flag };
        camera = static_cast<Camera*>(ScriptingWrapperToObject(CallFixture("GraphicsCases", "DrawMeshForOneFrame", arguments)));
        ASSERT_NE(nullptr, camera);
        camera->SetClearFlags(kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        // The frame's render step, then what the player loop does once every camera has rendered.
        scene.RenderCameras();
        EXPECT_EQ("RR......", Row()) << "drawn in its frame, one unit left";
        EXPECT_TRUE(camera->GetIntermediateRenderers().empty()) << "a camera empties its list after it rendered";
        // A mesh without a camera stays in the scene's list after rendering, since other cameras
        // may still have to draw it. ClearIntermediateRenderers below then empties that list.
        EXPECT_EQ(withCamera ? 0u : 1u, GetScene().GetIntermediateRenderers().size());
        scene.ClearIntermediateRenderers();
        EXPECT_TRUE(GetScene().GetIntermediateRenderers().empty());
        // Renders again without queuing anything; the camera clears to black, so a mesh left in
        // either list would show up in the row.
        scene.RenderCameras();
        EXPECT_EQ("........", Row()) << "gone in the next frame";
    }
    if (camera)
        DestroyObjectWithComponents(&camera->GetGameObject());
    manager.SetWindowRect(window);
}

TEST_F(GraphicsBindingTest, MeshChannelsTrianglesSkinsAndCombines)
{
    for (const char* name : { "Channels", "VertexLimit", "Triangles", "Skin", "Combine", "ValueTypes" })
        EXPECT_EQ("", CallFixtureForString("MeshCases", name)) << name;
    // The log is not cleared between the cases above, so the messages from all six can be checked
    // together after the loop.
    EXPECT_TRUE(Logged("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    EXPECT_TRUE(Logged("Failed getting triangles. Submesh index is out of bounds."));
    EXPECT_TRUE(Logged("Mesh.boneWeights is out of bounds."));
    EXPECT_TRUE(Logged("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."));
    EXPECT_TRUE(Logged("Failed setting triangles. Some indices are referencing out of bounds vertices."));
    EXPECT_TRUE(Logged("Output mesh can't be the same as one of the input meshes!"));
}

TEST_F(GraphicsBindingTest, ATooLargeVertexArrayIsRefusedBeforeTheMeshIsLookedAt)
{
    // The script sets the vertices on a mesh that has no native object. Getting the size message
    // shows that the length is tested before the mesh is looked up.
    EXPECT_EQ("", CallFixtureForString("MeshCases", "TooLargeWithoutMesh"));
    EXPECT_TRUE(Logged("Mesh.vertices is too large."));
}

namespace
{
// The built-in resources with the shading rows and the primitive meshes.
class BuiltinResourcesFile
{
public:
    // Writes a resource file to a temporary folder and fills the built-in table from it. The path
    // has to be remapped before InitializeBuiltinResources, which finds the file through the
    // persistent manager.
    BuiltinResourcesFile()
    {
        // The process ID keeps test processes that run at the same time out of each other's
        // folder.
        m_Folder = std::filesystem::temp_directory_path() / ("orvex-primitives-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        std::vector<DefaultResourceEntry> entries = BuiltinFontResourceEntries();
        for (DefaultResourceEntry& mesh : PrimitiveMeshEntries())
            entries.push_back(mesh);
        const std::string file = (m_Folder / "orvex default resources").string();
        EXPECT_TRUE(WriteDefaultResourcesFile(file, entries));
        // Drops entries left by an earlier test, so the table is filled from the file just
        // written.
        GetBuiltinResourceTable().Clear();
        // Created only when there is none. The destructor leaves it in place, so later tests go on
        // using the same manager.
        if (GetPersistentManagerPtr() == nullptr)
            new PathNamePersistentManager(0, 2);
        GetPersistentManager().SetPathRemap("library/orvex default resources", file);
        InitializeBuiltinResources();
    }
    ~BuiltinResourcesFile()
    {
        // The table and the remap are dealt with first, so neither still refers to the file when
        // its folder is deleted.
        GetBuiltinResourceTable().Clear();
        GetPersistentManager().SetPathRemap("library/orvex default resources", "");
        std::filesystem::remove_all(m_Folder);
    }

private:
    std::filesystem::path m_Folder;
};

// Lists the class names in component order. The comparison with the expected list therefore checks
// the order of the components as well as their presence.
std::vector<std::string> ComponentClasses(GameObject& go)
{
    std::vector<std::string> names;
    for (int i = 0; i < go.GetComponentCount(); i++)
        names.push_back(go.GetComponentAtIndex(i).GetClassName());
    return names;
}
}

TEST_F(GraphicsBindingTest, CreatePrimitiveMakesEachKindFromTheBuiltinResources)
{
    // Must stay in scope for the whole test, because its destructor empties the table and deletes
    // the file that the primitives come from.
    BuiltinResourcesFile resources;
    EXPECT_EQ("", CallFixtureForString("PrimitiveCases", "Kinds"));

    struct Case
    {
        int type;
        std::vector<std::string> components;
        const char* missingCollider;
    };
    // Type 3 gets its BoxCollider, placed between the filter and the renderer. For the other types
    // the collider class is not there, so the object is still made, with three components and a
    // log line naming the class.
    const Case cases[] = {
        { 0, { "Transform", "MeshFilter", "MeshRenderer" }, "SphereCollider" },
        { 2, { "Transform", "MeshFilter", "MeshRenderer" }, "CapsuleCollider" },
        { 3, { "Transform", "MeshFilter", "BoxCollider", "MeshRenderer" }, nullptr },
        { 4, { "Transform", "MeshFilter", "MeshRenderer" }, "MeshCollider" },
    };
    for (const Case& c : cases)
    {
        // Without this, a message logged for an earlier type could satisfy the check for the
        // current one.
        ClearCaptured();
        // A copy is needed because c is const, while the argument array takes plain void pointers.
        int type = c.type;
        void* arguments[] = { &type };
        GameObject* go = static_cast<GameObject*>(ScriptingWrapperToObject(CallFixture("PrimitiveCases", "Make", arguments)));
        ASSERT_NE(nullptr, go) << c.type;
        EXPECT_EQ(c.components, ComponentClasses(*go)) << c.type;
        if (c.missingCollider)
            EXPECT_TRUE(Logged(std::string("Can't add component because class '") + c.missingCollider + "' doesn't exist!"))
                << c.type;
        DestroyObjectWithComponents(go);
    }
}

// Every triangle of the built-in shapes faces the way its vertex normals point,
// so back-face culling keeps the outside.
TEST_F(GraphicsBindingTest, ThePrimitiveMeshesWindTheirTrianglesOutwards)
{
    BuiltinResourcesFile resources;
    for (const char* name : { "New-Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx", "Cube.fbx", "New-Plane.fbx" })
    {
        Mesh* mesh = GetBuiltinResource<Mesh>(name);
        ASSERT_NE(nullptr, mesh) << name;
        // GetVertices writes through a raw pointer, so the vector must already have room for every
        // vertex.
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->GetVertices(positions.data());
        StrideIterator<Vector3f> normals = mesh->GetVertexData().MakeChannelIteratorVector3f(kShaderChannelNormal);
        std::vector<int32_t> triangles;
        mesh->GetTriangles(triangles);
        ASSERT_FALSE(triangles.empty()) << name;
        int inward = 0;
        // Testing t + 2 keeps the three reads in range even if the index count were not a multiple
        // of 3.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            // The cross product of two edges gives the side that the winding faces. For a =
            // (0,0,0), b = (0,0,1) and c = (1,0,0) it is (0,1,0); with three normals pointing up
            // the sum is (0,3,0) and the dot product is 3, so the triangle faces outwards.
            const Vector3f face = Cross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a);
            // The sum is not normalised, as only the sign of the dot product is used.
            const Vector3f normal = normals[triangles[t]] + normals[triangles[t + 1]] + normals[triangles[t + 2]];
            // The rows at the poles hold slivers without area.
            if (SqrMagnitude(face) > 1e-8F && Dot(face, normal) < 0)
                inward++;
        }
        EXPECT_EQ(0, inward) << name;
    }
}

namespace
{
// World to camera for a camera on the y axis looking at the origin (from above or
// below), with the camera's z turned as the engine's cameras do.
Matrix4x4f ViewAlongY(float height)
{
    // The sign lets one matrix form serve both sides. At height 5 the origin gets z = -5; at
    // height -5 the last entry is -(-5) * -1 = -5 again. Either way the origin lies five units in
    // front of the camera, along its negative z.
    const float s = height > 0 ? 1.0F : -1.0F;
    const float rows[3][4] = {
        { 1, 0, 0, 0 },
        { 0, 0, s, 0 },
        { 0, s, 0, -height * s },
    };
    Matrix4x4f view = Matrix4x4f::identity;
    // Matrix4x4f stores columns one after another, so row 2, column 3 lands at index 2 + 4 * 3 =
    // 14. The fourth row keeps its identity values.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            view.m_Data[r + 4 * c] = rows[r][c];
    return view;
}
}

TEST_F(GraphicsBindingTest, ThePlaneIsSeenFromAboveAndCulledFromBelow)
{
    BuiltinResourcesFile resources;
    Mesh* plane = GetBuiltinResource<Mesh>("New-Plane.fbx");
    ASSERT_NE(nullptr, plane);
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    // This shader has no Cull line, unlike the tint shader, so the default back-face culling
    // applies, and that is what the test relies on. The colour is fixed in the pass and needs no
    // material property.
    shader->SetScript("Shader \"Test/Culled\" { SubShader { Pass { SetTexture [_MainTex] { constantColor (1,0,0,1) combine constant } } } }\n");
    Material* material = Material::CreateMaterial(*shader, 0);
    Matrix4x4f projection;
    // The view is ten units wide and high, and the plane five units away lies well within the
    // depth range of 0.1 to 100. An empty row can then come from culling and not from clipping.
    projection.SetOrtho(-5, 5, -5, 5, 0.1F, 100);
    // Both cameras have the same distance and projection and differ only in the side they look
    // from.
    for (float height : { 5.0F, -5.0F })
    {
        const float black[4] = {0, 0, 0, 1};
        s_Device->Clear(1 | 2, black, 1.0F, 0);
        const Matrix4x4f view = ViewAlongY(height);
        s_Device->SetViewMatrix(view.m_Data);
        s_Device->SetProjectionMatrix(projection.m_Data);
        const ChannelAssigns* channels = material->SetPass(0);
        ASSERT_NE(nullptr, channels);
        DrawMeshNow(*channels, *plane, Matrix4x4f::identity, 0);
        EXPECT_EQ(height > 0 ? "RRRRRRRR" : "........", Row()) << "camera at height " << height;
    }
    // The material goes before the shader it was created from.
    DestroyOneObject(material);
    DestroyOneObject(shader);
}

TEST_F(GraphicsBindingTest, GUITextTakesItsTextAndKeepsOneOwnMaterial)
{
    // Supplies the built-in font, whose material the label shows until it gets one of its own.
    BuiltinResourcesFile resources;
    MonoObject* wrapper = CallFixture("GUICases", "Label");
    GameObject* go = static_cast<GameObject*>(ScriptingWrapperToObject(wrapper));
    ASSERT_NE(nullptr, go);
    GUIText* label = go->QueryComponent<GUIText>();
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("Hello", label->GetText());
    Material* shared = label->GetMaterial();
    ASSERT_NE(nullptr, shared) << "the built-in font's material";
    void* arguments[] = { wrapper };
    EXPECT_EQ("", CallFixtureForString("GUICases", "LabelMaterial", arguments));
    // Once the script has used the label's material, the label holds a separate one marked with
    // its own instance ID. That ID ties the copy to this label and tells it apart from the font's
    // shared material.
    Material* own = label->GetMaterial();
    EXPECT_NE(shared, own);
    EXPECT_EQ(label->GetInstanceID(), own->GetOwnerRendererID());
    // The material is an object in its own right and not a component, so it is destroyed
    // separately from the GameObject.
    DestroyOneObject(own);
    DestroyObjectWithComponents(go);
}

TEST_F(GraphicsBindingTest, DrawTextureDrawsAtOnceAndRefusesANullTexture)
{
    BuiltinResourcesFile resources;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatARGB32, 0, 1));
    // Fills the 2x2 image with opaque red. The bytes of ARGB32 are in the order alpha, red, green,
    // blue, so 255, 255, 0, 0 has full alpha and full red.
    for (int i = 0; i < 4; i++)
    {
        uint8_t* pixel = texture->GetRawImageData() + 4 * i;
        pixel[0] = 255, pixel[1] = 255, pixel[2] = 0, pixel[3] = 0;
    }
    // Called after the pixels are written, so the texture is set up from the finished image.
    texture->AwakeFromLoad(4);
    Matrix4x4f projection;
    // Makes one unit equal one pixel of the 8x4 target, with y running downwards from the top
    // edge. The script can then give its rectangle in pixels.
    projection.SetOrtho(0, 8, 4, 0, -1, 100);
    s_Device->SetProjectionMatrix(projection.m_Data);
    void* arguments[] = { ObjectToManagedWrapper(texture) };
    EXPECT_EQ("", CallFixtureForString("GUICases", "DrawTextureOver", arguments));
    // The script case also tries a null texture. That call must log its message and leave the red
    // pixels as they are.
    EXPECT_EQ("RRRR....", Row());
    EXPECT_TRUE(Logged("DrawGUITexture: texture is null"));
    DestroyOneObject(texture);
}

TEST_F(GraphicsBindingTest, RecordsCopiedAcrossHaveTheSameLayoutOnBothSides)
{
    // These records cross the boundary as raw memory, so a field at a different offset would be
    // read as another field's bytes without any error. For BoneWeight the first and last of four
    // are checked: the last element lies 3 * 4 = 12 bytes after the first. A field added on either
    // side needs its counterpart and a row here.
    ExpectFieldsWhereTheEngineHasThem({
        { "MeshDrawArguments", "properties", offsetof(ManagedMeshDrawArguments, properties) },
        { "MeshDrawArguments", "material", offsetof(ManagedMeshDrawArguments, material) },
        { "MeshDrawArguments", "mesh", offsetof(ManagedMeshDrawArguments, mesh) },
        { "MeshDrawArguments", "camera", offsetof(ManagedMeshDrawArguments, camera) },
        { "MeshDrawArguments", "layer", offsetof(ManagedMeshDrawArguments, layer) },
        { "MeshDrawArguments", "submeshIndex", offsetof(ManagedMeshDrawArguments, subMeshIndex) },
        { "MeshDrawArguments", "matrix", offsetof(ManagedMeshDrawArguments, matrix) },
        { "TextureDrawArguments", "screenRect", offsetof(ManagedTextureDrawArguments, screenRect) },
        { "TextureDrawArguments", "texture", offsetof(ManagedTextureDrawArguments, texture) },
        { "TextureDrawArguments", "sourceRect", offsetof(ManagedTextureDrawArguments, sourceRect) },
        { "TextureDrawArguments", "leftBorder", offsetof(ManagedTextureDrawArguments, leftBorder) },
        { "TextureDrawArguments", "bottomBorder", offsetof(ManagedTextureDrawArguments, bottomBorder) },
        { "TextureDrawArguments", "color", offsetof(ManagedTextureDrawArguments, color) },
        { "TextureDrawArguments", "material", offsetof(ManagedTextureDrawArguments, material) },
        { "MeshCombineEntry", "mesh", offsetof(ManagedCombineEntry, mesh) },
        { "MeshCombineEntry", "subMeshIndex", offsetof(ManagedCombineEntry, subMeshIndex) },
        { "MeshCombineEntry", "transform", offsetof(ManagedCombineEntry, transform) },
        { "BoneWeight", "m_Weight0", offsetof(BoneInfluence, weight) },
        { "BoneWeight", "m_Weight3", offsetof(BoneInfluence, weight) + 12 },
        { "BoneWeight", "m_BoneIndex0", offsetof(BoneInfluence, boneIndex) },
        { "BoneWeight", "m_BoneIndex3", offsetof(BoneInfluence, boneIndex) + 12 },
    });
    // Equal offsets do not prove equal sizes, as a field or padding at the end would go unnoticed.
    // In an array, a wrong size would shift each element after the first.
    const struct
    {
        const char* managedClass;
        size_t nativeSize;
    } sizes[] = {
        { "MeshDrawArguments", sizeof(ManagedMeshDrawArguments) },
        { "TextureDrawArguments", sizeof(ManagedTextureDrawArguments) },
        { "MeshCombineEntry", sizeof(ManagedCombineEntry) },
        { "BoneWeight", sizeof(BoneInfluence) },
        { "Vector2", sizeof(Vector2f) },
        { "Vector3", sizeof(Vector3f) },
        { "Vector4", sizeof(Vector4f) },
        { "Color", sizeof(ColorRGBAf) },
        { "Color32", sizeof(ColorRGBA32) },
        { "Matrix4x4", sizeof(Matrix4x4f) },
        { "Bounds", sizeof(AABB) },
    };
    for (const auto& s : sizes)
        ExpectValueSizeOfRecord(s.managedClass, s.nativeSize);
}
