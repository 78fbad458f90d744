// One camera culling a scene of 1000 renderers (two thirds of them inside its view), in the
// same run. The engine: the camera's culling parameters, the scene's box, layer and LOD tests,
// and the visible list of nodes carrying each renderer's transform data. The plain loop: over
// an array of the same renderers with their transform data, the same box test against the same
// planes, and the same visible list of nodes (renderer, transform data, LOD fade) filled by
// copying each visible one's data. Each round times 200 culls of the engine and then 200 of the
// plain loop; the host's speed swings over tenths of a second, so "ratio" is the median of the
// rounds' engine time / plain loop time, not the ratio of the totals.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/EngineLogGuard.h"
#include "bench/MedianOf.h"
#include "bench/SmokeRun.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

enum
{
    ClassID_BoxRenderer = 216
};

class BoxRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(BoxRenderer, Renderer)
public:
    BoxRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateLocalAABB() override { m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F)); }
};
IMPLEMENT_CLASS(BoxRenderer)

namespace
{
constexpr int kRenderers = 1000;
constexpr int kCullsPerRound = 200;

void InitializeEngine()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClass<Transform>();
    RegisterClass<TimeManager>();
    RegisterClass<DelayedCallManager>();
    RegisterClass<RenderManager>();
    RegisterClass<Scene>();
    RegisterClassWithCallbacks<Camera>();
    RegisterClassWithCallbacks<Renderer>();
    RegisterClass<BoxRenderer>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    SetManagerByIndex(ManagerContext::kTimeManager, Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    RenderManager* render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, kMemDefault, kCreateObjectDefault));
    render->SetWindowRect(Rectf(0, 0, 640, 960));
    SetManagerByIndex(ManagerContext::kRenderManager, render);
    SetManagerByIndex(ManagerContext::kScene, Object::Produce(ClassID(Scene), 0, kMemDefault, kCreateObjectDefault));
}

// A 10 x 10 x 10 grid around the camera's view, two units apart.
Vector3f GridPosition(int i)
{
    return Vector3f(float(i % 10) * 2.0F - 9.0F, float((i / 10) % 10) * 2.0F - 9.0F, float(i / 100) * 2.0F - 4.0F);
}

double TimeEngine(Camera& camera)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCullsPerRound; i++)
    {
        camera.Cull();
        benchmark::DoNotOptimize(camera.GetVisibleNodes().data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct PlainRenderer
{
    BaseRenderer* renderer;
    TransformInfo transform;
};

double TimePlain(Camera& camera, const std::vector<PlainRenderer>& renderers, VisibleNodes& visible)
{
    SceneCullingParameters parameters;
    camera.CalculateCullingParameters(parameters, false);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCullsPerRound; i++)
    {
        visible.clear();
        for (const PlainRenderer& r : renderers)
            if (IntersectAABBPlanes(r.transform.worldAABB, parameters.planes, parameters.planeCount))
            {
                VisibleNode node;
                static_cast<TransformInfo&>(node) = r.transform;
                node.renderer = r.renderer;
                visible.push_back(node);
            }
        benchmark::DoNotOptimize(visible.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CullVsPlanes(benchmark::State& state)
{
    InitializeEngine();
    GameObject& eye = CreateGameObjectWithComponents("Eye", "Transform", "Camera", nullptr);
    eye.GetTransform().SetPosition(Vector3f(0, 0, -12));
    Camera& camera = *eye.QueryComponent<Camera>();
    std::vector<GameObject*> objects;
    std::vector<PlainRenderer> renderers;
    for (int i = 0; i < kRenderers; i++)
    {
        GameObject& go = CreateGameObjectWithComponents("Box", "Transform", nullptr);
        go.GetTransform().SetPosition(GridPosition(i));
        AddComponent(go, ClassID(BoxRenderer));
        objects.push_back(&go);
    }
    UpdateAllRenderers();
    for (GameObject* go : objects)
    {
        Renderer* renderer = go->QueryComponent<Renderer>();
        renderers.push_back({renderer, renderer->GetTransformInfo()});
    }

    VisibleNodes visible;
    double engineSeconds = 0, plainSeconds = 0;
    std::vector<double> roundRatios;
    for (auto _ : state)
    {
        const double engineRound = TimeEngine(camera);
        const double plainRound = TimePlain(camera, renderers, visible);
        engineSeconds += engineRound;
        plainSeconds += plainRound;
        if (plainRound > 0)
            roundRatios.push_back(engineRound / plainRound);
        state.SetIterationTime(engineRound);
    }
    double culls = double(state.iterations()) * kCullsPerRound;
    state.counters["visible"] = double(camera.GetVisibleNodes().size());
    state.counters["plain_visible"] = double(visible.size());
    state.counters["engine_us_per_1000"] = engineSeconds * 1e6 / culls * 1000.0 / kRenderers;
    state.counters["plain_us_per_1000"] = plainSeconds * 1e6 / culls * 1000.0 / kRenderers;
    state.counters["ratio"] = MedianOf(roundRatios);
    for (GameObject* go : objects)
        DestroyObjectWithComponents(go);
    DestroyObjectWithComponents(&eye);
}
} // namespace

BENCHMARK(BM_CullVsPlanes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(RepetitionsOr1(41));

ORVEX_GUARDED_BENCHMARK_MAIN()
