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
std::vector<CallbackRecord> gCallbackRecords;

void RecordingCallback(const std::string& message, const std::string&, LogType type)
{
    gCallbackRecords.push_back({message, type});
}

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
    WriteLogEntryPostprocessed("plain", "", nullptr, 0, "F", 1, kLog, 0, 0);
    WriteLogEntryPostprocessed("numbered", "", nullptr, 5, "F", 2, kLog, 0, 0);
    ASSERT_EQ(console.writes().size(), 2u);
    EXPECT_EQ(console.writes()[0].text, "plain (Filename: F Line: 1)\n");
    EXPECT_EQ(console.writes()[1].text, "numbered (Error: 5 Filename: F Line: 2)\n");
}

TEST(LogModes, TypesAndPrintKinds)
{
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
    ASSERT_EQ(console.writes().size(), 1u);
    EXPECT_EQ(console.writes()[0].text.find("outer"), 0u);

    // The guard is cleared afterwards: the next entry goes through again.
    WarningString(std::string("second"));
    ASSERT_EQ(gCallbackRecords.size(), 2u);
    EXPECT_EQ(gCallbackRecords[1].type, LogType_Warning);
}

TEST_F(LogSinkTest, MainThreadOnlyCallbackSkipsWorkerEntries)
{
    SetLogCallback(RecordingCallback, false);
    Thread worker;
    worker.Run([](void*) -> void* { LogString("from worker"); return nullptr; }, nullptr);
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
    PrintToConsoleLines("\r\na\n\nb");
    ASSERT_EQ(console.writes().size(), 2u);
    EXPECT_EQ(console.writes()[0].text, "a\n");
    EXPECT_EQ(console.writes()[1].text, "b\n");
    EXPECT_EQ(console.writes()[0].kind, kConsolePrintDirect);
}
