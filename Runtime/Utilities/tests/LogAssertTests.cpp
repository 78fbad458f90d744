/*
 * Sends entries through the log sink and checks what arrives at the console, the log callback, the
 * listeners and the entry hook. The fixture's ConsoleCapture collects console writes, while plain
 * functions store what they are handed in file-level variables. The installed functions are shared
 * settings of the sink: TearDown removes the callback, and the test that installs the others
 * removes them itself.
 */
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Threads/Thread.h"
#include "tests/fixtures/ConsoleCapture.h"

namespace
{
struct CallbackRecord
{
    std::string message;
    LogType type;
};
// At file level because the callback is a plain function with no argument for user data. SetUp
// empties it before each fixture test.
std::vector<CallbackRecord> gCallbackRecords;

void RecordingCallback(const std::string& message, const std::string&, LogType type)
{
    gCallbackRecords.push_back({message, type});
}

// Logs from inside the callback, which would recurse without end if the sink passed the inner
// entry on to it.
void ReenteringCallback(const std::string& message, const std::string&, LogType type)
{
    gCallbackRecords.push_back({message, type});
    ErrorString("logged from inside the callback");
}

class LogSinkTest : public ::testing::Test
{
protected:
    void SetUp() override { gCallbackRecords.clear(); }
    void TearDown() override { SetLogCallback(nullptr); }
    ConsoleCapture console;
};
} // namespace

TEST_F(LogSinkTest, EntryWithoutErrorNumberUsesMultiLineForm)
{
    WriteLogEntry("hello", 0, "Runtime/Test/File", 42, kLog, 0, 0);
    ASSERT_EQ(console.writes().size(), 1u);
    // The lone space on the second line follows an empty stack trace; with a trace, it comes after
    // that text.
    EXPECT_EQ(console.writes()[0].text, "hello\n \n(Filename: Runtime/Test/File Line: 42)\n\n");
}

TEST_F(LogSinkTest, EntryWithErrorNumberPrintsIt)
{
    WriteLogEntry("broken", -7, "Runtime/Test/File", 3, kError, 0, 0);
    ASSERT_EQ(console.writes().size(), 1u);
    EXPECT_EQ(console.writes()[0].text, "broken\n \n(Error: -7 Filename: Runtime/Test/File Line: 3)\n\n");
}

TEST_F(LogSinkTest, SingleLineFormsWithoutConsoleStackTrace)
{
    // Null in place of the console stack trace selects the one-line form. The error number is
    // printed only when it is not 0.
    WriteLogEntryPostprocessed("plain", "", nullptr, 0, "F", 1, kLog, 0, 0);
    WriteLogEntryPostprocessed("numbered", "", nullptr, 5, "F", 2, kLog, 0, 0);
    ASSERT_EQ(console.writes().size(), 2u);
    EXPECT_EQ(console.writes()[0].text, "plain (Filename: F Line: 1)\n");
    EXPECT_EQ(console.writes()[1].text, "numbered (Error: 5 Filename: F Line: 2)\n");
}

TEST(LogModes, TypesAndPrintKinds)
{
    // The type and the print kind are derived separately and need not agree: 0x804 is an error by
    // type but prints as a plain log kind.
    struct Case
    {
        int mode;
        LogType type;
        int kind;
    };
    const Case cases[] = {
        {0x20000 | kError, LogType_Exception, kConsolePrintPlain},
        {0x804, LogType_Error, kConsolePrintLog},
        {0x200, LogType_Warning, kConsolePrintWarning},
        {kLog, LogType_Log, kConsolePrintLog},
        {kAssert, LogType_Assert, kConsolePrintAssert},
        {kError, LogType_Error, kConsolePrintPlain},
        {0x8011, LogType_Error, kConsolePrintPlain},
        {0x4400, LogType_Log, kConsolePrintLog},
        {0x4200, LogType_Warning, kConsolePrintWarning},
        {0x4100, LogType_Error, kConsolePrintPlain},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LogModeToLogType(c.mode), c.type) << std::hex << c.mode;
        EXPECT_EQ(LogModeToConsolePrintKind(c.mode), c.kind) << std::hex << c.mode;
    }
}

TEST_F(LogSinkTest, CallbackThatLogsIsNotReentered)
{
    SetLogCallback(ReenteringCallback);
    ErrorString("outer");
    ASSERT_EQ(gCallbackRecords.size(), 1u);
    EXPECT_EQ(gCallbackRecords[0].message, "outer");
    EXPECT_EQ(gCallbackRecords[0].type, LogType_Error);
    // The inner entry is dropped altogether: it reaches neither the callback nor the console.
    ASSERT_EQ(console.writes().size(), 1u);
    EXPECT_EQ(console.writes()[0].text.find("outer"), 0u);

    // The guard is cleared afterwards: the next entry goes through again.
    WarningString(std::string("second"));
    ASSERT_EQ(gCallbackRecords.size(), 2u);
    EXPECT_EQ(gCallbackRecords[1].type, LogType_Warning);
}

TEST_F(LogSinkTest, MainThreadOnlyCallbackSkipsWorkerEntries)
{
    // With false the callback is passed over for entries from other threads, but the console still
    // gets them.
    SetLogCallback(RecordingCallback, false);
    Thread worker;
    worker.Run([](void*) -> void* { LogString("from worker"); return nullptr; }, nullptr);
    // The records have no lock, so the worker has to be finished before they are read.
    worker.WaitForExit();
    EXPECT_TRUE(gCallbackRecords.empty());
    ASSERT_EQ(console.writes().size(), 1u);
    EXPECT_EQ(console.writes()[0].text.find("from worker"), 0u);

    SetLogCallback(RecordingCallback, true);
    Thread second;
    second.Run([](void*) -> void* { LogString("from worker"); return nullptr; }, nullptr);
    second.WaitForExit();
    ASSERT_EQ(gCallbackRecords.size(), 1u);
    EXPECT_EQ(gCallbackRecords[0].type, LogType_Log);
}

TEST_F(LogSinkTest, PrintToConsoleLinesSkipsEmptyLines)
{
    // Each printed line gets its own "\n", including the final "b", which had none; the two empty
    // lines produce no write.
    PrintToConsoleLines("\r\na\n\nb");
    ASSERT_EQ(console.writes().size(), 2u);
    EXPECT_EQ(console.writes()[0].text, "a\n");
    EXPECT_EQ(console.writes()[1].text, "b\n");
    EXPECT_EQ(console.writes()[0].kind, kConsolePrintDirect);
}

namespace
{
std::vector<std::string> gListened;
std::string gHookedEntry;
int gHookedIdentifier = 0;

// Replaces both traces, the file and the line through the references. The file pointer is set to a
// string literal, so it stays valid after the return.
void Preprocess(const char*, std::string& callbackTrace, std::string& consoleTrace, int, const char*& file, int& line, int, int)
{
    callbackTrace = "callback trace";
    consoleTrace = "console trace";
    file = "Rewritten/File";
    line = 99;
}

void Listen(LogType, const char* format, va_list args)
{
    char buffer[256];
    vsnprintf(buffer, sizeof(buffer), format, args);
    gListened.push_back(buffer);
}

// Keeps only the latest entry, so after two entries the checks see the second one, with identifier
// 0 and not 77.
void Hook(const char* entry, int, const char*, int, int, int, int identifier)
{
    gHookedEntry = entry;
    gHookedIdentifier = identifier;
}
} // namespace

TEST_F(LogSinkTest, PreprocessorListenersAndEntryHook)
{
    // SetUp clears only the callback records, so this list is emptied here.
    gListened.clear();
    SetLogMessagePreprocessor(Preprocess);
    AddLogListener(Listen);
    SetLogEntryHook(Hook);
    WriteLogEntry("message", 12, "Original", 1, kError, 0, 77);
    WriteLogEntry("second", 0, "Original", 1, kLog, 0, 0);
    // Everything is removed before the checks, so a failing ASSERT cannot leave it installed for
    // later tests. The extra entry afterwards shows that the listeners and the hook are really
    // gone.
    SetLogMessagePreprocessor(nullptr);
    SetLogEntryHook(nullptr);
    ClearLogListeners();
    WriteLogEntry("after clearing", 0, "F", 1, kLog, 0, 0);

    ASSERT_GE(console.writes().size(), 1u);
    EXPECT_EQ(console.writes()[0].text, "message\nconsole trace \n(Error: 12 Filename: Rewritten/File Line: 99)\n\n");
    ASSERT_EQ(gListened.size(), 2u);
    // Listeners get the error number, but neither a trace nor the file and line.
    EXPECT_EQ(gListened[0], "message (Error: 12)\n\n");
    EXPECT_EQ(gListened[1], "second\n\n");
    // The hook receives the callback trace, while the console write above carries the console
    // trace.
    EXPECT_EQ(gHookedEntry, "second\ncallback trace");
    EXPECT_EQ(gHookedIdentifier, 0);
}

TEST_F(LogSinkTest, MacrosNameTheirSourceFromTheRoot)
{
    // Has to stay directly above the logging call, because __LINE__ + 1 stands for the line that
    // follows.
    const int line = __LINE__ + 1;
    ErrorStringInstanceID(std::string("with id"), 5);
    Assert(1 + 1 == 3);
    AssertMsg(false, "custom assert");
    Assert(true);
    // Two failing assertions and one error make three writes; Assert(true) writes nothing. A
    // failed Assert logs and lets execution continue.
    ASSERT_EQ(console.writes().size(), 3u);
    EXPECT_EQ(console.writes()[0].text,
              "with id\n \n(Filename: Runtime/Utilities/tests/LogAssertTests.cpp Line: " + std::to_string(line) + ")\n\n");
    EXPECT_EQ(console.writes()[1].text.find("Assertion failed on expression: '1 + 1 == 3'\n"), 0u);
    EXPECT_EQ(console.writes()[1].kind, kConsolePrintAssert);
    EXPECT_EQ(console.writes()[2].text.find("custom assert\n"), 0u);
}
