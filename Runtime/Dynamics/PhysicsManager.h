#pragma once
// The physics settings of the project, the one kit SDK and scene of the process, and the
// per-step work: simulation, pose write-back, interpolation and event delivery.

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsTypes.h"
#include "Runtime/Utilities/LinkedList.h"

class Rigidbody;
class Collider;
class TriggerMessage;
class ContactMessage;
class BrokenJointMessage;

// Interpolation state of one interpolated body (created and removed by the body).
struct RigidbodyInterpolationInfo
{
    explicit RigidbodyInterpolationInfo(Rigidbody* body) : node(this), body(body) {}
    ListNode<RigidbodyInterpolationInfo> node;
    Vector3f previousPosition = Vector3f::zero;
    Quaternionf previousRotation = Quaternionf::identity();
    Rigidbody* body;
    bool noStepYet = true;
};

typedef ListNode<Rigidbody> RigidbodyListNode;

class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PhysicsManager)
public:
    enum
    {
        kDepthBucketCount = 64
    };

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // SDK, cooking, scenes and the controller manager, once per process.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int mode) override;
    void Reset() override;

    // Player-loop hooks.
    void UpdateCharacterControllers() override;
    void BeforeFixedSteps() override { ResetInterpolation(); }
    void BeforeRendering() override { UpdateClothScenes(); }
    void FixedUpdate() override;
    void AfterFixedSteps() override { Interpolate(); }
    void AfterWorldDestroyed() override { RecreateSceneIfEmpty(); }
    // The any-shape query: non-null (this manager) when the ray hits something.
    Object* Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, int layerMask) override;
    void ZeroTimeScaleUpdate() override { StepZeroTime(); }

    void ResetInterpolation();
    void UpdateClothScenes();
    void Interpolate();
    void RecreateSceneIfEmpty();
    void StepZeroTime();

    // Ray queries against the main scene.
    bool RaycastClosest(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask);
    bool RaycastAny(const Ray& ray, float maxDistance, int layerMask);

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    uint32_t GetLayerCollisionMask(int layer) const { return m_LayerCollisionMatrix[layer]; }
    void SetLayerCollisionMask(int layer, uint32_t mask);
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    void SetMinPenetrationForPenalty(float value);
    float GetMinPenetrationForPenalty() const;
    void SetBounceThreshold(float value);
    float GetBounceThreshold() const;
    void SetSleepVelocity(float value);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;

    void AddToDepthBucket(int depth, RigidbodyListNode& node);
    List<ListNode<RigidbodyInterpolationInfo>>& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    // Switches "OnTransformChanged" of every collider class while the manager moves transforms.
    void SetTransformMessageEnabled(bool enabled);
    bool GetTransformMessageEnabled() const { return m_TransformMessagesEnabled; }

    void ApplyLayerCollisionMatrix();
    void ApplyDefaultMaterial();

    // The step's queued events (filled by the kit's reports).
    std::vector<TriggerRecord>& GetTriggerQueue() { return m_Triggers; }
    std::vector<CollisionRecord>& GetCollisionQueue() { return m_Collisions; }
    std::vector<BrokenJointRecord>& GetBrokenJointQueue() { return m_BrokenJoints; }

private:
    void InstallReports();
    static void ReleaseReports();
    void WriteBackPoses();
    void DeliverEvents();
    void DeliverTriggers();
    void DeliverCollisions();
    void DeliverBrokenJoints();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int m_SolverIterationCount;
    bool m_RaycastsHitTriggers;
    std::vector<uint32_t> m_LayerCollisionMatrix;

    PhysicMaterial* m_DefaultMaterialObject = nullptr;
    bool m_TransformMessagesEnabled = true;
    std::vector<int> m_ColliderClassIDs;
    std::vector<TriggerRecord> m_Triggers;
    std::vector<CollisionRecord> m_Collisions;
    std::vector<BrokenJointRecord> m_BrokenJoints;
    List<ListNode<RigidbodyInterpolationInfo>> m_InterpolatedBodies;
    List<RigidbodyListNode> m_DepthBuckets[kDepthBucketCount];
    float m_SmoothedFrameTime = 0.0f;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
pk::Sdk* GetPhysicsSDK();
// The scene that simulates, and the one that keeps the actors of inactive bodies.
pk::Scene& GetDynamicsScene();
pk::Scene& GetSpareDynamicsScene();
const Vector3f& GetGravityVector();
// Which layers the layer of a shape collides with (the manager's matrix, symmetric).
bool LayersCollide(int a, int b);
