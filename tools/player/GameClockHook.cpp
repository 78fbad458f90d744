/*
 * Sets or moves the game's clock by finding a class in the game's scripts and invoking one of its
 * methods through Mono. The class is looked up anew on each call, and a missing class or method,
 * or an exception from the script, comes back as false.
 */
#include "tools/player/GameClockHook.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"

namespace
{
const char kGameAssembly[] = "OrvexGameScripts";
const char kClockClass[] = "TimeUtil";

// The clock class of the game's scripts: among the Mono manager's script assemblies, or
// loaded as another script assembly's reference.
MonoClass* FindClockClass()
{
    if (MonoManager* manager = GetMonoManagerPtr())
        for (int i = 0; i < manager->GetScriptImageCount(); ++i)
            if (MonoImage* image = manager->GetScriptImage(i))
                if (MonoClass* klass = mono_class_from_name(image, "", kClockClass))
                    return klass;
    // Without a root domain the runtime has not started, and no assembly can be loaded.
    if (mono_get_root_domain() == nullptr)
        return nullptr;
    MonoImage* image = mono_image_loaded(kGameAssembly);
    if (image == nullptr)
    {
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoAssemblyName* name = mono_assembly_name_new(kGameAssembly);
        MonoAssembly* assembly = name ? mono_assembly_load(name, nullptr, &status) : nullptr;
        if (name)
            mono_assembly_name_free(name);
        image = assembly ? mono_assembly_get_image(assembly) : nullptr;
    }
    return image ? mono_class_from_name(image, "", kClockClass) : nullptr;
}

bool CallClock(const char* method, double value)
{
    MonoClass* klass = FindClockClass();
    // Matched by name and a count of one parameter. The parameter's type is not checked here; it
    // must be a double to fit the value passed below.
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, 1) : nullptr;
    if (found == nullptr)
        return false;
    void* arguments[] = { &value };
    MonoObject* raised = nullptr;
    // No object is passed, so the method has to be static. An exception it throws lands in raised.
    mono_runtime_invoke(found, nullptr, arguments, &raised);
    return raised == nullptr;
}
}

bool SetGameClock(double unixSeconds) { return CallClock("SetClockUnixSeconds", unixSeconds); }

bool AdvanceGameClock(double seconds) { return CallClock("AdvanceClock", seconds); }
