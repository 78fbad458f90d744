/*
 * Checks how messages get their numbers and how a table built from registered handlers decides, by
 * class and message, who receives them. The fixture numbers the identifiers, registers a few
 * handlers for test classes and then builds the table, once per process. The handlers only append
 * to gDeliveries, which is emptied before each test. Since the tests share the built table, one
 * that switches a handler off or changes a global has to put it back.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"

namespace
{
struct Delivery
{
    Object* receiver;
    int messageID;
    int dataType;
    // Tells which handler ran: one registered for a single message or the generic one.
    std::string by;
};
std::vector<Delivery> gDeliveries;

void BaseHandler(Object* receiver, int messageID, MessageData& data)
{
    gDeliveries.push_back({receiver, messageID, data.type, "base"});
}
void ScriptHandler(Object* receiver, int messageID, MessageData& data)
{
    gDeliveries.push_back({receiver, messageID, data.type, "script"});
}
bool gScriptCanHandle = true;
bool ScriptCanHandle(Object*, int, MessageData&) { return gScriptCanHandle; }

class Messages : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureObjectModelInitialized();
        // The set-up can run again when tests are repeated in one process, but the handlers are to
        // be registered and the table built just once.
        static bool built = false;
        if (built)
            return;
        built = true;
        InitializeMessageIdentifiers();
        RegisterMessageHandler(ClassID_TestBase, kOnTransformChanged, BaseHandler, ClassID(int));
        RegisterMessageHandler(ClassID_TestBase, kOnLayersChanged, BaseHandler, 0);
        // A script-like class: the generic handler only.
        RegisterAllMessagesHandler(ClassID_TestLateBase, ScriptHandler, ScriptCanHandle);
        // Parameter 0 means no check; 2 differs from the trigger's 56.
        RegisterMessageHandler(ClassID_TestNamed, kOnTriggerEnter, BaseHandler, 0);
        // Wrong on purpose: the refusal is logged during the build, which is why the capture below
        // starts just before it and its entries are kept for a later test.
        RegisterMessageHandler(ClassID_TestAbstract, kOnTriggerEnter, BaseHandler, ClassID(Component));
        LogCapture log;
        InitializeMessageHandlers();
        buildLog = log.Entries();
    }
    static std::vector<LogCapture::Entry> buildLog;
    void SetUp() override { gDeliveries.clear(); }
};
std::vector<LogCapture::Entry> Messages::buildLog;
}

TEST_F(Messages, NumberingByName)
{
    MessageHandler& handler = GetMessageHandler();
    // Numbers follow the names in sorted order, so a new message shifts the numbers after it, and
    // the values expected here with them.
    EXPECT_EQ(39, handler.GetMessageCount());
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(38, kShiftLightmapIndex.messageID);
    EXPECT_EQ(32, kOnTransformChanged.messageID);
    EXPECT_EQ(2, kOnApplicationPause.messageID);
    EXPECT_EQ(33, kOnTriggerEnter.messageID);
    // A notification has no number among the messages; it is the fortieth registered identifier
    // beside the 39 messages.
    EXPECT_EQ(-1, handler.MessageNameToID("OnDestroyedComponent"));
    EXPECT_STREQ("OnApplicationFocus", handler.GetMessageName(1));
    EXPECT_EQ(ClassID(bool), handler.GetMessageParameterClassID(2));
    EXPECT_STREQ("NetworkPlayer", handler.MessageIDToMessageIdentifier(kOnPlayerConnected.messageID).scriptParameterName);
    // 39 is one past the last number; a lookup out of range gives an identifier with the ID -1.
    EXPECT_EQ(-1, handler.MessageIDToMessageIdentifier(39).messageID);
    EXPECT_STREQ("", handler.GetMessageName(-1));
    EXPECT_EQ(40u, GetRegisteredMessageIdentifiers()->size());
}

TEST_F(Messages, HandlersAreInheritedAndDispatched)
{
    MessageHandler& handler = GetMessageHandler();
    EXPECT_TRUE(handler.HasMessageCallback(ClassID_TestBase, kOnTransformChanged.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(ClassID_TestDerived, kOnTransformChanged.messageID)) << "inherited";
    EXPECT_FALSE(handler.HasMessageCallback(ClassID_TestBase, kOnApplicationPause.messageID));
    // Class and message numbers beyond the table are answered with false.
    EXPECT_FALSE(handler.HasMessageCallback(5000, kOnTransformChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(ClassID_TestBase, 5000));

    TestDerived* receiver = NewTestObject<TestDerived>();
    MessageData data = MessageData::FromInt(9);
    handler.HandleMessage(receiver, ClassID_TestDerived, kOnTransformChanged.messageID, data);
    ASSERT_EQ(1u, gDeliveries.size());
    EXPECT_EQ(receiver, gDeliveries[0].receiver);
    EXPECT_EQ("base", gDeliveries[0].by);
    EXPECT_EQ(ClassID(int), gDeliveries[0].dataType);
    EXPECT_TRUE(handler.WillHandleMessage(receiver, ClassID_TestDerived, kOnLayersChanged));
    EXPECT_FALSE(handler.WillHandleMessage(receiver, ClassID_TestDerived, kOnApplicationQuit));
    DestroyOneObject(receiver);
}

TEST_F(Messages, TheGenericHandlerTakesOnlyMessagesForScripts)
{
    MessageHandler& handler = GetMessageHandler();
    for (int m = 0; m < handler.GetMessageCount(); ++m)
    {
        const bool forScripts = handler.MessageIDToMessageIdentifier(m).options & MessageIdentifier::kSendToScripts;
        EXPECT_EQ(forScripts, handler.HasMessageCallback(ClassID_TestLateBase, m)) << handler.GetMessageName(m);
        EXPECT_EQ(forScripts, handler.HasMessageCallback(ClassID_TestLateDerived, m)) << handler.GetMessageName(m);
    }
    EXPECT_FALSE(handler.HasMessageCallback(ClassID_TestLateBase, kOnDidAddComponent.messageID));

    TestLateBase* script = NewTestObject<TestLateBase>();
    MessageData data = MessageData::FromBool(true);
    handler.HandleMessage(script, ClassID_TestLateBase, kOnApplicationPause.messageID, data);
    ASSERT_EQ(1u, gDeliveries.size());
    EXPECT_EQ("script", gDeliveries[0].by);
    EXPECT_TRUE(handler.WillHandleMessage(script, ClassID_TestLateBase, kOnApplicationPause));
    // WillHandleMessage also asks the function given with the generic handler, so its answer can
    // change although the table stays the same.
    gScriptCanHandle = false;
    EXPECT_FALSE(handler.WillHandleMessage(script, ClassID_TestLateBase, kOnApplicationPause));
    // Switched back before the next check, so that its false comes from the message not being
    // meant for scripts.
    gScriptCanHandle = true;
    EXPECT_FALSE(handler.WillHandleMessage(script, ClassID_TestLateBase, kOnLayersChanged));
    DestroyOneObject(script);
}

TEST_F(Messages, AHandlerWithTheWrongParameterTypeIsRefusedAtBuild)
{
    MessageHandler& handler = GetMessageHandler();
    EXPECT_TRUE(handler.HasMessageCallback(ClassID_TestNamed, kOnTriggerEnter.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(ClassID_TestAbstract, kOnTriggerEnter.messageID));
    int refusals = 0;
    for (const LogCapture::Entry& entry : buildLog)
    {
        // Class 202 is TestAbstract, registered with Component (2) where the message carries a
        // Collider (56). Each entry that contains the text adds one, and there must be exactly
        // one.
        refusals += entry.message.find("The message: OnTriggerEnter in the class with classID: 202 uses a parameter "
                                       "type that is different from the message's parameter type: 2 != 56.") !=
                    std::string::npos;
    }
    EXPECT_EQ(1, refusals);
}

TEST_F(Messages, SwitchingOneClassOffLeavesTheOthers)
{
    MessageHandler& handler = GetMessageHandler();
    const int message = kOnTransformChanged.messageID;
    handler.SetMessageEnabled(ClassID_TestBase, message, false);
    EXPECT_FALSE(handler.HasMessageCallback(ClassID_TestBase, message));
    // The derived class got an entry of its own when the table was built, so the switch on its
    // base does not reach it.
    EXPECT_TRUE(handler.HasMessageCallback(ClassID_TestDerived, message));
    handler.SetMessageEnabled(ClassID_TestBase, message, true);
    EXPECT_TRUE(handler.HasMessageCallback(ClassID_TestBase, message));
}

// A message's row answers and delivers as the single tests do, for every class and message,
// switched on or off.
TEST_F(Messages, ARowAgreesWithTheSingleTestsAndDeliveries)
{
    MessageHandler& handler = GetMessageHandler();
    const int message = kOnTransformChanged.messageID;
    for (bool switchedOff : { false, true })
    {
        SCOPED_TRACE(switchedOff ? "the base class switched off" : "as built");
        if (switchedOff)
            handler.SetMessageEnabled(ClassID_TestBase, message, false);
        // Runs one step past both ends, as the class loop below does, so the row must also agree
        // about numbers out of range.
        for (int m = -1; m <= handler.GetMessageCount(); ++m)
        {
            const MessageHandler::MessageRow row = handler.RowOf(m);
            for (int c = -1; c <= handler.GetClassCount(); ++c)
                ASSERT_EQ(handler.HasMessageCallback(c, m), row.Has(c)) << "class " << c << ", message " << m;
        }
        const int testClasses[] = { ClassID_TestBase, ClassID_TestDerived, ClassID_TestAbstract, ClassID_TestNamed,
                                    ClassID_TestLateDerived, ClassID_TestLateBase };
        // One TestBase serves for each class, since the class is passed separately and the
        // recording handlers do not look into the receiver.
        TestBase* receiver = NewTestObject<TestBase>();
        for (int m = 0; m < handler.GetMessageCount(); ++m)
        {
            const MessageHandler::MessageRow row = handler.RowOf(m);
            for (int c : testClasses)
            {
                if (!row.Has(c))
                    continue;
                MessageData data = MessageData::FromInt(m);
                gDeliveries.clear();
                handler.HandleMessage(receiver, c, m, data);
                // Copied because both ways of delivery record into the same list.
                const std::vector<Delivery> single = gDeliveries;
                gDeliveries.clear();
                row.Deliver(receiver, c, m, data);
                ASSERT_EQ(single.size(), gDeliveries.size()) << "class " << c << ", message " << m;
                for (size_t i = 0; i < single.size(); ++i)
                {
                    EXPECT_EQ(single[i].receiver, gDeliveries[i].receiver);
                    EXPECT_EQ(single[i].messageID, gDeliveries[i].messageID);
                    EXPECT_EQ(single[i].by, gDeliveries[i].by);
                }
            }
        }
        DestroyOneObject(receiver);
    }
    // The table is not built again, so the switch would otherwise stay off for later tests.
    handler.SetMessageEnabled(ClassID_TestBase, message, true);
}

TEST_F(Messages, ConflictingDefinitionsAreReportedAndTheFirstStays)
{
    // Constructing an identifier is enough to register it. It is static because the registration
    // outlasts the test.
    static MessageIdentifier conflicting("OnTriggerEnter", MessageIdentifier::kNoOptions, ClassID(int));
    LogCapture log;
    std::map<std::string, MessageIdentifier> sorted = MessageIdentifier::GetSortedMessages(false);
    EXPECT_EQ(1, log.Count("There are conflicting definitions of the message: OnTriggerEnter. The parameter of one "
                           "message has to be the same across all definitions of that message."));
    EXPECT_EQ(1, log.Count("There are conflicting options of the message: OnTriggerEnter"));
    EXPECT_EQ(ClassID(Collider), sorted.at("OnTriggerEnter").parameterClassID);
    // A second definition under a known name adds no message. The argument true selects the
    // notifications instead, of which there is one.
    EXPECT_EQ(39u, sorted.size());
    EXPECT_EQ(1u, MessageIdentifier::GetSortedMessages(true).size());
    // The definition stays registered, so it is made to agree with the first one and later sorting
    // finds no conflict here.
    conflicting.options = MessageIdentifier::kSendToScripts;
    conflicting.parameterClassID = ClassID(Collider);
}

TEST(MessageData, CarriesValuesInOneWord)
{
    // Each getter has to match the function that made the data; the type field records which kind
    // of value it holds.
    EXPECT_EQ(-5, MessageData::FromInt(-5).GetInt());
    EXPECT_TRUE(MessageData::FromBool(true).GetBool());
    EXPECT_EQ(2.5f, MessageData::FromFloat(2.5f).GetFloat());
    EXPECT_EQ(ClassID(float), MessageData::FromFloat(2.5f).type);
    EXPECT_EQ(0, MessageData().type);
}
