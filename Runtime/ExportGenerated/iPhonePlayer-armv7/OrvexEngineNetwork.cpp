// Bindings of OrvexEngine.BitStream, OrvexEngine.NetworkViewID and OrvexEngine.NetworkView.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"

namespace
{
// View IDs are passed by value and written through managed pointers below, so both sides must
// agree on the size.
static_assert(sizeof(NetworkViewID) == 12, "the managed NetworkViewID's layout");
// With the 12-byte ID at offset 12, the record ends at 24: the ID is its last field and no padding
// follows.
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, viewID) == 12,
              "the managed NetworkMessageInfo's layout");

// A stream is usable only while the engine runs the script's serialisation with it.
StatePacker& Packer(MonoObject* self)
{
    // A null stream and a stream without a packer raise separately, so that the second can say
    // when a BitStream may be used. The code after each test relies on the raise not returning.
    if (self == nullptr)
        RaiseNullExceptionObject();
    // The packer is looked up again on every call and never cached, since it is there only during
    // serialisation.
    StatePacker* packer = GetManagedBitStreamPacker(self);
    if (packer == nullptr)
        RaiseNullException("The BitStream is only usable inside OnSerializeNetworkView");
    return *packer;
}

MonoBoolean BitStream_Internal_IsReading(MonoObject* self) { return ToMonoBool(Packer(self).IsReading()); }

void BitStream_Serializeb(MonoObject* self, MonoBoolean* value)
{
    // Serialize needs a C++ bool to refer to and a managed boolean is another type, so a local
    // stands in. The value goes in and comes back, because the same call serves reading and
    // writing.
    bool v = *value != 0;
    Packer(self).Serialize(v);
    *value = ToMonoBool(v);
}

// Here the caller's variable is passed by reference without a local. The pointer's type picks the
// Serialize overload, for this binding and the four after it.
void BitStream_Serializei(MonoObject* self, int32_t* value) { Packer(self).Serialize(*value); }
void BitStream_Serializef(MonoObject* self, float* value, float maxDelta) { Packer(self).Serialize(*value, maxDelta); }
void BitStream_Serializev(MonoObject* self, Vector3f* value, float maxDelta) { Packer(self).Serialize(*value, maxDelta); }
void BitStream_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta) { Packer(self).Serialize(*value, maxDelta); }
void BitStream_Serializen(MonoObject* self, NetworkViewID* value) { Packer(self).Serialize(*value); }

MonoBoolean NetworkViewID_Internal_IsMine(NetworkViewID value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Without a network manager no ID counts as one's own; the null test must stay ahead of the
    // call.
    return ToMonoBool(manager && manager->WasViewIDAllocatedByMe(value));
}

int NetworkViewID_Internal_GetOwner(NetworkViewID value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Without a manager there is no allocator to ask, and the result is -1.
    return manager ? manager->GetViewIDAllocator().FindOwner(value) : -1;
}

MonoString* NetworkViewID_Internal_GetString(NetworkViewID value)
{
    // The text comes from the ID alone, so this works without a network manager, unlike the two
    // bindings above.
    return MonoStringNew(value.ToString().c_str());
}

void NetworkView_INTERNAL_get_viewID(MonoObject* self, NetworkViewID* value)
{
    *value = ManagedWrapperToObjectOrRaise<NetworkView>(self).GetViewID();
}
}

void RegisterOrvexEngineNetworkBindings()
{
    // The letter at the end of each Serialize name tells the overloads apart, so each string must
    // stay with the function of the same element type.
    RegisterBindingFunction("OrvexEngine.BitStream::Internal_IsReading", BitStream_Internal_IsReading);
    RegisterBindingFunction("OrvexEngine.BitStream::Serializeb", BitStream_Serializeb);
    RegisterBindingFunction("OrvexEngine.BitStream::Serializei", BitStream_Serializei);
    RegisterBindingFunction("OrvexEngine.BitStream::Serializef", BitStream_Serializef);
    RegisterBindingFunction("OrvexEngine.BitStream::Serializev", BitStream_Serializev);
    RegisterBindingFunction("OrvexEngine.BitStream::Serializeq", BitStream_Serializeq);
    RegisterBindingFunction("OrvexEngine.BitStream::Serializen", BitStream_Serializen);
    RegisterBindingFunction("OrvexEngine.NetworkViewID::Internal_IsMine", NetworkViewID_Internal_IsMine);
    RegisterBindingFunction("OrvexEngine.NetworkViewID::Internal_GetOwner", NetworkViewID_Internal_GetOwner);
    RegisterBindingFunction("OrvexEngine.NetworkViewID::Internal_GetString", NetworkViewID_Internal_GetString);
    RegisterBindingFunction("OrvexEngine.NetworkView::INTERNAL_get_viewID", NetworkView_INTERNAL_get_viewID);
}
