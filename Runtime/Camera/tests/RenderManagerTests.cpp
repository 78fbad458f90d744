/*
 * Checks how the render manager orders, skips and replaces cameras, what a rendered frame leaves
 * in the pixels and shader values, and how LOD groups and render callbacks take part. Cameras join
 * the manager's on-screen list as they are created or enabled, and a rendered frame walks that
 * list by depth. Changes made to the list during the walk take effect only after it, which the
 * tests provoke from message hooks. Results are read from the outside: the on-screen names,
 * recorded events, single pixels, the device's parameters and a camera's visible nodes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/tests/CameraTestSupport.h"

namespace
{
typedef std::vector<std::string> Names;

class RenderManagerTest : public CameraTest
{
protected:
    Names OnscreenNames()
    {
        Names names;
        for (int id : m_RenderManager->GetOnscreenCameras())
        {
            // The list holds instance IDs rather than pointers, so an entry may no longer resolve
            // to an object; it then shows up as "?" instead of crashing the test.
            Object* camera = Object::IDToPointer(id);
            names.push_back(camera ? static_cast<Camera*>(camera)->GetGameObject().GetName() : "?");
        }
        return names;
    }
    void ExpectPixel(int x, int y, int r, int g, int b, const std::string& what)
    {
        // Each channel may be off by 1 to allow for rounding when colours are stored as bytes.
        std::vector<uint8_t> pixel = ReadPixel(x, y);
        EXPECT_NEAR(r, pixel[0], 1) << what;
        EXPECT_NEAR(g, pixel[1], 1) << what;
        EXPECT_NEAR(b, pixel[2], 1) << what;
    }
};
}

TEST_F(RenderManagerTest, CamerasRenderByDepthAndEqualDepthsInOrderOfAdding)
{
    Camera& late = NewCamera("late");
    late.SetDepth(2);
    // The camera is added again after its depth has changed, so that it is sorted in at the new
    // depth. The expected list names it once, so adding it again moves it rather than duplicating
    // it.
    m_RenderManager->AddCamera(&late);
    NewCamera("first");
    NewCamera("second");
    Camera& early = NewCamera("early");
    early.SetDepth(-1);
    m_RenderManager->AddCamera(&early);
    EXPECT_EQ((Names{ "early", "first", "second", "late" }), OnscreenNames());
}

TEST_F(RenderManagerTest, ChangesWhileRenderingWaitForTheEndOfThePass)
{
    Camera& first = NewCamera("first");
    Camera& second = NewCamera("second");
    Camera& third = NewCamera("third");
    // Inactive cameras are not on screen, so this frame starts with only the first and second in
    // the list.
    third.GetGameObject().Deactivate();
    MessageProbe& probe = AddProbe(first.GetGameObject(), "first");
    AddProbe(second.GetGameObject(), "second");
    Camera* secondPtr = &second;
    Camera* thirdPtr = &third;
    probe.m_Hook = [secondPtr, thirdPtr](MessageProbe&, const std::string& message) {
        // The hook runs for each message of the first camera. Acting on OnPreRender places the
        // change in the middle of the manager's walk over the cameras.
        if (message != "OnPreRender")
            return;
        // One call removes a camera that is still to come and the other adds a new one, so both
        // kinds of change hit the list while it is being walked.
        secondPtr->SetEnabled(false);
        thirdPtr->GetGameObject().Activate();
    };
    RenderFrame();
    // The second camera stayed listed but was skipped; the third waits for the next frame.
    EXPECT_EQ((Names{ "first:OnPreCull", "first:OnPreRender", "first:OnPostRender" }), TakeEvents());
    EXPECT_EQ((Names{ "first", "third" }), OnscreenNames());
}

// The current camera must not keep pointing at a camera that has left the screen. Disabling b
// falls back to a, and disabling a leaves nothing to fall back to, so the result is null.
TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnScreenCameraCurrent)
{
    Camera& a = NewCamera("a");
    Camera& b = NewCamera("b");
    m_RenderManager->SetCurrentCamera(&b);
    b.SetEnabled(false);
    EXPECT_EQ(&a, m_RenderManager->GetCurrentCamera());
    a.SetEnabled(false);
    EXPECT_EQ(nullptr, m_RenderManager->GetCurrentCamera());
}

TEST_F(RenderManagerTest, ACameraClearsItsViewportOfTheFrame)
{
    Camera& left = NewCamera("left");
    left.SetClearFlags(kClearSolidColor);
    left.SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    // The target is 8 by 4 pixels, so the left half covers columns 0 to 3 and the right half 4 to
    // 7. The pixels tested are opposite corners of each half.
    left.SetNormalizedViewportRect(Rectf(0, 0, 0.5F, 1));
    Camera& right = NewCamera("right");
    right.SetClearFlags(kClearSolidColor);
    right.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    right.SetNormalizedViewportRect(Rectf(0.5F, 0, 0.5F, 1));
    // Covers the whole target and renders last because of its depth of 5. If clearing nothing
    // still wiped the target, the colours of both halves would be gone.
    Camera& keeper = NewCamera("keeper");
    keeper.SetClearFlags(kClearNothing);
    keeper.SetDepth(5);
    m_RenderManager->AddCamera(&keeper);
    RenderFrame();
    ExpectPixel(0, 0, 255, 0, 0, "left half");
    ExpectPixel(3, 3, 255, 0, 0, "left half, top");
    ExpectPixel(4, 0, 0, 0, 255, "right half");
    ExpectPixel(7, 3, 0, 0, 255, "right half, top");
    // The default clear (skybox without a skybox material) uses the background colour.
    right.SetClearFlags(kClearSkybox);
    right.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    RenderFrame();
    ExpectPixel(5, 1, 0, 255, 0, "skybox flag without a skybox");
    // A camera outside the screen draws nothing and leaves the earlier clear.
    right.SetNormalizedViewportRect(Rectf(1.2F, 0, 0.5F, 1));
    // The rectangle starts at 1.2, past the right edge. White was not used before, so a clear that
    // ran anyway would replace the green that is expected to remain.
    right.SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
    RenderFrame();
    ExpectPixel(5, 1, 0, 255, 0, "invalid camera skipped");
}

TEST_F(RenderManagerTest, CameraShaderValuesDescribeTheCamera)
{
    Tintscape::InitializeLibrary();
    Camera& camera = NewCamera("cam", Vector3f(1, 2, 3));
    RenderFrame();
    // The camera mirrored in its y axis, for reflecting shaders: the one
    // global matrix of the render. (Its name's ID is kept from the first
    // render of the process; the cases' clean-up renumbers names.)
    const Tintscape::PropertySheet::Matrices& globals = Tintscape::GetGlobalProperties()->GetMatrices();
    // Asserted rather than expected, because the loop below dereferences the first entry of the
    // map.
    ASSERT_EQ(1u, globals.size());
    // Stored column by column: the second column is negated for the mirrored y axis, and elements
    // 12 to 14 hold the camera position (1, 2, 3).
    const float expected[16] = { 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], globals.begin()->second.GetPtr()[i]) << "element " << i;
    BuiltinShaderParamValues& params = m_Device->GetBuiltinParamValues();
    const Vector4f& position = params.GetVectorParam(kShaderVecWorldSpaceCameraPos);
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(position.x, position.y, position.z));
    const Vector4f& z = params.GetVectorParam(kShaderVecZBufferParams);
    // With the near plane at 0.3 and the far plane at 1000, x is 1 - 1000 / 0.3 = -3332.333 and y
    // is 1000 / 0.3 = 3333.333. The last two are the same values divided by the far distance.
    EXPECT_NEAR(-3332.333F, z.x, 0.01F);
    EXPECT_NEAR(3333.333F, z.y, 0.01F);
    EXPECT_NEAR(-3.332333F, z.z, 1e-4F);
    EXPECT_NEAR(3.333333F, z.w, 1e-4F);
    const Vector4f& projection = params.GetVectorParam(kShaderVecProjectionParams);
    EXPECT_FLOAT_EQ(1.0F, projection.x);
    EXPECT_FLOAT_EQ(0.3F, projection.y);
    EXPECT_FLOAT_EQ(1000.0F, projection.z);
    const Vector4f& screen = params.GetVectorParam(kShaderVecScreenParams);
    EXPECT_FLOAT_EQ(8.0F, screen.x);
    // This component is 1 + 1 / height, so a height of 4 pixels gives 1.25.
    EXPECT_FLOAT_EQ(1.25F, screen.w);
    // Compares all 16 floats of the matrix byte for byte, so the device must hold exactly the
    // camera's projection.
    EXPECT_EQ(0, std::memcmp(camera.GetProjectionMatrix().GetPtr(), m_Device->GetProjectionMatrix(), 64));
}

TEST_F(RenderManagerTest, LODGroupsClaimTheirRenderersAndADisabledGroupHidesThem)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -1));
    TestRenderer& detailed = NewRenderer("detailed", Vector3f(0, 0, 0));
    TestRenderer& coarse = NewRenderer("coarse", Vector3f(0, 0, 0));
    GameObject& holder = NewGameObject("holder");
    LODGroup& group = *static_cast<LODGroup*>(AddComponent(holder, ClassID(LODGroup)));
    // One level more than a group may have; CheckConsistency cuts the list to 8. The filler levels
    // have no renderers and a low limit of 0.01, so they stay behind the two levels under test.
    std::vector<LOD> lods(9, LOD(0.01F));
    lods[0] = LOD(0.6F);
    lods[0].renderers.push_back({ PPtr<Object>(&detailed) });
    lods[1] = LOD(0.3F);
    lods[1].renderers.push_back({ PPtr<Object>(&coarse) });
    group.SetLODs(lods);
    group.CheckConsistency();
    EXPECT_EQ(8u, group.GetLODs().size());
    // Waking the group is what claims the renderers: afterwards each listed renderer points back
    // to its group.
    group.AwakeFromLoad(0);
    EXPECT_EQ(&group, detailed.GetLODGroup());

    camera.Cull();
    ASSERT_EQ(1u, camera.GetVisibleNodes().size());
    EXPECT_EQ(&detailed, static_cast<BaseRenderer*>(camera.GetVisibleNodes()[0].renderer));
    // Moving the camera from 1 to 2.5 units away makes the group smaller on screen, past the 0.6
    // limit of the first level but not past the 0.3 limit of the second.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -2.5F));
    camera.Cull();
    ASSERT_EQ(1u, camera.GetVisibleNodes().size());
    EXPECT_EQ(&coarse, static_cast<BaseRenderer*>(camera.GetVisibleNodes()[0].renderer));

    // A second group cannot claim a renderer; the first keeps it.
    GameObject& other = NewGameObject("other");
    LODGroup& second = *static_cast<LODGroup*>(AddComponent(other, ClassID(LODGroup)));
    std::vector<LOD> one(1, LOD(0.5F));
    one[0].renderers.push_back({ PPtr<Object>(&coarse) });
    second.SetLODs(one);
    second.AwakeFromLoad(0);
    // The message names the refused group first and the current owner second. At least one report
    // is required, and the number of repeats is left open.
    EXPECT_LE(1, m_Log.Count("Renderer 'coarse' is registered with more than one LODGroup ('other' and 'holder')."));
    EXPECT_EQ(&group, coarse.GetLODGroup());

    // A disabled group still owns its renderers but shows no level, so neither of them is visible.
    group.SetEnabled(false);
    group.AwakeFromLoad(0);
    camera.Cull();
    EXPECT_TRUE(camera.GetVisibleNodes().empty());

    // Destroying the group releases its renderers. Without an owner they are no longer limited by
    // level, so both become visible at once.
    DestroyObjectWithComponents(&holder);
    EXPECT_EQ(nullptr, detailed.GetLODGroup());
    camera.Cull();
    EXPECT_EQ(2u, camera.GetVisibleNodes().size());
}

// Listed behaviours are called in list order; one that unlinks itself or a
// later one during its call does not stop the walk or reorder the list.
TEST_F(RenderManagerTest, OnRenderObjectCallsEveryListedBehaviourOnceInOrder)
{
    std::vector<GameObject*> objects;
    // The manager's list links the nodes themselves, so their addresses must not change. Holding
    // them by pointer lets this vector grow without moving a node.
    std::vector<std::unique_ptr<ListNode<Object>>> nodes;
    for (const char* name : { "a", "b", "c", "d" })
    {
        objects.push_back(&NewGameObject(name));
        nodes.push_back(std::make_unique<ListNode<Object>>(objects.back()));
        m_RenderManager->GetOnRenderObjectCallbacks().push_back(*nodes.back());
    }
    // The callback captures nothing, so it reaches the test's local variables through these static
    // pointers, which are valid only while this test runs.
    static std::vector<std::string>* s_Calls;
    static std::vector<std::unique_ptr<ListNode<Object>>>* s_Nodes;
    std::vector<std::string> calls;
    s_Calls = &calls;
    s_Nodes = &nodes;
    RenderManager::SetOnRenderObjectCall([](Object& object) {
        std::string name = object.GetName();
        s_Calls->push_back(name);
        // Unlinks the node whose callback is running. The walk must already know its next node, or
        // c and d would be lost in the first round.
        if (name == "b")
            (*s_Nodes)[1]->RemoveFromList();
    });
    m_RenderManager->InvokeOnRenderObject();
    EXPECT_EQ((std::vector<std::string>{ "a", "b", "c", "d" }), calls);
    calls.clear();
    m_RenderManager->InvokeOnRenderObject();
    EXPECT_EQ((std::vector<std::string>{ "a", "c", "d" }), calls) << "b unlinked itself";
    // The callback uses pointers to local variables and the list links nodes owned by this
    // function, so both are reset before the function ends.
    RenderManager::SetOnRenderObjectCall(nullptr);
    m_RenderManager->GetOnRenderObjectCallbacks().clear();
}
