/*
 * Tests the bindings between managed engine API and native engine, mostly by running a fixture
 * method and comparing the string it returns. Some tests first set native state, such as keys,
 * touches, time or a random seed, and check what the script reads; others let the script act and
 * inspect native objects or the captured log. A further group compares tables: declared against
 * registered internal calls, class table rows and record layouts. The managers and the runtime are
 * shared by the whole process, so tests that change them put back what later ones rely on. The log
 * is cleared before each BindingTest case.
 */
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/tokentype.h>

#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ShellEngine.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ManagedEuler.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/RandomGenerator.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Declared by the managed API, implemented with the subsystems they belong to.
const std::set<std::string> kBindingsOfOtherSubsystems = {};

// Builds the name in the form bindings are registered under. A type Inner nested in Outer of
// OrvexEngine becomes "OrvexEngine.Outer/Inner", and a type without a namespace gets no leading
// dot.
std::string ClassFullName(MonoClass* klass)
{
    std::string name = mono_class_get_name(klass);
    for (MonoClass* outer = mono_class_get_nesting_type(klass); outer; outer = mono_class_get_nesting_type(outer))
    {
        name = std::string(mono_class_get_name(outer)) + "/" + name;
        // Moves klass to the outermost type, because metadata keeps the namespace there and leaves
        // it empty on nested types.
        klass = outer;
    }
    std::string nameSpace = mono_class_get_namespace(klass);
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

// Every internal-call method of the engine assembly, as binding names.
std::set<std::string> DeclaredInternalCalls()
{
    // A set, so overloads that share a name count once, just as a binding name carries no
    // signature.
    std::set<std::string> names;
    MonoImage* image = GetMonoManager().GetEngineImage();
    int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1, and row 1 is the module's own pseudo-type, so real types start
    // at 2 and the last row is included.
    for (int row = 2; row <= rows; row++)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        if (klass == nullptr)
            continue;
        // Mono keeps its place in this pointer. It must start as null for each class, or the walk
        // would not begin at the first method.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            // The internal-call bit is among the implementation flags, which come back through the
            // pointer; the returned ordinary flags are of no use here.
            mono_method_get_flags(method, &implementationFlags);
            if (implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL)
                names.insert(ClassFullName(klass) + "::" + mono_method_get_name(method));
        }
    }
    return names;
}

// Runs a parameterless method of the Cases fixture. An escaping exception comes back as text
// beginning "exception: ", so a comparison with the expected string fails and shows the cause.
std::string Case(const char* name)
{
    return CallFixtureForString("Cases", name);
}

class BindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
    }

    bool Logged(const std::string& text, int mode)
    {
        for (const CapturedLogEntry& entry : CapturedLog())
            if (entry.message.find(text) == 0 && entry.mode == mode)
                return true;
        return false;
    }
};
}

// The x and y alone, with the shortcut of a turn about z, against the whole conversion, signs of
// zero included: turns about z with each sign of the zeros, unnormalised, too short to normalise,
// and turns the shortcut must leave to the conversion.
TEST(ManagedEulerTest, TheXAndYAloneAreTheWholeConversionsBitForBit)
{
    const float kNegativeZero = -0.0F;
    const Quaternionf rotations[] = {
        Quaternionf(0, 0, 0, 1),       Quaternionf(kNegativeZero, kNegativeZero, kNegativeZero, 1), Quaternionf(0, kNegativeZero, 0.38F, 0.92F),
        Quaternionf(kNegativeZero, 0, -0.6F, 0.8F), Quaternionf(kNegativeZero, 0, 0.2F, -0.9F), Quaternionf(0, 0, 1, 0),
        Quaternionf(0, 0, kNegativeZero, -1), Quaternionf(kNegativeZero, 0, 1e-30F, 1e-30F), Quaternionf(0, 0, 0, 0),
        Quaternionf(1e-30F, 0, 0.3F, 0.9F), Quaternionf(0.1F, -0.2F, 0.3F, 0.9F), Quaternionf(0.7071F, 0, 0, 0.7071F),
    };
    for (const Quaternionf& rotation : rotations)
    {
        const Vector3f whole = ManagedEulerRadians(rotation);
        // Both start at 1 so that an output left unwritten shows up, most plainly in the cases
        // where the whole conversion gives zero.
        float x = 1.0F, y = 1.0F;
        ManagedEulerRadiansXY(rotation, x, y);
        // Compares bit patterns, because 0 and -0 are equal as floats and a lost sign would pass
        // unnoticed.
        EXPECT_EQ(FloatBits(whole.x), FloatBits(x)) << rotation.x << " " << rotation.y << " " << rotation.z << " " << rotation.w;
        EXPECT_EQ(FloatBits(whole.y), FloatBits(y)) << rotation.x << " " << rotation.y << " " << rotation.z << " " << rotation.w;
    }
}

TEST_F(BindingTest, EveryDeclaredInternalCallIsRegisteredByItsName)
{
    // Collecting the names into a set drops repeats, which the size comparison at the end uses to
    // detect a double registration.
    std::set<std::string> registered(GetRegisteredBindingNames().begin(), GetRegisteredBindingNames().end());
    std::set<std::string> declared = DeclaredInternalCalls();
    ASSERT_FALSE(declared.empty());
    for (const std::string& name : declared)
    {
        // The set of exceptions is empty at present, so each declared name needs a binding. A name
        // added there must be declared but not registered, as the last loop checks.
        if (!kBindingsOfOtherSubsystems.count(name))
        {
            EXPECT_TRUE(registered.count(name)) << "no binding for " << name;
        }
    }
    // The opposite direction: a binding whose name no managed method declares, for instance after
    // a rename, could never be reached by a call.
    for (const std::string& name : registered)
        EXPECT_TRUE(declared.count(name)) << "registered but not declared: " << name;
    for (const std::string& name : kBindingsOfOtherSubsystems)
    {
        EXPECT_TRUE(declared.count(name)) << name;
        EXPECT_FALSE(registered.count(name)) << name;
    }
    EXPECT_EQ(registered.size(), GetRegisteredBindingNames().size()) << "a name registered twice";
}

// Both script bases construct through a binding: a script's constructor chain ends in the engine.
TEST_F(BindingTest, TheScriptBasesConstructThroughTheirBindings)
{
    const std::set<std::string> registered(GetRegisteredBindingNames().begin(), GetRegisteredBindingNames().end());
    const std::set<std::string> declared = DeclaredInternalCalls();
    for (const char* name : { "OrvexEngine.ScriptableObject::.ctor", "OrvexEngine.MonoBehaviour::.ctor" })
    {
        EXPECT_TRUE(declared.count(name)) << name;
        EXPECT_TRUE(registered.count(name)) << name;
    }
}

// Every row of the engine's class table resolves against the engine assembly, except the
// unused row and the silent rows that the managed API does not have: the character
// controller's hit, terrain and its prototypes, the cache's file record and the layout
// caches' clearing (the layout keeps its caches for the process).
TEST_F(BindingTest, TheCommonClassTableResolvesEveryRowThePlayerHas)
{
    const std::set<int> absent = { 36, 41, 64, 65, 66, 67, 68, 69, 74, 88 };
    // Reads the structure as a plain array of pointers, so row n is its nth pointer from zero.
    // This holds as long as the structure has nothing but class pointers in its first
    // kCoreManagedClassTableRows places.
    void* const* rows = reinterpret_cast<void* const*>(&GetMonoManager().GetCommonClasses());
    // Works both ways: a listed row that begins to resolve fails just like an unlisted one that
    // stops, so the list has to follow the managed API.
    for (int row = 0; row < kCoreManagedClassTableRows; row++)
        EXPECT_EQ(!absent.count(row), rows[row] != nullptr) << "row " << row;
}

// The managed records that the engine shares field for field.
TEST_F(BindingTest, RecordsOfTheClassTableLineUpWithTheEngine)
{
    ExpectFieldsWhereTheEngineHasThem({
        { "Resolution", "m_Width", offsetof(Resolution, width) },
        { "Resolution", "m_Height", offsetof(Resolution, height) },
        { "Resolution", "m_RefreshRate", offsetof(Resolution, refreshRate) },
        { "Particle", "m_Position", offsetof(LegacyParticle, position) },
        { "Particle", "m_Velocity", offsetof(LegacyParticle, velocity) },
        { "Particle", "m_Size", offsetof(LegacyParticle, size) },
        { "Particle", "m_Rotation", offsetof(LegacyParticle, rotation) },
        { "Particle", "m_AngularVelocity", offsetof(LegacyParticle, angularVelocity) },
        { "Particle", "m_Energy", offsetof(LegacyParticle, energy) },
        { "Particle", "m_StartEnergy", offsetof(LegacyParticle, startEnergy) },
        { "Particle", "m_Color", offsetof(LegacyParticle, color) },
    });
    // Particle's size is checked as well as its offsets, since matching fields alone would allow a
    // different stride in an array of particles.
    ExpectValueSizeOfRecord("Particle", sizeof(LegacyParticle));
}

TEST_F(BindingTest, ObjectsAreCreatedFoundNamedClonedAndDestroyed)
{
    EXPECT_EQ("", Case("CreateFindNameDestroy"));
}

TEST_F(BindingTest, ComponentsByTypeByNameAndMessages)
{
    EXPECT_EQ("", Case("ComponentsByTypeAndName"));
    // Refused adds return null and log their reason once, as plain lines naming the game object.
    int refusals = 0;
    // An entry counts if it has mode 4, names an object and either starts with the missing-class
    // text or mentions Transform anywhere. Exactly two are expected, so a refusal that is logged
    // twice fails as well as one that is not logged.
    for (const CapturedLogEntry& entry : CapturedLog())
        if (entry.mode == 4 && entry.instanceID != 0
            && (entry.message.find("Can't add component because class 'Nothing' doesn't exist!") == 0
                || entry.message.find("Transform") != std::string::npos))
            refusals++;
    EXPECT_EQ(2, refusals);
}

TEST_F(BindingTest, TagsAndLayers)
{
    EXPECT_EQ("", Case("TagsAndLayers"));

    GameObject& go = CreateGameObjectWithComponents("Odd", "Transform", nullptr);
    // Set on the native side to give the object a tag number that the script finds undefined,
    // without going through the managed tag setter.
    go.SetTag(12345);
    void* arguments[] = { ObjectToManagedWrapper(&go) };
    EXPECT_EQ("", CallFixtureForString("Cases", "UndefinedTag", arguments));
    DestroyObjectWithComponents(&go);
}

TEST_F(BindingTest, TransformPosesParentingAndMatrices)
{
    EXPECT_EQ("", Case("TransformPosesAndParenting"));
}

TEST_F(BindingTest, TransformRotationsAndLookAt)
{
    EXPECT_EQ("", Case("TransformRotations"));
}

TEST_F(BindingTest, OneCallTransformMembersGiveTheirSequencesBits)
{
    EXPECT_EQ("", Case("OneCallTransformSequences"));
}

TEST_F(BindingTest, TransformChildren)
{
    EXPECT_EQ("", Case("TransformChildren"));
}

TEST_F(BindingTest, TransformsAndBehavioursReadManyAtOnce)
{
    EXPECT_EQ("", Case("ManyAtOnce"));
}

// The in-place reading of an array's length and elements against the runtime's own accessors,
// for element sizes from one byte to eight (whose alignment may move the elements) and lengths
// from empty to past what one byte or a short could count.
TEST_F(BindingTest, ArraysAreReadInPlaceAsTheRuntimeReadsThem)
{
    // The size must match elementClass, because Mono's address accessor multiplies the index by
    // whatever size it is given.
    struct ElementCase
    {
        const char* name;
        MonoClass* elementClass;
        int size;
    };
    const ElementCase elements[] = {{"byte", mono_get_byte_class(), 1},
                                    {"int", mono_get_int32_class(), 4},
                                    {"double", mono_get_double_class(), 8},
                                    {"object", mono_get_object_class(), int(sizeof(void*))}};
    for (const ElementCase& element : elements)
    {
        for (int length : {0, 1, 3, 300, 70000})
        {
            MonoArray* array = mono_array_new(mono_domain_get(), element.elementClass, length);
            ASSERT_NE(nullptr, array);
            EXPECT_EQ(int(mono_array_length(array)), ManagedArrayLength(array)) << element.name << " x" << length;
            EXPECT_EQ(static_cast<void*>(mono_array_addr_with_size(array, element.size, 0)), ManagedArrayElements<void>(array))
                << element.name << " x" << length;
            // The usable length is the smaller of the array's length and the wanted count: with 5
            // wanted, 3 elements give 3 and 300 give 5.
            EXPECT_EQ(std::min(length, 5), UsableArrayLength(array, 5)) << element.name << " x" << length;
        }
    }
    // A null array counts as empty, so a caller that loops up to the usable length needs no
    // separate null check.
    EXPECT_EQ(0, UsableArrayLength(nullptr, 5));
}

// Finds the first source line containing the marker, counted from 1 as debug information does, so
// edits to the fixture do not break the expected number. Gives -1 if the marker is missing or the
// file cannot be opened, which then fails the comparison.
int FixtureLineOf(const std::string& marker)
{
    std::ifstream source(ORVEX_FIXTURE_SOURCE);
    std::string text;
    for (int line = 1; std::getline(source, text); line++)
        if (text.find(marker) != std::string::npos)
            return line;
    return -1;
}

TEST_F(BindingTest, DebugLogReachesTheSinkWithTheScriptsStackTraceFileAndLine)
{
    GameObject& context = CreateGameObjectWithComponents("Context", "Transform", nullptr);
    void* arguments[] = { ObjectToManagedWrapper(&context) };
    CallFixture("Cases", "LogFromScript", arguments);
    // Fatal, because the next line takes a reference to entry 0 and an empty log would have none.
    ASSERT_EQ(1u, CapturedLog().size());
    const CapturedLogEntry& entry = CapturedLog()[0];
    EXPECT_EQ(0x4400, entry.mode);
    EXPECT_EQ(context.GetInstanceID(), entry.instanceID);
    // The script's text comes first, ended by a newline, with the stack trace after it. A position
    // of 0 proves that nothing was put in front.
    EXPECT_EQ(0u, entry.message.find("hello from script\n")) << entry.message;
    EXPECT_NE(std::string::npos, entry.message.find("BindingFixtures.Cases:LogFromScript(Object)")) << entry.message;
#if ORVEX_BINDINGS_FULL_AOT
    // Compiled code carries no line information: the entry keeps the binding's file and line.
    EXPECT_EQ("OrvexEngineDebug", entry.file);
    EXPECT_EQ(43, entry.line);
#else
    EXPECT_NE(std::string::npos, entry.file.find("BindingScripts.cs")) << entry.file;
    EXPECT_EQ(FixtureLineOf("// log-line"), entry.line);
#endif

    // A context destroyed in the meantime still names its instance ID.
    int contextID = context.GetInstanceID();
    // The ID is read before this, as the native object must not be touched afterwards. The managed
    // wrapper in arguments outlives it and still carries the ID.
    DestroyObjectWithComponents(&context);
    // Without this the first call's entry would remain, and entry 0 would not belong to the second
    // call.
    ClearCaptured();
    CallFixture("Cases", "LogFromScript", arguments);
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(contextID, CapturedLog()[0].instanceID);
}

TEST_F(BindingTest, DebugLogLevelsChooseTheirModes)
{
    CallFixture("Cases", "LogLevels");
    ASSERT_EQ(4u, CapturedLog().size());
    // Compared by position, so the script must log in this order. Error and "level five" share
    // mode 0x4100, and a null message is logged as the text "Null" at the ordinary level.
    const struct { const char* message; int mode; } expected[] = {
        { "careful", 0x4200 }, { "broken", 0x4100 }, { "level five", 0x4100 }, { "Null", 0x4400 },
    };
    for (size_t i = 0; i < 4; i++)
    {
        EXPECT_EQ(0u, CapturedLog()[i].message.find(expected[i].message)) << i;
        EXPECT_EQ(expected[i].mode, CapturedLog()[i].mode) << i;
    }
}

TEST_F(BindingTest, AnErrorWithoutMessageRaisesBeforeAnythingIsLogged)
{
    // The fixture catches the exception and returns its type name. Had it escaped, the text would
    // begin with "exception: ".
    EXPECT_EQ("System.NullReferenceException", Case("NullErrorRaisesBeforeLogging"));
    EXPECT_TRUE(CapturedLog().empty());
}

TEST_F(BindingTest, KeysRefuseCodesOutsideTheTable)
{
    EXPECT_EQ("", Case("Keys"));
}

TEST_F(BindingTest, KeysAxesAndMouseComeFromTheInputManager)
{
    InputManager& input = GetInputManager();
    // The starting point with nothing pressed. It relies on earlier tests leaving the input
    // manager idle, which is why this one resets it at the end.
    EXPECT_EQ("key=False down=False up=False mouse=False mouseDown=False axis=0 button=False pos=0,0 text=", Case("InputState"));

    input.SetKeyState(' ', true);
    input.SetKeyState(kMouseButtonKeyCode, true);
    input.m_MousePosition[0] = 12;
    input.m_MousePosition[1] = 34;
    input.m_InputString = "ab";
    // In the frame of the press both the held and the down states are true. The mouse button is
    // fed in as a key code and shows up through the mouse queries.
    EXPECT_EQ("key=True down=True up=False mouse=True mouseDown=True axis=0 button=True pos=12,34 text=ab", Case("InputState"));

    // Ends the frame: the down states and the typed text are dropped, while the mouse button stays
    // held. Releasing space after this makes its up state true in the new frame.
    input.NextFrame();
    input.SetKeyState(' ', false);
    EXPECT_EQ("key=False down=False up=True mouse=True mouseDown=False axis=0 button=False pos=12,34 text=", Case("InputState"));
    input.SetKeyState(kMouseButtonKeyCode, false);
    input.ResetInput();
}

TEST_F(BindingTest, TouchesComeFromTheTouchTable)
{
    // Closing the touch frame emulates the mouse into the shell's event queue.
    MinimalShellEngine shell;
    // The engine keeps a pointer to this local object, so it is taken back before the test
    // returns.
    SetShellEngine(&shell);
    // Clears touches left by other tests, so the first call reports a count of 0 and refuses its
    // indices.
    ResetTouchTable();
    EXPECT_EQ("0:Index out of bounds.|Index out of bounds.", Case("Touches"));

    UITouch first;
    UITouch second;
    first.location = CGPointMake(10, 20);
    // The same previous location means that the touch has not moved when the event is read.
    first.previousLocation = first.location;
    first.phase = UITouchPhaseBegan;
    first.tapCount = 2;
    second.location = CGPointMake(30, 40);
    second.previousLocation = second.location;
    second.phase = UITouchPhaseBegan;
    second.tapCount = 1;
    UIEvent event;
    event.allTouches = { &first, &second };
    // Both touches are passed as changed and as present, and the frame is closed before the script
    // reads the table.
    UpdateTouchTableFromEvent(UITouchSet({ &first, &second }), event.allTouches);
    EndTouchFrame();
    std::string touches = Case("Touches");
    // The fragments pin the count, each touch's x, and the phase and tap count of one of them. The
    // y values are left out, since each position is matched only up to its comma.
    EXPECT_NE(std::string::npos, touches.find("2:")) << touches;
    EXPECT_NE(std::string::npos, touches.find("@10,")) << touches;
    EXPECT_NE(std::string::npos, touches.find("/Began/2 ")) << touches;
    EXPECT_NE(std::string::npos, touches.find("@30,")) << touches;
    EXPECT_NE(std::string::npos, touches.find("|Index out of bounds.")) << touches;
    ResetTouchTable();
    SetShellEngine(nullptr);
}

// Returns one field more than there are separators and keeps empty ones: "a||b" gives "a", "" and
// "b", and empty text gives a single empty field. Callers can therefore index by position after
// checking the count.
std::vector<std::string> SplitFields(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        fields.push_back(text.substr(start, end - start));
    fields.push_back(text.substr(start));
    return fields;
}

TEST_F(BindingTest, TimeValuesComeFromTheTimeManager)
{
    TimeManager& time = GetTimeManager();
    // Like 2.25 and 0.5, values that a binary float holds exactly survive the trip through text,
    // so the checks below can ask for equality.
    time.SetTimeScale(0.5f);
    time.SetTime(2.25);
    std::vector<std::string> fields = SplitFields(Case("Times"), '|');
    ASSERT_EQ(5u, fields.size());
    EXPECT_EQ(2.25F, std::stof(fields[0]));
    EXPECT_EQ(time.GetDeltaTime(), std::stof(fields[1]));
    EXPECT_EQ(0.5F, std::stof(fields[2]));
    EXPECT_EQ(std::to_string(time.GetFrameCount()), fields[3]);
    EXPECT_EQ("True", fields[4]);
    // The time manager is shared by the process, and a scale left at 0.5 would slow the coroutine
    // tests that come later.
    time.SetTimeScale(1.0f);
}

TEST_F(BindingTest, RandomNumbersFollowTheGeneratorFromItsSeed)
{
    // Both generators start from the same seed, and the reference then repeats the script's draws.
    // The calls below must keep the script's order, as each draw changes what the next one gives.
    GetScriptingRandomGenerator().SetSeed(1234);
    RandomGenerator reference(1234);
    std::vector<std::string> fields = SplitFields(Case("RandomSequence"), ' ');
    ASSERT_EQ(6u, fields.size());
    EXPECT_EQ(reference.GetUnitFraction(), std::stof(fields[0]));
    EXPECT_EQ(reference.GetFloat(0.0F, 10.0F), std::stof(fields[1]));
    EXPECT_EQ(std::to_string(reference.RangeInt(0, 100)), fields[2]);
    // Reversed bounds are drawn with the bounds as given, not swapped first, so the reference has
    // to pass them in the same order.
    EXPECT_EQ(std::to_string(reference.RangeInt(100, 0)), fields[3]);
    EXPECT_EQ("5", fields[4]);
    EXPECT_EQ("2", fields[5]);
    // The result is dropped; the call only moves the reference on by the draw the script made for
    // its last field.
    reference.GetFloat(2.0F, 2.0F);

    // Equal integer bounds draw nothing, equal float bounds draw one value.
    EXPECT_EQ(reference.Get(), GetScriptingRandomGenerator().Get());
    EXPECT_EQ("", Case("RandomRanges"));
}

TEST_F(BindingTest, RandomValueReachesOneAtTheLargestFraction)
{
    RandomGenerator& generator = GetScriptingRandomGenerator();
    // The state whose next output has all 23 low bits set: w ^ (w >> 19) = 0x7FFFFF.
    generator.x = 0;
    // For this w, w >> 19 is 0xF, which fills exactly the four low bits that w leaves clear:
    // 0x7FFFF0 ^ 0xF = 0x7FFFFF. The other words are zero so that they add nothing to the output.
    generator.y = 0;
    generator.z = 0;
    generator.w = 0x007FFFF0;
    MonoClass* random = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", "Random");
    MonoMethod* getValue = mono_class_get_method_from_name(random, "get_value", 0);
    MonoObject* result = mono_runtime_invoke(getValue, nullptr, nullptr, nullptr);
    // Exact equality is intended: 0x7FFFFF divided by itself is 1, while a divisor of 0x800000
    // would stop just below it.
    EXPECT_EQ(1.0F, *static_cast<float*>(mono_object_unbox(result)));
}

// Bit for bit as worked by hand: r = a / 360 * 2 * pi, h = r * 0.5, each axis component times
// sin h, then divided by the axis length. Dividing the axis first, or a degree factor, moves the
// last bits.
TEST_F(BindingTest, AngleAxisRoundsInItsOwnOrder)
{
    MonoClass* quaternion = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", "Quaternion");
    MonoMethod* angleAxis = mono_class_get_method_from_name(quaternion, "AngleAxis", 2);
    ASSERT_NE(nullptr, angleAxis);
    // Expected components are in the order x, y, z, w. For 90 degrees about (0, 0, 2) the half
    // angle is 45 degrees, so z is 2 * 0.7071 / 2 and w is 0.7071, the same as for an axis of
    // length 1. At 271.5 degrees the half angle passes 90, so w turns negative. The last axis,
    // 1e-7 long, is too short to divide by and gives the identity.
    const struct
    {
        float degrees;
        Vector3f axis;
        float expected[4];
    } cases[] = {
        { 90.0F, Vector3f(0, 0, 2), { 0, 0, 0x1.6a09e6p-1F, 0x1.6a09e6p-1F } },
        { 17.0F, Vector3f(0, 0, 2), { 0, 0, 0x1.2eb6b4p-3F, 0x1.fa604ap-1F } },
        { 90.0F, Vector3f(1, 1, 1), { 0x1.a20bd8p-2F, 0x1.a20bd8p-2F, 0x1.a20bd8p-2F, 0x1.6a09e6p-1F } },
        { 123.4F, Vector3f(0.1F, 0.2F, 1), { 0x1.5ff3bap-4F, 0x1.5ff3bap-3F, 0x1.b7f0a8p-1F, 0x1.e5776p-2F } },
        { 271.5F, Vector3f(0.1F, 0.2F, 1), { 0x1.16ed42p-4F, 0x1.16ed42p-3F, 0x1.5ca894p-1F, -0x1.6ebf24p-1F } },
        { 30.0F, Vector3f(1e-7F, 0, 0), { 0, 0, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        float degrees = c.degrees;
        Vector3f axis = c.axis;
        // Mono takes value-type arguments as pointers to the values, hence the local copies of the
        // constant case data.
        void* arguments[] = { &degrees, &axis };
        // The result is a boxed object, and unboxing gives a pointer into it. The quaternion is
        // copied out at once, so nothing depends on how long the box lives.
        const Quaternionf q = *static_cast<Quaternionf*>(mono_object_unbox(mono_runtime_invoke(angleAxis, nullptr, arguments, nullptr)));
        const float got[4] = { q.x, q.y, q.z, q.w };
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(c.expected[i], got[i]) << c.degrees << " degrees, component " << i;
    }
}

TEST_F(BindingTest, LookRotationAlongTheUpAxisFacesTheForwardAndTinyForwardsLogPlainly)
{
    MonoClass* quaternion = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", "Quaternion");
    // The count of 1 picks the overload that takes no up vector and so uses the default one.
    MonoMethod* look = mono_class_get_method_from_name(quaternion, "LookRotation", 1);
    ASSERT_NE(nullptr, look);
    auto lookRotation = [&](Vector3f forward) {
        void* arguments[] = { &forward };
        return *static_cast<Quaternionf*>(mono_object_unbox(mono_runtime_invoke(look, nullptr, arguments, nullptr)));
    };
    // Parallel to the default up vector: the engine's look rotation fails.
    const Vector3f forwards[] = { Vector3f(0, 3, 0), Vector3f(0, -0.5F, 0) };
    for (const Vector3f& forward : forwards)
    {
        // Turns the z axis by the result and expects the normalised forward: (0, 3, 0) gives (0,
        // 1, 0) and (0, -0.5, 0) gives (0, -1, 0). The roll about that direction is not checked.
        Vector3f turned = RotateVectorByQuat(lookRotation(forward), Vector3f(0, 0, 1));
        EXPECT_NEAR(0.0F, Magnitude(turned - forward / Magnitude(forward)), 1e-5F) << forward.y;
    }
    // The parallel case is handled silently; only a forward that is too short may write to the
    // log.
    EXPECT_TRUE(CapturedLog().empty());

    // The second vector is not zero, but its length of 0.000009 is still treated as such. Each
    // gives the identity and exactly one entry.
    for (const Vector3f& tiny : { Vector3f(0, 0, 0), Vector3f(0, 0.000009F, 0) })
    {
        ClearCaptured();
        Quaternionf rotation = lookRotation(tiny);
        EXPECT_EQ(Quaternionf::identity(), rotation);
        ASSERT_EQ(1u, CapturedLog().size());
        EXPECT_EQ(0u, CapturedLog()[0].message.find("Look rotation viewing vector is zero"));
        // An ordinary log mode, not an error or a warning, together with a fixed native file and
        // line instead of the script's.
        EXPECT_EQ(kLog, CapturedLog()[0].mode);
        EXPECT_EQ("Math", CapturedLog()[0].file);
        EXPECT_EQ(53, CapturedLog()[0].line);
    }
}

TEST_F(BindingTest, PlayerPreferences)
{
    EXPECT_EQ("", Case("Preferences"));
}

TEST_F(BindingTest, ValueTypeTables)
{
    for (const char* name : { "Scalars", "Vectors", "Rotations", "RectsRaysPlanes", "BoundsAndColors" })
        EXPECT_EQ("", CallFixtureForString("MathCases", name)) << name;
}

TEST_F(BindingTest, DestroyStopsBehavioursAndDestroysInTheDelayedCalls)
{
    MonoObject* wrapper = CallFixture("Cases", "MakeMarked");
    ASSERT_NE(nullptr, wrapper);
    // Read before the destruction, because the check at the end can ask for the object by ID when
    // no pointer to it is valid any more.
    int id = AsWrapper(wrapper)->instanceID;
    void* arguments[] = { wrapper };
    EXPECT_EQ("", CallFixtureForString("Cases", "DestroyStopsBehavioursAtOnce", arguments));
    // The script's destroy call has returned, but the native object still exists. It goes when the
    // delayed calls run, so code later in the same frame can still reach it.
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    GetDelayedCallManager().Update(0xFF);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(BindingTest, SearchesActivationAndFlags)
{
    EXPECT_EQ("", Case("SearchesActivationAndFlags"));
}

TEST_F(BindingTest, AComponentWithoutGameObjectHasNoneAndRaisesForItsSiblings)
{
    // Produced directly and not through a game object, which leaves a component without an owner.
    // Reset gives it default values, as no loading does so here.
    Transform* detached = static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    detached->Reset();
    void* arguments[] = { ObjectToManagedWrapper(detached) };
    EXPECT_EQ("", CallFixtureForString("Cases", "DetachedComponent", arguments));
    DestroyObjectWithComponents(detached);
}

// Wrappers made by hand: only the instance ID is set, the cached pointer is not.
TEST_F(BindingTest, AWrapperWithoutPointerIsResolvedByInstanceIDAndClass)
{
    GameObject& go = CreateGameObjectWithComponents("Resolved", "Transform", nullptr);
    go.GetTransform().SetPosition(Vector3f(7, 8, 9));
    MonoClass* transformClass = ManagedClassForClassID(ClassID(Transform));
    MonoObject* byID = mono_object_new(mono_domain_get(), transformClass);
    // ID and class agree here, so the lookup has to find the transform, whose unusual position (7,
    // 8, 9) lets the script recognise it.
    AsWrapper(byID)->instanceID = go.GetTransform().GetInstanceID();
    MonoObject* foreign = mono_object_new(mono_domain_get(), transformClass);
    // The ID exists but belongs to the game object, while the wrapper's class is Transform. A
    // lookup by ID alone would hand back an object of the wrong type.
    AsWrapper(foreign)->instanceID = go.GetInstanceID();
    void* arguments[] = { byID, foreign };
    EXPECT_EQ("", CallFixtureForString("Cases", "WrapperWithoutPointer", arguments));
    DestroyObjectWithComponents(&go);
}

TEST_F(BindingTest, TextAssetTextEndsAtTheFirstZeroByteWhileItsBytesKeepEverything)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    // The explicit length of 5 is needed: built from the literal alone, the string would end at
    // the zero byte and hold just "ab".
    asset->SetScriptText(std::string("ab\0cd", 5), true);
    void* arguments[] = { ObjectToManagedWrapper(asset) };
    // The text stops after "ab", while the byte count of 5 still includes the zero and the two
    // characters behind it.
    EXPECT_EQ("ab|5|ab", CallFixtureForString("Cases", "TextOfAsset", arguments));
    DestroyObjectWithComponents(asset);
}

TEST_F(BindingTest, TheLogWriterPrintsEachFragmentToTheConsole)
{
    CallFixture("Cases", "WriteThroughTheLogWriter");
    // Each write arrives as an entry of its own, with its trailing space kept and neither joined
    // to the next nor ended by a newline.
    ASSERT_EQ(2u, CapturedConsole().size());
    EXPECT_EQ("written ", CapturedConsole()[0]);
    EXPECT_EQ("!", CapturedConsole()[1]);
}

TEST_F(BindingTest, ACoroutineStoppedByNameRunsNoFurtherStep)
{
    MonoObject* ticker = CallFixture("Cases", "StartTicking");
    ASSERT_NE(nullptr, ticker);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(ScriptingWrapperToObject(ticker));
    EXPECT_FALSE(behaviour->GetUseGUILayout());
    void* arguments[] = { ticker };
    auto ticks = [&] { return *static_cast<int*>(mono_object_unbox(CallFixture("Cases", "Ticks", arguments))); };
    // One frame in the order the engine needs: the clock moves, UpdateClocks takes over the new
    // time, and then the calls due by that time run. Without UpdateClocks the coroutine would
    // still see the old time.
    auto nextFrame = [] {
        AdvanceTestClock(0.5);
        GetTimeManager().UpdateClocks();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    };
    // The count is already 1 before any frame, because a started coroutine runs to its first yield
    // at once. One frame makes it 2, and after the stop a further frame leaves it there.
    EXPECT_EQ(1, ticks());
    nextFrame();
    EXPECT_EQ(2, ticks());
    CallFixture("Cases", "StopTicking", arguments);
    nextFrame();
    EXPECT_EQ(2, ticks());
    DestroyObjectWithComponents(behaviour->GetGameObjectPtr());
}

// The one-call restart against the stop and start it replaces, from idle and running, several
// times in a frame and in none; the stopped record goes at once, as no handle holds it.
TEST_F(BindingTest, ARestartByNameStepsAsAStopAndAStartDoAndKeepsNoStoppedRecord)
{
    MonoObject* restarted = CallFixture("Cases", "NewTicker");
    MonoObject* paired = CallFixture("Cases", "NewTicker");
    ASSERT_NE(nullptr, restarted);
    ASSERT_NE(nullptr, paired);
    auto ticks = [](MonoObject* ticker) {
        void* arguments[] = { ticker };
        return *static_cast<int*>(mono_object_unbox(CallFixture("Cases", "Ticks", arguments)));
    };
    // Follows whether the restarted ticker already has a coroutine, which decides how many records
    // its next restart may add.
    bool running = false;
    // The first 1 restarts from idle and later ones from running. The zeros are frames without a
    // restart, which show that the coroutine left in place goes on stepping like the paired one.
    for (int restarts : { 1, 0, 2, 1, 3, 0 })
    {
        for (int i = 0; i < restarts; ++i)
        {
            // Taken anew before each restart, since the paired ticker's stop and start may change
            // the total in between.
            int liveBefore = Coroutine::CountLiveRecords();
            void* restartArguments[] = { restarted };
            CallFixture("Cases", "RestartTicking", restartArguments);
            // The very first restart adds one record. Each later one removes the stopped record
            // and adds a new one, so the total stays the same; a record that lingered would make
            // it one higher.
            EXPECT_EQ(liveBefore + (running ? 0 : 1), Coroutine::CountLiveRecords()) << "restart " << i << " of " << restarts;
            running = true;
            void* pairArguments[] = { paired };
            CallFixture("Cases", "StopAndStartTicking", pairArguments);
        }
        // Compared before the frame as well, because a restart runs the first step at once: the
        // counts must agree by then and not just after the next update.
        EXPECT_EQ(ticks(paired), ticks(restarted)) << restarts << " restarts";
        // Both tickers go through the same frame, so a difference in their counts can come only
        // from the way they were restarted.
        AdvanceTestClock(0.5);
        GetTimeManager().UpdateClocks();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
        EXPECT_EQ(ticks(paired), ticks(restarted)) << "the frame after " << restarts << " restarts";
    }
    // Destroys both game objects, so that neither ticker goes on stepping or adds to the live
    // records in a later test.
    DestroyObjectWithComponents(static_cast<MonoBehaviour*>(ScriptingWrapperToObject(restarted))->GetGameObjectPtr());
    DestroyObjectWithComponents(static_cast<MonoBehaviour*>(ScriptingWrapperToObject(paired))->GetGameObjectPtr());
}
