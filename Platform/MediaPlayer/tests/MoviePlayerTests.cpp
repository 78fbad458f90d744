// Movie decoding and playback over movies that the tests encode themselves.
#include "Platform/Foundation/HostClock.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/MediaPlayer/MPMoviePlayerController.h"
#include "Platform/MediaPlayer/MovieDecoder.h"
#include "Platform/QuartzCore/CALayer.h"
#include "tests/fixtures/TestMovieWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

// Lossy coding moves a flat colour by a few steps at most.
void ExpectNear(const TestMovie::RGB& expected, const uint8_t* rgba, const std::string& what)
{
	for (int c = 0; c < 3; ++c)
		EXPECT_NEAR(expected[c], rgba[c], 12) << what << " channel " << c;
}

// Gives each test a freshly encoded movie in a folder of its own, and a host clock that starts at
// 50.0 and is set by hand, so that times can be compared exactly.
class MovieTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The process id and the test's name keep tests that run side by side out of each other's
		// folders.
		folder = fs::temp_directory_path() / ("orvex-movie-" + std::to_string(::getpid()) + "-" +
			::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::create_directories(folder);
		moviePath = (folder / "clip.mp4").string();
		std::string error;
		ASSERT_TRUE(WriteTestMovie(moviePath, movie, error)) << error;
		SetHostClock(&clock);
		NSRunLoop::Current().Reset();
	}
	void TearDown() override
	{
		// The clock is a member of the fixture, so the host must let go of it before the fixture
		// is destroyed.
		NSRunLoop::Current().Reset();
		SetHostClock(nullptr);
		fs::remove_all(folder);
	}

	fs::path folder;
	std::string moviePath;
	TestMovie movie;
	ManualHostClock clock{ 50.0 };
};

TEST_F(MovieTest, DecodesEveryPictureInOrderWithItsTimeFromAFileOrMemory)
{
	std::ifstream in(moviePath, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The same movie comes as a plain path, as a file URL and as bytes in memory, and all three
	// must give the same pictures.
	for (int source = 0; source < 3; ++source)
	{
		MovieDecoder decoder;
		std::string error;
		const bool opened = source == 0 ? decoder.Open(moviePath, error)
			: source == 1 ? decoder.Open("file://" + moviePath, error) : decoder.OpenMemory(bytes.data(), bytes.size(), error);
		ASSERT_TRUE(opened) << source << ": " << error;
		EXPECT_EQ(64, decoder.GetWidth());
		EXPECT_EQ(48, decoder.GetHeight());
		std::vector<uint8_t> rgba(16 * 12 * 4);
		size_t count = 0;
		while (decoder.NextFrame(error))
		{
			// Stops the test before a surplus picture would index past the expected colours.
			ASSERT_LT(count, movie.upperColours.size());
			EXPECT_NEAR(0.1 * count, decoder.GetFrameTime(), 1e-6);
			EXPECT_NEAR(0.1, decoder.GetFrameDuration(), 1e-6);
			ASSERT_TRUE(decoder.ScaleFrame(rgba.data(), 16 * 4, 16, 12));
			// The 64 by 48 picture is scaled to 16 by 12, so the halves meet at row 6. Rows 2 and
			// 10 keep away from that edge, where scaling blends the two colours.
			ExpectNear(movie.upperColours[count], &rgba[(2 * 16 + 8) * 4], "upper half");
			ExpectNear(movie.lowerColour, &rgba[(10 * 16 + 8) * 4], "lower half");
			++count;
		}
		// NextFrame returns false both at the end and on failure; the empty description tells that
		// this was the end.
		EXPECT_EQ("", error);
		EXPECT_EQ(movie.upperColours.size(), count) << source;
	}
}

TEST_F(MovieTest, RefusesWhatIsNoPlayableMovie)
{
	// The temporary stream closes at the end of the statement, so the text is on disk before the
	// decoder opens it.
	std::ofstream(folder / "notes.txt") << "this is not a movie at all, just words";
	std::ifstream in(moviePath, std::ios::binary);
	std::vector<uint8_t> head(200);
	in.read(reinterpret_cast<char*>(head.data()), (std::streamsize)head.size());
	struct Case
	{
		std::string url;
		const char* error;
	};
	const Case cases[] = {
		{ (folder / "missing.mp4").string(), "The movie could not be opened." },
		{ (folder / "notes.txt").string(), "The movie could not be opened." },
		{ "ftp://example.com/clip.mp4", "The movie's address is not a file or a web address." },
		{ "", "The movie has no address." },
	};
	for (const Case& c : cases)
	{
		MovieDecoder decoder;
		std::string error;
		EXPECT_FALSE(decoder.Open(c.url, error)) << c.url;
		// Compares the start only, as FFmpeg's reason may follow in brackets.
		EXPECT_EQ(0u, error.rfind(c.error, 0)) << c.url << ": " << error;
		// Comes after the check of the description, because NextFrame clears it even when nothing
		// is open.
		EXPECT_FALSE(decoder.NextFrame(error));
	}
	// The first bytes of a good movie (its index is at the end) give no picture.
	MovieDecoder decoder;
	std::string error;
	// The cut movie may be refused on opening or fail at its first picture. Both are accepted, as
	// long as a description remains.
	if (decoder.OpenMemory(head.data(), head.size(), error))
	{
		EXPECT_FALSE(decoder.NextFrame(error));
	}
	EXPECT_FALSE(error.empty());
}

TEST(MovieLayout, ScalingModesPlaceThePictureOnTheScreen)
{
	struct Case
	{
		int mode, movieWidth, movieHeight;
		MPMovieRect rect;
	};
	// On a 640 by 960 screen, no scaling centres 64 by 48 at (640 - 64) / 2 = 288 and (960 - 48) /
	// 2 = 456. Fit takes the smaller factor, 10, and fill the larger, 20, which overhangs by 320
	// on each side. For 48 by 200 the factor is 4.8, and the width of 230.4 is expected as 230.
	const Case cases[] = {
		{ MPMovieScalingModeNone, 64, 48, { 288, 456, 64, 48 } },
		{ MPMovieScalingModeAspectFit, 64, 48, { 0, 240, 640, 480 } },
		{ MPMovieScalingModeAspectFill, 64, 48, { -320, 0, 1280, 960 } },
		{ MPMovieScalingModeFill, 64, 48, { 0, 0, 640, 960 } },
		{ MPMovieScalingModeAspectFit, 48, 200, { 205, 0, 230, 960 } },
		{ MPMovieScalingModeNone, 1000, 1000, { -180, -20, 1000, 1000 } },
	};
	for (const Case& c : cases)
	{
		const MPMovieRect r = MPMovieDestinationRect(c.mode, c.movieWidth, c.movieHeight, 640, 960);
		EXPECT_EQ(c.rect.x, r.x) << c.mode;
		EXPECT_EQ(c.rect.y, r.y) << c.mode;
		EXPECT_EQ(c.rect.width, r.width) << c.mode;
		EXPECT_EQ(c.rect.height, r.height) << c.mode;
	}
}

// A screen of 64 by 96 pixels whose presents are recorded with the host time.
class MoviePlaybackTest : public MovieTest
{
protected:
	struct Shown
	{
		double time;
		CAPresentedImage image;
	};

	void SetUp() override
	{
		// The base comes first, since it installs the clock and writes the movie that these tests
		// play.
		MovieTest::SetUp();
		screen.bounds = CGRectMake(0, 0, 64, 96);
		MPMoviePlayerController::SetScreenLayer(&screen);
		// This observer and the two below capture the fixture, so TearDown has to remove them
		// before it goes away.
		CAEAGLLayer::SetPresentObserver([this](const CAPresentedImage& image) { shown.push_back({ clock.Now(), image }); });
		NSNotificationCenter::DefaultCenter().AddNotificationObserver(this, MPMoviePlayerPlaybackDidFinishNotification,
			[this](const NSNotification& n) {
				finishedAt = clock.Now();
				finishReason = (int)n.userInfo->Find(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey)->integer;
			});
		NSNotificationCenter::DefaultCenter().AddNotificationObserver(this, MPMoviePlayerContentPreloadDidFinishNotification,
			[this](const NSNotification& n) {
				// A notification without an error entry counts as a successful load and leaves the
				// description empty.
				const PropertyList* error = n.userInfo ? n.userInfo->Find("error") : nullptr;
				preloadError = error ? error->Find("localizedDescription")->string : "";
				++preloads;
			});
	}
	void TearDown() override
	{
		NSNotificationCenter::DefaultCenter().RemoveObserver(this);
		CAEAGLLayer::SetPresentObserver(nullptr);
		MPMoviePlayerController::SetScreenLayer(nullptr);
		MovieTest::TearDown();
	}

	// Pixel (x, y) from the top left of a presented image (whose rows run bottom up).
	static const uint8_t* Pixel(const CAPresentedImage& image, int x, int y)
	{
		// In a 64 by 96 image, y = 10 is stored in row 96 - 1 - 10 = 85, so pixel (32, 10) starts
		// at byte (85 * 64 + 32) * 4 = 21888.
		return &image.rgba[((size_t)(image.height - 1 - y) * image.width + x) * 4];
	}

	CAEAGLLayer screen;
	std::vector<Shown> shown;
	// Stands for "not finished"; the clock starts at 50, so no real time can equal it.
	double finishedAt = -1;
	int finishReason = -1;
	int preloads = 0;
	std::string preloadError;
};

TEST_F(MoviePlaybackTest, PlaysEveryPictureAtItsTimeOverTheBackgroundAndFinishesAtTheEnd)
{
	MPMoviePlayerController player(moviePath);
	player.backgroundColor = UIColor::FromRGBA(0, 0, 0.5f, 1);
	player.Play();   // before the movie is loaded: it plays once it is
	EXPECT_FALSE(player.IsLoaded());
	NSRunLoop::Current().Run();

	EXPECT_EQ(1, preloads);
	EXPECT_EQ("", preloadError);
	ASSERT_EQ(movie.upperColours.size(), shown.size());
	for (size_t i = 0; i < shown.size(); ++i)
	{
		const CAPresentedImage& image = shown[i].image;
		EXPECT_NEAR(50.0 + 0.1 * i, shown[i].time, 1e-6) << i;
		ASSERT_EQ(64, image.width);
		ASSERT_EQ(96, image.height);
		// Aspect fit: the 64 by 48 picture fills the width, rows 24 to 71.
		ExpectNear(TestMovie::RGB{ 0, 0, 128 }, Pixel(image, 32, 10), "bar above");
		// The picture's upper half covers rows 24 to 47 and its lower half rows 48 to 71, so rows
		// 30 and 65 lie well inside them.
		ExpectNear(movie.upperColours[i], Pixel(image, 32, 30), "upper half " + std::to_string(i));
		ExpectNear(movie.lowerColour, Pixel(image, 32, 65), "lower half");
		ExpectNear(TestMovie::RGB{ 0, 0, 128 }, Pixel(image, 32, 90), "bar below");
	}
	// The last of the four pictures appears at 50.3 and is held for its full 0.1 seconds before
	// the movie ends.
	EXPECT_NEAR(50.4, finishedAt, 1e-6);
	EXPECT_EQ(MPMovieFinishReasonPlaybackEnded, finishReason);
	EXPECT_EQ(MPMoviePlaybackStateStopped, player.GetPlaybackState());
	player.Play();
	NSRunLoop::Current().Run();
	EXPECT_EQ(movie.upperColours.size(), shown.size()) << "a finished movie does not play again";
}

TEST_F(MoviePlaybackTest, PauseHoldsThePictureAndResumeContinuesFromThere)
{
	MPMoviePlayerController player(moviePath);
	player.Play();
	NSRunLoop& loop = NSRunLoop::Current();
	// Falls in the middle of the second picture, which covers 0.1 to 0.2, so exactly two have been
	// shown by then.
	loop.PerformAfterDelay(0.15, [&] { player.Pause(); });
	loop.Run();
	ASSERT_EQ(2u, shown.size());
	EXPECT_EQ(MPMoviePlaybackStatePaused, player.GetPlaybackState());
	EXPECT_NEAR(0.15, player.GetCurrentPlaybackTime(), 1e-6);

	// Host time moves from 50.15 to 51.15 while the movie stays at 0.15. The third picture, due at
	// 0.2, therefore shows at 51.2, and the end at 0.4 falls on 51.4.
	clock.Advance(1.0);
	player.Play();
	loop.Run();
	ASSERT_EQ(4u, shown.size());
	EXPECT_NEAR(51.2, shown[2].time, 1e-6) << "the third picture shows 0.05 s after the resume";
	EXPECT_NEAR(51.4, finishedAt, 1e-6);
}

TEST_F(MoviePlaybackTest, StopDoneAndLoadFailuresEndWithTheirNotifications)
{
	{
		MPMoviePlayerController player(moviePath);
		player.Play();
		// Within the first picture, hence one present and an end at 50.05. A stop carries the same
		// reason as playing to the end.
		NSRunLoop::Current().PerformAfterDelay(0.05, [&] { player.Stop(); });
		NSRunLoop::Current().Run();
		EXPECT_EQ(1u, shown.size());
		EXPECT_NEAR(50.05, finishedAt, 1e-6);
		EXPECT_EQ(MPMovieFinishReasonPlaybackEnded, finishReason);
		// Put back so that a second notification would show.
		finishedAt = -1;
		player.Stop();
		EXPECT_EQ(-1, finishedAt) << "a stopped movie reports its end once";
	}
	{
		// The counter's address also serves as the observer's identity, so it is removed before
		// the counter leaves scope.
		int exits = 0;
		NSNotificationCenter::DefaultCenter().AddObserver(&exits, MPMoviePlayerDidExitFullscreenNotification,
			[&](const std::string&, void*) { ++exits; });
		MPMoviePlayerController player(moviePath);
		player.Play();
		NSRunLoop::Current().PerformAfterDelay(0.05, [&] { player.ExitFullscreen(); });
		NSRunLoop::Current().Run();
		NSNotificationCenter::DefaultCenter().RemoveObserver(&exits);
		EXPECT_EQ(1, exits);
		EXPECT_EQ(MPMovieFinishReasonUserExited, finishReason);
	}
	// Pictures of the two earlier players must not count against the movie that fails to load.
	shown.clear();
	{
		MPMoviePlayerController player((folder / "missing.mp4").string());
		player.Play();
		NSRunLoop::Current().Run();
		// A failed load is reported twice: as a description in the preload notification, and as a
		// playback error in the finish notification.
		EXPECT_EQ(0, preloadError.rfind("The movie could not be opened.", 0)) << preloadError;
		EXPECT_EQ(MPMovieFinishReasonPlaybackError, finishReason);
		EXPECT_TRUE(shown.empty());
		EXPECT_FALSE(player.IsLoaded());
	}
}
}
