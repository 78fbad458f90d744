#include "Platform/Foundation/NSBundle.h"
#include <gtest/gtest.h>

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
