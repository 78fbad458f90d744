// Bindings of OrvexEngine.Transform.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ManagedEuler.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Matrix3x3.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector2.h"

#include <cstdint>
#include <cstring>

namespace
{
Transform& Self(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Transform>(self);
}

// Scripts read and write positions more than anything else: with the engine pointer cached in the
// wrapper (the common case) these run without a frame of their own; the look-up by instance ID
// is a function apart, so that its call does not make the common path save registers.
__attribute__((noinline)) void GetPositionThroughLookUp(MonoObject* self, Vector3f* value) { Self(self).GetPositionInto(*value); }
__attribute__((noinline)) void SetPositionThroughLookUp(MonoObject* self, const Vector3f* value) { Self(self).SetPositionFrom(*value); }

void Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = CachedWrapperObject<Transform>(self))
        return transform->GetPositionInto(*value);
    GetPositionThroughLookUp(self, value);
}

void Transform_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = CachedWrapperObject<Transform>(self))
        return transform->SetPositionFrom(*value);
    SetPositionThroughLookUp(self, value);
}
void Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value) { *value = Self(self).GetLocalPosition(); }
void Transform_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value) { Self(self).SetLocalPosition(*value); }
void Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value) { *value = Self(self).GetLocalEulerAngles(); }
void Transform_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value) { Self(self).SetLocalEulerAngles(*value); }
void Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value) { *value = Self(self).GetRotation(); }
void Transform_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value) { Self(self).SetRotation(*value); }
void Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value) { *value = Self(self).GetLocalRotation(); }
void Transform_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value) { Self(self).SetLocalRotation(*value); }
void Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value) { *value = Self(self).GetLocalScale(); }
void Transform_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value) { Self(self).SetLocalScale(*value); }

void Transform_ReadLocalStates(MonoArray* transforms, int count, MonoArray* positions, MonoArray* rotations,
                               MonoArray* scales, MonoArray* parents, MonoArray* states)
{
    for (MonoArray* array : {positions, rotations, scales, parents, states})
        count = UsableArrayLength(array, UsableArrayLength(transforms, count));
    if (count <= 0)
        return;
    MonoObject** wrappers = mono_array_addr(transforms, MonoObject*, 0);
    MonoObject** parentWrappers = mono_array_addr(parents, MonoObject*, 0);
    Vector3f* position = mono_array_addr(positions, Vector3f, 0);
    Quaternionf* rotation = mono_array_addr(rotations, Quaternionf, 0);
    Vector3f* scale = mono_array_addr(scales, Vector3f, 0);
    uint8_t* state = mono_array_addr(states, uint8_t, 0);
    for (int i = 0; i < count; ++i)
    {
        Transform* transform = ManagedWrapperToObject<Transform>(wrappers[i]);
        GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
        {
            state[i] = 0;
            continue;
        }
        const Vector3f& p = transform->GetLocalPosition();
        const Quaternionf& r = transform->GetLocalRotation();
        const Vector3f& s = transform->GetLocalScale();
        // Byte for byte what the arrays held: callers that compare readings may skip this one.
        const bool same = std::memcmp(&position[i], &p, sizeof p) == 0 && std::memcmp(&rotation[i], &r, sizeof r) == 0 &&
                          std::memcmp(&scale[i], &s, sizeof s) == 0;
        position[i] = p;
        rotation[i] = r;
        scale[i] = s;
        // Unchanged parents are not stored again: each store pays the collector's write barrier.
        MonoObject* parent = ObjectToManagedWrapper(transform->GetParent());
        if (parentWrappers[i] != parent)
            mono_array_setref(parents, i, parent);
        state[i] = (go->IsActive() ? 2 : 1) | (same ? 4 : 0);
    }
}

MonoObject* Transform_get_parent(MonoObject* self)
{
    return ObjectToManagedWrapper(Self(self).GetParent());
}

void Transform_set_parent(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    transform.SetParent(ManagedWrapperToObject<Transform>(parent));
}

void Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetWorldToLocalMatrix(); }
void Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetLocalToWorldMatrix(); }

// left times the transform's local-to-world matrix.
Matrix4x4f TimesLocalToWorld(MonoObject* self, const Matrix4x4f* left)
{
    const Matrix4x4f localToWorld = Self(self).GetLocalToWorldMatrix();
    Matrix4x4f product;
    MultiplyMatrices4x4(left, &localToWorld, &product);
    return product;
}

void Transform_INTERNAL_CALL_ReadMatrixTimesLocalToWorld(MonoObject* self, const Matrix4x4f* left, Matrix4x4f* product)
{
    *product = TimesLocalToWorld(self, left);
}

// The start of a run of count elements from index start in a managed array, or null when the
// array is missing or does not hold the whole run.
template<class T>
T* ArrayRun(MonoArray* array, int start, int count)
{
    if (array == nullptr || start < 0 || start > UsableArrayLength(array, INT32_MAX) - count)
        return nullptr;
    return ManagedArrayElements<T>(array) + start;
}

// Copies count elements of one array into a run of another; false when either cannot hold them.
template<class T>
bool CopyRun(MonoArray* from, MonoArray* to, int start, int count)
{
    const T* source = ArrayRun<T>(from, 0, count);
    T* target = ArrayRun<T>(to, start, count);
    if (source == nullptr || target == nullptr)
        return false;
    std::memmove(target, source, sizeof(T) * count);
    return true;
}

enum PointsThroughProductResult
{
    kLinearPartChanged = 1,
    kCopiesWritten = 2
};

// The product as above, then points through its affine part in the order the managed
// TransformPointAffine adds the terms, so that each result has its bits.
int Transform_TransformPointsThroughProduct(MonoObject* self, const Matrix4x4f* left, Matrix4x4f* product, MonoArray* points,
                                            int count, MonoBoolean shift, float sx, float sy, float sz, MonoArray* results,
                                            int copyStart, MonoArray* copies, MonoArray* uvs, MonoArray* uvCopies,
                                            MonoArray* colours, MonoArray* colourCopies)
{
    const Matrix4x4f m = TimesLocalToWorld(self, left);
    const float* e = m.GetPtr();
    const float* was = product->GetPtr();
    int outcome = std::memcmp(e, was, 3 * sizeof(float)) != 0 || std::memcmp(e + 4, was + 4, 3 * sizeof(float)) != 0 ||
                          std::memcmp(e + 8, was + 8, 3 * sizeof(float)) != 0
                      ? kLinearPartChanged
                      : 0;
    *product = m;
    count = UsableArrayLength(results, UsableArrayLength(points, count));
    if (count <= 0)
        return outcome;
    Vector3f* point = ManagedArrayElements<Vector3f>(points);
    Vector3f* result = ManagedArrayElements<Vector3f>(results);
    Vector3f* copy = ArrayRun<Vector3f>(copies, copyStart, count);
    for (int i = 0; i < count; ++i)
    {
        float x = point[i].x, y = point[i].y, z = point[i].z;
        if (shift)
        {
            x += sx;
            y += sy;
            z += sz;
            point[i] = Vector3f(x, y, z);
        }
        result[i] = m.MultiplyPoint3(Vector3f(x, y, z));
        if (copy)
            copy[i] = result[i];
    }
    if ((copies == nullptr || copy != nullptr) && (uvCopies == nullptr || CopyRun<Vector2f>(uvs, uvCopies, copyStart, count)) &&
        (colourCopies == nullptr || CopyRun<ColorRGBA32>(colours, colourCopies, copyStart, count)))
        outcome |= kCopiesWritten;
    return outcome;
}

const float kLookAtMinimumDistance = 0.00001F;

// The rotation a look-at from `from` to target gives, before it is stored; false when the target
// is too close to turn to at all (the rotation then stays as it was).
bool LookAtRotation(const Vector3f& from, const Vector3f& target, const Vector3f& up, Quaternionf& rotation)
{
    Vector3f direction = target - from;
    rotation = Quaternionf(0.0F, 0.0F, 0.0F, 1.0F);
    if (!LookRotation(direction, up, &rotation))
    {
        float length = Magnitude(direction);
        if (length <= kLookAtMinimumDistance)
            return false;
        Matrix3x3f matrix;
        matrix.SetFromToRotation(Vector3f(0.0F, 0.0F, 1.0F), direction / length);
        MatrixToQuaternion(matrix, rotation);
    }
    return true;
}

void Transform_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* target, const Vector3f* up)
{
    Quaternionf rotation;
    if (LookAtRotation(Self(self).GetPosition(), *target, *up, rotation))
        Self(self).SetRotation(rotation);
}

// While the transform and all above it are unturned, the forward axis of a transform without father
// and unturned, standing at position, after LookAt(target) with the world's up: the stored
// (normalised) rotation, or the identity it keeps when the target is on it, times (0, 0, 1). The
// rotation of a vector has the sums of the managed operator, so the axis has its bits.
bool UnturnedLookAtForward(const Transform& transform, const Vector3f& position, const Vector3f& target, Vector3f& forward)
{
    if (!transform.IsUnturnedUpToRoot())
    {
        forward = Vector3f(0.0F, 0.0F, 0.0F);
        return false;
    }
    Quaternionf rotation;
    const Quaternionf turned = LookAtRotation(position, target, Vector3f(0.0F, 1.0F, 0.0F), rotation) ? NormalizeSafe(rotation)
                                                                                                     : Quaternionf::identity();
    forward = RotateVectorByQuat(turned, Vector3f(0.0F, 0.0F, 1.0F));
    return true;
}

MonoBoolean Transform_INTERNAL_CALL_UnturnedLookAtForward(MonoObject* self, const Vector3f* position, const Vector3f* target,
                                                          Vector3f* forward)
{
    return ToMonoBool(UnturnedLookAtForward(Self(self), *position, *target, *forward));
}

void Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction, Vector3f* value)
{
    *value = Self(self).TransformDirection(*direction);
}

void Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* direction, Vector3f* value)
{
    *value = Self(self).InverseTransformDirection(*direction);
}

void Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* point, Vector3f* value)
{
    *value = Self(self).TransformPoint(*point);
}

void Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* point, Vector3f* value)
{
    *value = Self(self).InverseTransformPoint(*point);
}

// The local position the position setter stores for position, and in back the world position that
// local position reads as: a move worked out without writing the transform.
void LocalPositionFor(const Transform& transform, const Vector3f& position, Vector3f& local, Vector3f& back)
{
    const Transform* father = transform.GetParent();
    if (father == nullptr)
    {
        local = back = position;
        return;
    }
    const Vector3f value = father->InverseTransformPoint(position);
    local = value;
    back = father->TransformPoint(value);
}

void Transform_INTERNAL_CALL_LocalPositionFor(MonoObject* self, const Vector3f* position, Vector3f* local, Vector3f* back)
{
    LocalPositionFor(Self(self), *position, *local, *back);
}

// The look-at forward axis above from position to target, then the move to position plus that
// axis times a, b and c in turn, worked out as LocalPositionFor does: a walk's step in one call.
// The products and the sum are the managed operators' own, so the move has their bits. When the
// transform or one above it is turned, nothing is worked out: local and back are zero.
MonoBoolean Transform_INTERNAL_CALL_UnturnedStepToward(MonoObject* self, const Vector3f* position, const Vector3f* target, float a,
                                                       float b, float c, Vector3f* local, Vector3f* back)
{
    const Transform& transform = Self(self);
    Vector3f forward;
    if (!UnturnedLookAtForward(transform, *position, *target, forward))
    {
        *local = *back = forward;
        return ToMonoBool(false);
    }
    LocalPositionFor(transform, *position + forward * a * b * c, *local, *back);
    return ToMonoBool(true);
}

// Other's position, read first, then written to this transform as SetPositionIfChanged does.
void Transform_INTERNAL_CALL_FollowPositionOf(MonoObject* self, MonoObject* other, Vector3f* position)
{
    const Vector3f p = ManagedWrapperToObjectOrRaise<Transform>(other).GetPosition();
    Self(self).SetPositionIfChanged(p);
    *position = p;
}

MonoObject* Transform_get_root(MonoObject* self)
{
    return ObjectToManagedWrapper(&Self(self).GetRoot());
}

int Transform_get_childCount(MonoObject* self)
{
    return Self(self).GetChildrenCount();
}

// A child that refuses to leave (being destroyed, or in a prefab) ends the loop.
void Transform_DetachChildren(MonoObject* self)
{
    Transform& transform = Self(self);
    while (transform.GetChildrenCount() > 0)
    {
        if (!transform.GetChild(0).SetParent(nullptr))
            return;
    }
}

MonoObject* Transform_Find(MonoObject* self, MonoString* path)
{
    Transform& transform = Self(self);
    return ObjectToManagedWrapper(transform.Find(ScriptingStringToCpp(path).c_str()));
}

void Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value) { *value = Self(self).GetLossyScale(); }

MonoBoolean Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    Transform& other = ManagedWrapperToObjectOrRaise<Transform>(parent);
    return ToMonoBool(transform.IsChildOrSameTransform(other));
}

void Transform_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    Self(self).RotateAround(*axis, angle);
}

void Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float angle)
{
    Self(self).RotateAroundLocal(*axis, angle);
}

MonoObject* Transform_GetChild(MonoObject* self, int index)
{
    Transform& transform = Self(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseOrvexException("Transform child out of bounds");
    return ObjectToManagedWrapper(transform.GetChildPtr(index));
}

// The managed eulerAngles read, z replaced, and the write, in the managed float products.
void Transform_INTERNAL_CALL_SetEulerAngleZ(MonoObject* self, float degrees)
{
    Transform& transform = Self(self);
    float x = 0.0F, y = 0.0F;
    ManagedEulerRadiansXY(transform.GetRotation(), x, y);
    const Vector3f turned(x * kManagedRadToDeg * kManagedDegToRad, y * kManagedRadToDeg * kManagedDegToRad, degrees * kManagedDegToRad);
    transform.SetRotation(EulerToQuaternion(turned));
}

void Transform_INTERNAL_CALL_SetPositionXY(MonoObject* self, float x, float y)
{
    Transform& transform = Self(self);
    transform.SetPosition(Vector3f(x, y, transform.GetPosition().z));
}
}

// The pose and space-conversion bindings only compute and notify; the ones that hand out, find or
// re-parent wrappers create managed objects and load or destroy engine ones, and keep the switch.
void RegisterOrvexEngineTransformBindings()
{
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_position", Transform_INTERNAL_get_position, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_set_position", Transform_INTERNAL_set_position, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_localPosition", Transform_INTERNAL_get_localPosition, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_set_localPosition", Transform_INTERNAL_set_localPosition, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_localEulerAngles", Transform_INTERNAL_get_localEulerAngles, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_set_localEulerAngles", Transform_INTERNAL_set_localEulerAngles, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_rotation", Transform_INTERNAL_get_rotation, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_set_rotation", Transform_INTERNAL_set_rotation, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_localRotation", Transform_INTERNAL_get_localRotation, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_set_localRotation", Transform_INTERNAL_set_localRotation, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_localScale", Transform_INTERNAL_get_localScale, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_set_localScale", Transform_INTERNAL_set_localScale, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::ReadLocalStates", Transform_ReadLocalStates);
    RegisterBindingFunction("OrvexEngine.Transform::get_parent", Transform_get_parent);
    RegisterBindingFunction("OrvexEngine.Transform::set_parent", Transform_set_parent);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix", Transform_INTERNAL_get_worldToLocalMatrix, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_localToWorldMatrix", Transform_INTERNAL_get_localToWorldMatrix, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_ReadMatrixTimesLocalToWorld", Transform_INTERNAL_CALL_ReadMatrixTimesLocalToWorld, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::TransformPointsThroughProduct", Transform_TransformPointsThroughProduct, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_LookAt", Transform_INTERNAL_CALL_LookAt, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_TransformDirection", Transform_INTERNAL_CALL_TransformDirection, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_InverseTransformDirection", Transform_INTERNAL_CALL_InverseTransformDirection, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_TransformPoint", Transform_INTERNAL_CALL_TransformPoint, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint", Transform_INTERNAL_CALL_InverseTransformPoint, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_LocalPositionFor", Transform_INTERNAL_CALL_LocalPositionFor, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_UnturnedLookAtForward", Transform_INTERNAL_CALL_UnturnedLookAtForward, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_UnturnedStepToward", Transform_INTERNAL_CALL_UnturnedStepToward, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_FollowPositionOf", Transform_INTERNAL_CALL_FollowPositionOf, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::get_root", Transform_get_root);
    RegisterBindingFunction("OrvexEngine.Transform::get_childCount", Transform_get_childCount, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::DetachChildren", Transform_DetachChildren);
    RegisterBindingFunction("OrvexEngine.Transform::Find", Transform_Find);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_get_lossyScale", Transform_INTERNAL_get_lossyScale, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::IsChildOf", Transform_IsChildOf);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_RotateAround", Transform_INTERNAL_CALL_RotateAround, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_RotateAroundLocal", Transform_INTERNAL_CALL_RotateAroundLocal, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::GetChild", Transform_GetChild);
    RegisterBindingFunction("OrvexEngine.Transform::GetChildCount", Transform_get_childCount, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_SetEulerAngleZ", Transform_INTERNAL_CALL_SetEulerAngleZ, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.Transform::INTERNAL_CALL_SetPositionXY", Transform_INTERNAL_CALL_SetPositionXY, BindingWaits::kNever);
}
