/*
 * Sets up and takes down the world that camera tests run in, and supplies the objects they place
 * in it. At static initialisation the classes involved are queued for registration, and the probe
 * class ties the render messages to handlers that write to a shared event log. SetUp then builds
 * from the bottom up: GL context, device, render manager, scene. TearDown unwinds that in reverse,
 * because objects that hold device state have to go while the device exists. Between the two, the
 * helpers create cameras, renderers and probes and run frames over them.
 */
#include "Runtime/Camera/tests/CameraTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// A handler is not told which message it was called for, so each message gets its own
// instantiation with the identifier baked in as template argument. The cast holds because these
// handlers are registered for MessageProbe's class ID only.
template<const MessageIdentifier* Message>
void Hear(Object* receiver, int, MessageData&)
{
    static_cast<MessageProbe*>(receiver)->Heard(Message->messageName);
}

int RegisterCameraClass() { return RegisterClassWithCallbacks<Camera>(); }
int RegisterProbeClass() { return RegisterClassWithCallbacks<MessageProbe>(); }
// The constants exist for their initialisers, which run before main; their values are not read.
[[maybe_unused]] const int s_Camera = AddTestClassRegistration(&RegisterCameraClass);
[[maybe_unused]] const int s_Probe = AddTestClassRegistration(&RegisterProbeClass);
ORVEX_REGISTER_TEST_CLASS(RenderManager)
ORVEX_REGISTER_TEST_CLASS(Scene)
int RegisterRendererClass() { return RegisterClassWithCallbacks<Renderer>(); }
[[maybe_unused]] const int s_Renderer = AddTestClassRegistration(&RegisterRendererClass);
ORVEX_REGISTER_TEST_CLASS(TestRenderer)
int RegisterLODGroupClass() { return RegisterClassWithCallbacks<LODGroup>(); }
[[maybe_unused]] const int s_LODGroup = AddTestClassRegistration(&RegisterLODGroupClass);
// Lights, the render settings and the built-in textures they make.
[[maybe_unused]] const int s_Lighting[] = {
    AddTestClassRegistration(&RegisterClassWithCallbacks<Light>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<RenderSettings>),
    AddTestClassRegistration(&RegisterClass<Texture2D>),
    AddTestClassRegistration(&RegisterClass<Cubemap>),
    AddTestClassRegistration(&RegisterClass<Texture3D>),
};
}

void MessageProbe::InitializeClass()
{
    RegisterMessageHandler(ClassID(MessageProbe), kOnPreCull, &Hear<&kOnPreCull>, 0);
    RegisterMessageHandler(ClassID(MessageProbe), kOnPreRender, &Hear<&kOnPreRender>, 0);
    RegisterMessageHandler(ClassID(MessageProbe), kOnPostRender, &Hear<&kOnPostRender>, 0);
    RegisterMessageHandler(ClassID(MessageProbe), kOnWillRenderObject, &Hear<&kOnWillRenderObject>, 0);
    RegisterMessageHandler(ClassID(MessageProbe), kOnBecameVisible, &Hear<&kOnBecameVisible>, 0);
    RegisterMessageHandler(ClassID(MessageProbe), kOnBecameInvisible, &Hear<&kOnBecameInvisible>, 0);
}

void MessageProbe::Heard(const char* message)
{
    // Logged before the hook runs, so events that the hook sets off come after this one in the
    // log.
    Recorder::Events().push_back(m_Label + ":" + message);
    if (m_Hook)
        m_Hook(*this, message);
}

IMPLEMENT_CLASS(MessageProbe)
IMPLEMENT_CLASS(TestRenderer)

void CameraTest::SetUp()
{
    GameObjectTest::SetUp();
    // The device's start-up report is not what these tests look at.
    SetConsolePrintCallback([](int, const char*, va_list) {});
    // On failure ASSERT_TRUE returns from SetUp at once, so no device is created without a
    // context.
    ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
    m_Device.reset(CreateGfxDeviceGLES20());
    SetGfxDevice(m_Device.get());
    m_RenderManager = NewTestObject<RenderManager>();
    SetManagerByIndex(ManagerContext::kRenderManager, m_RenderManager);
    // The fixture's default target size; a derived fixture may set another after this SetUp.
    m_RenderManager->SetWindowRect(Rectf(0, 0, 8, 4));
    m_Scene = NewTestObject<Scene>();
    SetManagerByIndex(ManagerContext::kScene, m_Scene);
    InstallSceneRendererServices();
}

void CameraTest::TearDown()
{
    // The base goes first, while scene, managers and device are all still in their slots.
    GameObjectTest::TearDown();
    Culler::FlushAll();
    // The slot stays filled while its object is destroyed and is cleared right after, so it does
    // not keep a dangling pointer.
    DestroyOneObject(m_Scene);
    SetManagerByIndex(ManagerContext::kScene, nullptr);
    DestroyOneObject(m_RenderManager);
    SetManagerByIndex(ManagerContext::kRenderManager, nullptr);
    // The default material and shader that drawing made hold the device's
    // state objects: they go with the device, not into the next test's.
    if (Material* material = Material::GetDefault())
        DestroyOneObject(material);
    if (Shader* shader = Shader::GetDefault())
        DestroyOneObject(shader);
    Shader::CleanupEmptyShaderData();
    // The global pointer is cleared before the device is freed, and the context goes last so that
    // the device's destructor still has one.
    SetGfxDevice(nullptr);
    m_Device.reset();
    m_GL.Destroy();
    SetConsolePrintCallback(nullptr);
}

Camera& CameraTest::NewCamera(const std::string& name, const Vector3f& position)
{
    // The nullptr ends the variable list of component names.
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
    go.GetTransform().SetPosition(position);
    return *go.QueryComponent<Camera>();
}

TestRenderer& CameraTest::NewRenderer(const std::string& name, const Vector3f& position, int layer)
{
    GameObject& go = NewGameObject(name);
    go.SetLayer(layer);
    go.GetTransform().SetPosition(position);
    TestRenderer* renderer = static_cast<TestRenderer*>(AddComponent(go, ClassID(TestRenderer)));
    // Puts the renderer into the scene now, so a test can use it before the first RenderFrame.
    UpdateAllRenderers();
    return *renderer;
}

MessageProbe& CameraTest::AddProbe(GameObject& go, const std::string& label, bool willRender)
{
    MessageProbe* probe = static_cast<MessageProbe*>(AddComponent(go, ClassID(MessageProbe)));
    probe->m_Label = label;
    probe->m_WillRender = willRender;
    // AddComponent ran while m_WillRender was still false, so a message mask worked out then would
    // lack kHasOnWillRenderObject. Marking it dirty makes the object ask the probe again.
    go.SetSupportedMessagesDirty();
    // The renderers of the object learn about the new handler as the component change tells them.
    if (Renderer* renderer = go.QueryComponent<Renderer>())
        renderer->SupportedMessagesDidChange(go.UpdateSupportedMessages());
    return *probe;
}

void CameraTest::RenderFrame()
{
    // Comes first so that moves and bounds changes made since the last frame count for this
    // frame's culling.
    UpdateAllRenderers();
    m_Scene->NotifyInvisible();
    m_RenderManager->RenderOffscreenCameras();
    m_RenderManager->RenderCameras();
}

std::vector<uint8_t> CameraTest::ReadPixel(int x, int y)
{
    std::vector<uint8_t> pixel(4);
    m_Device->ReadScreenPixels(x, y, 1, 1, pixel.data());
    return pixel;
}
