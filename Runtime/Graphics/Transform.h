#pragma once

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Numerics/Matrix3x3.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/Vector3.h"

// Scale classification of one transform level or of a whole chain.
enum TransformTypeBits
{
    kTransformNoScale = 1,
    kTransformUniformScale = 2,
    kTransformNonUniformScale = 4,
    kTransformOddNegativeScale = 8
};

// Bits of the "OnTransformChanged" mask.
enum TransformChangedMask
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentingChanged = 32
};

enum SetParentOption
{
    kWorldPositionStays = 1
};

// Father links come from files: deeper chains are cut when checked.
const int kMaxTransformHierarchyDepth = 1000;

class Transform : public Component
{
public:
    typedef std::vector<ImmediateRef<Transform>> TransformComList;

    REGISTER_DERIVED_CLASS(Transform, Component)
    DECLARE_OBJECT_SERIALIZE(Transform)

    Transform(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    int GetSupportedMessages() override;


    // Local values
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    Vector3f GetLocalEulerAngles() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationRaw(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    int GetInternalTransformType() const { return m_InternalTransformType; }
    // The local fields themselves: animation writes them directly and notifies once per
    // sample (SendTransformChanged); a written scale needs RecalculateTransformType.
    Quaternionf& GetLocalRotationField() { return m_LocalRotation; }
    Vector3f& GetLocalPositionField() { return m_LocalPosition; }
    Vector3f& GetLocalScaleField() { return m_LocalScale; }

    // World values
    Vector3f GetPosition() const;
    // GetPosition and SetPosition for the bindings, which run them for every script access: a
    // root's position is copied in place, without the call and the return through registers.
    void GetPositionInto(Vector3f& out) const
    {
        if (m_Father.IsNull())
            out = m_LocalPosition;
        else
            out = GetPosition();
    }
    void SetPositionFrom(const Vector3f& position)
    {
        if (!m_Father.IsNull())
            return SetPosition(position);
        m_LocalPosition = position;
        SendTransformChanged(kPositionChanged);
    }
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Vector3f GetLossyScale() const;
    void SetPosition(const Vector3f& position);
    // SetPosition, except that with a father a local position equal (==) to the one held is not
    // stored again and sends no change. True when it stored.
    bool SetPositionIfChanged(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationWithoutNormalizing(const Quaternionf& rotation);
    void SetPositionAndRotationForPhysics(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation);
    void MovePositionByLocalOffset(const Vector3f& point, const Vector3f& localOffset);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    void RotateAroundLocal(const Vector3f& axis, float radians);
    void RotateAround(const Vector3f& axis, float radians);

    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const;
    int CalculateTransformMatrix(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const;
    bool HasCachedMatrix() const { return m_HasCachedTransformMatrix; }

    // Hierarchy
    Transform* GetParent() const { return m_Father.Resolve(); }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index].Resolve(); }
    Transform* GetChildPtr(int index) const { return m_Children[index].Resolve(); }
    TransformComList& GetChildrenInternal() { return m_Children; }
    ImmediateRef<Transform>& GetParentPtrInternal() { return m_Father; }
    bool SetParent(Transform* newFather, int options = kWorldPositionStays);
    void RemoveFromParent();
    int GetDepth() const;
    Transform& GetRoot();
    bool IsChildOrSameTransform(const Transform& other) const;
    // True when this transform and every ancestor hold exactly (+0, +0, +0, 1) as local rotation:
    // the world rotation of each of them is then that identity too.
    bool IsUnturnedUpToRoot() const;
    Transform* Find(const char* path);

    void SendTransformChanged(int mask);
    void BroadcastMessageDownwards(const MessageIdentifier& message, MessageData& data);
    void RecalculateTransformType();

public:
    ~Transform() override;

private:
    void GetLocalMatrix(Matrix4x4f& matrix) const;
    // Walks the father chain and keeps the result as the cached position; returns it as computed,
    // not read back, since a read of the cache just written as separate floats waits for them.
    Vector3f ComputeAndCachePosition() const;
    Vector3f InverseTransformPointBelow(const Vector3f& point, int levelsAbove) const;
    void CalculateSingleTransformMatrix() const;
    int CorrectTransformType(int bits) const;
    void SendTransformChangedMessageAndToChildren(int mask);
    void SendTransformChangedToChildren(int mask);
    void InvalidateCachesRecursively();
    void InvalidatePositionCachesRecursively();
    int GetSubtreeHeight() const;
    bool BreakBrokenFatherChain();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable Matrix4x4f m_CachedTransformMatrix;
    // The world position as GetPosition last computed it, valid under the same rule as the matrix
    // cache (and also dropped where only the local values change): scripts read one transform's
    // position many times between its changes.
    mutable Vector3f m_CachedPosition;
    mutable unsigned char m_CachedTransformType;
    mutable bool m_HasCachedTransformMatrix;
    mutable bool m_HasCachedPosition;
    unsigned char m_InternalTransformType;
    mutable TransformComList m_Children;
    mutable ImmediateRef<Transform> m_Father;
};

Transform* FindActiveTransformWithPath(const char* path);
