#pragma once
// Registration of the managed API's internal calls and the conversions they share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Registers every binding with the runtime; runs before any assembly loads.
void RegisterUsedBindings();

// What Application.platform answers: this device (8) unless a test sets another.
void SetRuntimePlatformAnswer(int platform);

// Names registered so far, in registration order.
const std::vector<std::string>& GetRegisteredBindingNames();

// The one step of every registration function. A binding that only computes (no file, network
// or other waits than the engine's own, which tell the collector themselves) may be called
// without the runtime's switch into and back out of the collector-safe state around each call,
// which costs more than a short binding itself (the ahead-of-time wrappers make none either).
enum class BindingWaits
{
    kMay,
    kNever
};
void RegisterBinding(const char* name, const void* function, BindingWaits waits = BindingWaits::kMay);

template<class F>
inline void RegisterBindingFunction(const char* name, F* function, BindingWaits waits = BindingWaits::kMay)
{
    RegisterBinding(name, reinterpret_cast<const void*>(function), waits);
}

// The engine object behind a wrapper whose cached pointer is not set, when it derives from
// classID: the instance ID dereferenced and its class tested. Null otherwise.
Object* ManagedWrapperToObjectByInstanceID(MonoObject* wrapper, int classID);

// The engine object a wrapper (maybe null) caches, null when it caches none.
template<class T>
inline T* CachedWrapperObject(MonoObject* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(static_cast<Object*>(AsWrapper(wrapper)->cachedPtr)) : nullptr;
}

// The engine object behind a wrapper: the cached pointer as it is (the common case, inline),
// else the look-up by instance ID.
inline Object* ManagedWrapperToObject(MonoObject* wrapper, int classID)
{
    if (Object* cached = CachedWrapperObject<Object>(wrapper))
        return cached;
    return ManagedWrapperToObjectByInstanceID(wrapper, classID);
}

template<class T>
inline T* ManagedWrapperToObject(MonoObject* wrapper)
{
    return static_cast<T*>(ManagedWrapperToObject(wrapper, T::GetClassIDStatic()));
}

// The same for `this` and required arguments: a missing object raises NullReferenceException.
template<class T>
inline T& ManagedWrapperToObjectOrRaise(MonoObject* wrapper)
{
    T* object = ManagedWrapperToObject<T>(wrapper);
    if (object == nullptr)
        RaiseNullExceptionObject();
    return *object;
}

inline MonoBoolean ToMonoBool(bool value) { return value ? 1 : 0; }

// A managed array's length and first element read in place, as the runtime lays an array out:
// the object header, the bounds pointer, a 32-bit length, then the elements from the next 8-byte
// boundary. The runtime's accessors are calls, several for each run of elements a binding reads.
inline int ManagedArrayLength(MonoArray* array)
{
    return static_cast<int>(
        *reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(array) + sizeof(MonoObject) + sizeof(void*)));
}

template<class T>
inline T* ManagedArrayElements(MonoArray* array)
{
    constexpr size_t kElementsOffset = (sizeof(MonoObject) + sizeof(void*) + sizeof(uint32_t) + 7) & ~size_t(7);
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(array) + kElementsOffset);
}

// How many of count elements a managed array (maybe null) holds: the bound of a batched read.
inline int UsableArrayLength(MonoArray* array, int count)
{
    const int length = array ? ManagedArrayLength(array) : 0;
    return count < length ? count : length;
}

// A managed array of wrappers of the given managed class, one element per object.
template<class T>
MonoArray* ObjectsToManagedArray(const std::vector<T*>& objects, MonoClass* elementClass)
{
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        mono_array_setref(array, i, ObjectToManagedWrapper(objects[i]));
    return array;
}

// The first field of a plain wrapper: the native record the bindings keep there.
template<class T>
inline T& FirstWrapperField(MonoObject* wrapper)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(wrapper) + sizeof(MonoObject));
}

class AsyncOperation;
// The native operation in the first field of a managed AsyncOperation (or subclass).
AsyncOperation* ManagedAsyncOperation(MonoObject* wrapper);
// A new managed object of the class that takes over the caller's reference; null for null.
MonoObject* AsyncOperationToManaged(AsyncOperation* operation, MonoClass* klass);

// The managed class bound to an engine class ID (null before the assemblies load).
MonoClass* ManagedClassForClassID(int classID);

// Registration functions, one per managed class or group of classes.
void RegisterOrvexEngineAnimationBindings();
void RegisterOrvexEngineMonoBehaviourBindings();
void RegisterOrvexEngineNetworkBindings();
void RegisterOrvexEngineObjectBindings();
void RegisterOrvexEngineComponentBindings();
void RegisterOrvexEngineCoroutineBindings();
void RegisterOrvexEngineGameObjectBindings();
void RegisterOrvexEngineTransformBindings();
void RegisterOrvexEngineDebugBindings();
void RegisterOrvexEngineInputBindings();
void RegisterOrvexEngineTimeBindings();
void RegisterOrvexEngineRandomBindings();
void RegisterMathBindings();
void RegisterOrvexEnginePlayerPrefsBindings();
void RegisterOrvexEngineTextAssetBindings();
// The log writer and the download class.
void RegisterOrvexEngineUtilsBindings();
void RegisterOrvexEngineScriptableObjectBindings();
void RegisterOrvexEngineAudioBindings();
void RegisterOrvexEngineCameraBindings();
void RegisterOrvexEngineLightBindings();
// Screen, textures, shaders, materials, renderers, mesh filters and Graphics.
void RegisterOrvexEngineGraphicsBindings();
void RegisterOrvexEngineMeshBindings();
void RegisterOrvexEnginePhysicsBindings();
void RegisterOrvexEngineParticleSystemBindings();
// Profiler, SystemInfo, Resources and asset bundles.
void RegisterOrvexEngineBaseClassBindings();
void RegisterOrvexEngineApplicationBindings();
void RegisterOrvexEngineTouchScreenKeyboardBindings();
// The banner and the older keyboard class.
void RegisterOrvexEngineADBannerViewBindings();
void RegisterOrvexEngineGameCenterBindings();
// The immediate-mode GUI: GUI, GUIClip, GUISettings, GUIStyle, GUIUtility and IDList.
void RegisterOrvexEngineGUIBindings();
void RegisterOrvexEngineGUIClipBindings();
void RegisterOrvexEngineGUISettingsBindings();
void RegisterOrvexEngineGUIStyleBindings();
void RegisterOrvexEngineGUIUtilityBindings();
void RegisterOrvexEngineIDListBindings();
// Frees a keyboard wrapper's record once and clears the field.
void DestroyKeyboardWrapper(MonoObject* wrapper);

struct RaycastHit;
// Ray hits as a new managed array of the managed RaycastHit, colliders as their wrappers.
MonoArray* RaycastAllToManaged(const std::vector<RaycastHit>& hits);

class RandomGenerator;
// The one generator behind the scripts' random numbers.
RandomGenerator& GetScriptingRandomGenerator();
