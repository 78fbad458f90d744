/*
 * Stores a node's rotation, position and scale relative to its father and derives world values by
 * walking up the chain of fathers. The world position and the local-to-world matrix are cached per
 * node; setters change the local values and call SendTransformChanged, which clears the caches
 * here and below and notifies game objects. Code that writes the local fields directly has to
 * clear the caches itself and, after a change of scale, call RecalculateTransformType. SetParent
 * keeps both ends of the father and child link in step, and CheckConsistency repairs links and
 * values.
 */
#include "Runtime/Graphics/Transform.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kScaleEpsilon = 0.0001f;   // bit pattern 0x38D1B717
// Comes to 180 / pi, about 57.29578; the constant below is its inverse, about 0.0174533.
const float kRad2Deg = (1.0f * 0.5f / 3.1415927f) * 360.0f;
const float kDeg2Rad = (1.0f / 360.0f * 2.0f) * 3.1415927f;
// Size of the array on the stack in CalculateLocalToWorldMatrix. Longer chains without caches are
// handled there by CalculateSingleTransformMatrix.
const int kMaxCachedChain = 31;
// Find calls itself for each path component, so this bounds the recursion that a very long path
// can cause.
const int kMaxFindNesting = 2000;

// An axis with a scale of about 0 gets 0 instead of infinity: (2, 0, 4) gives (0.5, 0, 0.25).
// Inverse transforms then put everything at 0 on a flattened axis.
Vector3f InverseSafeScale(const Vector3f& s)
{
    Vector3f inv;
    for (int i = 0; i < 3; i++)
        inv[i] = std::fabs(s[i]) > Vector3f::epsilon ? 1.0f / s[i] : 0.0f;
    return inv;
}

Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m;
}

float SanitizeFloat(float f)
{
    return std::isfinite(f) ? f : 0.0f;
}

// Zero and negative zero do not count as negative.
int CountNegative(const Vector3f& v)
{
    return (v.x < 0.0f) + (v.y < 0.0f) + (v.z < 0.0f);
}

// Number of Find calls now on the stack, across all transforms.
int g_FindNesting = 0;

// Lowers the count on every way out of Find, which has many returns.
struct FindNestingScope
{
    FindNestingScope() { g_FindNesting++; }
    ~FindNestingScope() { g_FindNesting--; }
};
}

IMPLEMENT_CLASS(Transform)

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(1.0f, 1.0f, 1.0f),
      m_CachedTransformType(kTransformNoScale),
      m_HasCachedTransformMatrix(false),
      m_HasCachedPosition(false),
      m_InternalTransformType(kTransformNoScale)
{
    m_CachedTransformMatrix.SetIdentity();
}

Transform::~Transform()
{
}

// Classifies m_LocalScale and must run after each change to it, since GetLocalMatrix and the
// inverse transforms skip the scale for kTransformNoScale. (2, 2, 2) is uniform, (1, 2, 1)
// non-uniform, and a scale within 0.0001 of 1 on equal axes counts as none. (-1, -1, -1) and (0,
// 0, 0) have equal axes but are marked non-uniform with the odd negative bit.
void Transform::RecalculateTransformType()
{
    const Vector3f& s = m_LocalScale;
    if (std::fabs(s.x - s.y) < kScaleEpsilon && std::fabs(s.y - s.z) < kScaleEpsilon)
    {
        if (std::fabs(s.x - 1.0f) < kScaleEpsilon)
            m_InternalTransformType = kTransformNoScale;
        else if (s.x > 0.0f)
            m_InternalTransformType = kTransformUniformScale;
        else
            m_InternalTransformType = kTransformNonUniformScale | kTransformOddNegativeScale;
    }
    else
    {
        m_InternalTransformType = kTransformNonUniformScale;
        // Set for any axis at or below zero, without counting them: (1, -1, -1) gets the bit too.
        // CorrectTransformType and CalculateTransformMatrix do the counting.
        if (s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f)
            m_InternalTransformType |= kTransformOddNegativeScale;
    }
}

// ------------------------------------------------------------ local setters

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

// Stores the quaternion as given. A length other than 1 stays in m_LocalRotation and enters the
// world values computed from it.
void Transform::SetLocalRotationRaw(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // The three values are stored before the single notification, so handlers do not see a
    // half-changed transform.
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

Vector3f Transform::GetLocalEulerAngles() const
{
    // Normalized first, because SetLocalRotationRaw and SetRotationWithoutNormalizing can leave a
    // quaternion that is not of unit length.
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRad2Deg;
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDeg2Rad));
}

// ------------------------------------------------------------- world values

Vector3f Transform::GetPosition() const
{
    // A root's world position is its local one, read as it was stored.
    if (GetParent() == nullptr)
        return m_LocalPosition;
    if (m_HasCachedPosition)
        return m_CachedPosition;
    return ComputeAndCachePosition();
}

// Carries the local position up through each father: scale, rotate, then add the father's
// position. A child at (1, 0, 0) under an unrotated root at (5, 0, 0) with scale 2 comes out at
// (7, 0, 0). The result stays cached until a change here or in a father clears the flag.
__attribute__((noinline)) Vector3f Transform::ComputeAndCachePosition() const
{
    Vector3f p = m_LocalPosition;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
    // x and y go in as one 8-byte store: the return reads them as one 8-byte load, which waits
    // for two separate stores of 4 bytes until they reach the cache (the compiler otherwise packs
    // the pair for the return that way, through the stack).
    uint32_t x, y;
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    // x takes the low half, which a little-endian machine stores first. This relies on y lying
    // directly after x in Vector3f.
    const uint64_t xy = uint64_t(x) | (uint64_t(y) << 32);
    std::memcpy(&m_CachedPosition.x, &xy, 8);
    m_CachedPosition.z = p.z;
    m_HasCachedPosition = true;
    return m_CachedPosition;
}

// Each father's rotation goes on the left, so it acts after those below it. Scales play no part,
// and the product is not normalized again.
Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        q = a->m_LocalRotation * q;
    return q;
}

// Gets both values in one walk to the root, without reading or filling the position cache.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
    }
    position = p;
    rotation = q;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    // Starts at this level, not at the father as GetPosition does, because the point lies in this
    // transform's own space and its scale and rotation apply as well.
    for (const Transform* level = this; level != nullptr; level = level->GetParent())
        p = RotateVectorByQuat(level->m_LocalRotation, Scale(p, level->m_LocalScale)) + level->m_LocalPosition;
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return InverseTransformPointBelow(point, kMaxTransformHierarchyDepth);
}

// The father is undone before this level; at most levelsAbove fathers take part, as a chain
// longer than the deepest allowed one is cut when checked.
Vector3f Transform::InverseTransformPointBelow(const Vector3f& point, int levelsAbove) const
{
    const Transform* father = levelsAbove > 0 ? GetParent() : nullptr;
    Vector3f p = father ? father->InverseTransformPointBelow(point, levelsAbove - 1) : point;
    // Undoes the steps of TransformPoint in reverse order: position, rotation, then scale. With a
    // root at (5, 0, 0) and scale 2, the point (7, 0, 0) becomes (2, 0, 0) and then (1, 0, 0). The
    // conjugate is the inverse only for a quaternion of unit length.
    p = RotateVectorByQuat(Conjugate(m_LocalRotation), p - m_LocalPosition);
    if (m_InternalTransformType != kTransformNoScale)
        p = Scale(p, InverseSafeScale(m_LocalScale));
    return p;
}

// Applies rotation alone; neither position nor scale of any level changes a direction.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// Multiplies rotation and scale of each level up to the root. A rotated child under a
// non-uniformly scaled father gives a sheared matrix, which one rotation and one scale cannot
// express.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f m = RotationMatrix(m_LocalRotation);
    m.Scale(m_LocalScale);
    if (const Transform* father = GetParent())
        return father->GetWorldRotationAndScale() * m;
    return m;
}

// Takes the world rotation out of the combined matrix and reads the diagonal. Any shear sits off
// the diagonal and is dropped, so under rotated, non-uniformly scaled fathers the result is an
// approximation.
Vector3f Transform::GetLossyScale() const
{
    Matrix3x3f m = RotationMatrix(Conjugate(GetRotation())) * GetWorldRotationAndScale();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void Transform::SetPosition(const Vector3f& position)
{
    const Transform* father = GetParent();
    SetLocalPosition(father ? father->InverseTransformPoint(position) : position);
}

// Returns false, without storing or notifying, when the new local position equals the old one
// exactly. A root skips the comparison: it stores, notifies and returns true even for the same
// position.
bool Transform::SetPositionIfChanged(const Vector3f& position)
{
    const Transform* father = GetParent();
    if (father == nullptr)
    {
        SetLocalPosition(position);
        return true;
    }
    const Vector3f local = father->InverseTransformPoint(position);
    if (local.x == m_LocalPosition.x && local.y == m_LocalPosition.y && local.z == m_LocalPosition.z)
        return false;
    SetLocalPosition(local);
    return true;
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    // Taking the father's world rotation off the left leaves the local part, since GetRotation
    // multiplies the father's back on at that side.
    Quaternionf local = father ? Conjugate(father->GetRotation()) * rotation : rotation;
    m_LocalRotation = NormalizeSafe(local);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationWithoutNormalizing(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    m_LocalRotation = father ? Conjugate(father->GetRotation()) * rotation : rotation;
    SendTransformChanged(kRotationChanged);
}

// Adds to SetPositionAndRotationSafe the notification that it leaves out, which also clears the
// matrix caches here and below.
void Transform::SetPositionAndRotationForPhysics(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSafe(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Sets both world values without a notification. A caller that wants handlers to run or the
// matrices to follow has to send the change itself.
void Transform::SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation)
{
    // The matrices stay as they were; positions follow the local values.
    InvalidatePositionCachesRecursively();
    if (const Transform* father = GetParent())
    {
        m_LocalPosition = father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeSafe(Conjugate(father->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
}

// Places the transform at point plus the offset turned and scaled into world space. At (5, 0, 0),
// unrotated and unscaled, the offset (0, 1, 0) and the point (2, 0, 0) give (2, 1, 0).
void Transform::MovePositionByLocalOffset(const Vector3f& point, const Vector3f& localOffset)
{
    SetPosition(point + TransformPoint(localOffset) - GetPosition());
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With the own scale at 1, the matrix read next holds the fathers and the own rotation alone.
    // Its inverse times the target leaves the local scale: a father scaled by 2 and a target of 6
    // give 3. The rotation must therefore be set before this call, and only the diagonal of the
    // result is kept.
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    Matrix3x3f local = inverse * worldRotationAndScale;
    m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
    RecalculateTransformType();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::RotateAroundLocal(const Vector3f& axis, float radians)
{
    // Written as a negated comparison so that an axis containing NaN is rejected along with one
    // that is too short.
    if (!(SqrMagnitude(axis) > Vector3f::epsilon))
        return;
    Quaternionf q = AxisAngleToQuaternion(Normalize(axis), radians);
    // The new rotation goes on the left of the local one, so the axis is taken in the father's
    // space.
    m_LocalRotation = NormalizeSafe(q * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    // The axis is brought into this transform's own space and the new rotation then goes on the
    // right of the local one. Together this turns the object about the given world axis, whatever
    // the fathers' rotations are.
    Vector3f axis = InverseTransformDirection(worldAxis);
    if (!(SqrMagnitude(axis) > Vector3f::epsilon))
        return;
    Quaternionf q = AxisAngleToQuaternion(Normalize(axis), radians);
    Quaternionf r = m_LocalRotation * q;
    m_LocalRotation = r / Magnitude(r);
    SendTransformChanged(kRotationChanged);
}

// ----------------------------------------------------------------- matrices

void Transform::GetLocalMatrix(Matrix4x4f& matrix) const
{
    // Leaves the scale out for kTransformNoScale, so a scale that differs from 1 by less than
    // 0.0001 has no effect on the matrix.
    if (m_InternalTransformType == kTransformNoScale)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
}

// Settles the bits gathered along a chain. Non-uniform at any level wins over uniform, and
// mirroring counts only if an odd number of world axes is negative: a father and a child both
// scaled (-1, 1, 1) and unrotated give (1, 1, 1), so the bit is cleared.
int Transform::CorrectTransformType(int bits) const
{
    if (bits & kTransformNonUniformScale)
        bits &= ~kTransformUniformScale;
    if ((bits & kTransformOddNegativeScale) && CountNegative(GetLossyScale()) % 2 == 0)
        bits &= ~kTransformOddNegativeScale;
    return bits;
}

// Fills the cache of this level alone, walking up until a father with a cached matrix or the root
// ends the loop. A cached matrix already includes everything above it.
void Transform::CalculateSingleTransformMatrix() const
{
    Matrix4x4f matrix;
    GetLocalMatrix(matrix);
    int bits = m_InternalTransformType;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        if (a->m_HasCachedTransformMatrix)
        {
            matrix = a->m_CachedTransformMatrix * matrix;
            bits |= a->m_CachedTransformType;
            break;
        }
        Matrix4x4f local;
        a->GetLocalMatrix(local);
        matrix = local * matrix;
        bits |= a->m_InternalTransformType;
    }
    m_CachedTransformMatrix = matrix;
    m_CachedTransformType = static_cast<unsigned char>(CorrectTransformType(bits));
    m_HasCachedTransformMatrix = true;
}

// Gathers this level and its uncached fathers, then fills their caches from the top down. With 40
// uncached levels the array takes the nearest 31, the 32nd gets its matrix from
// CalculateSingleTransformMatrix, and the 31 build on that one. Returns the type bits that go with
// the matrix.
int Transform::CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const
{
    if (!m_HasCachedTransformMatrix)
    {
        const Transform* chain[kMaxCachedChain];
        int count = 0;
        const Transform* above = this;
        while (above != nullptr && !above->m_HasCachedTransformMatrix && count < kMaxCachedChain)
        {
            chain[count++] = above;
            above = above->GetParent();
        }
        if (above != nullptr && !above->m_HasCachedTransformMatrix)
            above->CalculateSingleTransformMatrix();

        // Runs from the highest level to this one because each step multiplies by the father's
        // cached matrix, which must be filled by then.
        for (int i = count - 1; i >= 0; i--)
        {
            const Transform* level = chain[i];
            const Transform* father = level->GetParent();
            Matrix4x4f local;
            level->GetLocalMatrix(local);
            int bits = level->m_InternalTransformType;
            if (father != nullptr)
            {
                level->m_CachedTransformMatrix = father->m_CachedTransformMatrix * local;
                bits |= father->m_CachedTransformType;
            }
            else
                level->m_CachedTransformMatrix = local;
            level->m_CachedTransformType = static_cast<unsigned char>(level->CorrectTransformType(bits));
            level->m_HasCachedTransformMatrix = true;
        }
    }
    matrix = m_CachedTransformMatrix;
    return m_CachedTransformType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateLocalToWorldMatrix(matrix);
    return matrix;
}

// Computed afresh on each call. The father's inverse stands on the right, so a world point passes
// through the outer levels first and this level last. An axis scaled to about 0 maps to 0.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != kTransformNoScale)
    {
        Matrix4x4f scale;
        scale.SetScale(InverseSafeScale(m_LocalScale));
        matrix = scale * matrix;
    }
    if (const Transform* father = GetParent())
        matrix = matrix * father->GetWorldToLocalMatrix();
    return matrix;
}

// Leaves scale out of the matrix axes, but the position in it still includes the effect of the
// fathers' scales.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

// Splits the world matrix for callers that treat scale apart. Without non-uniform scale, matrix
// holds everything, scaleMatrix is the identity and uniformScale is the product along the chain,
// such as 2 * 3 = 6. Otherwise matrix has rotation and position, scaleMatrix the remaining scale
// and shear, and uniformScale is 1.
int Transform::CalculateTransformMatrix(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const
{
    GetLocalMatrix(matrix);
    int bits = m_InternalTransformType;
    uniformScale = m_LocalScale.x;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        Matrix4x4f local;
        a->GetLocalMatrix(local);
        matrix = local * matrix;
        bits |= a->m_InternalTransformType;
        uniformScale *= a->m_LocalScale.x;
    }

    // The odd negative bit needs checking only in this branch, because RecalculateTransformType
    // sets it together with the non-uniform bit.
    if (bits & kTransformNonUniformScale)
    {
        bits &= ~kTransformUniformScale;
        if ((bits & kTransformOddNegativeScale) && CountNegative(GetLossyScale()) % 2 == 0)
            bits &= ~kTransformOddNegativeScale;
        scaleMatrix = GetWorldToLocalMatrixNoScale() * matrix;
        // The position is already in the other matrix. These three elements are the translation,
        // cleared so that rounding leaves no small offset.
        scaleMatrix[12] = scaleMatrix[13] = scaleMatrix[14] = 0.0f;
        matrix = GetLocalToWorldMatrixNoScale();
        uniformScale = 1.0f;
    }
    else
        scaleMatrix.SetIdentity();
    return bits;
}

// ---------------------------------------------------------------- hierarchy

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        depth++;
    return depth;
}

// Number of levels below this one: 0 without children. Children that do not resolve are skipped.
int Transform::GetSubtreeHeight() const
{
    int height = 0;
    for (ImmediateRef<Transform>& child : m_Children)
    {
        if (const Transform* t = child.Resolve())
            height = std::max(height, t->GetSubtreeHeight() + 1);
    }
    return height;
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->GetParent())
        root = father;
    return *root;
}

bool Transform::IsChildOrSameTransform(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
    {
        if (t == &other)
            return true;
    }
    return false;
}

bool Transform::IsUnturnedUpToRoot() const
{
    const Quaternionf unturned(0.0f, 0.0f, 0.0f, 1.0f);
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
    {
        // Compares bits, not values. A component of -0.0 or the equivalent quaternion (0, 0, 0,
        // -1) counts as turned.
        if (std::memcmp(&t->m_LocalRotation, &unturned, sizeof unturned) != 0)
            return false;
    }
    return true;
}

// Visits the whole subtree without sending messages. It does not stop at a node whose caches are
// already clear, since nodes below may still hold theirs.
void Transform::InvalidateCachesRecursively()
{
    m_HasCachedTransformMatrix = false;
    m_HasCachedPosition = false;
    for (ImmediateRef<Transform>& child : m_Children)
    {
        if (Transform* t = child.Resolve())
            t->InvalidateCachesRecursively();
    }
}

void Transform::InvalidatePositionCachesRecursively()
{
    m_HasCachedPosition = false;
    for (ImmediateRef<Transform>& child : m_Children)
    {
        if (Transform* t = child.Resolve())
            t->InvalidatePositionCachesRecursively();
    }
}

// Removes this transform from the father's list but leaves m_Father set. The caller has to change
// m_Father right after, or the two ends of the link disagree.
void Transform::RemoveFromParent()
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    TransformComList& siblings = father->m_Children;
    for (size_t i = 0; i < siblings.size(); i++)
    {
        if (siblings[i].Resolve() == this)
        {
            siblings.erase(siblings.begin() + i);
            return;
        }
    }
}

// Moves the transform under newFather, or makes it a root for null. All refusals come before the
// first change, so false means that the hierarchy is as it was.
bool Transform::SetParent(Transform* newFather, int options)
{
    GameObject* go = GetGameObjectPtr();
    if (go && go->IsDestroying())
        return false;
    if (newFather)
    {
        GameObject* fatherGO = newFather->GetGameObjectPtr();
        if (fatherGO && fatherGO->IsDestroying())
            return false;
        // Hanging a transform under itself or one of its descendants would close a loop, and the
        // walks up to the root would not end.
        if (newFather->IsChildOrSameTransform(*this))
            return false;
        // Checks the deepest node of the moved subtree: under a father at depth 2, a subtree of
        // height 3 reaches depth 2 + 1 + 3 = 6.
        if (newFather->GetDepth() + 1 + GetSubtreeHeight() > kMaxTransformHierarchyDepth)
        {
            ErrorStringObject("Cannot set the parent: the hierarchy would become too deep", this);
            return false;
        }
    }

    // Read before the links change, since these values depend on the old father.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    RemoveFromParent();
    if (newFather)
        newFather->m_Children.push_back(ImmediateRef<Transform>(this));
    m_Father = newFather;

    if (options & kWorldPositionStays)
    {
        // The rotation comes before the scale, because SetWorldRotationAndScale works out the
        // local scale from the rotation already set. These setters send their own changes, so the
        // last message reports the new father alone.
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentingChanged);
    }
    else
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged | kParentingChanged);

    // Message handlers may have asked for world values and filled caches during the calls above,
    // so the whole subtree is cleared once more.
    InvalidateCachesRecursively();
    return true;
}

// The common case, a game object that handles no change and no children, runs without saving
// registers or calling: scripts move childless transforms many times a frame.
void Transform::SendTransformChanged(int mask)
{
    // The caches go before any handler runs, so a handler that asks for a world value gets a new
    // one.
    m_HasCachedTransformMatrix = false;
    m_HasCachedPosition = false;
    if (!IsGameObjectLinkResolved())
        return SendTransformChangedMessageAndToChildren(mask);
    // A mask still to be computed has every bit set, so it takes the full path as well.
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && (go->GetStoredSupportedMessages() & kTransformChangedMessage))
        return SendTransformChangedMessageAndToChildren(mask);
    if (!m_Children.empty())
        SendTransformChangedToChildren(mask);
}

// Asks for the supported messages again through the getter that computes them if needed. This
// transform's object is told before its children.
__attribute__((noinline)) void Transform::SendTransformChangedMessageAndToChildren(int mask)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && (go->GetSupportedMessages() & kTransformChangedMessage))
    {
        MessageData data = MessageData::FromInt(mask);
        go->SendTransformChangedMessage(data);
    }
    SendTransformChangedToChildren(mask);
}

__attribute__((noinline)) void Transform::SendTransformChangedToChildren(int mask)
{
    // Uses an index and reads the size each round because handlers may add or remove children
    // while the loop runs.
    for (size_t i = 0; i < m_Children.size(); i++)
    {
        // A change of the father's rotation or scale also moves its children, so a mask with only
        // the rotation bit arrives below with the position bit added.
        if (Transform* child = m_Children[i].Resolve())
            child->SendTransformChanged(mask | kPositionChanged);
    }
}

// Sends to this object first and then to each child's subtree in turn. All receivers are handed
// the same data object.
void Transform::BroadcastMessageDownwards(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessageAny(message, data);
    for (size_t i = 0; i < m_Children.size(); i++)
    {
        if (Transform* child = m_Children[i].Resolve())
            child->BroadcastMessageDownwards(message, data);
    }
}

int Transform::GetSupportedMessages()
{
    GameObject* go = GetGameObjectPtr();
    return go && go->WillHandleMessage(kOnTransformChanged) ? kTransformChangedMessage : 0;
}

// --------------------------------------------------------------------- find

Transform* Transform::Find(const char* path)
{
    FindNestingScope nesting;
    if (g_FindNesting > kMaxFindNesting || path == nullptr)
        return nullptr;
    // Also reached in the middle of a path: for "A//B" the rest after A begins with a slash, and
    // the search starts again among the roots.
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    const char* slash = std::strchr(path, '/');
    size_t length = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    const char* rest = slash ? slash + 1 : nullptr;

    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* father = GetParent();
        if (father == nullptr || rest == nullptr)
            return father;
        return father->Find(rest);
    }

    for (size_t i = 0; i < m_Children.size(); i++)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        // Both the length and the characters must match, so "Arm" does not match a child called
        // "Arm2". The first child with the name decides: if the rest of the path is not found
        // under it, later children of the same name are not tried.
        if (std::strlen(name) == length && std::strncmp(name, path, length) == 0)
            return rest ? child->Find(rest) : child;
    }
    return nullptr;
}

namespace
{
// Tries each listed object as the start of the path and, unlike Find, goes on to the next one when
// the rest does not lead to an active object. With demandRoot, objects that have a father are
// passed over.
Transform* FindInActiveList(GameObject::ActiveList& list, const char* path, bool demandRoot)
{
    for (GameObject::ActiveList::iterator it = list.begin(); it != list.end(); ++it)
    {
        GameObject& go = **it;
        const char* name = go.GetName();
        size_t length = std::strlen(name);
        // A name must match a whole path component, not just its front.
        if (std::strncmp(name, path, length) != 0 || (path[length] != '\0' && path[length] != '/'))
            continue;
        Transform* transform = go.QueryTransform();
        if (transform == nullptr)
            continue;
        if (demandRoot && transform->GetParent() != nullptr)
            continue;
        // A slash at the end is ignored here, so "Root/" gives Root itself.
        const char* rest = path + length;
        if (*rest == '/')
            rest++;
        if (*rest == '\0')
        {
            if (go.IsActive())
                return transform;
            continue;
        }
        Transform* found = transform->Find(rest);
        if (found && found->GetGameObjectPtr() && found->GetGameObject().IsActive())
            return found;
    }
    return nullptr;
}
}

// A leading slash limits the first component to roots; without it any listed object may be the
// start. The second list is searched only if the first gives nothing. An empty path and a lone "/"
// give null.
Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool demandRoot = false;
    if (path[0] == '/')
    {
        path++;
        demandRoot = true;
    }
    if (path[0] == '\0')
        return nullptr;
    std::pair<GameObject::ActiveList*, GameObject::ActiveList*> lists = GameObject::GetActiveGameObjectLists();
    if (Transform* found = FindInActiveList(*lists.first, path, demandRoot))
        return found;
    return FindInActiveList(*lists.second, path, demandRoot);
}

// ------------------------------------------------------ loading and resets

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    RecalculateTransformType();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged | kParentingChanged);
}

void Transform::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    // Loading writes the fields directly, so caches computed earlier may be out of date here and
    // at every level below.
    InvalidateCachesRecursively();
    // Bit 1 of the mode skips the type and the notification; the caches are cleared either way.
    if ((mode & 1) == 0)
    {
        RecalculateTransformType();
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
    }
}

// Detaches this transform if the chain above it loops or is too long, and returns whether it did.
// A loop further up that does not pass through this transform is not met as a cycle; the depth
// count ends the walk instead.
bool Transform::BreakBrokenFatherChain()
{
    int depth = 0;
    bool cycle = false;
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        if (a == this)
        {
            cycle = true;
            break;
        }
        if (++depth > kMaxTransformHierarchyDepth)
            break;
    }
    if (!cycle && depth <= kMaxTransformHierarchyDepth)
        return false;

    ErrorStringObject(cycle ? "CheckConsistency: Transform hierarchy contains a cycle. Detaching the transform from its parent."
                            : "CheckConsistency: Transform hierarchy is too deep. Detaching the transform from its parent.",
                      this);
    // Has to come before m_Father is cleared, because it finds the sibling list through the
    // father.
    RemoveFromParent();
    m_Father = nullptr;
    return true;
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    // NaN and infinite values become 0 before the rotation is normalized, as a single NaN would
    // otherwise spread to all four components.
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                       &m_LocalScale.x, &m_LocalScale.y, &m_LocalScale.z};
    for (float* value : values)
        *value = SanitizeFloat(*value);
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    m_HasCachedPosition = false;

    // Done before the father is used below, so that a link that closes a loop is not entered into
    // a father's child list again.
    BreakBrokenFatherChain();

    // Repairs one direction of the link: a father that does not list this transform gets it added
    // at the end.
    if (Transform* father = GetParent())
    {
        bool listed = false;
        for (ImmediateRef<Transform>& sibling : father->m_Children)
            listed = listed || sibling.Resolve() == this;
        if (!listed)
            father->m_Children.push_back(ImmediateRef<Transform>(this));
    }

    // A child listed twice would be walked twice at every level below it.
    std::set<Transform*> listedChildren;
    // The index moves on only when an entry is kept, since erasing brings the next one to the same
    // place. Entries that do not resolve, name another father or repeat an earlier child are
    // dropped.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", this);
            m_Children.erase(m_Children.begin() + i);
        }
        else if (child->GetParent() != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child);
            m_Children.erase(m_Children.begin() + i);
        }
        else if (!listedChildren.insert(child).second)
        {
            ErrorStringObject("CheckConsistency: Transform child is listed more than once", child);
            m_Children.erase(m_Children.begin() + i);
        }
        else
            i++;
    }
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kDebugPropertyMask);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kDebugPropertyMask);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kDebugPropertyMask);
    // The links are left out when an object is cloned, so the copy does not take over the source's
    // father and children.
    if (!(transfer.GetFlags() & kIsCloningObject))
    {
        transfer.Transfer(m_Children, "m_Children", kHideInEditorMask | kStrongPPtrMask | kHierarchyLinkMask);
        transfer.Transfer(m_Father, "m_Father", kHideInEditorMask | kHierarchyLinkMask);
    }
    // The type is not stored and is worked out from the scale just read. The matrix caches are
    // cleared later, in AwakeFromLoad.
    RecalculateTransformType();
    m_HasCachedPosition = false;
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)
