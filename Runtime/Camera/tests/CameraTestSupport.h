#pragma once
// Cameras on a real ES 2 device over an 8x4 target, a render manager and a
// scene in their slots, a component that records the camera and renderer
// messages it hears, and a renderer component with fixed bounds.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"

#include "Runtime/GfxDevice/GfxDevice.h"

enum
{
    ClassID_MessageProbe = 215,
    ClassID_TestRenderer = 216
};

// Notes "<label>:<message>" in the shared event log for the render messages;
// a hook may act from inside a handler (destroy, disable, move).
class MessageProbe : public Component
{
    REGISTER_DERIVED_CLASS(MessageProbe, Component)
public:
    MessageProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    int GetSupportedMessages() override { return m_WillRender ? kHasOnWillRenderObject : 0; }

    void Heard(const char* message);

    std::string m_Label;
    bool m_WillRender = false;
    std::function<void(MessageProbe&, const std::string&)> m_Hook;
};

// A renderer with fixed local bounds, registered in the scene by hand.
class TestRenderer : public Component, public BaseRenderer
{
    REGISTER_DERIVED_CLASS(TestRenderer, Component)
public:
    TestRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TestRenderer() override;
    static void InitializeClass();
    static void CleanupClass() {}
    void TransformChanged();

    void Render(int subsetIndex, const ChannelAssigns& channels) override {}
    void UpdateTransformInfo() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    GameObject* GetOwnerGameObject() const override { return GetGameObjectPtr(); }

    // Registers the renderer with the scene as a renderer component does.
    void AddToScene();
    // Bounds, layer and will-render flag into the scene entry, as the per-frame renderer update does.
    void UpdateSceneData();
    void RemoveFromScene();
    void SetLocalBounds(const AABB& bounds);

    AABB m_LocalBounds{ Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F) };
};

class CameraTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A camera on a new game object at position, looking down +z.
    Camera& NewCamera(const std::string& name, const Vector3f& position = Vector3f(0, 0, -10));
    // A game object with a renderer registered in the scene.
    TestRenderer& NewRenderer(const std::string& name, const Vector3f& position, int layer = 0);
    MessageProbe& AddProbe(GameObject& go, const std::string& label, bool willRender = false);
    // One frame of the player's camera part: invisible notices, then every camera.
    void RenderFrame();
    std::vector<uint8_t> ReadPixel(int x, int y);

    GLContextFixture m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    RenderManager* m_RenderManager = nullptr;
    Scene* m_Scene = nullptr;
};
