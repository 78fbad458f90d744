/*
 * Exercises an already started Mono runtime through its C API and the engine's wrappers for
 * loading, strings, exceptions, calls and threads. Startup can't be repeated inside a test, so its
 * results are read from records kept at that time: the startup console and the startup report.
 * Tests on the fixture begin with emptied captures, then call into the ScriptFixtures classes and
 * inspect the return value and the captured log. The thread attach and suspend tests use no
 * fixture and depend on strict ordering between threads instead. All of them share one process and
 * one runtime, so a test that changes manager state has to put it back.
 */
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Mono/tests/WaitingThreads.h"

namespace
{
// Searches entry by entry, so a text that spans two console entries is not found. The callers
// include the closing newline where they mean the end of a message.
bool StartupConsoleContains(const std::string& text)
{
    for (const std::string& line : StartupConsole())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

MonoClass* ProbeClass()
{
    return mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Probe");
}

// The count of -1 matches a method with any number of parameters, so probe methods need distinct
// names to be found reliably. In the argument array a value type is passed as a pointer to its
// value, and a string or other object as the reference itself.
MonoObject* CallProbe(const char* name, void** arguments)
{
    MonoMethod* method = mono_class_get_method_from_name(ProbeClass(), name, -1);
    return CallStaticMonoMethod(method, arguments);
}

class MonoRuntimeTest : public testing::Test
{
protected:
    // Tests that expect exactly one log entry, or none, rely on starting from empty captures. The
    // startup records survive this call, which is why they are separate from the captured console
    // and log.
    void SetUp() override { ClearCaptured(); }
};
}

TEST_F(MonoRuntimeTest, StartsTheRootDomainWithTheMonoPaths)
{
    EXPECT_STREQ("Orvex Root Domain", mono_domain_get_friendly_name(mono_get_root_domain()));
    EXPECT_TRUE(StartupConsoleContains("Mono path[0] = '" + TestManagedFolder() + "'\n"));
    // An assertion that stops the test, since the next line indexes element 0.
    ASSERT_EQ(1u, GetMonoPaths().size());
    EXPECT_EQ(TestManagedFolder(), GetMonoPaths()[0]);
}

TEST_F(MonoRuntimeTest, LoadsTheListedAssembliesFromDataManaged)
{
    EXPECT_TRUE(StartupConsoleContains("Loading " + TestManagedFolder() + "/OrvexEngine.dll into Orvex Child Domain\n"));
    EXPECT_TRUE(StartupConsoleContains("Loading " + TestManagedFolder() + "/OrvexRuntimeScripts.dll into Orvex Child Domain\n"));
    EXPECT_FALSE(StartupConsoleContains("OrvexEditorOnly"));
    MonoManager& manager = GetMonoManager();
    EXPECT_NE(nullptr, manager.GetEngineImage());
    // The editor assembly keeps its slot in the list but has no image, so the script assemblies
    // after it keep their indices.
    EXPECT_EQ(nullptr, manager.GetScriptImage(MonoManager::kEditorAssembly));
    EXPECT_EQ(MonoManager::kFirstScriptAssembly, manager.GetAssemblyIndexFromImage(TestScriptImage()));
    // The core library is loaded in the runtime but is not one of the manager's own assemblies,
    // and such an image maps to -1.
    EXPECT_EQ(-1, manager.GetAssemblyIndexFromImage(mono_get_corlib()));
}

TEST_F(MonoRuntimeTest, AvailableMaskSkipsTheEditorEntryAndAbsentFiles)
{
    MonoManager& manager = GetMonoManager();
    // A copy of the list, because GetAssemblyNames hands out the manager's own vector and the
    // lines below edit it in place.
    std::vector<std::string> saved = manager.GetAssemblyNames();
    manager.GetAssemblyNames().push_back("OrvexAbsent.dll");
    // 0x5 has bits 0 and 2 set. Bit 1 is the editor entry and bit 3 the absent file just added,
    // and both stay clear.
    EXPECT_EQ(0x5u, manager.GetAvailableAssemblyMask());
    // Names past the 32 bits of the mask stay out of it rather than wrapping onto low bits.
    while (manager.GetAssemblyNames().size() < 40)
        manager.GetAssemblyNames().push_back(saved[MonoManager::kFirstScriptAssembly]);
    // The expected value is 0xFFFFFFF5: bits 1 and 3 are clear as before, and bits 4 to 31 stand
    // for the repeated script assembly, whose file exists. Entries 32 to 39 have no bit.
    EXPECT_EQ(0xFFFFFFFDu & ~0x8u, manager.GetAvailableAssemblyMask());
    // Later tests use the same manager, so the list must be restored. The checks above are
    // EXPECTs, which carry on after a failure and so still reach this line.
    manager.GetAssemblyNames() = saved;
}

TEST_F(MonoRuntimeTest, AFailedListedAssemblyIsReportedAndAMissingEngineGivesNoTables)
{
    // The two failing loads were run during startup with results stored in the report, so the
    // manager used by the other tests is not disturbed here.
    const StartupReport& report = GetStartupReport();
    EXPECT_EQ(MonoManager::kReloadSomeAssemblyFailed, report.absentScriptResult);
    ASSERT_FALSE(report.absentScriptEntries.empty());
    const CapturedLogEntry& entry = report.absentScriptEntries[0];
    // A find result of 0 means the message starts with this text; more may follow it.
    EXPECT_EQ(0u, entry.message.find("Loading script assembly \"Managed/OrvexAbsent.dll\" failed!\n"));
    EXPECT_EQ(68, entry.mode);
    EXPECT_EQ(report.absentScriptManagerID, entry.identifier);

    EXPECT_EQ(MonoManager::kReloadNoEngineAssembly, report.absentEngineResult);
    EXPECT_TRUE(report.absentEngineTableEmpty);
}

TEST_F(MonoRuntimeTest, CommonClassTableFindsTheEngineRowsAndReportsMissingOnes)
{
    const CoreManagedClassTable& table = GetMonoManager().GetCommonClasses();
    EXPECT_EQ(table.monoBehaviour, GetMonoManager().GetBuiltinEngineClass("MonoBehaviour"));
    EXPECT_NE(nullptr, table.scriptableObject);
    EXPECT_NE(nullptr, table.engineObject);
    EXPECT_NE(nullptr, table.invokeMember);
    EXPECT_NE(nullptr, table.extractStringFromExceptionInternal);
    EXPECT_EQ(mono_get_enum_class(), table.enumClass);
    // The runtime keeps one class per element type and rank, so comparing pointers is enough to
    // tell that the row holds float[].
    EXPECT_EQ(mono_array_class_get(mono_get_single_class(), 1), table.floatArray);
    EXPECT_EQ(nullptr, table.unused36);
    EXPECT_EQ(table.event, table.eventForGUI);

    // Reads the log saved in the startup report, since SetUp has already emptied the captured one.
    bool reported = false;
    for (const CapturedLogEntry& entry : GetStartupReport().log)
        if (entry.message.find("Mono Class GUIStyle couldn't be found! This might lead to random crashes later on!\n") == 0)
            reported = true;
    // Until the managed API has the class, its row is reported; afterwards it is filled.
    EXPECT_TRUE(reported || table.guiStyle != nullptr);
}

TEST_F(MonoRuntimeTest, StringsConvertBothWaysOnTheFastAndTheSlowPath)
{
    // The lengths 256 and 257 differ by one so that both sides of a limit at 256 are covered. The
    // last case has 300 ASCII characters and one three-byte character, 303 bytes but 301 UTF-16
    // units, so a conversion that mixes up the two counts fails. The literal is split before its
    // final "e" because a hex escape would otherwise take that letter as another digit.
    const std::string cases[] = { "", "plain", std::string(256, 'a'), std::string(257, 'b'), "gr\xC3\xBC\xC3\x9F" "e",
                                  std::string(300, 'x') + "\xE2\x82\xAC" };
    for (const std::string& text : cases)
    {
        MonoString* managed = MonoStringNew(text.c_str());
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(text, MonoStringToCpp(managed));
        // Compares with a string built by the runtime itself; the round trip alone would miss two
        // conversions that are wrong in matching ways.
        EXPECT_TRUE(mono_string_equal(mono_string_new_wrapper(text.c_str()), managed)) << text;
    }
    // A null managed string reads as empty text, so callers need no null check of their own.
    EXPECT_EQ("", MonoStringToCpp(nullptr));
    // The bytes FF and FE cannot occur in UTF-8. The result is then an empty managed string,
    // neither null nor a partly converted one.
    MonoString* invalid = MonoStringNew("\xFF\xFE broken");
    ASSERT_NE(nullptr, invalid);
    EXPECT_EQ(0, mono_string_length(invalid));
}

namespace
{
// Held outside NativeRaise because the raisers leave that function through the runtime's
// unwinding, which does not run C++ destructors. A local std::string would never be released.
std::string gRaiseText;

// Runs as the native body of a managed method, so the exception surfaces in the managed code that
// called it. The cases have no break because a raiser does not return; one that did would fall
// into the next case.
void NativeRaise(int kind, MonoString* text)
{
    gRaiseText = MonoStringToCpp(text);
    // The message "fixed" has no conversion specifiers, so an empty argument list is enough for
    // it.
    va_list none {};
    switch (kind)
    {
    case 0: RaiseNullExceptionObject();
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    case 1: RaiseNullException("%s", gRaiseText.c_str());
    case 2: RaiseOutOfRangeException("%s", gRaiseText.c_str());
    case 3: RaiseSecurityException("%s", gRaiseText.c_str());
    case 4: RaiseOrvexException("%s", gRaiseText.c_str());
    default: RaiseSystemException("InvalidOperationException", "fixed", none);
    }
}

// Makes a round trip: native code calls the managed probe, the probe reaches NativeRaise, and what
// it caught comes back as the exception's type name, a bar and the message. The kind is passed by
// address and the string as a reference.
std::string CatchRaised(int kind, const std::string& text)
{
    // The internal call has to be registered before managed code first calls it, and once is
    // enough for the process.
    static bool registered = false;
    if (!registered)
        mono_add_internal_call("ScriptFixtures.Natives::Raise", reinterpret_cast<const void*>(NativeRaise));
    registered = true;
    void* arguments[] = { &kind, MonoStringNew(text.c_str()) };
    return MonoStringToCpp(reinterpret_cast<MonoString*>(CallProbe("CatchRaised", arguments)));
}
}

TEST_F(MonoRuntimeTest, RaisersThrowTheirExceptionIntoTheManagedCaller)
{
#if ORVEX_SANITIZE
    // GTEST_SKIP returns from the test, so nothing below it runs in a sanitizer build.
    GTEST_SKIP() << "the runtime's unwinding through native frames trips the address sanitizer";
#endif
    struct Case { int kind; const char* expected; };
    // Kind 0 carries no message, so nothing follows the bar. Kind 5 reaches the default branch,
    // which ignores the text passed in and raises with its own "fixed".
    const Case cases[] = {
        { 0, "System.NullReferenceException|" },
        { 1, "System.NullReferenceException|gone" },
        { 2, "System.IndexOutOfRangeException|gone" },
        { 3, "System.Security.SecurityException|gone" },
        { 4, "OrvexEngine.OrvexException|gone" },
        { 5, "System.InvalidOperationException|fixed" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CatchRaised(c.kind, "gone")) << c.kind;
}

TEST_F(MonoRuntimeTest, RaiserMessagesAreCutToTheirBuffer)
{
#if ORVEX_SANITIZE
    GTEST_SKIP() << "the runtime's unwinding through native frames trips the address sanitizer";
#endif
    // Of the 6000 characters 5119 survive, which fits a buffer of 5120 bytes with one kept for the
    // terminating zero. The surplus is dropped without an error.
    std::string result = CatchRaised(1, std::string(6000, 'm'));
    EXPECT_EQ("System.NullReferenceException|" + std::string(5119, 'm'), result);
}

TEST_F(MonoRuntimeTest, ManagedExceptionsReachTheLogWithTheirStackTrace)
{
    // A managed exception does not pass through the native caller: the call returns null and the
    // exception becomes a log entry.
    EXPECT_EQ(nullptr, CallProbe("Throw", nullptr));
    ASSERT_EQ(1u, CapturedLog().size());
    const CapturedLogEntry& entry = CapturedLog()[0];
    EXPECT_EQ(0x20104, entry.mode);
    EXPECT_EQ(0, entry.message.find("InvalidOperationException: broken on purpose"));
    // Without debug information the runtime names the assembly's module in place of a file;
    // the frames keep that location, and the entry takes it from the first frame.
    const size_t nested = entry.message.find("ScriptFixtures.Probe.Nested () (at <");
    ASSERT_NE(std::string::npos, nested) << entry.message;
    EXPECT_NE(std::string::npos, entry.message.find("ScriptFixtures.Probe.Throw () (at <")) << entry.message;
    // The searched text ends in "(at <", while the length added here stops before the "<". The
    // location therefore begins with that bracket and runs to the next closing parenthesis.
    const size_t module = nested + std::string("ScriptFixtures.Probe.Nested () (at ").size();
    const std::string location = entry.message.substr(module, entry.message.find(')', module) - module);
    EXPECT_EQ(location, entry.file + ":0");
    EXPECT_EQ(0, entry.line);
}

TEST(StacktraceFrames, FileAndLineComeFromTheFirstProjectFrame)
{
    // Absolute paths below this folder count as the project's own, as do relative ones such as
    // Assets/Script.
    const std::string base = TestBundlePath() + "/Data";
    struct Case { std::string trace; std::string file; int line; };
    const Case cases[] = {
        { "A:B () (at /elsewhere/Lib.cs:10)\nC:D () (at /elsewhere/More.cs:11)\nE:F () (at Assets/Script:42)\n",
          "Assets/Script", 42 },
        { "A:B () (at " + base + "/Own.cs:10)\nE:F () (at Assets/Script:42)\n", base + "/Own.cs", 10 },
        { "A:B () (at /elsewhere/Lib.cs:10)\nC:D () (at /elsewhere/More.cs:11)\n", "/elsewhere/Lib.cs", 10 },
        { "A:B () (at C:\\win\\Path.cs:7)\n", "C", 0 },
        { "A:B ()\nC:D ()\n", "", -1 },
    };
    for (const Case& c : cases)
    {
        std::string file;
        int line = -1;
        ExtractFileAndLineFromStacktrace(c.trace, line, file);
        EXPECT_EQ(c.file, file) << c.trace;
        EXPECT_EQ(c.line, line) << c.trace;
    }
}

TEST_F(MonoRuntimeTest, RuntimeTracesLoseWrapperFramesAndGetTheFrameLocationForm)
{
    // Four frames go in and three come out. The wrapper frame disappears, the bracketed offset is
    // dropped, and "in file:line" becomes "(at file:line)". An unknown file name leaves the frame
    // without any location.
    const std::string raw =
        "  at (wrapper runtime-invoke) object.runtime_invoke_void (object,intptr,intptr,intptr) <0x00000>\n"
        "  at Game.Player.Update () [0x00010] in /project/Assets/Player.cs:12 \n"
        "  at Game.Helper.Run (int) [0x00000] in <filename unknown>:0 \n"
        "  at Game.G () [0x00000] in <a1b2c3>:0 \n";
    // A module named in place of a file keeps its location, as any other file does.
    EXPECT_EQ("Game.Player.Update () (at /project/Assets/Player.cs:12)\n"
              "Game.Helper.Run (int)\n"
              "Game.G () (at <a1b2c3>:0)\n",
              CallPostprocessStacktrace(raw.c_str()));
}

// The cleaning keeps what its steps leave (a span removed at the line's end keeps the space
// before it), and a run of engine or reflective-invocation frames, in either form, keeps only
// its last frame, cut before its location.
TEST_F(MonoRuntimeTest, RuntimeTracesKeepTheirLineEndsAndCollapseInternalFrames)
{
    // In the second row both Debug frames form one run, so only Log(Object) remains, without its
    // location. In the fourth row the run goes from InternalInvoke to SendMessage and again leaves
    // its last frame, but there, in the "at ... in" form, the location is still present in the
    // result. Frames of the game's own code end a run and are kept.
    const struct
    {
        const char* raw;
        const char* cleaned;
    } cases[] = {
        { "  at Game.G () [0x0001]\n", "Game.G () \n" },
        { "OrvexEngine.Debug:Internal_Log(Int32, String, Object)\nOrvexEngine.Debug:Log(Object) (at /api/Debug.cs:5)\n"
          "Game.Player:Update() (at /elsewhere/Player.cs:12)\n",
          "OrvexEngine.Debug:Log(Object)\nGame.Player:Update() (at /elsewhere/Player.cs:12)\n" },
        { "System.Reflection.MonoMethod:InternalInvoke(Object, Object[]) (at /lib/M.cs:1)\nSystem.RuntimeType:InvokeMember(String) (at /lib/R.cs:2)\n"
          "OrvexEngine.SetupCoroutine:InvokeMember(Object, String, Object) (at /api/S.cs:3)\nGame.Pet:Begin()\n",
          "OrvexEngine.SetupCoroutine:InvokeMember(Object, String, Object)\nGame.Pet:Begin()\n" },
        { "  at Game.Pet.Feed () [0x00000] in <m>:0 \n  at System.Reflection.MonoMethod.InternalInvoke (object,object[]) [0x00000] in <m>:0 \n"
          "  at System.Reflection.MethodBase.Invoke (object) [0x00000] in <m>:0 \n  at Mono.Runtime.Run () [0x00000] in <m>:0 \n"
          "  at OrvexEngine.GameObject.SendMessage (string) [0x00000] in <m>:0 \n  at Game.Hub.Update () [0x00000] in <m>:0 \n",
          "Game.Pet.Feed () (at <m>:0)\nOrvexEngine.GameObject.SendMessage (string) (at <m>:0)\nGame.Hub.Update () (at <m>:0)\n" },
        // Neither the support namespace nor other class-library frames are filtered.
        { "OrvexEngineSupport.Rules:Check() (at /api/R.cs:1)\nSystem.Collections.Hashtable:get_Item(Object) (at /lib/H.cs:2)\nGame.A:B()\n",
          "OrvexEngineSupport.Rules:Check() (at /api/R.cs:1)\nSystem.Collections.Hashtable:get_Item(Object) (at /lib/H.cs:2)\nGame.A:B()\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cleaned, CallPostprocessStacktrace(c.raw)) << c.raw;
}

TEST_F(MonoRuntimeTest, CallsPassFittingArgumentsAndConvertTheRestByReflection)
{
    MonoClass* receiverClass = mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Receiver");
    MonoObject* receiver = mono_object_new(mono_domain_get(), receiverClass);
    // mono_object_new only allocates; this runs the default constructor.
    mono_runtime_object_init(receiver);
    MonoMethod* take = mono_class_get_method_from_name(receiverClass, "TakeFloat", 1);
    MonoClassField* received = mono_class_get_field_from_name(receiverClass, "received");

    float f = 2.5f;
    // The boxed float already fits the parameter, so it can be passed on unchanged.
    CallMonoMethod(nullptr, receiver, take, mono_value_box(mono_domain_get(), mono_get_single_class(), &f), 0);
    float value = 0;
    mono_field_get_value(receiver, received, &value);
    EXPECT_EQ(2.5f, value);

    int three = 3;
    // A boxed int does not fit a float parameter. It is converted on the way, so 3 arrives as
    // 3.0f, and the empty log below shows that neither call was reported as an error.
    CallMonoMethodByName(receiver, "TakeFloat", mono_value_box(mono_domain_get(), mono_get_int32_class(), &three), 0);
    mono_field_get_value(receiver, received, &value);
    EXPECT_EQ(3.0f, value);
    EXPECT_TRUE(CapturedLog().empty());

    // Leaving out a required argument is refused with a log entry instead of a call. The 7 is the
    // instance ID, which the entry must carry so that the message can be tied to its object.
    EXPECT_EQ(nullptr, CallMonoMethod(nullptr, receiver, take, nullptr, 7));
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ("Failed to call function TakeFloat of class Receiver\n"
              "Calling function TakeFloat with no parameters but the function requires 1.\n",
              CapturedLog()[0].message);
    EXPECT_EQ(7, CapturedLog()[0].instanceID);

    ClearCaptured();
    MonoMethod* twice = mono_class_get_method_from_name(ProbeClass(), "Twice", 1);
    // With neither an argument nor a receiver, the missing receiver is what gets reported.
    EXPECT_EQ(nullptr, CallMonoMethod(nullptr, nullptr, twice, nullptr, 0));
    EXPECT_TRUE(CapturedLogContains("Failed to call function Twice because the class was null"));
}

TEST_F(MonoRuntimeTest, StaticCallsByNameReportMissingMethods)
{
    int x = 21;
    void* arguments[] = { &x };
    // The int result comes back boxed, so it is checked for null and then unboxed: 21 doubled is
    // 42.
    MonoObject* result = CallStaticMonoMethodByName(ProbeClass(), "Twice", arguments);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(42, *static_cast<int*>(mono_object_unbox(result)));

    EXPECT_EQ(nullptr, CallStaticMonoMethodByName(ProbeClass(), "Absent", arguments));
    EXPECT_TRUE(CapturedLogContains("Couldn't call method Absent in class Probe because it wasn't found."));
    // The lookup by engine class name words its message differently from the one above, without
    // naming the class.
    EXPECT_EQ(nullptr, CallStaticMonoMethodInEngineClass("StackTraceUtility", "Absent", nullptr));
    EXPECT_TRUE(CapturedLogContains("Couldn't call method Absent because the method Absent couldn't be found."));
}

TEST_F(MonoRuntimeTest, AssemblyQueryAcceptsOnlyTheMonoPaths)
{
    EXPECT_TRUE(AssemblyLoadHook((TestManagedFolder() + "/System.dll").c_str()));
    // A file in a subfolder of a Mono path is refused: the folder has to match itself, not merely
    // be a prefix.
    EXPECT_FALSE(AssemblyLoadHook((TestManagedFolder() + "/sub/System.dll").c_str()));
    EXPECT_NE(CapturedConsole().end(),
              std::find(CapturedConsole().begin(), CapturedConsole().end(),
                        "Platform assembly: " + TestManagedFolder() + "/System.dll (this message is harmless)\n"));
}

// Four threads attach and stay attached while a fifth tries, which must be refused. Only then are
// they released, because an early detach would free a slot and let the fifth in.
TEST(MonoThreadAttach, AttachNestsAndTheTableHoldsFourThreads)
{
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::atomic<int> refused { 0 };

    auto holder = [&] {
        void* handle = AttachCurrentThreadToMono(mono_get_root_domain());
        std::unique_lock<std::mutex> lock(mutex);
        if (handle == nullptr)
            refused++;
        // Counted even after a refusal, so that the main thread's wait for four ends and the
        // failure shows up in the refused count instead of as a hang.
        attached++;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        lock.unlock();
        // Detaching is only owed for an attach that succeeded.
        if (handle)
            DetachCurrentThreadFromMono();
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back(holder);
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return attached == 4; });
    }
    // Runs to its end while the four holders are still waiting, so the table is full for the whole
    // attempt.
    std::thread fifth([&] { EXPECT_EQ(nullptr, AttachCurrentThreadToMono(mono_get_root_domain())); });
    fifth.join();
    EXPECT_EQ(0, refused.load());
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();

    // Starts after the holders are joined, so slots are free again. Two attaches need two
    // detaches: after the first the thread is still known to the runtime, the second ends the
    // attachment, and a third has nothing left to undo and returns false.
    std::thread nested([] {
        EXPECT_NE(nullptr, AttachCurrentThreadToMono(mono_get_root_domain()));
        EXPECT_NE(nullptr, AttachCurrentThreadToMono(mono_get_root_domain()));
        EXPECT_TRUE(DetachCurrentThreadFromMono());
        EXPECT_NE(nullptr, mono_thread_current());
        EXPECT_TRUE(DetachCurrentThreadFromMono());
        EXPECT_FALSE(DetachCurrentThreadFromMono());
    });
    nested.join();
}

// The runtime stops threads wherever they are, whatever policy the environment
// names: a thread that waits where the runtime cannot hear of it holds no
// collection up.
TEST(ThreadSuspendPolicy, ACollectionCompletesWhileAnAttachedThreadWaitsOutsideTheEngine)
{
    std::mutex mutex;
    std::condition_variable changed;
    WaitingThreads threads;
    threads.Start([&](const std::atomic<bool>& released) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return released.load(); });
    });
    WaitingThreads::CollectFully();
    {
        // The flag is set under the mutex the waiter uses. Otherwise it could change between the
        // waiter's check and its sleep, and the notification would be lost.
        std::lock_guard<std::mutex> lock(mutex);
        threads.Release();
    }
    changed.notify_all();
    threads.Join();
}

// A thread stopped while it runs native code that calls nothing (it only loads an atomic flag)
// comes back with its signals as open as before: else the next collection, which must stop it
// again, waits for it forever.
TEST(ThreadSuspendPolicy, AThreadStoppedWhileItRunsNativeCodeCanBeStoppedAgain)
{
    // Starts at -1 so that a thread that never stored its count can't pass for one that found no
    // blocked signals.
    std::atomic<int> newlyBlocked{ -1 };
    WaitingThreads threads;
    threads.Start([&](const std::atomic<bool>& released) {
        sigset_t before, after;
        // With a null new set the call only reads the current mask and changes nothing.
        pthread_sigmask(SIG_BLOCK, nullptr, &before);
        while (!released)
        {
        }
        pthread_sigmask(SIG_BLOCK, nullptr, &after);
        int count = 0;
        // Counts signals that are blocked now but were not at the start. Comparing with 1 leaves
        // out numbers for which sigismember reports an error.
        for (int signal = 1; signal < NSIG; ++signal)
            count += sigismember(&after, signal) == 1 && sigismember(&before, signal) == 0;
        newlyBlocked = count;
    });
    // One collection would not show the problem; the second and third have to stop a thread that
    // has been stopped and resumed before.
    for (int collection = 0; collection < 3; ++collection)
        WaitingThreads::CollectFully();
    // The thread's loop ends only once the flag is set and nothing here calls Release, so this
    // relies on Join setting it.
    threads.Join();
    EXPECT_EQ(0, newlyBlocked.load());
}

// The collector holds the runtime's own locks while it stops the others: a thread that waits for
// them at that moment must still be stopped.
TEST(ThreadSuspendPolicy, CollectionsFromTwoThreadsAtOnceComplete)
{
    std::atomic<int> collected{ 0 };
    WaitingThreads threads;
    threads.Start([&](const std::atomic<bool>& released) {
        while (!released)
        {
            mono_gc_collect(0);
            collected++;
        }
    });
    // A deadlock would otherwise hang the run. SIGALRM ends the process by default after 60
    // seconds, and alarm(0) below cancels it.
    alarm(60);
    for (int collection = 0; collection < 200; ++collection)
        mono_gc_collect(0);
    alarm(0);
    threads.Join();
    // Shows that the other thread did collect; without that the 200 collections here would have
    // met no competition.
    EXPECT_GT(collected.load(), 0);
}

TEST_F(MonoRuntimeTest, ManagedObjectModelRulesHoldWithoutTheEngine)
{
    auto text = [](const char* method) { return MonoStringToCpp(reinterpret_cast<MonoString*>(CallProbe(method, nullptr))); };
    // In the result string below, the fourth letter is F because null does not equal handle 1. The
    // eighth and ninth are the comparisons with a string, F for a live handle and T for a zero
    // one.
    EXPECT_EQ("ArgumentException", text("CloneNull"));
    // null==null, null==handle 0, handle 0==null, null!=handle 1, equal handles, different handles,
    // Equals of equal handles, Equals of a string with a live and with a zero handle, hash.
    EXPECT_EQ("TTTFTFTFTT", text("HandleEquality"));
}

// A camera's culling mask reaches managed terrains; what their culling throws is logged.
TEST_F(MonoRuntimeTest, TerrainCullingReachesTheManagedTerrainsEntry)
{
    // The fallback of -100 cannot hide a failing call: if both reads of the counter fail, -100 is
    // compared with -99 and the test still fails.
    auto managedInt = [](const char* method) {
        MonoObject* result = CallStaticMonoMethodInEngineClass("Terrain", method, nullptr);
        return result ? *static_cast<int*>(mono_object_unbox(result)) : -100;
    };
    // The counter lives in the managed class and may already have been raised, so the checks
    // compare against this starting value.
    const int before = managedInt("Calls");
    CullManagedTerrains(0x15);
    EXPECT_EQ(before + 1, managedInt("Calls"));
    EXPECT_EQ(0x15, managedInt("LastMask"));
    EXPECT_TRUE(CapturedLog().empty());

    // The mask -1 has all bits set. The managed entry counts this call and then throws, so the
    // counter moves on by one and the exception ends in the log without reaching this code.
    CullManagedTerrains(-1);
    EXPECT_EQ(before + 2, managedInt("Calls"));
    EXPECT_TRUE(CapturedLogContains("no terrain for every layer"));
}
