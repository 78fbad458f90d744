// The scripting side of networking: remote procedure calls decoded into a script method's
// parameters and invoked, "OnSerializeNetworkView" with a managed stream over the state packer,
// and "OnNetworkInstantiate" on a network-instantiated hierarchy.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

using netkit::BitStream;

namespace
{
// The limit handed to ReadString; a string it refuses fails the whole call.
const size_t kMaxStringArgument = 4096;

// Tells InvokeScriptRPC how to go on: kNotHere moves the search to the next component, while
// kAbort ends the call with its error already logged.
enum FindResult
{
    kFound,
    kNotHere,
    kAbort,
};

// Decoded values of one call, released together when the call ends (a block allocator of
// 1024-byte blocks; a value larger than a block gets a block of its own).
class ArgumentArena
{
public:
    // The blocks live as long as the arena, which PackRPCArguments keeps on its stack until after
    // the method has run.
    ~ArgumentArena()
    {
        for (uint8_t* block : m_Blocks)
            delete[] block;
    }
    // Returns raw, uninitialised memory. Sizes are rounded up to a multiple of 16, so 12 takes 16
    // bytes and 17 takes 32. A value that does not fit the last block opens a new one, and the
    // rest of the old block stays unused.
    void* Allocate(size_t size)
    {
        size = (size + 15) & ~size_t(15);
        if (m_Blocks.empty() || m_Used + size > kBlockSize)
        {
            // After an oversized block m_Used exceeds kBlockSize, so the next request opens a
            // fresh block.
            m_Blocks.push_back(new uint8_t[size > kBlockSize ? size : kBlockSize]);
            m_Used = 0;
        }
        void* p = m_Blocks.back() + m_Used;
        m_Used += size;
        return p;
    }

private:
    static constexpr size_t kBlockSize = 1024;
    std::vector<uint8_t*> m_Blocks;
    size_t m_Used = 0;
};

// Looks the method up by name and insists on the RPC attribute, so that a remote peer can call
// just those methods a script has marked for it. A missing class table also counts as a missing
// attribute.
FindResult FindRPCMethod(MonoBehaviour& behaviour, const char* name, MonoMethod*& method)
{
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    method = behaviour.FindMethod(name);
    if (method)
    {
        if (!classes || !classes->rpc || !MonoMethodHasAttribute(method, classes->rpc))
        {
            GetNetworkManager().NetworkError(nullptr,
                "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration",
                name, behaviour.GetScriptClassName().c_str());
            return kAbort;
        }
        return kFound;
    }
    // A loaded script without the method is an ordinary miss. With no instance the script itself
    // is missing, and the search stops with an error.
    if (behaviour.GetInstance())
        return kNotHere;
    GetNetworkManager().NetworkError(nullptr, "RPC call failed because the script couldn't be loaded. The function was '%s'.", name);
    return kAbort;
}

// One parameter from the stream by its type; false for a type calls cannot carry or a short read.
bool DecodeArgument(MonoType* type, BitStream& stream, const NetworkMessageInfo& info, ArgumentArena& arena, void*& out)
{
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    // Reads without a baseline: each value is taken from the stream as sent.
    StatePacker packer(stream, nullptr, nullptr, 0, true);
    switch (mono_type_get_type(type))
    {
        case MONO_TYPE_BOOLEAN:
        {
            bool value = false;
            packer.Serialize(value);
            // The runtime's invoke takes a pointer to the data for a value type but the object
            // itself for a reference type. That is why numbers and structs go into arena slots,
            // while strings and arrays are passed directly.
            MonoBoolean* slot = static_cast<MonoBoolean*>(arena.Allocate(sizeof(MonoBoolean)));
            *slot = value ? 1 : 0;
            out = slot;
            return packer.HasReadOK();
        }
        case MONO_TYPE_I4:
        {
            int32_t* slot = static_cast<int32_t*>(arena.Allocate(sizeof(int32_t)));
            packer.Serialize(*slot);
            out = slot;
            return packer.HasReadOK();
        }
        case MONO_TYPE_R4:
        {
            float* slot = static_cast<float*>(arena.Allocate(sizeof(float)));
            packer.Serialize(*slot);
            out = slot;
            return packer.HasReadOK();
        }
        case MONO_TYPE_STRING:
        {
            std::string text;
            if (!stream.ReadString(text, kMaxStringArgument))
                return false;
            // The length is passed explicitly, so a zero character inside the text does not cut it
            // short.
            out = mono_string_new_len(mono_domain_get(), text.data(), unsigned(text.size()));
            return true;
        }
        case MONO_TYPE_SZARRAY:
        {
            MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(type));
            // Arrays of bytes are the one array type a call can carry.
            if (!classes || element != classes->byteClass)
                return false;
            uint32_t length = 0;
            // The length must be backed by the bytes that follow.
            if (!stream.ReadUInt32(length) || length > stream.GetNumberOfUnreadBits() / 8)
                return false;
            // Allocated after the length check, so a wrong length cannot cause a huge allocation.
            // With 640 unread bits, a length of 81 is refused and 80 passes.
            MonoArray* array = mono_array_new(mono_domain_get(), element, length);
            if (!stream.ReadBytes(mono_array_addr(array, uint8_t, 0), length))
                return false;
            out = array;
            return true;
        }
        case MONO_TYPE_VALUETYPE:
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            if (!classes)
                return false;
            // The cases below write native structs that the runtime reads as their managed
            // counterparts, so both layouts must match.
            if (klass == classes->networkPlayer)
            {
                int32_t* slot = static_cast<int32_t*>(arena.Allocate(sizeof(int32_t)));
                packer.Serialize(*slot);
                out = slot;
            }
            else if (klass == classes->networkViewID)
            {
                NetworkViewID* slot = static_cast<NetworkViewID*>(arena.Allocate(sizeof(NetworkViewID)));
                *slot = NetworkViewID();
                packer.Serialize(*slot);
                out = slot;
            }
            else if (klass == classes->vector3)
            {
                Vector3f* slot = static_cast<Vector3f*>(arena.Allocate(sizeof(Vector3f)));
                packer.Serialize(*slot);
                out = slot;
            }
            else if (klass == classes->quaternion)
            {
                Quaternionf* slot = static_cast<Quaternionf*>(arena.Allocate(sizeof(Quaternionf)));
                packer.Serialize(*slot);
                out = slot;
            }
            else if (klass == classes->networkMessageInfo)
            {
                // This parameter is filled from the call's own info and takes nothing from the
                // stream. A sender therefore does not write it, and the arguments after it are
                // read from the same position.
                NetworkMessageInfo* slot = static_cast<NetworkMessageInfo*>(arena.Allocate(sizeof(NetworkMessageInfo)));
                *slot = info;
                out = slot;
                return true;
            }
            else
                return false;
            return packer.HasReadOK();
        }
        default:
            return false;
    }
}

// Decodes each parameter by the type in the method's signature, then invokes the method. The
// arguments must therefore be sent in declaration order. The method does not run unless every
// parameter was decoded, so a short message cannot start it with half its values.
bool PackRPCArguments(MonoBehaviour& behaviour, MonoMethod* method, BitStream& stream, const NetworkMessageInfo& info,
                      NetworkView& view)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    uint32_t count = signature ? mono_signature_get_param_count(signature) : 0;
    ArgumentArena arena;
    std::vector<void*> arguments(count, nullptr);
    bool ok = signature != nullptr;
    // The runtime's iterator must start as null; each call then returns the next parameter type.
    void* iterator = nullptr;
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        MonoType* type = mono_signature_get_params(signature, &iterator);
        // The first parameter that fails ends the loop through ok, since the read position means
        // nothing for those after it.
        ok = type && DecodeArgument(type, stream, info, arena, arguments[i]);
    }
    if (!ok)
    {
        GetNetworkManager().NetworkError(&view,
            "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
            mono_method_get_name(method), behaviour.GetScriptClassName().c_str());
        return false;
    }
    MonoObject* exception = nullptr;
    // An exception thrown by the script comes back through the last argument instead of unwinding
    // through native code, and it is tested before the returned object is used.
    MonoObject* returned = mono_runtime_invoke(method, behaviour.GetInstance(), arguments.data(), &exception);
    if (exception)
    {
        LogMonoException(reinterpret_cast<MonoException*>(exception), behaviour.GetInstanceID());
        return false;
    }
    // A returned object is handed on because a script method may be a coroutine that has to be
    // kept running.
    if (returned)
        behaviour.HandleCoroutineReturnValue(method, returned);
    return true;
}

// Walks the components in order until one script has run the procedure. Components that are not
// scripts, and scripts without the method, are passed over.
bool InvokeScriptRPC(GameObject& go, const char* name, BitStream& arguments, const NetworkMessageInfo& info, NetworkView& view)
{
    size_t start = arguments.GetReadOffset();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(go.GetComponentPtrAtIndex(i));
        if (!behaviour)
            continue;
        MonoMethod* method = nullptr;
        FindResult found = FindRPCMethod(*behaviour, name, method);
        if (found == kAbort)
            return false;
        if (found == kNotHere)
            continue;
        // An earlier script may have read part of the arguments before failing, so each attempt
        // starts again from the first one.
        arguments.SetReadOffset(start);
        if (PackRPCArguments(*behaviour, method, arguments, info, view))
            return true;
    }
    GetNetworkManager().NetworkError(&view, "RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                                     name, go.GetName());
    return false;
}

// The managed stream object of one call, its native pointer the packer while the call runs.
struct ManagedBitStream
{
    // Stands for the two pointers at the head of every Mono object. The managed class must have
    // its native pointer as the first field after them, or packer would overlay something else.
    void* objectHeader[2];
    StatePacker* packer;
};

// Gives the script a managed stream that forwards to the packer, for reading as well as writing.
// An inactive script, or one without the method, is skipped and returns false.
bool PackScriptState(MonoBehaviour& behaviour, StatePacker& packer, const NetworkMessageInfo& info)
{
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    MonoMethod* method = behaviour.GetMethod(kSerializeNetView);
    if (!classes || !classes->bitStream || !method || !behaviour.GetInstance() || !behaviour.IsActive())
        return false;
    MonoObject* stream = mono_object_new(mono_domain_get(), classes->bitStream);
    // mono_object_new runs no constructor, so the packer pointer is set by hand before the script
    // sees the stream.
    reinterpret_cast<ManagedBitStream*>(stream)->packer = &packer;
    NetworkMessageInfo copy = info;
    void* arguments[] = { stream, &copy };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, behaviour.GetInstance(), arguments, &exception);
    // The script may keep the stream object after the call, but the packer belongs to the caller's
    // stack. Clearing the pointer makes GetManagedBitStreamPacker return null from then on. This
    // line is reached after a script exception too, because the invoke hands it back as a value.
    reinterpret_cast<ManagedBitStream*>(stream)->packer = nullptr;
    if (exception)
        LogMonoException(reinterpret_cast<MonoException*>(exception), behaviour.GetInstanceID());
    return packer.HasChanged();
}

// Notifies the scripts of a game object first and then its children, so a parent hears of the
// instantiation before anything below it.
void NotifyInstantiated(Transform& transform, const NetworkMessageInfo& info)
{
    GameObject& go = transform.GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(go.GetComponentPtrAtIndex(i));
        if (!behaviour)
            continue;
        if (!behaviour->GetInstance())
        {
            GetNetworkManager().NetworkError(nullptr, "Network instantiated object, %s, has a missing script component attached", go.GetName());
            // A missing script is reported and skipped, and the remaining components and children
            // are still notified.
            continue;
        }
        MonoMethod* method = behaviour->GetMethod(kNetworkInstantiate);
        if (!method)
            continue;
        // A fresh copy for each script, as the invoke takes a pointer that is not const.
        NetworkMessageInfo copy = info;
        void* arguments[] = { &copy };
        MonoObject* exception = nullptr;
        MonoObject* returned = mono_runtime_invoke(method, behaviour->GetInstance(), arguments, &exception);
        if (exception)
            LogMonoException(reinterpret_cast<MonoException*>(exception), behaviour->GetInstanceID());
        else if (returned)
            behaviour->HandleCoroutineReturnValue(method, returned);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            NotifyInstantiated(*child, info);
}

void NotifyInstantiatedRoot(GameObject& root, const NetworkMessageInfo& info)
{
    // The walk follows transforms, so a root without one gets no notification.
    if (Transform* t = root.QueryComponent<Transform>())
        NotifyInstantiated(*t, info);
}
}

// Callers must handle null, which stands for a missing stream object as well as one whose call has
// ended.
StatePacker* GetManagedBitStreamPacker(MonoObject* stream)
{
    return stream ? reinterpret_cast<ManagedBitStream*>(stream)->packer : nullptr;
}

// Called from NetworkView::InitializeClass. It passes in function pointers, so the networking code
// can reach these handlers without depending on the Mono headers.
void InstallScriptNetworking()
{
    SetRPCInvoker(&InvokeScriptRPC);
    SetScriptStatePacker(&PackScriptState);
    SetInstantiateNotifier(&NotifyInstantiatedRoot);
}
