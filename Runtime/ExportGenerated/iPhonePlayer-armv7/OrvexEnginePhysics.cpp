// Bindings of OrvexEngine.BoxCollider, OrvexEngine.Collider and OrvexEngine.Physics, and the
// managed collision that collision messages carry.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include <cstddef>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
static_assert(offsetof(RaycastHit, collider) == 40 && sizeof(RaycastHit) == 48, "the managed RaycastHit's layout");

// The managed record: the engine's with the collider's wrapper in place of the collider.
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f uv;
    // The fields before it take 12 + 12 + 4 + 4 + 8 = 40 bytes, the offset asserted above for the
    // engine's collider. Being a managed reference, it must be stored in a way the garbage
    // collector can see.
    MonoObject* collider;
};

// Field order and types must follow the managed contact point, because whole records are copied
// into the managed array. It holds two references, so that copy needs the write barrier as well.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    MonoObject* thisCollider;
    MonoObject* otherCollider;
};

// Shared by both ray queries, so they reject the same directions.
const float kMinimumDirectionLength = 0.00001f;

MonoClass* RaycastHitClass()
{
    // Null when the class table isn't there, whereas a loaded table gives whatever it holds for
    // the class.
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    return classes ? classes->raycastHit : nullptr;
}

// Writes a hit into managed memory, wherever that lives, with the collider's wrapper.
void StoreHit(void* destination, const RaycastHit& hit, MonoObject* collider)
{
    ManagedRaycastHit managed = { hit.point, hit.normal, hit.faceID, hit.distance, hit.uv, collider };
    // The record is built on the stack and then copied with the write barrier, which tells the
    // collector about the reference in it. A plain memory copy into a managed array would store
    // the collider unnoticed.
    mono_gc_wbarrier_value_copy(destination, &managed, 1, RaycastHitClass());
}

Collider& SelfCollider(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Collider>(self);
}

// Asks for a BoxCollider and not just a Collider, as centre and size exist only on the box.
BoxCollider& SelfBox(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<BoxCollider>(self);
}

void BoxCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = SelfBox(self).GetCenter(); }
void BoxCollider_INTERNAL_set_center(MonoObject* self, const Vector3f* value) { SelfBox(self).SetCenter(*value); }
void BoxCollider_INTERNAL_get_size(MonoObject* self, Vector3f* value) { *value = SelfBox(self).GetSize(); }
void BoxCollider_INTERNAL_set_size(MonoObject* self, const Vector3f* value) { SelfBox(self).SetSize(*value); }

MonoBoolean Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, ManagedRaycastHit* hitInfo, float distance)
{
    // Cleared before the test, so a miss leaves no collider from an earlier query; the other
    // fields keep what the caller had in them. It also happens before SelfCollider can raise.
    hitInfo->collider = nullptr;
    RaycastHit hit;
    if (!SelfCollider(self).Raycast(*ray, distance, hit))
        return 0;
    // The collider hit can only be the one asked, so its own wrapper is stored without a lookup.
    // The ray is used as given, while the Physics queries normalise theirs.
    StoreHit(hitInfo, hit, self);
    return 1;
}

void Collider_INTERNAL_get_bounds(MonoObject* self, AABB* value) { *value = SelfCollider(self).GetBounds(); }
void Collider_set_isTrigger(MonoObject* self, MonoBoolean value) { SelfCollider(self).SetIsTrigger(value != 0); }
void Collider_set_enabled(MonoObject* self, MonoBoolean value) { SelfCollider(self).SetEnabled(value != 0); }
MonoBoolean Collider_get_enabled(MonoObject* self) { return ToMonoBool(SelfCollider(self).GetEnabled()); }

MonoBoolean Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ManagedRaycastHit* hitInfo,
                                                   float distance, int layerMask)
{
    hitInfo->collider = nullptr;
    float length = Magnitude(*direction);
    // Written as a negated comparison so that a NaN length is refused too, along with zero and
    // tiny vectors that can't be divided by safely.
    if (!(length > kMinimumDirectionLength))
        return 0;
    RaycastHit hit;
    // The direction is made unit length and the distance is left as it is: (0, 3, 4) has length 5
    // and becomes (0, 0.6, 0.8), so the distance counts along the unit direction, however long the
    // vector passed in was.
    if (!GetPhysicsManager().RaycastClosest({ *origin, *direction / length }, distance, hit, layerMask))
        return 0;
    StoreHit(hitInfo, hit, ObjectToManagedWrapper(hit.collider));
    return 1;
}

MonoArray* Physics_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance, int layerMask)
{
    float length = Magnitude(*direction);
    // An unusable direction gives an empty array, the same kind of result as a ray that hits
    // nothing, so callers needn't test for null.
    if (!(length > kMinimumDirectionLength))
        return mono_array_new(mono_domain_get(), RaycastHitClass(), 0);
    return RaycastAllToManaged(GetPhysicsManager().RaycastAll({ *origin, *direction / length }, distance, layerMask));
}

// The value follows Mono's convention for setting fields: the address of the data for a value
// type, the object pointer itself for a reference. A name the class doesn't have is skipped, and
// that field keeps its default.
void SetField(MonoObject* object, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    if (field)
        mono_field_set_value(object, field, value);
}

// The receiver's view of the record: side 1 receiving means "the other" is the first side.
MonoObject* CreateManagedCollision(void* data)
{
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    // Without all the classes no collision can be built, and the result is null; whoever calls the
    // factory must expect that.
    if (classes == nullptr || classes->collision == nullptr || classes->contactPoint == nullptr)
        return nullptr;
    const CollisionRecord& record = *static_cast<const CollisionRecord*>(data);
    bool flipped = record.receiverSide != 0;
    // The index of the opposite side, used below for the body and the collider that the receiver
    // is told about.
    int other = flipped ? 0 : 1;
    // Side 1 gets the recorded velocity and side 0 its negative: for (0, -5, 0), side 0 sees (0,
    // 5, 0). The contact normals work the other way round and are negated for side 1.
    Vector3f relativeVelocity = flipped ? record.relativeVelocity : -record.relativeVelocity;
    MonoArray* contacts = mono_array_new(mono_domain_get(), classes->contactPoint, record.contacts.size());
    // The spacing of the elements is taken from the array's class at run time and used for each
    // address below, so it follows the managed layout.
    int32_t elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(contacts)));
    for (size_t i = 0; i < record.contacts.size(); i++)
    {
        const ContactPointRecord& contact = record.contacts[i];
        ManagedContactPoint managed;
        managed.point = contact.point;
        managed.normal = flipped ? -contact.normal : contact.normal;
        // The receiver's own collider comes first: side 0 takes colliders 0 and 1, side 1 takes 1
        // and 0.
        managed.thisCollider = ObjectToManagedWrapper(contact.colliders[flipped ? 1 : 0]);
        managed.otherCollider = ObjectToManagedWrapper(contact.colliders[flipped ? 0 : 1]);
        mono_gc_wbarrier_value_copy(mono_array_addr_with_size(contacts, elementSize, i), &managed, 1, classes->contactPoint);
    }
    MonoObject* collision = mono_object_new(mono_domain_get(), classes->collision);
    // A value type, so its address is passed; the three fields after it are references and are
    // passed as object pointers.
    SetField(collision, "m_RelativeVelocity", &relativeVelocity);
    SetField(collision, "m_Rigidbody", ObjectToManagedWrapper(record.bodies[other]));
    SetField(collision, "m_Collider", ObjectToManagedWrapper(record.colliders[other]));
    SetField(collision, "m_Contacts", contacts);
    return collision;
}
}

// Outside the unnamed namespace, so other code can convert hits too. The array keeps the order of
// the hits, and an empty list gives an empty array. The class must be loaded, since the array is
// created from it.
MonoArray* RaycastAllToManaged(const std::vector<RaycastHit>& hits)
{
    MonoClass* klass = RaycastHitClass();
    MonoArray* array = mono_array_new(mono_domain_get(), klass, hits.size());
    int32_t elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    // Each element goes through StoreHit and its write barrier, since every record carries a
    // reference to a wrapper.
    for (size_t i = 0; i < hits.size(); i++)
        StoreHit(mono_array_addr_with_size(array, elementSize, i), hits[i], ObjectToManagedWrapper(hits[i].collider));
    return array;
}

void RegisterOrvexEnginePhysicsBindings()
{
    RegisterBindingFunction("OrvexEngine.BoxCollider::INTERNAL_get_center", BoxCollider_INTERNAL_get_center);
    RegisterBindingFunction("OrvexEngine.BoxCollider::INTERNAL_set_center", BoxCollider_INTERNAL_set_center);
    RegisterBindingFunction("OrvexEngine.BoxCollider::INTERNAL_get_size", BoxCollider_INTERNAL_get_size);
    RegisterBindingFunction("OrvexEngine.BoxCollider::INTERNAL_set_size", BoxCollider_INTERNAL_set_size);
    RegisterBindingFunction("OrvexEngine.Collider::INTERNAL_CALL_Internal_Raycast", Collider_INTERNAL_CALL_Internal_Raycast);
    RegisterBindingFunction("OrvexEngine.Collider::INTERNAL_get_bounds", Collider_INTERNAL_get_bounds);
    RegisterBindingFunction("OrvexEngine.Collider::set_isTrigger", Collider_set_isTrigger);
    RegisterBindingFunction("OrvexEngine.Collider::set_enabled", Collider_set_enabled);
    RegisterBindingFunction("OrvexEngine.Collider::get_enabled", Collider_get_enabled);
    RegisterBindingFunction("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast", Physics_INTERNAL_CALL_Internal_Raycast);
    RegisterBindingFunction("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll", Physics_INTERNAL_CALL_RaycastAll);
    // Also installs the builder for collision messages, which is called through this pointer and
    // not by a managed name.
    SetManagedCollisionFactory(CreateManagedCollision);
}
