// One Animation driving 1000 transforms (a position and a rotation curve each), in the same run.
// The engine advances its state by one 30 Hz frame, samples every bound curve at the state's
// time, writes each local position and rotation into its transform and tells the root that its
// children changed. The plain loop evaluates the same curves at the same wrapped time,
// normalises the rotations as the engine does, writes them straight into the same transforms'
// fields and sends the root the same one change notification. "ratio" = sampled time / plain
// time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "bench/EngineLogGuard.h"

namespace
{
constexpr int kTransforms = 1000;
// In seconds. Wave spreads nine keys over it, one every 0.5 s, Turn spreads five, one every 1 s,
// and the plain loop wraps its time at it.
constexpr float kClipLength = 4.0F;

template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

void StartObjectModel()
{
    // The benchmark library may call the benchmark function several times while it settles the
    // iteration count, and each call builds a scene. Class registration and the managers belong to
    // the process, so later calls return early.
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClass<TimeManager>();
    RegisterClass<NotificationManager>();
    RegisterClass<AnimationManager>();
    RegisterClassWithCallbacks<AnimationClip>();
    RegisterClassWithCallbacks<Animation>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    SetManagerByIndex(ManagerContext::kTimeManager, Make<TimeManager>());
    SetManagerByIndex(ManagerContext::kNotificationManager, Make<NotificationManager>());
    SetManagerByIndex(ManagerContext::kAnimationManager, Make<AnimationManager>());
}

// x holds at i, y cycles through 0, 1 and 2, and z alternates between 0 and 1. For i = 1 and k = 1
// the key sits at 0.5 s with the value (1, 2, 1).
AnimationCurveVec3 Wave(int i)
{
    std::vector<Vector3Keyframe> keys;
    for (int k = 0; k <= 8; ++k)
    {
        float t = kClipLength * k / 8.0F;
        Vector3Keyframe key(t, Vector3f((float)i, (float)((k + i) % 3), (float)(k % 2)));
        key.inSlope = key.outSlope = Vector3f(0.0F, 0.5F, -0.5F);
        keys.push_back(key);
    }
    AnimationCurveVec3 curve;
    curve.SetKeys(keys.data(), keys.data() + keys.size());
    return curve;
}

AnimationCurveQuat Turn(int i)
{
    std::vector<QuaternionKeyframe> keys;
    for (int k = 0; k <= 4; ++k)
    {
        // The quaternion (0, sin a, 0, cos a) has unit length and turns by 2a about y. For i = 0
        // the last key has a = 1.2, a turn of 2.4 radians. The 0.001 * i term gives each bone a
        // slightly different curve.
        float angle = 0.3F * k + 0.001F * i;
        keys.push_back(QuaternionKeyframe(kClipLength * k / 4.0F, Quaternionf(0.0F, std::sin(angle), 0.0F, std::cos(angle))));
    }
    AnimationCurveQuat curve;
    curve.SetKeys(keys.data(), keys.data() + keys.size());
    return curve;
}

struct Scene
{
    GameObject* root = nullptr;
    AnimationClip* clip = nullptr;
    Animation* animation = nullptr;
};

Scene BuildScene()
{
    StartObjectModel();
    Scene scene;
    scene.root = &CreateGameObjectWithComponents("Root", "Transform", nullptr);
    scene.clip = Make<AnimationClip>();
    scene.clip->SetName("wave");
    scene.clip->SetWrapMode(kWrapRepeat);
    for (int i = 0; i < kTransforms; ++i)
    {
        // One string serves as the child's object name and as the path in both of its curves; the
        // two have to match for the clip to drive that child.
        std::string name = "bone" + std::to_string(i);
        GameObject& bone = CreateGameObjectWithComponents(name.c_str(), "Transform", nullptr);
        bone.GetTransform().SetParent(&scene.root->GetTransform(), 0);
        scene.clip->GetPositionCurves().push_back(Vector3Curve{name, Wave(i), 0});
        scene.clip->GetRotationCurves().push_back(QuaternionCurve{name, Turn(i), 0});
    }
    scene.clip->AwakeFromLoad(4);
    scene.animation = Make<Animation>();
    scene.animation->SetPlayAutomatically(false);
    scene.animation->AddClipToList(scene.clip);
    scene.root->AddComponentInternal(scene.animation);
    scene.animation->AwakeFromLoad(4);
    scene.animation->PlayByName("wave", 0);
    return scene;
}

void BM_SampleThousandTransformsVsPlainCurveLoop(benchmark::State& state)
{
    Scene scene = BuildScene();
    // The same curves, unbound.
    std::vector<AnimationCurveVec3> positions;
    std::vector<AnimationCurveQuat> rotations;
    for (int i = 0; i < kTransforms; ++i)
    {
        positions.push_back(Wave(i));
        rotations.push_back(Turn(i));
    }
    // Children are taken in the order they were parented, so bones[i] pairs with positions[i] and
    // rotations[i].
    std::vector<Transform*> bones;
    for (int i = 0; i < kTransforms; ++i)
        bones.push_back(&scene.root->GetTransform().GetChild(i));
    Transform& root = scene.root->GetTransform();
    AnimationState& playing = *scene.animation->FindStateByName("wave");
    double time = 0.0;
    double sampledSeconds = 0.0, plainSeconds = 0.0;
    // Passing the state's own last update time asks for a step of zero, which keeps the cost of
    // binding out of the timed loop without moving playback on.
    scene.animation->UpdateAnimation(playing.GetLastUpdateTime());  // binds once
    for (auto _ : state)
    {
        time += 1.0 / 30.0;
        const auto start = std::chrono::steady_clock::now();
        // The argument is an absolute time, not a step: adding one frame to the last update time
        // moves the state on by 1/30 s however long the loop body took.
        scene.animation->UpdateAnimation(playing.GetLastUpdateTime() + 1.0 / 30.0);
        const auto middle = std::chrono::steady_clock::now();
        // Does by hand what kWrapRepeat does for the clip: after 121 frames time is about 4.033
        // and the curves are read at 0.033. Summing in double limits the drift over long runs.
        const float wrapped = (float)std::fmod(time, (double)kClipLength);
        for (int i = 0; i < kTransforms; ++i)
        {
            bones[i]->GetLocalPositionField() = positions[i].EvaluateClamp(wrapped);
            bones[i]->GetLocalRotationField() = NormalizeSafe(rotations[i].EvaluateClamp(wrapped));
        }
        root.SendTransformChanged(kPositionChanged | kRotationChanged);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        const double sampled = std::chrono::duration<double>(middle - start).count();
        sampledSeconds += sampled;
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        // Only the engine's part is the reported time, and with UseManualTime it also decides the
        // iteration count. The plain loop shows up in the counters alone.
        state.SetIterationTime(sampled);
    }
    state.SetItemsProcessed(state.iterations() * kTransforms);
    state.counters["sampled_us_per_frame"] = sampledSeconds * 1e6 / state.iterations();
    state.counters["plain_us_per_frame"] = plainSeconds * 1e6 / state.iterations();
    state.counters["ratio"] = plainSeconds > 0 ? sampledSeconds / plainSeconds : 0;
    // The root goes first because its Animation refers to the clip. The clip is an object of its
    // own and needs its own destroy call.
    DestroyObjectWithComponents(scene.root);
    DestroyOneObject(scene.clip);
}
} // namespace

BENCHMARK(BM_SampleThousandTransformsVsPlainCurveLoop)->UseManualTime();
ORVEX_GUARDED_BENCHMARK_MAIN()
