// Reads outside bytes as the stored form of a camera, a light, a LOD group,
// the render settings and the scene's occlusion lists, then runs what loading
// runs on them: the consistency checks, the clear-flag mapping, the matrices,
// pixel rectangle and conversions of the camera, the light's derived values,
// the LOD group's manager record and the settings' fog.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The cast holds because the class ID handed to Produce is T's own. The caller owns the result and
// ends it with DestroyOneObject.
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
}

// Runs once per process, in a fixed order: the classes are registered first, then initialized, and
// only then can NewObject make the render manager.
void Initialize()
{
    // Swallows log entries, since malformed input may log on every run.
    SetLogEntryHook([](const char*, int, const char*, int, int, int, int) {});
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClass<Transform>();
    RegisterClass<TimeManager>();
    RegisterClass<RenderManager>();
    RegisterClass<Scene>();
    RegisterClassWithCallbacks<Camera>();
    RegisterClassWithCallbacks<Light>();
    RegisterClassWithCallbacks<LODGroup>();
    RegisterClassWithCallbacks<RenderSettings>();
    RegisterClass<Halo>();
    RegisterClass<Flare>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    RenderManager* render = NewObject<RenderManager>();
    render->SetWindowRect(Rectf(0, 0, 640, 960));
    SetManagerByIndex(ManagerContext::kRenderManager, render);
}

// Fills the object from the bytes after offset. An offset beyond the end returns false and leaves
// the object as created: 3 bytes with offset 7 are refused, while offset 3 passes and reads from
// an empty range.
template<class T>
bool ReadStored(T& object, const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset > bytes.size())
        return false;
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, offset, bytes.size() - offset, 0);
    object.TransferVirtual(transfer);
    transfer.EndReading();
    return true;
}

template<class T>
void Read(T& object, const std::vector<uint8_t>& bytes, size_t offset)
{
    if (!ReadStored(object, bytes, offset))
        return;
    // The references read are not objects of this process.
    object.SetGameObjectInternal(nullptr);
    // Runs after the read because stored values can be out of range; the callers use the object
    // only after this.
    object.CheckConsistency();
}

void ExerciseRenderSettings(RenderSettings& settings)
{
    settings.CheckConsistency();
    settings.AwakeFromLoad(0);
    for (float distance : { 0.0F, 1.0F, 1e30F, -5.0F })
        settings.CalcFogFactor(distance);
    settings.GetAmbientLightInActiveColorSpace();
    settings.GetSkyboxMaterial();
}

void ExerciseCamera(Camera& camera)
{
    // The stored flags can be any number, so they are mapped to valid ones before anything else
    // uses them.
    camera.SetClearFlags(Camera::ValidateClearFlags(camera.GetClearFlags()));
    camera.ResetAspect();
    SceneCullingParameters parameters;
    camera.CalculateCullingParameters(parameters, false);
    // Stored values can describe a camera that cannot render. The conversions below are run only
    // for one that passes this check.
    if (!camera.IsValidToRender())
        return;
    Vector3f screen = camera.WorldToScreenPoint(Vector3f(1, 2, 3));
    camera.ScreenToWorldPoint(screen);
    camera.ViewportToWorldPoint(Vector3f(0.5F, 0.5F, 10));
    camera.ScreenPointToRay(10, 20);
    camera.GetProjectionNear();
    camera.GetProjectionFar();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression calls Initialize and yields true. As a static local it runs on the
    // first input only, so classes are not registered twice.
    static bool initialized = (Initialize(), true);
    (void)initialized;
    std::vector<uint8_t> bytes(data, data + size);
    // The first byte picks a start from 0 to 15, which shifts how the same bytes line up with the
    // fields: 35 gives 35 % 16 = 3. Empty input gives 0 without touching data[0].
    size_t offset = size > 0 ? data[0] % 16 : 0;

    Camera* camera = NewObject<Camera>();
    Read(*camera, bytes, offset);
    ExerciseCamera(*camera);
    DestroyOneObject(camera);

    Light* light = NewObject<Light>();
    Read(*light, bytes, offset);
    light->Precalc();
    light->GetDeviceLight();
    DestroyOneObject(light);

    LODGroup* group = NewObject<LODGroup>();
    Read(*group, bytes, offset);
    LODGroupManager manager;
    // The group has to be recorded before the masks are calculated, so that its stored sizes and
    // levels take part.
    manager.AddLODGroup(group, group->GetDescription(), group->GetLocalReferencePoint(), group->GetSize());
    SceneCullingParameters parameters;
    parameters.position = Vector3f(0, 0, -5);
    manager.CalculateLODMasks(parameters);
    manager.GetLODFade(1, 3);
    DestroyOneObject(group);

    RenderSettings* settings = NewObject<RenderSettings>();
    // ReadStored is used directly because ExerciseRenderSettings makes its own consistency check.
    // Nothing runs on the settings if the read was refused.
    if (ReadStored(*settings, bytes, offset))
        ExerciseRenderSettings(*settings);
    DestroyOneObject(settings);

    Halo* halo = NewObject<Halo>();
    Read(*halo, bytes, offset);
    DestroyOneObject(halo);

    // A flare's elements pick their images from its texture's layout.
    Flare* flare = NewObject<Flare>();
    // The image index comes straight from the input and is not limited here, so GetFlareImageRect
    // meets arbitrary indices.
    if (ReadStored(*flare, bytes, offset))
        for (const FlareElement& element : flare->GetElements())
            GetFlareImageRect(flare->GetTextureLayout(), element.imageIndex, 0.125F, 0.125F);
    DestroyOneObject(flare);

    Scene* scene = NewObject<Scene>();
    ReadStored(*scene, bytes, offset);
    DestroyOneObject(scene);
    return 0;
}
