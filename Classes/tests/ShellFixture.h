/*
 * Gives each test a known device and shell, although both are kept in process-wide state. SetUp
 * creates the bundle folder, resets the device and only then installs the bundle path, the clock,
 * the engine and the exit function. TearDown works the other way round: it deletes what the shell
 * built, resets the device and uninstalls the engine and the clock, which are members of the
 * fixture. Tests that start the shell more than once call the same shutdown themselves.
 */
#pragma once
#include "Classes/AppController.h"
#include "Classes/GlesHelper.h"
#include "Classes/ShellState.h"
#include "Classes/iPhoneShell.h"
#include "Classes/iPhoneView.h"
#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CADisplayLink.h"
#include "Platform/UIKit/UIAccelerometer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh device for every test: a bundle folder with an empty main data file,
// a 320 by 480 point screen at scale 2, a manual clock and the minimal engine.
// The process does not end: exits are recorded and stop the application loop.
class ShellFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		bundle = std::filesystem::temp_directory_path() / ("orvex-shell-" + std::to_string(::getpid()) + "-" +
			::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(bundle / "Data");
		std::ofstream(bundle / "Data" / "mainData") << "";
		ResetDevice();
		NSBundle::MainBundle().SetBundlePath(bundle.string());
		SetHostClock(&clock);
		SetShellEngine(&engine);
		s_ExitStatus() = -1;
		SetShellExitFunction([](int status) { s_ExitStatus() = status; NSRunLoop::Current().Stop(); });
	}

	void TearDown() override
	{
		// Must come before ResetDevice, which resets the shell state holding the pointers deleted
		// here.
		ShutDownShell();
		ResetDevice();
		SetShellEngine(nullptr);
		SetHostClock(nullptr);
		std::filesystem::remove_all(bundle);
	}

	void WriteInfoPlist(const std::string& body)
	{
		std::ofstream(bundle / "Info.plist") << "<plist><dict>" << body << "</dict></plist>";
		// The path is set again after writing, so that the bundle takes up the new file.
		NSBundle::MainBundle().SetBundlePath(bundle.string());
	}

	// What the shell would leave behind at the end of a process.
	void ShutDownShell()
	{
		ShellState& shell = GetShellState();
		if (shell.context)
		{
			// The surface's OpenGL objects can only be deleted while their context is current. The
			// context is then released before it is deleted.
			EAGLContext::SetCurrentContext(shell.context);
			DestroySurface(&GetMainSurface());
			EAGLContext::SetCurrentContext(nullptr);
			delete shell.context;
			shell.context = nullptr;
		}
		delete shell.displayLink;
		// Cleared after deletion, because TearDown calls this again after tests that have already
		// called it.
		shell.displayLink = nullptr;
		DestroyWindowAndViews();
		DestroyGfxDevice();
		CleanupScreenManager();
	}

	static void ResetDevice()
	{
		NSRunLoop::Current().Reset();
		UIApplication::SharedApplication().Reset();
		UIDevice::CurrentDevice().Reset();
		UIAccelerometer::SharedAccelerometer().delegate = nullptr;
		UIScreen::MainScreen().Configure(320, 480, 2);
		UIView::SetAnimationsEnabled(true);
		ResetShellState();
		ResetShellInterface();
		ResetGlesHelper();
		DefaultFramebuffer = -1;
		SetTargetFrameRate(-1);
		SetDisplayLinkFrameRateCallback(nullptr);
	}

	// Static, since the exit function captures nothing and could not reach a member. -1 means that
	// no exit was recorded.
	static int& s_ExitStatus()
	{
		static int status = -1;
		return status;
	}

	std::filesystem::path bundle;
	ManualHostClock clock{ 1000.0 };
	MinimalShellEngine engine;
};
