/*
 * Checks how NSBundle reads an Info.plist: which value types come back, what absent values look
 * like, and how XML entities are replaced. Most cases pass the text straight to ParseInfoPlist;
 * one goes through SetBundlePath with a folder that does not exist. The entity cases share
 * PlistWithName and read the result back as CFBundleName.
 */
#include "Platform/Foundation/NSBundle.h"
#include <gtest/gtest.h>

#include "tests/fixtures/ResourceBound.h"

TEST(NSBundleTests, ReadsStringsAndStringArraysAndSkipsOtherValues)
{
	NSBundle bundle;
	ASSERT_TRUE(bundle.ParseInfoPlist(
		"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
		"<key>UIInterfaceOrientation</key><string>UIInterfaceOrientationLandscapeLeft</string>"
		"<key>UIStatusBarHidden</key><true/>"
		"<key>CFBundleName</key><string>A &amp; B</string>"
		"<key>UISupportedInterfaceOrientations</key><array>"
		"<string>UIInterfaceOrientationLandscapeLeft</string><string>UIInterfaceOrientationLandscapeRight</string>"
		"</array></dict></plist>"));
	EXPECT_EQ("UIInterfaceOrientationLandscapeLeft", bundle.GetInfoString("UIInterfaceOrientation"));
	EXPECT_EQ("A & B", bundle.GetInfoString("CFBundleName"));
	// A boolean is present in the text but reads as an empty string, just like a missing key.
	EXPECT_EQ("", bundle.GetInfoString("UIStatusBarHidden"));
	std::vector<std::string> expected = { "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight" };
	EXPECT_EQ(expected, bundle.GetInfoArray("UISupportedInterfaceOrientations"));
	EXPECT_TRUE(bundle.GetInfoArray("Missing").empty());
}

TEST(NSBundleTests, AMissingInfoPlistLeavesNoValues)
{
	NSBundle bundle;
	bundle.SetBundlePath("/nonexistent/bundle");
	EXPECT_EQ("/nonexistent/bundle", bundle.GetBundlePath());
	EXPECT_EQ("", bundle.GetInfoString("UIInterfaceOrientation"));
}

namespace
{
// The text goes in as it stands, so the caller must have done the escaping.
std::string PlistWithName(const std::string& escaped)
{
	return "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>" + escaped + "</string></dict></plist>";
}
}

TEST(NSBundleTests, EntitiesAreReplacedOnceLeftToRight)
{
	// In "&&lt;" the first ampersand starts no entity and is kept, and the scan must still find
	// the entity right behind it. Without its semicolon, "&gt" stays plain text.
	const std::pair<const char*, const char*> cases[] = {
		{ "&lt;&gt;&quot;&apos;&amp;", "<>\"'&" },
		{ "&amp;lt;", "&lt;" },          // what an entity produced is not read again
		{ "&amp;amp;", "&amp;" },
		{ "&&lt;", "&<" },
		{ "&lt &unknown; & x", "&lt &unknown; & x" },
		{ "a&gt", "a&gt" },
	};
	for (const auto& [escaped, expected] : cases)
	{
		NSBundle bundle;
		ASSERT_TRUE(bundle.ParseInfoPlist(PlistWithName(escaped))) << escaped;
		EXPECT_EQ(expected, bundle.GetInfoString("CFBundleName")) << escaped;
	}
}

// A large Info.plist must not stall the start-up: a megabyte of entities reads within a bounded
// processor time (one pass over the text, not a copy of its rest for every entity).
TEST(NSBundleTests, AMegabyteOfEntitiesReadsInOnePass)
{
	// "&lt;" is four bytes, so 1048576 / 4 = 262144 entities fill one megabyte.
	const size_t count = (1u << 20) / 4;
	std::string escaped;
	for (size_t i = 0; i < count; ++i)
		escaped += "&lt;";
	const std::string plist = PlistWithName(escaped);
	// EXPECT_EXIT runs this in a child process, where a failed expectation would not reach the
	// parent, so the lambda answers with a code: 0 only if the text parsed and every entity became
	// one '<'.
	EXPECT_EXIT(RunWithinBounds(2, 256, [&] {
		NSBundle bundle;
		return bundle.ParseInfoPlist(plist) && bundle.GetInfoString("CFBundleName") == std::string(count, '<') ? 0 : 1;
	}), ::testing::ExitedWithCode(0), "");
}
