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
#include "Runtime/Filters/Renderer.h"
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

// A renderer with fixed local bounds that draws nothing.
class TestRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TestRenderer, Renderer)
public:
    TestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh) {}

    void Render(int subsetIndex, const ChannelAssigns& channels) override {}
    void UpdateLocalAABB() override { m_TransformInfo.localAABB = m_LocalBounds; }
    void SetLocalBounds(const AABB& bounds)
    {
        m_LocalBounds = bounds;
        BoundsChanged();
    }
    bool IsVisibleFlag() const { return m_IsVisibleInScene; }

    AABB m_LocalBounds{ Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F) };
};

class CameraTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A camera on a new game object at position, looking down +z.
    Camera& NewCamera(const std::string& name, const Vector3f& position = Vector3f(0, 0, -10));
    // A game object with a renderer, registered in the scene by the per-frame renderer update.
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
