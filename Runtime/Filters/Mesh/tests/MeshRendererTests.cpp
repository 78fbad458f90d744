/*
 * Checks the bookkeeping of mesh renderers without drawing: which mesh they use, their bounds, and
 * when they enter and leave the scene. A recording scene registry stands in for the real one and
 * keeps what renderers report under each handle. A renderer that becomes active waits in a global
 * pending list until UpdateAllRenderers gives it a scene entry; hiding or disabling it takes the
 * entry away at once. Meshes reach the renderer through the filter on the same game object, and
 * changes to a mesh come back as dirty marks on the entry.
 */
#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/RendererScene.h"
#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"

namespace
{
enum
{
    // The value behind ClassID(VisibilityListener). It has to differ from the ID of each other
    // registered class.
    ClassID_VisibilityListener = 213
};
}

// Hears the visibility messages of its game object.
class VisibilityListener : public Component
{
    REGISTER_DERIVED_CLASS(VisibilityListener, Component)
public:
    VisibilityListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    // Message names in the order they arrived, so a test can check both order and count.
    std::vector<std::string> heard;
};

IMPLEMENT_CLASS(VisibilityListener)

namespace
{
void Hear(Object* receiver, int messageID, MessageData&)
{
    // The cast holds because this handler is registered for VisibilityListener alone.
    static_cast<VisibilityListener*>(receiver)->heard.push_back(GetMessageHandler().GetMessageName(messageID));
}
// The values are not read; the array exists so that its initializers register the classes before
// the tests run.
const int kRegistrations[] = {
    AddTestClassRegistration(&RegisterClassWithCallbacks<VisibilityListener>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<Renderer>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<MeshRenderer>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<MeshFilter>),
};
} // namespace

void VisibilityListener::InitializeClass()
{
    // Both messages share one handler, which tells them apart by the message's name.
    RegisterMessageHandler(ClassID(VisibilityListener), kOnBecameVisible, Hear, 0);
    RegisterMessageHandler(ClassID(VisibilityListener), kOnBecameInvisible, Hear, 0);
}

namespace
{
// A scene registry that keeps what renderers tell it.
class RecordingScene : public RendererSceneServices
{
public:
    struct Entry
    {
        // Null once the renderer was removed.
        Renderer* renderer;
        AABB bounds;
        int layer = -1;
        // Set by SetDirty and cleared when new bounds arrive, so it means the stored bounds are
        // out of date.
        bool dirty = false;
        bool willRender = false;
    };
    int AddRenderer(Renderer& renderer) override
    {
        // A locked scene refuses the renderer with -1, the same value a renderer reports when it
        // has no entry.
        if (locked)
            return -1;
        entries.push_back(Entry{&renderer, AABB(), -1, false, false});
        return int(entries.size()) - 1;
    }
    void RemoveRenderer(int handle) override
    {
        // The slot is emptied and not erased, since a handle is an index into entries and erasing
        // would shift the later ones.
        entries[handle].renderer = nullptr;
        ++removals;
    }
    void SetRendererAABB(int handle, const AABB& bounds) override
    {
        entries[handle].bounds = bounds;
        entries[handle].dirty = false;
    }
    void SetDirty(int handle) override { entries[handle].dirty = true; }
    void SetRendererLayer(int handle, int layer) override { entries[handle].layer = layer; }
    void SetNeedsWillRenderObject(int handle, bool needs) override { entries[handle].willRender = needs; }
    void SetRendererLOD(int, int, uint32_t) override {}
    // Both outputs have to be written, as the caller reads them back; zeros stand for a renderer
    // in no LOD group.
    void GetLODData(LODGroup&, Renderer&, int& index, uint32_t& mask) override { index = 0, mask = 0; }
    void RemoveFromLODGroup(LODGroup&, Renderer&) override {}

    int Live() const
    {
        return int(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.renderer; }));
    }

    std::vector<Entry> entries;
    int removals = 0;
    bool locked = false;
};

class MeshRendering : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetRendererSceneServices(&m_Scene);
    }
    void TearDown() override
    {
        // The pending list is global, and some tests end with renderers still waiting in it.
        // Clearing it keeps their pointers out of the next test.
        GetPendingRenderers().clear();
        MeshTest::TearDown();
        // The scene stays set during the base teardown, so that a renderer destroyed there can
        // still remove its entry.
        SetRendererSceneServices(nullptr);
    }
    MeshRenderer& NewRenderer(GameObject& go)
    {
        return *static_cast<MeshRenderer*>(AddComponent(go, ClassID(MeshRenderer)));
    }
    // A game object with a filter of a box mesh from (0,0,0) to (2,4,6) and a renderer.
    MeshRenderer& NewBox(GameObject*& out, Mesh** meshOut = nullptr)
    {
        GameObject& go = NewGameObject("Box");
        Mesh& mesh = NewMesh("BoxMesh");
        // Three points are enough to span the box. Its bounds have center (1, 2, 3) and extent (1,
        // 2, 3), the numbers the tests below compare with.
        const Vector3f corners[3] = {{0, 0, 0}, {2, 4, 0}, {0, 0, 6}};
        mesh.SetVertices(corners, 3);
        const int32_t triangle[3] = {0, 1, 2};
        mesh.SetTriangles(triangle, 3, 0, false);
        mesh.RecalculateBounds();
        auto* filter = static_cast<MeshFilter*>(AddComponent(go, ClassID(MeshFilter)));
        filter->SetSharedMesh(&mesh);
        // Added after the filter has its mesh, so the renderer picks the mesh up while it is being
        // attached.
        MeshRenderer& renderer = NewRenderer(go);
        out = &go;
        if (meshOut)
            *meshOut = &mesh;
        return renderer;
    }

    RecordingScene m_Scene;
};

TEST_F(MeshRendering, LightmapIndexIsAByteWithMinusOneForNone)
{
    // The index is kept in a byte: 255 means none and reads as -1, and 254 is kept but does not
    // count as lightmapped. Values outside the byte, such as 300 and -5, log an error and end as
    // none.
    struct Case
    {
        int set;
        int read;
        bool lightmapped;
        bool error;
    } cases[] = {{-1, -1, false, false}, {0, 0, true, false},     {253, 253, true, false}, {254, 254, false, false},
                 {255, -1, false, false}, {300, -1, false, true}, {-5, -1, false, true}};
    GameObject& go = NewGameObject("Lit");
    MeshRenderer& renderer = NewRenderer(go);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // A new capture for each case, so the count covers this one call.
        LogCapture log;
        renderer.SetLightmapIndex(c.set);
        EXPECT_EQ(renderer.GetLightmapIndexInt(), c.read);
        EXPECT_EQ(renderer.IsLightmapped(), c.lightmapped);
        EXPECT_EQ(log.Messages().size(), c.error ? 1u : 0u);
        if (c.error)
        {
            EXPECT_EQ(log.Messages()[0], "Lightmap index must be less than 256\n");
        }
    }
}

TEST_F(MeshRendering, SceneEntryFollowsVisibilityThroughThePendingList)
{
    GameObject* go;
    MeshRenderer& renderer = NewBox(go);
    EXPECT_TRUE(renderer.IsPendingUpdate()) << "an active new renderer waits for the next pass";
    EXPECT_EQ(renderer.GetMaterialCount(), 1) << "attaching gives one empty material";
    UpdateAllRenderers();
    ASSERT_EQ(m_Scene.Live(), 1);
    EXPECT_FALSE(renderer.IsPendingUpdate());
    EXPECT_EQ(renderer.GetSceneHandle(), 0);
    EXPECT_EQ(m_Scene.entries[0].bounds, AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)));
    EXPECT_EQ(m_Scene.entries[0].layer, 0);

    renderer.SetVisible(false);
    EXPECT_EQ(m_Scene.Live(), 0) << "hiding removes at once";
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    // Showing again only queues the renderer; the entry comes back with the next pass.
    renderer.SetVisible(true);
    EXPECT_EQ(m_Scene.Live(), 0);
    UpdateAllRenderers();
    EXPECT_EQ(m_Scene.Live(), 1);

    // Setting the flag twice must leave one list entry, and clearing it twice must be harmless.
    renderer.SetPendingUpdate(true);
    renderer.SetPendingUpdate(true);
    EXPECT_EQ(GetPendingRenderers().size(), 1u);
    renderer.SetPendingUpdate(false);
    renderer.SetPendingUpdate(false);
    EXPECT_TRUE(GetPendingRenderers().empty());

    go->GetTransform().SetLocalPosition(Vector3f(10, 0, 0));
    // The handle is asked for anew, because the renderer came back under handle 1 while slot 0
    // stayed empty.
    EXPECT_TRUE(m_Scene.entries[renderer.GetSceneHandle()].dirty) << "a moved renderer marks its entry";
    EXPECT_EQ(renderer.GetWorldAABB().m_Center, Vector3f(11, 2, 3));

    renderer.SetEnabled(false);
    EXPECT_EQ(m_Scene.Live(), 0);
    // The object is made inactive before the renderer is enabled again, so being enabled alone
    // must not bring it back.
    go->Deactivate();
    renderer.SetEnabled(true);
    UpdateAllRenderers();
    EXPECT_EQ(m_Scene.Live(), 0) << "an inactive renderer stays out";
}

TEST_F(MeshRendering, LockedSceneLeavesTheRendererOutUntilPendingAgain)
{
    GameObject* go;
    MeshRenderer& renderer = NewBox(go);
    m_Scene.locked = true;
    // The refused renderer leaves the pending list all the same. That is why the pass after
    // unlocking does not retry it and it has to be queued again.
    UpdateAllRenderers();
    EXPECT_FALSE(renderer.IsInScene());
    m_Scene.locked = false;
    UpdateAllRenderers();
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetPendingUpdate(true);
    UpdateAllRenderers();
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(MeshRendering, RemovingAVisibleRendererSendsOneInvisibleNotice)
{
    GameObject* go;
    MeshRenderer& renderer = NewBox(go);
    auto* listener = static_cast<VisibilityListener*>(AddComponent(*go, ClassID(VisibilityListener)));
    UpdateAllRenderers();
    // Nothing is culled in these tests, so the renderer is told by hand that it became visible.
    renderer.RendererBecameVisible();
    EXPECT_TRUE(renderer.IsVisibleInScene());
    renderer.RemoveFromScene();
    // The second call finds no scene entry and must send nothing.
    renderer.RemoveFromScene();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"OnBecameVisible", "OnBecameInvisible"}));
    EXPECT_FALSE(renderer.IsVisibleInScene());
}

TEST_F(MeshRendering, SubsetIndicesFollowTheMaterialCount)
{
    GameObject& go = NewGameObject("Batched");
    MeshRenderer& renderer = NewRenderer(go);
    renderer.SetMaterialCount(2);
    EXPECT_EQ(renderer.GetSubsetIndex(3), 3) << "without subset indices the material index is the sub-mesh";
    renderer.SetSubsetIndices({7, 5});
    EXPECT_EQ(renderer.GetSubsetIndex(1), 5);
    // New slots get their own number as sub-mesh, so {7, 5} grows to {7, 5, 2, 3}. Shrinking cuts
    // from the end and keeps the 7.
    renderer.SetMaterialCount(4);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{7, 5, 2, 3}));
    renderer.SetMaterialCount(1);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{7}));
}

TEST_F(MeshRendering, BoundsWithoutAMeshAreEmpty)
{
    GameObject& go = NewGameObject("Bare");
    go.GetTransform().SetLocalPosition(Vector3f(5, 5, 5));
    MeshRenderer& renderer = NewRenderer(go);
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), nullptr);
    // Without a mesh the bounds shrink to a point at the object's position.
    EXPECT_EQ(renderer.GetWorldAABB(), AABB(Vector3f(5, 5, 5), Vector3f(0, 0, 0)));
    AddComponent(go, ClassID(MeshFilter));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), nullptr) << "a filter without a mesh draws nothing";
}

TEST_F(MeshRendering, NonUniformScaleDrawsOneHiddenPrescaledCopy)
{
    GameObject* go;
    Mesh* mesh;
    MeshRenderer& renderer = NewBox(go, &mesh);
    Transform& transform = go->GetTransform();
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), mesh);

    // The scale goes into the copy's vertices: (2, 4, 0) becomes (4, 4, 0), and the box has center
    // and extent (2, 2, 3).
    transform.SetLocalScale(Vector3f(2, 1, 1));
    Mesh* copy = renderer.GetMeshUsedForRendering();
    ASSERT_NE(copy, mesh);
    EXPECT_EQ(copy->GetHideFlags(), 13);
    // GetVertices writes into the caller's buffer, so it needs room for the mesh's three vertices.
    std::vector<Vector3f> vertices(3);
    copy->GetVertices(vertices.data());
    EXPECT_EQ(vertices[1], Vector3f(4, 4, 0));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), copy) << "one copy while the scale stays";
    const TransformInfo& info = renderer.GetTransformInfo();
    EXPECT_EQ(info.worldMatrix.m_Data[0], 1.0F) << "the drawn matrix carries no scale";
    EXPECT_EQ(info.localAABB, AABB(Vector3f(2, 2, 3), Vector3f(2, 2, 3)));
    EXPECT_EQ(renderer.GetWorldAABB(), AABB(Vector3f(2, 2, 3), Vector3f(2, 2, 3)));

    // The scale is still (2, 1, 1), so the moved vertex (1, 1, 0) has to appear as (2, 1, 0). The
    // pointer is fetched again, as a rebuild may give another mesh object.
    const Vector3f moved[3] = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    mesh->SetVertices(moved, 3);
    copy = renderer.GetMeshUsedForRendering();
    copy->GetVertices(vertices.data());
    EXPECT_EQ(vertices[1], Vector3f(2, 1, 0)) << "a changed mesh rebuilds the copy";

    // A uniform scale can stay in the world matrix, so the source mesh is drawn directly.
    transform.SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), mesh);
    EXPECT_EQ(renderer.GetScaledMeshCopy(), nullptr) << "uniform scale drops the copy";

    transform.SetLocalScale(Vector3f(1, 2, 1));
    renderer.SetSubsetIndices({0});
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), mesh) << "a statically batched renderer never makes a copy";
}

// A collider fits only an active, enabled renderer, and fits it in the object's own space.
TEST_F(MeshRendering, ColliderFitsTheActiveEnabledRendererInLocalSpace)
{
    // The expected box is the mesh's own, so both the scale and the position must drop out. In
    // world space the center x is 1 * 2 + 7 = 9, and (9 - 7) / 2 gives 1 again.
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    // A renderer that is disabled or inactive does not count, but the filter's mesh can still
    // supply the box. Nothing fits when the filter is gone as well.
    struct Case
    {
        const char* name;
        bool filter, enabled, active;
        bool fits;
    } cases[] = {
        {"enabled renderer", true, true, true, true},
        {"disabled renderer, the filter's mesh", true, false, true, true},
        {"disabled renderer alone", false, false, true, false},
        {"renderer of an inactive object alone", false, true, false, false},
    };
    for (const Case& c : cases)
    {
        GameObject* go;
        MeshRenderer& renderer = NewBox(go);
        go->GetTransform().SetLocalScale(Vector3f(2, 1, 1));
        go->GetTransform().SetPosition(Vector3f(7, 0, 0));
        if (!c.filter)
            DestroyObjectWithComponents(go->QueryComponent<MeshFilter>(), true);
        renderer.SetEnabled(c.enabled);
        if (!c.active)
            go->Deactivate();
        AABB bounds;
        // The bounds are compared only when a fit is reported; otherwise their content does not
        // matter.
        EXPECT_EQ(c.fits, CalculateColliderFitBounds(*go, bounds)) << c.name;
        if (c.fits)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_NEAR(box.m_Center[axis], bounds.m_Center[axis], 1e-4f) << c.name;
                EXPECT_NEAR(box.m_Extent[axis], bounds.m_Extent[axis], 1e-4f) << c.name;
            }
        }
    }
}

TEST_F(MeshRendering, FilterHandsItsMeshToRenderersAddedLater)
{
    GameObject& go = NewGameObject("Late");
    Mesh& mesh = NewQuad(0);
    auto* filter = static_cast<MeshFilter*>(AddComponent(go, ClassID(MeshFilter)));
    filter->SetSharedMesh(&mesh);
    // The filter had its mesh before this renderer existed, so the renderer has to fetch it when
    // attached.
    MeshRenderer& renderer = NewRenderer(go);
    EXPECT_EQ(renderer.GetCachedMesh(), &mesh);
    filter->SetMeshFromScript(nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    filter->SetSharedMesh(&mesh);
    // The filter still refers to the mesh when it is destroyed, yet the renderer's cached pointer
    // must not outlive it.
    DestroyOneObject(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr) << "a deleted mesh is forgotten";
}
} // namespace

namespace
{
TEST_F(MeshRendering, ScriptMeshSwitchMovesTheRendererToTheNewMeshOnly)
{
    GameObject* go;
    Mesh* first;
    MeshRenderer& renderer = NewBox(go, &first);
    auto* filter = go->QueryComponent<MeshFilter>();
    Mesh& second = NewQuad(0);
    UpdateAllRenderers();
    const int handle = renderer.GetSceneHandle();
    ASSERT_GE(handle, 0);

    filter->SetMeshFromScript(&second);
    EXPECT_EQ(renderer.GetSharedMesh(), PPtr<Mesh>(&second));
    EXPECT_EQ(renderer.GetCachedMesh(), &second);
    EXPECT_EQ(renderer.GetWorldAABB(), second.GetBounds());

    // Stores the bounds by hand, which clears the dirty mark the switch left, so a mark seen later
    // comes from the steps that follow.
    m_Scene.SetRendererAABB(handle, renderer.GetWorldAABB());
    filter->SetMeshFromScript(&second);
    EXPECT_FALSE(m_Scene.entries[handle].dirty) << "the same mesh again changes nothing";
    // Recalculating bounds notifies the renderers that use the mesh. The old mesh must have
    // dropped this one, while the new mesh must reach it below.
    first->RecalculateBounds();
    EXPECT_FALSE(m_Scene.entries[handle].dirty) << "the old mesh no longer reaches the renderer";
    second.RecalculateBounds();
    EXPECT_TRUE(m_Scene.entries[handle].dirty);
}
} // namespace
