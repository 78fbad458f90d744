/*
 * Builds the engine state and script runtime that the binding tests share, and offers calls into
 * the fixture assembly. main hands a BindingEnvironment to googletest, whose SetUp registers
 * classes, installs managers, starts Mono and loads the script assemblies before the first test
 * runs. From then on gManager supplies the fixture image, CallFixture finds and invokes a static
 * method in it, and CallFixtureForString turns the outcome into text. Time is driven by hand
 * through gClock, which feeds the TimeManager. The remaining helpers compare managed record
 * layouts with native ones and destroy objects tied to a graphics device.
 */
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#if ORVEX_BINDINGS_FULL_AOT
void RegisterBindingTestAotModules();
#endif

namespace
{
// Null until SetUp has started the runtime, so the fixture helpers work from a running test but
// not from static initialisers.
MonoManager* gManager = nullptr;
ManualTimeClock gClock;

// Takes the class ID from T itself, which keeps the unchecked static_cast in line with the object
// produced. SetUp calls this after the classes are registered, since Produce is given nothing but
// the ID to tell it what to build.
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

class BindingEnvironment : public testing::Environment
{
public:
    // The order matters: classes are registered before managers are made from them, and the
    // managers are in place before script assemblies load. A failing ASSERT returns from SetUp at
    // once, so gManager stays null when the runtime does not start.
    void SetUp() override
    {
        SetCurrentDirectory(std::string(ORVEX_TEST_BUNDLE) + "/Data");
        StartCapturing();
        RegisterScriptTestClasses([] {
            RegisterClass<InputManager>();
            RegisterClass<NotificationManager>();
            RegisterClass<AnimationManager>();
            RegisterClassWithCallbacks<AnimationClip>();
            RegisterClassWithCallbacks<Animation>();
            RegisterClassWithCallbacks<PhysicsManager>();
            RegisterClassWithCallbacks<Rigidbody>();
            RegisterClassWithCallbacks<Collider>();
            RegisterClass<BoxCollider>();
            RegisterClassWithCallbacks<AudioManager>();
            RegisterClassWithCallbacks<AudioClip>();
            RegisterClassWithCallbacks<AudioListener>();
            RegisterClassWithCallbacks<AudioSource>();
            RegisterClass<BuildSettings>();
            RegisterClass<ResourceManager>();
            RegisterClass<AssetBundle>();
            RegisterClassWithCallbacks<NetworkManager>();
            RegisterClassWithCallbacks<NetworkView>();
            RegisterClass<MasterServerInterface>();
            RegisterClassWithCallbacks<Camera>();
            RegisterClassWithCallbacks<Light>();
            RegisterClass<RenderManager>();
            RegisterClass<Scene>();
            RegisterClass<Mesh>();
            RegisterClass<Shader>();
            RegisterClass<Material>();
            RegisterClass<Texture>();
            RegisterClass<Texture2D>();
            RegisterClass<RenderTexture>();
            RegisterClass<ScriptMapper>();
            RegisterClassWithCallbacks<Renderer>();
            RegisterClassWithCallbacks<MeshRenderer>();
            RegisterClassWithCallbacks<MeshFilter>();
            RegisterClassWithCallbacks<ParticleSystem>();
            RegisterClass<ParticleSystemRenderer>();
            RegisterClass<Font>();
            RegisterClass<GUIElement>();
            RegisterClass<GUIText>();
        });
        RegisterDefaultTagsAndLayers();

        TimeManager* time = NewObject<TimeManager>();
        // The clock goes in before ResetTime, so that the reset already starts from the
        // hand-driven time.
        time->SetClock(&gClock);
        time->ResetTime();
        SetManagerByIndex(ManagerContext::kTimeManager, time);
        SetManagerByIndex(ManagerContext::kInputManager, NewObject<InputManager>());
        SetManagerByIndex(ManagerContext::kDelayedCallManager, NewObject<DelayedCallManager>());
        SetManagerByIndex(ManagerContext::kNotificationManager, NewObject<NotificationManager>());
        SetManagerByIndex(ManagerContext::kAnimationManager, NewObject<AnimationManager>());
        PhysicsManager* physics = NewObject<PhysicsManager>();
        physics->Reset();
        SetManagerByIndex(ManagerContext::kPhysicsManager, physics);
        // Awakened after it is installed, so that code running in AwakeFromLoad can reach the
        // manager through its index.
        physics->AwakeFromLoad(0);
        RenderManager* render = NewObject<RenderManager>();
        render->SetWindowRect(Rectf(0, 0, 640, 960));
        SetManagerByIndex(ManagerContext::kRenderManager, render);
        SetManagerByIndex(ManagerContext::kScene, NewObject<Scene>());

        // File and line of script frames come from the assemblies' debug information.
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
#if ORVEX_BINDINGS_FULL_AOT
        // As on the device: no code generation, every method from a registered module.
        mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
        // Has to precede InitializeMonoRuntime: in full AOT mode a method without a registered
        // module cannot be compiled later.
        RegisterBindingTestAotModules();
#endif
        // Handed over before the runtime starts, so the internal calls can be bound before managed
        // code needs them.
        SetExportBindingsRegistration(InitializeExportBindings);
        std::string managed = std::string(ORVEX_TEST_BUNDLE) + "/Data/Managed";
        ASSERT_TRUE(InitializeMonoRuntime({ managed }, managed));

        gManager = NewObject<MonoManager>();
        // BindingScriptImage asks for its image by index and not by name, so keep the order of
        // this list in step with kFirstScriptAssembly.
        gManager->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexBindingScripts.dll" };
        ASSERT_EQ(MonoManager::kReloadSucceeded, gManager->ReloadAssembly(gManager->GetAvailableAssemblyMask()));
        // Drops what startup logged, so the first test does not read it as its own output.
        ClearCaptured();
    }
};
}

MonoImage* BindingScriptImage()
{
    return gManager->GetScriptImage(MonoManager::kFirstScriptAssembly);
}

// A missing class or method is recorded as a test failure and gives null, so a null result alone
// does not mean that the method returned null. With an exception pointer the caller receives the
// exception, or null when none was raised; without one, a raised exception fails the test.
MonoObject* CallFixture(const char* className, const char* method, void** arguments, MonoException** exception)
{
    MonoClass* klass = mono_class_from_name(BindingScriptImage(), "BindingFixtures", className);
    EXPECT_NE(nullptr, klass) << className;
    // A parameter count of -1 matches the name whatever its parameters, so fixture methods called
    // from here should not be overloaded.
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
    EXPECT_NE(nullptr, found) << method;
    if (found == nullptr)
        return nullptr;
    MonoObject* raised = nullptr;
    // The null object makes this a static call. Passing &raised makes Mono hand back an exception
    // instead of leaving it unhandled.
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments, &raised);
    if (exception)
        *exception = reinterpret_cast<MonoException*>(raised);
    else if (raised)
        ADD_FAILURE() << method << " raised " << mono_class_get_name(mono_object_get_class(raised));
    return result;
}

std::string CallFixtureForString(const char* className, const char* method, void** arguments)
{
    MonoException* exception = nullptr;
    MonoObject* result = CallFixture(className, method, arguments, &exception);
    if (exception)
    {
        // Receives an exception thrown by ToString itself, which would otherwise escape from this
        // call.
        MonoObject* inner = nullptr;
        MonoString* text = mono_object_to_string(reinterpret_cast<MonoObject*>(exception), &inner);
        return "exception: " + MonoStringToCpp(text);
    }
    return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
}

ManualTimeClock& TestClock() { return gClock; }

// Moves only the source of time. The TimeManager takes it up at its next UpdateClocks, so a test
// calls that before it runs delayed calls.
void AdvanceTestClock(double seconds) { gClock.now += seconds; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Googletest takes ownership of the environment, so it is never deleted here. It has to be
    // added before RUN_ALL_TESTS for its SetUp to run.
    testing::AddGlobalTestEnvironment(new BindingEnvironment);
    return RUN_ALL_TESTS();
}

void DestroyDeviceBoundObjects()
{
    // Materials go first, so that no shader is destroyed while a material found here may still
    // refer to it.
    for (int classID : { ClassID(Material), ClassID(Shader) })
    {
        // The IDs are collected before anything is destroyed, and each is looked up again in the
        // loop. An object that went away with an earlier one then gives null and is skipped.
        std::vector<int> ids;
        Object::FindInstanceIDsOfType(classID, &ids);
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
    }
    Shader::CleanupEmptyShaderData();
    ClearFixedFunctionProgramsGLES20();
}

namespace
{
MonoClass* EngineClass(const char* className)
{
    return mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", className);
}
}

// A missing class or field ends this helper at the ASSERT, leaving later rows unchecked, while a
// wrong offset is reported and the loop goes on.
void ExpectFieldsWhereTheEngineHasThem(const std::vector<ManagedRecordField>& fields)
{
    for (const ManagedRecordField& row : fields)
    {
        MonoClass* klass = EngineClass(row.className);
        ASSERT_NE(nullptr, klass) << row.className;
        MonoClassField* field = mono_class_get_field_from_name(klass, row.field);
        ASSERT_NE(nullptr, field) << row.className << "." << row.field;
        // Mono counts field offsets from the start of the boxed object. With an 8-byte header, a
        // field reported at 12 lies at 4 in the value, which is what offsetof gives.
        EXPECT_EQ(int(row.nativeOffset), int(mono_field_get_offset(field)) - int(sizeof(MonoObject)))
            << row.className << "." << row.field;
    }
}

// Complements the offset check, which would not notice extra fields or padding at the end of a
// record. Arrays of such values are shared correctly only if the sizes agree too.
void ExpectValueSizeOfRecord(const char* className, size_t nativeSize)
{
    MonoClass* klass = EngineClass(className);
    ASSERT_NE(nullptr, klass) << className;
    uint32_t alignment = 0;
    EXPECT_EQ(int(nativeSize), mono_class_value_size(klass, &alignment)) << className;
}
