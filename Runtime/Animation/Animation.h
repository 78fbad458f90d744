#pragma once
// The component that plays AnimationClips on its game object and the object's descendants: one
// state per clip, queued copies, cross-fades, the per-update advance and blend, the bindings of
// curves to their targets and visibility culling.

#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;
class Transform;
typedef ListNode<Animation> AnimationListNode;

// Play modes: bit value 4 acts on every layer; 1 queues behind the playing states.
enum
{
    kPlayStopSameLayer = 0,
    kPlayQueued = 1,
    kPlayStopAll = 4,
};

enum AnimationCullingType
{
    kCullingAlwaysAnimate = 0,
    kCullingBasedOnRenderers = 1,
    kCullingBasedOnClipBounds = 2,
    kCullingBasedOnUserBounds = 3,
};

class Animation : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Animation)
public:
    typedef std::vector<AnimationState*, stl_allocator<AnimationState*, kMemAnimation>> States;
    typedef std::vector<PPtr<AnimationClip>, stl_allocator<PPtr<AnimationClip>, kMemAnimation>> Clips;

    struct QueuedPlay
    {
        int playMode;
        float fadeLength;
        AnimationState* state;
    };

    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int awakeMode) override;
    void Deactivate(DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // States.
    void BuildAnimationStates();
    AnimationState* FindStateByName(const std::string& name);
    AnimationState* FindStateByClip(const AnimationClip* clip);
    AnimationState* ContainsState(AnimationState* state);
    const States& GetStates() const { return m_States; }
    int GetStateCount() { BuildAnimationStates(); return (int)m_States.size(); }

    // Playing.
    void CrossFade(AnimationState& state, float fadeLength, int playMode, bool clearQueue);
    void CrossFadeByName(const std::string& name, float fadeLength, int playMode);
    AnimationState* EnqueueCopy(AnimationState& state, float fadeLength, bool playNow, int playMode);
    AnimationState* EnqueueCopyByName(const std::string& name, float fadeLength, bool playNow, int playMode);
    AnimationState* MakeQueuedCopy(AnimationState& state);
    void PlayState(AnimationState& state, int playMode);
    bool PlayByName(const std::string& name, int playMode);
    bool PlayDefaultClip(int playMode);
    void Stop();
    bool IsPlaying();
    bool IsPlayingLayer(int layer);
    bool IsPlayingByName(const std::string& name);
    void AddLayerInStep(int layer) { m_LayersInStep.push_back(layer); }

    // Per-update work.
    void UpdateAnimation(double time);
    void UpdateStatesAndSample(double time);
    void Sample();
    void SampleAndApply();

    // Binding.
    void RebindCurves();
    void ClearBindingTargets();
    const BindingTargets& GetBindingTargets() const { return m_BindingTargets; }
    const MaterialTargets& GetMaterialTargets() const { return m_MaterialTargets; }
    const std::vector<Transform*>& GetAnimatedRoots() const { return m_AnimatedRoots; }
    int GetTransformChangeMask() const { return m_TransformChangeMask; }

    // Visibility.
    void SetVisible(bool visible);
    void SetVisibleFromCulling(bool visible) { SetVisible(visible); }
    void SetVisibleFromRenderers(bool visible) { SetVisible(visible); }
    void RecomputeVisibility();
    void RemoveContainedRenderer(Component& renderer);
    void CalculateWorldCullingBounds(AABB& bounds);
    void SetupRendererCulling();
    void ClearCullingRenderers();
    void RecomputeClipCullingBox();
    bool GetVisible() const { return m_VisibleFlag; }
    const std::vector<Component*>& GetCullingRenderers() const { return m_CullingRenderers; }
    const AABB& GetClipCullingBox() const { return m_ClipCullingBox; }

    // Settings.
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type) { m_CullingType = type; }
    const AABB& GetUserAABB() const { return m_UserAABB; }
    void SetUserAABB(const AABB& box) { m_UserAABB = box; }
    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    Clips& GetClips() { return m_Animations; }
    void AddClipToList(AnimationClip* clip) { m_Animations.push_back(PPtr<AnimationClip>(clip)); }
    const std::vector<QueuedPlay>& GetQueuedPlays() const { return m_QueuedPlays; }

    AnimationListNode& GetManagerNode() { return m_ManagerNode; }
    AnimationListNode& GetSceneNode() { return m_SceneNode; }
    bool& SeenThisFrame() { return m_SeenThisFrame; }

private:
    friend void SampleAnimationClip(GameObject& go, AnimationClip& clip, float time, int wrapMode);

    void DeleteAllStates();
    void ProcessPlayQueue(bool& sampleNeeded);
    void KeepLayerInStep(int layer);
    void LogNotAttached(const std::string& name);
    void LogNotFound(const std::string& name);
    void SortStates();
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    void JoinOrLeaveSceneList();

    // Binding steps (AnimationBinding.cpp).
    void BindTargets(BindingKeySet& keys, Transform& root);
    void ObserveTarget(Object& target);
    void RemoveDestructionObservers();

    // Blending steps (AnimationSampling.cpp).
    bool PrepareFastPath();
    void BlendFast();
    void BlendSingleContributor(float weight);
    void BlendGeneral();
    void BlendAdditive();

    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_VisibleFlag = false;
    int m_CullingType = kCullingAlwaysAnimate;
    std::vector<Transform*> m_AnimatedRoots;
    int m_TransformChangeMask = 0;
    std::vector<Component*> m_CullingRenderers;
    BindingTargets m_BindingTargets;
    // Whether any target lies in a script's instance, which can be replaced after binding.
    bool m_HasScriptTargets = false;
    MaterialTargets m_MaterialTargets;
    States m_States;
    AnimationState* m_FastContributors[kMaxFastContributors] = {};
    int m_FastContributorCount = 0;
    int m_PendingWork = 0;
    AnimationListNode m_ManagerNode;
    std::vector<int> m_LayersInStep;
    PPtr<AnimationClip> m_Animation;
    Clips m_Animations;
    std::vector<QueuedPlay> m_QueuedPlays;
    AABB m_ClipCullingBox;
    AABB m_UserAABB;
    AnimationListNode m_SceneNode;
    bool m_SeenThisFrame = false;
    std::vector<Object*> m_ObservedTargets;
};

// Samples one clip directly onto a game object's hierarchy (no states, weights or layers).
void SampleAnimationClip(GameObject& go, AnimationClip& clip, float time, int wrapMode);

// The animations that cull by bounds (types 2 and 3), walked by the scene's culling pass.
List<AnimationListNode>& GetCulledAnimations();
// Their instance IDs, in list order. A walk that changes visibility resolves each in turn: a
// change updates the animation at once and its clip events may destroy any animation.
std::vector<int> GetCulledAnimationIDs();
// One culling pass with the given visibility test: every listed animation that passes is made
// visible, every other one invisible.
void CullAnimations(bool (*isVisible)(const AABB& worldBounds, Animation& animation, void* userData), void* userData);
