/*
 * Hands native functions to Mono as the managed API's internal calls, and converts between managed
 * wrappers and the native objects behind them. RegisterUsedBindings runs the registration
 * functions one after another; they call RegisterBinding, which passes the function to Mono and
 * then adds its name to one process-wide list. The conversions serve the bindings later, at call
 * time: the look-up by instance ID is the slow path behind the inline cached-pointer read, and the
 * two AsyncOperation functions read and write the same first wrapper field.
 */
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
std::vector<std::string>& RegisteredNames()
{
    // Built on the first call, so registration does not depend on the order in which static
    // objects are set up.
    static std::vector<std::string> names;
    return names;
}
}

void RegisterBinding(const char* name, const void* function, BindingWaits waits)
{
    // A raw call leaves the thread in the collector-unsafe state, so a function that blocks would
    // hold up a collection for as long as it waits. Pass kNever only for functions that cannot
    // block.
    if (waits == BindingWaits::kNever)
        mono_dangerous_add_raw_internal_call(name, function);
    else
        mono_add_internal_call(name, function);
    RegisteredNames().push_back(name);
}

const std::vector<std::string>& GetRegisteredBindingNames()
{
    // This is the live list, not a copy: later registrations show up in it and may move its
    // elements, so keep no iterators across them.
    return RegisteredNames();
}

// Classes in the order of the managed API's type table.
void RegisterUsedBindings()
{
    RegisterOrvexEngineADBannerViewBindings();
    RegisterOrvexEngineAnimationBindings();
    RegisterOrvexEngineApplicationBindings();
    RegisterOrvexEngineAudioBindings();
    RegisterOrvexEngineBaseClassBindings();
    RegisterOrvexEngineCameraBindings();
    RegisterOrvexEngineComponentBindings();
    RegisterOrvexEngineCoroutineBindings();
    RegisterOrvexEngineDebugBindings();
    RegisterOrvexEngineGameCenterBindings();
    RegisterOrvexEngineGameObjectBindings();
    RegisterOrvexEngineGraphicsBindings();
    RegisterOrvexEngineGUIBindings();
    RegisterOrvexEngineGUIClipBindings();
    RegisterOrvexEngineGUISettingsBindings();
    RegisterOrvexEngineGUIStyleBindings();
    RegisterOrvexEngineGUIUtilityBindings();
    RegisterOrvexEngineIDListBindings();
    RegisterOrvexEngineInputBindings();
    RegisterOrvexEngineLightBindings();
    RegisterMathBindings();
    RegisterOrvexEngineMeshBindings();
    RegisterOrvexEngineMonoBehaviourBindings();
    RegisterOrvexEngineNetworkBindings();
    RegisterOrvexEngineObjectBindings();
    RegisterOrvexEngineParticleSystemBindings();
    RegisterOrvexEnginePhysicsBindings();
    RegisterOrvexEnginePlayerPrefsBindings();
    RegisterOrvexEngineRandomBindings();
    RegisterOrvexEngineScriptableObjectBindings();
    RegisterOrvexEngineTextAssetBindings();
    RegisterOrvexEngineTimeBindings();
    RegisterOrvexEngineTouchScreenKeyboardBindings();
    RegisterOrvexEngineTransformBindings();
    RegisterOrvexEngineUtilsBindings();
}

Object* ManagedWrapperToObjectByInstanceID(MonoObject* wrapper, int classID)
{
    if (wrapper == nullptr)
        return nullptr;
    ScriptingObjectOfType* fields = AsWrapper(wrapper);
    // Instance ID 0 stands for no object and skips the look-up.
    Object* object = fields->instanceID == 0 ? nullptr : DereferencePPtr(fields->instanceID, ClassID(EditorExtension));
    // Callers cast the result to the class they asked for without a further test, so an object of
    // another class must come back as null, just like a missing one.
    if (object == nullptr || !object->IsDerivedFrom(classID))
        return nullptr;
    return object;
}

MonoClass* ManagedClassForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetClassForClassID(classID) : nullptr;
}

AsyncOperation* ManagedAsyncOperation(MonoObject* wrapper)
{
    // The pointer comes back without an added reference, so it is only good while the wrapper's
    // own reference lasts.
    return wrapper ? FirstWrapperField<AsyncOperation*>(wrapper) : nullptr;
}

MonoObject* AsyncOperationToManaged(AsyncOperation* operation, MonoClass* klass)
{
    if (operation == nullptr)
        return nullptr;
    // Without a class there is no wrapper to hold the reference the caller gave up, so it is
    // dropped here instead of leaking.
    if (klass == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    // The caller's reference moves into the field as it is; no second one is taken.
    FirstWrapperField<AsyncOperation*>(wrapper) = operation;
    return wrapper;
}
