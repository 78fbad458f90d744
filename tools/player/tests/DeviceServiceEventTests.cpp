/*
 * Tests the device services' events at two levels. The first test parses timeline text and checks
 * the stored words and numbers, or the exact refusal. The second parses single events and delivers
 * them to the shared keyboard and authorization manager, which it resets so that no state is left
 * for other tests.
 */
#include "tools/player/DeviceServiceEvents.h"
#include "tools/player/Timeline.h"
#include "Classes/Keyboard.h"
#include "Platform/UIKit/UITextInput.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include <gtest/gtest.h>

TEST(DeviceServiceEventTests, ReadsTheServicesEventsAndNamesWhatDoesNotFit)
{
	std::vector<TimelineEvent> events;
	std::string error;
	ASSERT_TRUE(ParseTimeline(
		"2 keyboard-type Ada Lovelace  \n"
		"3 keyboard-type\n"
		"3 keyboard-done\n"
		"4 location 52.5 13.25 34 5 8\n"
		"5 heading 10 12\n"
		"6 remote-notification {\"aps\":{\"alert\":\"Hi # not a comment\"}}\n"
		"7 local-notification 2.5 Time to play\n"
		"8 ad-fail 3 No inventory\n"
		"9 ad-tap leave\n"
		"10 webview https://example.com/help\n"
		"11 authorize no\n",
		events, error)) << error;
	ASSERT_EQ(11u, events.size());
	for (const TimelineEvent& e : events)
		EXPECT_EQ(TimelineEvent::kDevice, e.kind);
	// The line ends in two blanks and has one after the event's word; none of them belongs to the
	// text.
	EXPECT_EQ("Ada Lovelace", events[0].device.text);
	// Typing nothing is a valid event with an empty text, not a missing argument.
	EXPECT_EQ("", events[1].device.text);
	EXPECT_EQ((std::vector<double>{ 52.5, 13.25, 34, 5, 8 }), events[3].device.numbers);
	// Only the numbers given are stored; the optional ones are not filled up to five.
	EXPECT_EQ(2u, events[4].device.numbers.size());
	EXPECT_EQ(2.5, events[6].device.numbers[0]);
	EXPECT_EQ("Time to play", events[6].device.text);
	EXPECT_EQ("No inventory", events[7].device.text);
	EXPECT_EQ("leave", events[8].device.text);
	EXPECT_EQ("no", events[10].device.text);

	struct Case { const char* text; const char* error; };
	// Too few numbers, too many and words in their place all get the same message, which states
	// the accepted range.
	const Case cases[] = {
		{ "1 location 52.5\n", "timeline line 1: expected 2 to 5 numbers after location" },
		{ "1 heading 1 2 3 4 5 6\n", "timeline line 1: expected 2 to 5 numbers after heading" },
		{ "1 location north east\n", "timeline line 1: expected 2 to 5 numbers after location" },
		{ "1 ad-tap twice\n", "timeline line 1: expected: ad-tap <stay|leave>" },
		{ "1 local-notification soon\n", "timeline line 1: expected: local-notification <number> [text]" },
		{ "1 keyboard-done now\n", "timeline line 1: keyboard-done takes no arguments" },
	};
	for (const Case& c : cases)
	{
		std::vector<TimelineEvent> refused;
		EXPECT_FALSE(ParseTimeline(c.text, refused, error)) << c.text;
		EXPECT_EQ(c.error, error);
	}
}

TEST(DeviceServiceEventTests, KeyboardAndAuthorizationAnswersReachTheServices)
{
	TouchScreenKeyboardData* record = TouchScreenKeyboard::Create("", 0, true, false, false, false, "");
	DeviceServiceEvent e;
	std::string why;
	// One event object serves for all the deliveries, each parse setting it up for the next.
	ASSERT_TRUE(ParseDeviceServiceEvent("keyboard-type", "Grace", e, why));
	DeliverDeviceServiceEvent(e);
	ASSERT_TRUE(ParseDeviceServiceEvent("keyboard-done", "", e, why));
	DeliverDeviceServiceEvent(e);
	EXPECT_TRUE(TouchScreenKeyboard::IsDone());
	EXPECT_EQ("Grace", TouchScreenKeyboard::GetText(*record));
	TouchScreenKeyboard::Destroy(record);
	DestroyKeyboardDelegate();
	UIKeyboard::Shared().Reset();

	UserAuthorizationManager& manager = GetUserAuthorizationManager();
	manager.Reset();
	// With no kind granted beforehand the request has to wait, so the operation is still open
	// until the answer is delivered.
	manager.SetGrantedKinds(0);
	AsyncOperation* operation = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
	EXPECT_FALSE(operation->IsDone());
	ASSERT_TRUE(ParseDeviceServiceEvent("authorize", "yes", e, why));
	DeliverDeviceServiceEvent(e);
	EXPECT_TRUE(operation->IsDone());
	EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationWebCam));
	DeliverDeviceServiceEvent(e);   // nothing waits: nothing changes
	// The granted kinds are exactly the one requested, so the second "yes" added nothing.
	EXPECT_EQ(kUserAuthorizationWebCam, manager.GetGrantedKinds());
	// The test's reference is given up only here, after the last look at the operation.
	operation->Release();
	manager.Reset();
}
