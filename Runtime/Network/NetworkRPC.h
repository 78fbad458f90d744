#pragma once
// Remote procedure calls on the scripts of a view's game object, and network instantiation.

#include "External/NetworkKit/BitStream.h"
#include "Runtime/Network/NetworkView.h"

class GameObject;
class StatePacker;
class Object;
struct Vector3f;
class Quaternionf;

enum RPCTargetMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCPlayer = 3,
    kRPCBuffered = 4,
};

// Runs the named method on the first script of the game object whose parameters the arguments
// (the stream's unread bits) match. Installed by the scripting side; without it calls fail.
typedef bool (*RPCInvoker)(GameObject& go, const char* name, netkit::BitStream& arguments, const NetworkMessageInfo& info,
                           NetworkView& view);
void SetRPCInvoker(RPCInvoker invoker);
bool InvokeRPC(GameObject& go, const char* name, netkit::BitStream& arguments, const NetworkMessageInfo& info,
               NetworkView& view);
// Tells a new clone's scripts ("OnNetworkInstantiate"); installed by the scripting side.
typedef void (*InstantiateNotifier)(GameObject& root, const NetworkMessageInfo& info);
void SetInstantiateNotifier(InstantiateNotifier notifier);

// Installs the scripting side above (script calls, script state, instantiation notices).
void InstallScriptNetworking();
// The packer behind a managed stream while "OnSerializeNetworkView" runs, else null.
typedef struct _MonoObject MonoObject;
StatePacker* GetManagedBitStreamPacker(MonoObject* stream);

// The calling side of instantiation and destruction (what the scripting API's calls do).
GameObject* NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, uint32_t group);
void NetworkDestroy(const NetworkViewID& viewID);
