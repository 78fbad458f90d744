/*
 * Checks how a scene keeps its renderers and how a camera culls them: entry removal, frustum and
 * layer tests, visibility and render messages, LOD masks and animations updated by culling. The
 * tests build what they need through the fixture's helpers, drive a whole frame or a bare cull,
 * and compare names and recorded events in exact order. Several install a probe hook that moves or
 * destroys objects in the middle of a cull, which shows what the walk does with entries that
 * change under it. Those that destroy renderers inside a bare cull put it between
 * BeginCameraRender and EndCameraRender, because a removed entry only leaves the scene at the
 * latter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/tests/CameraTestSupport.h"

namespace
{
// Turns the scene's entries and a camera's visible nodes into lists of names, so that a failed
// comparison prints something readable. Both helpers cast to TestRenderer without a check, so a
// test may only put renderers of that type into the scene.
class SceneTest : public CameraTest
{
protected:
    // Handles of the renderers by name, as the scene has them now.
    std::vector<std::string> EntryNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < m_Scene->GetRendererCount(); i++)
        {
            // A slot without a renderer becomes "-", which keeps the positions in the list equal
            // to the scene's handles.
            BaseRenderer* renderer = m_Scene->GetRendererNode(i).renderer;
            names.push_back(renderer ? static_cast<TestRenderer*>(renderer)->GetGameObject().GetName() : "-");
        }
        return names;
    }
    std::vector<std::string> VisibleNames(Camera& camera)
    {
        std::vector<std::string> names;
        // The names are read through the renderer pointers, so this may only be called while the
        // renderers in the list are still alive.
        for (const VisibleNode& node : camera.GetVisibleNodes())
            names.push_back(static_cast<TestRenderer*>(node.renderer)->GetGameObject().GetName());
        return names;
    }
};

// The expected lists stand in an extra pair of parentheses inside the macros, because the
// preprocessor would otherwise split a braced list at its commas.
typedef std::vector<std::string> Names;
}

TEST_F(SceneTest, RemovingAnEntryMovesTheLastOneIntoItsPlace)
{
    TestRenderer* renderers[5];
    for (int i = 0; i < 5; i++)
        renderers[i] = &NewRenderer("r" + std::to_string(i), Vector3f(0, 0, 0));
    // Removal fills the gap with the last entry instead of shifting the rest: r4 goes from index 4
    // to index 3, and its own handle must follow.
    EXPECT_EQ(renderers[3], m_Scene->RemoveRenderer(3));
    // RemoveRenderer was called on the scene directly, so the test clears the handle itself.
    // Handle 3 now belongs to r4, and a stale copy in r3 would name the wrong entry.
    renderers[3]->SetSceneHandle(-1);
    EXPECT_EQ((Names{ "r0", "r1", "r2", "r4" }), EntryNames());
    EXPECT_EQ(3, renderers[4]->GetSceneHandle());

    EXPECT_EQ(nullptr, m_Scene->RemoveRenderer(-1));
    // Four entries are left, so the valid handles are 0 to 3 and 4 is the first one past the end.
    // Both bad handles return null, log a message and leave the count alone.
    EXPECT_EQ(nullptr, m_Scene->RemoveRenderer(4));
    EXPECT_EQ(2, m_Log.Count("Invalid SceneHandle"));
    EXPECT_EQ(4, m_Scene->GetRendererCount());

    // The last entry leaves without moving anything.
    renderers[4]->RemoveFromScene();
    EXPECT_EQ((Names{ "r0", "r1", "r2" }), EntryNames());
}

TEST_F(SceneTest, RemovalWhileLockedWaitsForTheEndOfTheCamera)
{
    TestRenderer& a = NewRenderer("a", Vector3f(0, 0, 0));
    NewRenderer("b", Vector3f(0, 0, 0));
    m_Scene->SetLocked(true);
    // A locked scene takes no new entries and answers with -1, the value that also stands for no
    // handle.
    EXPECT_EQ(-1, m_Scene->AddRenderer(&a));
    a.RemoveFromScene();
    // The entry is only marked disabled, so the indices stay valid for whoever is walking the list
    // under the lock.
    EXPECT_EQ(2, m_Scene->GetRendererCount());
    EXPECT_TRUE(m_Scene->GetRendererNode(0).disable);
    m_Scene->SetLocked(false);
    // The pending removal is carried out here, after the lock is off, and b is then the only
    // entry.
    m_Scene->EndCameraRender();
    EXPECT_EQ((Names{ "b" }), EntryNames());
}

TEST_F(SceneTest, CullingKeepsWhatIsInTheFrustumOnVisibleLayers)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    // The camera stands at z = -10 and looks along +z, so the far plane lies at z = 90. The
    // renderer at z = 95 is 105 units away and falls outside.
    camera.SetFar(100);
    NewRenderer("ahead", Vector3f(0, 0, 0));
    NewRenderer("behind", Vector3f(0, 0, -20));
    NewRenderer("aside", Vector3f(50, 0, 0));
    NewRenderer("beyondFar", Vector3f(0, 0, 95));
    NewRenderer("layer5", Vector3f(0, 1, 0), 5);
    NewRenderer("layer3near", Vector3f(0, 0, 5), 3);
    NewRenderer("layer3far", Vector3f(0, 0, 30), 3);
    // Layer 3 gets a limit shorter than the far plane. Its renderers are 15 and 40 units from the
    // camera, so with 25 only the near one stays.
    camera.SetLayerCullDistance(3, 25);

    camera.Cull();
    EXPECT_EQ((Names{ "ahead", "layer5", "layer3near" }), VisibleNames(camera));

    // Clears bit 5 alone, so layer5 drops out though it is still in the frustum.
    camera.SetCullingMask(~(1u << 5));
    camera.Cull();
    EXPECT_EQ((Names{ "ahead", "layer3near" }), VisibleNames(camera));

    // Spherical layer distances measure from the camera position.
    camera.SetLayerCullSpherical(true);
    // Layer 0 now ends at 5 units and "ahead" is 10 away, so it goes. Layer 3 keeps its limit of
    // 25, and its near renderer at 15 stays.
    camera.SetLayerCullDistance(0, 5);
    camera.Cull();
    EXPECT_EQ((Names{ "layer3near" }), VisibleNames(camera));

    camera.SetCullingMask(0);
    camera.Cull();
    EXPECT_TRUE(camera.GetVisibleNodes().empty());
}

// Visibility is a state of the renderer over all cameras, not of each camera. A notice is due when
// the first camera sees it and when the last one has lost it, so passing from one camera to the
// other between frames must stay silent.
TEST_F(SceneTest, VisibilityNoticesFollowFramesOverAllCameras)
{
    Camera& left = NewCamera("left", Vector3f(0, 0, -10));
    Camera& right = NewCamera("right", Vector3f(100, 0, -10));
    TestRenderer& renderer = NewRenderer("r", Vector3f(0, 0, 0));
    AddProbe(renderer.GetGameObject(), "r");
    renderer.UpdateSceneData();
    (void)left;
    (void)right;

    RenderFrame();   // seen by the left camera only: one notice
    EXPECT_EQ((Names{ "r:OnBecameVisible" }), TakeEvents());
    RenderFrame();
    EXPECT_TRUE(TakeEvents().empty());

    // At x = 100 the renderer is straight ahead of the right camera and far outside the left one,
    // the reverse of the first frame.
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(100, 0, 0));
    renderer.SetLocalBounds(renderer.m_LocalBounds);
    RenderFrame();   // now seen by the right camera: still visible
    EXPECT_TRUE(TakeEvents().empty());

    // Halfway between the cameras the renderer is 50 units to the side of both at a depth of 10,
    // so neither sees it.
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(50, 0, 0));
    renderer.SetLocalBounds(renderer.m_LocalBounds);
    RenderFrame();   // frame N + 1: seen by none
    EXPECT_TRUE(TakeEvents().empty());
    RenderFrame();   // the notice comes at the start of frame N + 2
    EXPECT_EQ((Names{ "r:OnBecameInvisible" }), TakeEvents());
    RenderFrame();
    EXPECT_TRUE(TakeEvents().empty());
}

// The first frame has the visibility notice between the camera's OnPreCull and the renderer's
// OnWillRenderObject. The second frame differs by that notice alone, since the renderer was
// already visible.
TEST_F(SceneTest, CameraMessagesComeInTheirOrder)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    AddProbe(camera.GetGameObject(), "cam");
    TestRenderer& renderer = NewRenderer("r", Vector3f(0, 0, 0));
    // With true as the last argument the probe also gets OnWillRenderObject. The probe of the
    // visibility test above is added without it and records no such message.
    AddProbe(renderer.GetGameObject(), "r", true);
    renderer.UpdateSceneData();

    RenderFrame();
    EXPECT_EQ((Names{ "cam:OnPreCull", "r:OnBecameVisible", "r:OnWillRenderObject", "cam:OnPreRender", "cam:OnPostRender" }),
              TakeEvents());
    RenderFrame();
    EXPECT_EQ((Names{ "cam:OnPreCull", "r:OnWillRenderObject", "cam:OnPreRender", "cam:OnPostRender" }), TakeEvents());
}

TEST_F(SceneTest, WillRenderObjectRunsBeforeTheTransformIsTaken)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    TestRenderer& renderer = NewRenderer("r", Vector3f(0, 0, 0));
    MessageProbe& probe = AddProbe(renderer.GetGameObject(), "r", true);
    renderer.UpdateSceneData();
    // The handler moves the object after it has passed the frustum test but before its node is
    // filled in. The node must carry the new position, or the object would be drawn where it stood
    // before the handler ran.
    probe.m_Hook = [](MessageProbe& self, const std::string& message) {
        if (message == "OnWillRenderObject")
            self.GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, 3));
    };
    camera.Cull();
    ASSERT_EQ(1u, camera.GetVisibleNodes().size());
    EXPECT_EQ(Vector3f(1, 2, 3), camera.GetVisibleNodes()[0].worldMatrix.GetPosition());
    // The same in a later frame, from wherever the handler moves it.
    probe.m_Hook = [](MessageProbe& self, const std::string& message) {
        if (message == "OnWillRenderObject")
            self.GetGameObject().GetTransform().SetPosition(Vector3f(-1, 0, 2));
    };
    camera.Cull();
    ASSERT_EQ(1u, camera.GetVisibleNodes().size());
    EXPECT_EQ(Vector3f(-1, 0, 2), camera.GetVisibleNodes()[0].worldMatrix.GetPosition());
}

// The scene holds first, doomed and killer at indices 0, 1 and 2, and the handlers run in that
// order. By the time the killer's runs, the doomed renderer has already been accepted as visible,
// so the cull has to take it out of a list it is already in.
TEST_F(SceneTest, ARendererDestroyedInWillRenderObjectIsDroppedAndLeavesAtTheEndOfTheCamera)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    NewRenderer("first", Vector3f(0, 0, 0));
    TestRenderer& doomed = NewRenderer("doomed", Vector3f(0, 0, 0));
    TestRenderer& killer = NewRenderer("killer", Vector3f(0, 0, 0));
    MessageProbe& probe = AddProbe(killer.GetGameObject(), "killer", true);
    killer.UpdateSceneData();
    MessageProbe& doomedProbe = AddProbe(doomed.GetGameObject(), "doomed", true);
    doomed.UpdateSceneData();
    // The hook keeps the ID, not the pointer. Looking it up gives null once the renderer is gone,
    // where a kept pointer would dangle.
    int doomedID = doomed.GetInstanceID();
    // The doomed renderer's own handler runs first; the killer's handler destroys it
    // and then itself: neither may be touched afterwards.
    probe.m_Hook = [doomedID](MessageProbe& self, const std::string& message) {
        if (message != "OnWillRenderObject")
            return;
        if (Object* doomedRenderer = Object::IDToPointer(doomedID))
            DestroyObjectWithComponents(doomedRenderer);
        // The probe's own object goes last, since the hook still uses self to reach it. Nothing in
        // the hook touches self after this.
        DestroyObjectWithComponents(&self.GetGameObject());
    };
    (void)doomedProbe;
    // Opens the camera's bracket by hand, as the cull is called without RenderFrame.
    m_Scene->BeginCameraRender();
    camera.Cull();
    EXPECT_EQ((Names{ "first" }), VisibleNames(camera));
    // Both entries stay, marked removed, until the camera is done.
    EXPECT_EQ(3, m_Scene->GetRendererCount());
    EXPECT_TRUE(m_Scene->GetRendererNode(1).disable);
    EXPECT_TRUE(m_Scene->GetRendererNode(2).disable);
    m_Scene->EndCameraRender();
    // The two marked entries are dropped together here, and the surviving entry keeps its place at
    // the front.
    EXPECT_EQ((Names{ "first" }), EntryNames());
    // Both renderers had been reported visible, so both get the matching OnBecameInvisible when
    // they leave, though neither ended up in the visible list.
    EXPECT_EQ((Names{ "doomed:OnBecameVisible", "killer:OnBecameVisible", "doomed:OnWillRenderObject",
                      "killer:OnWillRenderObject", "doomed:OnBecameInvisible", "killer:OnBecameInvisible" }),
              TakeEvents());
}

// The renderers that turn visible together get their notices in one walk: one destroyed by an
// earlier one's handler gets none (its memory is gone), and the walk goes on to the rest.
TEST_F(SceneTest, ARendererDestroyedInAnotherOnesBecameVisibleGetsNoNotice)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    TestRenderer& killer = NewRenderer("killer", Vector3f(0, 0, 0));
    TestRenderer& doomed = NewRenderer("doomed", Vector3f(0, 0, 0));
    TestRenderer& last = NewRenderer("last", Vector3f(0, 0, 0));
    MessageProbe& probe = AddProbe(killer.GetGameObject(), "killer");
    AddProbe(doomed.GetGameObject(), "doomed");
    AddProbe(last.GetGameObject(), "last");
    // This is the ID of the whole object, so the hook takes the doomed renderer and its probe away
    // together.
    int doomedID = doomed.GetGameObject().GetInstanceID();
    probe.m_Hook = [doomedID](MessageProbe&, const std::string& message) {
        if (message == "OnBecameVisible")
            if (Object* doomedObject = Object::IDToPointer(doomedID))
                DestroyObjectWithComponents(doomedObject);
    };
    // The cull alone: the test renderers are not meshes the render loops could draw.
    m_Scene->BeginCameraRender();
    camera.Cull();
    m_Scene->EndCameraRender();
    EXPECT_EQ((Names{ "killer:OnBecameVisible", "last:OnBecameVisible" }), TakeEvents());
    EXPECT_EQ((Names{ "killer", "last" }), VisibleNames(camera));
    // The doomed entry sat between the other two. After its removal, last takes index 1, and its
    // visibility state has to move with it.
    EXPECT_EQ((Names{ "killer", "last" }), EntryNames());
    // A second round with the same two renderers in view must be silent. A state left at the old
    // index, or lost in the move, would show up here as an extra notice.
    m_Scene->NotifyInvisible();
    camera.Cull();
    EXPECT_TRUE(TakeEvents().empty());
}

// A camera may be destroyed from its own callbacks at three points of its rendering. After each,
// the loop over the cameras has to go on to the next one without using the victim's memory.
TEST_F(SceneTest, ACameraDestroyedWhileItRendersIsNotTouchedAgain)
{
    Camera& first = NewCamera("first", Vector3f(0, 0, -10));
    Camera& second = NewCamera("second", Vector3f(0, 0, -10));
    // The greater depth makes this camera render after the victim, so its messages prove that the
    // loop went on.
    second.SetDepth(1);
    m_RenderManager->AddCamera(&second);
    AddProbe(second.GetGameObject(), "second");
    for (const char* when : { "OnPreCull", "OnPreRender", "OnPostRender" })
    {
        Camera& victim = NewCamera("victim", Vector3f(0, 0, -10));
        MessageProbe& probe = AddProbe(victim.GetGameObject(), "victim");
        std::string moment = when;
        probe.m_Hook = [moment](MessageProbe& self, const std::string& message) {
            if (message == moment)
                DestroyObjectWithComponents(&self.GetGameObject());
        };
        RenderFrame();
        std::vector<std::string> events = TakeEvents();
        // The second camera adds the last three events, so the fourth from the end is the victim's
        // last. Destroyed in OnPreRender, the victim leaves two events, five in all, and index 1
        // holds its OnPreRender. A message sent after its destruction would stand there instead.
        EXPECT_EQ("victim:" + moment, events.empty() ? "" : events[events.size() - 4]) << when;
        EXPECT_EQ((Names{ "second:OnPreCull", "second:OnPreRender", "second:OnPostRender" }),
                  Names(events.end() - 3, events.end())) << when;
        // The nesting count must be back at zero even when the camera vanished halfway, or later
        // frames would look like nested ones.
        EXPECT_EQ(0, GetRenderingDepth()) << when;
        // Only first and second remain registered; the victim took itself off the list.
        EXPECT_EQ(2u, m_RenderManager->GetOnscreenCameras().size()) << when;
    }
    (void)first;
}

// Whether the nested cull goes to the culler with a list of its own or through the camera,
// which empties the camera's list first, the outer cull's list comes out whole.
TEST_F(SceneTest, RecursiveCullingOfOneCameraIsRefused)
{
    const std::vector<std::pair<const char*, std::function<void(Camera&)>>> nestings = {
        { "the culler with another list",
          [](Camera& camera) {
              SceneCullingParameters parameters;
              camera.CalculateCullingParameters(parameters, false);
              // The nested cull gets a list of its own, so the refusal cannot depend on both culls
              // sharing one list.
              VisibleNodes other;
              camera.GetCuller().Cull(parameters, nullptr, other);
          } },
        { "the camera", [](Camera& camera) { camera.Cull(); } },
    };
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    TestRenderer& renderer = NewRenderer("r", Vector3f(0, 0, 0));
    MessageProbe& probe = AddProbe(renderer.GetGameObject(), "r", true);
    renderer.UpdateSceneData();
    for (const auto& nesting : nestings)
    {
        SCOPED_TRACE(nesting.first);
        // Cleared for each case, so that the count below belongs to this nesting alone.
        m_Log.Clear();
        // The value -1 stays if the hook never ran, which lets the check for 0 below also prove
        // that the nested cull was tried.
        int depthInside = -1;
        bool nested = false;
        probe.m_Hook = [&](MessageProbe&, const std::string& message) {
            // The flag lets the hook start one nested cull in each case, even if the handler
            // should be called again.
            if (message != "OnWillRenderObject" || nested)
                return;
            nested = true;
            int before = GetRenderingDepth();
            nesting.second(camera);
            depthInside = GetRenderingDepth() - before;
        };
        camera.Cull();
        EXPECT_EQ(1, m_Log.Count("Recursive culling with the same camera is not possible"));
        // A refused cull must not leave the depth raised: the difference taken around the nested
        // call is zero.
        EXPECT_EQ(0, depthInside);
        EXPECT_EQ((Names{ "r" }), VisibleNames(camera));
    }
}

TEST_F(SceneTest, FlushingEmptiesEveryListAndStartsVisibilityAgain)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    TestRenderer& renderer = NewRenderer("r", Vector3f(0, 0, 0));
    AddProbe(renderer.GetGameObject(), "r");
    RenderFrame();
    EXPECT_EQ(1u, camera.GetVisibleNodes().size());
    TakeEvents();
    // Flushing outside a cull empties the camera's list without logging the message, and sets the
    // entry's visibility state back to 0.
    Culler::FlushAll();
    EXPECT_TRUE(camera.GetVisibleNodes().empty());
    EXPECT_EQ(0, m_Log.Count("Flushing Culler"));
    EXPECT_EQ(0, m_Scene->GetVisibilityState(0));
    RenderFrame();
    // The renderer never left the view, yet it is announced again because its state was reset. No
    // OnBecameInvisible comes first.
    EXPECT_EQ((Names{ "r:OnBecameVisible" }), TakeEvents());
}

// With a field of view of 60 degrees, a group of size 1 at distance d fills about 0.866 / d of the
// view height. The bias multiplies that share, and the result is compared with the heights 0.6,
// 0.3 and 0.1. Bit n of a mask stands for level n, so 1, 2 and 4 are single levels and 3 is the
// first two at once.
TEST_F(SceneTest, LODMasksFollowScreenHeightBiasAndMaximumLevel)
{
    LODGroupManager manager;
    LODGroupDescription description;
    description.screenRelativeHeights = { 0.6F, 0.3F, 0.1F };
    int plain = manager.AddLODGroup(nullptr, description, Vector3f(0, 0, 0), 1.0F);
    // The same description is used again with a transition height, so the two groups differ only
    // in cross-fading.
    description.screenRelativeTransitionHeight = 0.1F;
    int fading = manager.AddLODGroup(nullptr, description, Vector3f(0, 0, 0), 1.0F);

    struct Case { float distance; int maximumLevel; float bias; uint8_t plainMask; uint8_t fadingMask; float fade; };
    // Distance 1.3 gives 0.666: the plain group stays at level 0 while the fading one shows levels
    // 0 and 1. Distance 2 gives 0.433, level 1. Distance 9 gives 0.096, below the last height, so
    // nothing is shown. A maximum level of 1 shuts out level 0 at distance 1. Distance 4 with bias
    // 2 is again 0.433.
    const Case cases[] = {
        { 1.0F, 0, 1.0F, 1, 1, 1.0F },
        { 1.3F, 0, 1.0F, 1, 3, 0.497F },
        { 2.0F, 0, 1.0F, 2, 2, 1.0F },
        { 9.0F, 0, 1.0F, 0, 0, 0.0F },
        { 1.0F, 1, 1.0F, 2, 2, 1.0F },
        { 4.0F, 0, 2.0F, 2, 2, 1.0F },
    };
    for (const Case& c : cases)
    {
        manager.SetMaximumLODLevel(c.maximumLevel);
        manager.SetLODBias(c.bias);
        SceneCullingParameters parameters;
        parameters.position = Vector3f(0, 0, -c.distance);
        parameters.fieldOfView = 60.0F;
        const uint8_t* masks = manager.CalculateLODMasks(parameters);
        // Index 0 is no group at all; the first group added gets index 1.
        EXPECT_EQ(0, masks[0]);
        EXPECT_EQ(c.plainMask, masks[plain]) << c.distance;
        EXPECT_EQ(c.fadingMask, masks[fading]) << c.distance;
        EXPECT_NEAR(c.fade, manager.GetFade(fading), 0.002F) << c.distance;
    }
    // Cross-fading levels: the primary level gets the fade, the other its complement.
    manager.SetMaximumLODLevel(0);
    manager.SetLODBias(1.0F);
    SceneCullingParameters parameters;
    parameters.position = Vector3f(0, 0, -1.3F);
    parameters.fieldOfView = 60.0F;
    manager.CalculateLODMasks(parameters);
    EXPECT_NEAR(0.497F, manager.GetLODFade(fading, 1), 0.002F);
    EXPECT_NEAR(0.503F, manager.GetLODFade(fading, 2), 0.002F);
    // A renderer in both fading levels does not fade, since it is shown before and after the
    // change. One without a group gets the same value.
    EXPECT_FLOAT_EQ(0.999F, manager.GetLODFade(fading, 3));
    EXPECT_FLOAT_EQ(0.999F, manager.GetLODFade(0, 0));

    // Orthographic: the view height alone decides.
    parameters.orthographic = true;
    // The size is half the view height. A size of 0.5 makes the group fill the view, 1 / 1, so
    // level 0. A size of 2 gives 1 / 4, between 0.1 and 0.3, so level 2 with mask 4.
    parameters.orthographicSize = 0.5F;
    EXPECT_EQ(1, manager.CalculateLODMasks(parameters)[plain]);
    parameters.orthographicSize = 2.0F;
    EXPECT_EQ(4, manager.CalculateLODMasks(parameters)[plain]);
}

TEST_F(SceneTest, RemovingALODGroupMovesTheLastRecordIntoItsIndex)
{
    LODGroupManager manager;
    std::vector<std::pair<LODGroup*, int>> moved;
    // The callback lambda captures nothing, so it reaches the local vector through this static
    // pointer, which each run sets anew.
    static std::vector<std::pair<LODGroup*, int>>* s_Moved;
    s_Moved = &moved;
    manager.SetIndexChangedCallback([](LODGroup* group, int index) { s_Moved->push_back({ group, index }); });
    LODGroupDescription description;
    description.screenRelativeHeights = { 0.5F };
    // The owners are made-up addresses that serve as identities to compare; the test never
    // dereferences them.
    LODGroup* owners[3] = { reinterpret_cast<LODGroup*>(0x10), reinterpret_cast<LODGroup*>(0x20), reinterpret_cast<LODGroup*>(0x30) };
    for (LODGroup* owner : owners)
        manager.AddLODGroup(owner, description, Vector3f(0, 0, 0), 1.0F);
    // The groups have indices 1, 2 and 3. Removing 1 moves record 3 into its place, and the
    // callback tells that owner its new index. The count of 3 includes the reserved record at
    // index 0.
    manager.RemoveLODGroup(1);
    EXPECT_EQ(3, manager.GetLODGroupCount());
    EXPECT_EQ(owners[2], manager.GetRecord(1).owner);
    EXPECT_EQ((std::vector<std::pair<LODGroup*, int>>{ { owners[2], 1 } }), moved);
}

TEST_F(SceneTest, ALODMaskOutsideTheActiveLevelsIsCulled)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -1));
    LODGroupManager& manager = GetLODGroupManager();
    LODGroupDescription description;
    description.screenRelativeHeights = { 0.6F, 0.3F, 0.1F };
    description.screenRelativeTransitionHeight = 0.1F;
    int group = manager.AddLODGroup(nullptr, description, Vector3f(0, 0, 0), 1.0F);
    // Each renderer's mask names the levels it belongs to. At distance 1 the group's mask is 1,
    // and a renderer is kept when the two masks share a bit: "lod0" with 1 and "both" with 3.
    const struct { const char* name; uint32_t mask; } members[] = { { "lod0", 1 }, { "lod1", 2 }, { "both", 3 }, { "lod2", 4 } };
    for (const auto& member : members)
    {
        TestRenderer& renderer = NewRenderer(member.name, Vector3f(0, 0, 0));
        m_Scene->SetRendererLODGroup(renderer.GetSceneHandle(), group);
        m_Scene->SetRendererLODIndexMask(renderer.GetSceneHandle(), member.mask);
    }
    camera.Cull();
    EXPECT_EQ((Names{ "lod0", "both" }), VisibleNames(camera));
    // At 1.3 both LOD 0 and LOD 1 are active (cross-fade).
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -1.3F));
    camera.Cull();
    EXPECT_EQ((Names{ "lod0", "lod1", "both" }), VisibleNames(camera));
    // The nodes carry the group's fade according to their own masks: level 0 the fade, level 1 the
    // rest up to 1, and the renderer in both levels none.
    EXPECT_NEAR(0.497F, camera.GetVisibleNodes()[0].lodFade, 0.002F);
    EXPECT_NEAR(0.503F, camera.GetVisibleNodes()[1].lodFade, 0.002F);
    EXPECT_FLOAT_EQ(0.999F, camera.GetVisibleNodes()[2].lodFade);
    // This is the shared manager, not a local one as in the tests above, so the group is taken out
    // again for the tests that follow.
    manager.RemoveLODGroup(group);
}

namespace
{
// The registrations run while the file's static variables are initialised, so the classes are
// known before a fixture creates objects of them.
ORVEX_REGISTER_TEST_CLASS(AnimationManager)
[[maybe_unused]] const int s_Animation = AddTestClassRegistration(&RegisterClassWithCallbacks<Animation>);
[[maybe_unused]] const int s_AnimationClip = AddTestClassRegistration(&RegisterClassWithCallbacks<AnimationClip>);

// Gives the one handler by reference, so that a test can set it, and clear it by assigning
// nullptr. An empty handler means that events are ignored.
std::function<void(Component& sender)>& OnClipEvent()
{
    static std::function<void(Component&)> handler;
    return handler;
}

int DeliverClipEvent(AnimationEvent&, AnimationState*, Component& sender)
{
    // Calling an empty std::function throws, hence the test. The sender is not used after the
    // call, because the handler may have destroyed it.
    if (OnClipEvent())
        OnClipEvent()(sender);
    return 1;
}

// Animations culled by their user boxes, in the scene's list, playing a clip that moves them
// along x by one unit a second.
class SceneAnimationTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetManagerByIndex(ManagerContext::kAnimationManager, NewTestObject<AnimationManager>());
        SetAnimationEventDispatch(&DeliverClipEvent);
    }
    void TearDown() override
    {
        // The dispatch and the handler go first, so that nothing fired during the teardown reaches
        // a handler whose captured locals are gone. The scene's objects go next, then the clips
        // they played, and the manager last.
        SetAnimationEventDispatch(nullptr);
        OnClipEvent() = nullptr;
        SceneTest::TearDown();
        std::vector<Object*> clips;
        // The tests keep no pointers to their clips, so they are found by type.
        Object::FindObjectsOfType(ClassID(AnimationClip), &clips);
        for (Object* clip : clips)
            DestroyOneObject(clip);
        DestroyOneObject(GetManagerByIndex(ManagerContext::kAnimationManager));
        SetManagerByIndex(ManagerContext::kAnimationManager, nullptr);
    }

    AnimationClip& WalkClip(bool withEvent)
    {
        AnimationClip& clip = *NewTestObject<AnimationClip>();
        clip.SetName("walk");
        Vector3Keyframe keys[] = { Vector3Keyframe(0, Vector3f(0, 0, 0)), Vector3Keyframe(2, Vector3f(2, 0, 0)) };
        // Both slopes are 1, the same as the rise from 0 to 2 over two seconds, so the curve is a
        // straight line and x equals the time.
        keys[0].outSlope = keys[1].inSlope = Vector3f(1, 0, 0);
        AnimationCurveVec3 curve;
        curve.SetKeys(keys, keys + 2);
        clip.GetPositionCurves().push_back(Vector3Curve{ "", curve, 0 });
        if (withEvent)
        {
            AnimationEvent event;
            // Early enough that a first step of 0.5 seconds passes it.
            event.time = 0.1F;
            event.functionName = "Act";
            clip.GetEvents().push_back(event);
        }
        clip.AwakeFromLoad(4);
        return clip;
    }
    Animation& CulledWalker(const std::string& name, bool withEvent)
    {
        GameObject& go = NewGameObject(name);
        Animation& animation = *NewTestObject<Animation>();
        // Playing starts with the explicit PlayByName below, after the culling type and the box
        // are set.
        animation.SetPlayAutomatically(false);
        animation.AddClipToList(&WalkClip(withEvent));
        go.AddComponentInternal(&animation);
        animation.AwakeFromLoad(4);
        animation.SetCullingType(kCullingBasedOnUserBounds);
        // The box is one unit to each side of the origin, well inside the view of a camera at z =
        // -10.
        animation.SetUserAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        animation.AwakeFromLoad(0);
        animation.PlayByName("walk", 0);
        return animation;
    }
};
}

// Turning visible updates an animation at once and fires its clip's events; an event that
// destroys an animation of the list, the one being culled or one still to come, leaves the walk
// to go on with the rest.
TEST_F(SceneAnimationTest, AClipEventThatDestroysAnAnimationLeavesTheCullingWalkToTheRest)
{
    struct Case
    {
        const char* name;
        int victim;
    };
    const Case cases[] = { { "the animation whose event it is", 0 }, { "the next animation", 1 } };
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animation* walkers[] = { &CulledWalker("first", true), &CulledWalker("second", false), &CulledWalker("third", false) };
        GameObject* objects[3];
        // Pointers cannot tell whether an object still exists, so survival is checked by looking
        // up the IDs.
        int ids[3];
        for (int i = 0; i < 3; i++)
        {
            objects[i] = &walkers[i]->GetGameObject();
            ids[i] = objects[i]->GetInstanceID();
        }
        // Only the first walker's clip has an event, so the victim is either the animation being
        // updated at that moment or the one right behind it.
        OnClipEvent() = [&](Component&) {
            if (Object* doomed = Object::IDToPointer(ids[c.victim]))
                DestroyObjectWithComponents(doomed);
        };
        AdvanceGameTime(0.5);
        m_Scene->BeginCameraRender();
        camera.Cull();
        m_Scene->EndCameraRender();
        // The handler refers to locals of this loop round and must be gone before they are.
        OnClipEvent() = nullptr;
        for (int i = 0; i < 3; i++)
        {
            SCOPED_TRACE(i);
            if (i == c.victim)
            {
                EXPECT_EQ(nullptr, Object::IDToPointer(ids[i]));
                continue;
            }
            ASSERT_EQ(objects[i], Object::IDToPointer(ids[i]));
            // Half a second at one unit a second gives x = 0.5, which shows that the walk reached
            // this animation after the victim was destroyed.
            EXPECT_NEAR(0.5F, objects[i]->GetTransform().GetLocalPosition().x, 1e-4F) << "updated on turning visible";
            // The survivors leave before the next case, which then starts with only its own three
            // walkers.
            DestroyObjectWithComponents(objects[i]);
        }
    }
}
