// A behaviour of one's own, compiled, compiled ahead of time, stored in a bundle and played in
// the stock player, by the steps of the README's section "Play your own scripts" as they stand
// there; then the same bundle with its image missing, cut or of another build, and with its
// assembly, image or their record damaged.
#include "Runtime/Misc/ScreenshotPNG.h"
#include "tests/fixtures/ChildProcess.h"
#include "tools/player/tests/FramePixels.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
	std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The shell blocks of the README section of that title, in order.
std::string SectionScript(const std::string& readme, const std::string& title)
{
	const size_t start = readme.find("\n## " + title + "\n");
	if (start == std::string::npos)
		return std::string();
	const size_t end = readme.find("\n## ", start + 1);
	const std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
	std::string script;
	for (size_t at = section.find("```sh\n"); at != std::string::npos; at = section.find("```sh\n", at))
	{
		at += 6;
		const size_t close = section.find("\n```", at);
		script += section.substr(at, close - at + 1);
		at = close + 4;
	}
	return script;
}

// The README's steps with another body of Hello.cs; empty when the section has no such file.
std::string ReadmeStepsWith(const std::string& behaviour)
{
	std::string script = SectionScript(ReadFile(fs::path(ORVEX_SOURCE_DIR) / "README.md"), "Play your own scripts");
	const std::string open = "cat > Hello.cs <<'CS'\n";
	const size_t body = script.find(open);
	const size_t end = body == std::string::npos ? body : script.find("\nCS\n", body);
	if (end == std::string::npos)
		return std::string();
	return script.replace(body + open.size(), end - body - open.size(), behaviour);
}

// Runs the command line in the folder through the shell, its errors with its output.
ChildResult Shell(const fs::path& folder, const std::string& script)
{
	return RunInChild([&] {
		if (chdir(folder.c_str()) != 0)
			return 126;
		setenv("ORVEX", ORVEX_SOURCE_DIR, 1);
		setenv("ORVEX_BUILD", ORVEX_BUILD_DIR, 1);
		dup2(STDOUT_FILENO, STDERR_FILENO);
		alarm(300);
		execl("/bin/bash", "bash", "-euo", "pipefail", "-c", script.c_str(), static_cast<char*>(nullptr));
		return 127;
	});
}

class OwnScriptsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		root = fs::temp_directory_path() / ("orvex-own-scripts-" + std::to_string(::getpid()));
		fs::remove_all(root);
		fs::create_directories(root);
	}
	void TearDown() override { fs::remove_all(root); }

	ChildResult Play()
	{
		return Shell(root, "\"$ORVEX_BUILD/tools/player/orvex-player\" --bundle MyBundle --frame-count 5");
	}
	// A play of the bundle with the file replaced by those bytes, or removed for none.
	ChildResult PlayWith(const fs::path& file, const std::string* bytes)
	{
		fs::remove(file);
		if (bytes)
			WriteFile(file, *bytes);
		return Play();
	}

	fs::path root;
};

// The README's steps with a behaviour whose public fields hold initial values: the bundle keeps
// what a new instance holds, and the player reads it back whole.
TEST_F(OwnScriptsTest, TheReadmeStepsKeepTheInitialValuesOfABehavioursFields)
{
	const std::string script = ReadmeStepsWith(R"(using OrvexEngine;

public class Hello : MonoBehaviour
{
    public int step = 3;
    public float speed = 1.5f;
    public string label = "x";
    public string[] names = { "a", "bc" };
    public int[] counts = { 4, 5, 6 };
    public Transform target;
    public GameObject other;
    float kept = 2.5f;

    void Start()
    {
        Debug.Log("Hello step " + step + " speed " + speed + " label '" + label + "' names " + string.Join("|", names) +
            " counts " + counts.Length + ":" + counts[0] + counts[1] + counts[2] + " target " + (target == null) +
            " other " + (other == null) + " kept " + kept);
    }
})");
	ASSERT_FALSE(script.empty());
	ChildResult steps = Shell(root, script);
	ASSERT_EQ(0, steps.status) << steps.output;
	EXPECT_NE(std::string::npos, steps.output.find(
		"Hello step 3 speed 1.5 label 'x' names a|bc counts 3:456 target True other True kept 2.5\n")) << steps.output;
	const std::string log = ReadFile(root / "MyBundle.log");
	EXPECT_EQ(std::string::npos, log.find("corrupted")) << log;
	EXPECT_NE(std::string::npos, log.find("orvex-player: the run logged 0 errors")) << log;

	// A bundle written before its assemblies are there, or for a class its assembly lacks, names
	// the script that is stored without its fields.
	struct Case
	{
		const char* command;
		std::string line;
	};
	const Case cases[] = {
		{ "\"$ORVEX_BUILD/tools/samplebundle/orvex-samplebundle\" Early Hello MyScripts.dll",
		  "orvex-samplebundle: the script Hello is stored without its fields: Managed/MyScripts.dll is not in " +
			  (root / "Early" / "Data").string() + " yet\n" },
		{ "\"$ORVEX_BUILD/tools/samplebundle/orvex-samplebundle\" Early Hello MyScripts.dll",
		  "orvex-samplebundle: the built-in GUI skin is not stored: the assemblies are not in " +
			  (root / "Early" / "Data" / "Managed").string() + " yet\n" },
		{ "\"$ORVEX_BUILD/tools/samplebundle/orvex-samplebundle\" MyBundle Helo MyScripts.dll",
		  "orvex-samplebundle: the script Helo is stored without its fields: Managed/MyScripts.dll has no such class\n" },
	};
	for (const Case& c : cases)
	{
		ChildResult written = Shell(root, c.command);
		EXPECT_EQ(0, written.status) << written.output;
		EXPECT_NE(std::string::npos, written.output.find(c.line)) << written.output;
	}
}

// The README's steps with a behaviour that draws from OnGUI: the writer stores the built-in skin
// in the bundle's default resources, so the label and the button draw in its look, and nothing
// is logged as missing.
TEST_F(OwnScriptsTest, TheReadmeStepsDrawABehavioursGUIInTheBuiltinSkin)
{
	const std::string script = ReadmeStepsWith(R"(using OrvexEngine;

public class Hello : MonoBehaviour
{
    void Start()
    {
        Debug.Log("Hello draws its GUI");
    }

    void OnGUI()
    {
        GUI.Label(new Rect(10, 10, 200, 20), "hi");
        GUI.Button(new Rect(40, 100, 240, 80), "Press");
    }
})");
	ASSERT_FALSE(script.empty());
	ChildResult steps = Shell(root, script);
	ASSERT_EQ(0, steps.status) << steps.output;
	const std::string log = ReadFile(root / "MyBundle.log");
	EXPECT_EQ(std::string::npos, log.find("could not be loaded")) << log;
	EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
	EXPECT_NE(std::string::npos, log.find("orvex-player: the run logged 0 errors")) << log;

	ChildResult played = Shell(root, "\"$ORVEX_BUILD/tools/player/orvex-player\" --bundle MyBundle --frame-count 3 --frames frames");
	ASSERT_EQ(0, played.status) << played.output;
	std::vector<uint8_t> rgba;
	int w = 0, h = 0;
	ASSERT_TRUE(LoadPNGAsRGBA((root / "frames" / "frame-00005.png").string(), w, h, rgba)) << played.output;
	ASSERT_EQ(640, w);
	ExpectPixels(rgba, w,
				 { { 60, 140, 181, 181, 181, "button face" },
				   { 40, 140, 255, 255, 255, "button frame, left edge" },
				   { 300, 140, 49, 77, 132, "background beside the button" } },
				 4);
	// The label's text in light glyphs inside its rectangle, over the background.
	int glyphPixels = 0;
	for (int y = 10; y < 30; ++y)
		for (int x = 10; x < 60; ++x)
		{
			const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
			if (p[0] > 150 && p[1] > 150 && p[2] > 150)
				++glyphPixels;
		}
	EXPECT_GT(glyphPixels, 10);
}

TEST_F(OwnScriptsTest, TheReadmeStepsPlayABehaviourOfOnesOwnAndItsImageMustMatch)
{
	const std::string script = SectionScript(ReadFile(fs::path(ORVEX_SOURCE_DIR) / "README.md"), "Play your own scripts");
	ASSERT_NE(std::string::npos, script.find("orvex-player")) << script;
	ChildResult steps = Shell(root, script);
	ASSERT_EQ(0, steps.status) << steps.output;
	EXPECT_NE(std::string::npos, steps.output.find("Hello from my own script\n")) << steps.output;
	EXPECT_NE(std::string::npos, steps.output.find("Hello has seen 10 frames\n")) << steps.output;
	const std::string log = ReadFile(root / "MyBundle.log");
	EXPECT_NE(std::string::npos, log.find("orvex-player: the run logged 0 errors")) << log;

	// The same bundle with the image missing, cut, or of another build of the assembly.
	const fs::path managed = root / "MyBundle" / "Data" / "Managed";
	const std::string image = ReadFile(managed / "MyScripts.dll.so");
	ChildResult other = Shell(root, "mkdir other && sed 's/seen/counted/' Hello.cs > other/Hello.cs && cd other && "
		"mcs -target:library -r:../MyBundle/Data/Managed/OrvexEngine.dll -out:MyScripts.dll Hello.cs && "
		"cp ../MyBundle/Data/Managed/OrvexEngine.dll ../MyBundle/Data/Managed/mscorlib.dll . && "
		"MONO_PATH=. mono --aot=full MyScripts.dll");
	ASSERT_EQ(0, other.status) << other.output;
	const std::string otherImage = ReadFile(root / "other" / "MyScripts.dll.so");
	struct Case
	{
		const char* name;
		const std::string* bytes;   // null: no image
		const char* line;
	};
	const std::string cut = image.substr(0, image.size() / 2);
	const Case cases[] = {
		{ "missing", nullptr, "The script assembly 'Managed/MyScripts.dll' has no ahead-of-time module in the player\n" },
		{ "cut", &cut, "The ahead-of-time image 'Managed/MyScripts.dll.so' is damaged: " },
		{ "other build", &otherImage,
		  "The ahead-of-time image 'Managed/MyScripts.dll.so' was compiled from another build of the assembly" },
	};
	for (const Case& c : cases)
	{
		ChildResult played = PlayWith(managed / "MyScripts.dll.so", c.bytes);
		EXPECT_EQ(1, played.status) << c.name << "\n" << played.output;
		EXPECT_NE(std::string::npos, played.output.find(c.line)) << c.name << "\n" << played.output;
		EXPECT_EQ(std::string::npos, played.output.find("Hello from my own script")) << c.name;
	}
	WriteFile(managed / "MyScripts.dll.so", image);
	EXPECT_EQ(0, Play().status);

	// The assembly, the image or the record of the compile damaged, and an image compiled by hand
	// (no record): the runtime fails on a flipped bit inside the compiled code (bit 4 of byte 920
	// makes the field `frames` static: an assertion, SIGABRT) or runs changed strings.
	const std::string assembly = ReadFile(managed / "MyScripts.dll");
	const std::string record = ReadFile(managed / "MyScripts.dll.so.digest");
	const auto flipped = [](std::string bytes, size_t at, int bit) {
		bytes[at] = char(bytes[at] ^ (1 << bit));
		return bytes;
	};
	const std::string staticField = flipped(assembly, 920, 4), otherString = flipped(assembly, 1274, 0);
	const std::string otherCode = flipped(image, image.size() / 2, 1), notARecord = "image 1\n";
	std::string otherRecord = record;
	otherRecord.replace(otherRecord.find("\nimage "), 7, "\nimage 1");
	struct Damage
	{
		const char* name;
		const char* file;
		const std::string* bytes;   // null: no such file
		const char* line;
	};
	const Damage damages[] = {
		{ "static field", "MyScripts.dll", &staticField,
		  "The script assembly 'Managed/MyScripts.dll' is not the one its ahead-of-time image was compiled from (its content differs)\n" },
		{ "other string", "MyScripts.dll", &otherString,
		  "The script assembly 'Managed/MyScripts.dll' is not the one its ahead-of-time image was compiled from (its content differs)\n" },
		{ "other code", "MyScripts.dll.so", &otherCode,
		  "The ahead-of-time image 'Managed/MyScripts.dll.so' is not the one that was compiled (its content differs from "
		  "'Managed/MyScripts.dll.so.digest')\n" },
		{ "other record", "MyScripts.dll.so.digest", &otherRecord,
		  "The ahead-of-time image 'Managed/MyScripts.dll.so' is not the one that was compiled" },
		{ "not a record", "MyScripts.dll.so.digest", &notARecord,
		  "The record 'Managed/MyScripts.dll.so.digest' cannot be used: it is not a record of the ahead-of-time compile\n" },
		{ "no record", "MyScripts.dll.so.digest", nullptr,
		  "The ahead-of-time image 'Managed/MyScripts.dll.so' has no record of the assembly it was compiled from "
		  "('Managed/MyScripts.dll.so.digest' is missing" },
	};
	const std::string pristine[] = { assembly, image, record };
	for (const Damage& d : damages)
	{
		fs::remove(managed / d.file);
		if (d.bytes)
			WriteFile(managed / d.file, *d.bytes);
		ChildResult played = Play();
		EXPECT_EQ(1, played.status) << d.name << "\n" << played.output;
		EXPECT_NE(std::string::npos, played.output.find(d.line)) << d.name << "\n" << played.output;
		WriteFile(managed / "MyScripts.dll", pristine[0]);
		WriteFile(managed / "MyScripts.dll.so", pristine[1]);
		WriteFile(managed / "MyScripts.dll.so.digest", pristine[2]);
	}
	EXPECT_EQ(0, Play().status);
}
}

// The README's steps with the behaviour inside a namespace, named to the writer with it: the
// bundle stores the class with its namespace and its fields, and the player runs it.
TEST_F(OwnScriptsTest, TheReadmeStepsPlayABehaviourInsideANamespace)
{
	std::string script = ReadmeStepsWith(R"(using OrvexEngine;

namespace My.Namespace
{
    public class Hello : MonoBehaviour
    {
        public int step = 3;

        void Start()
        {
            Debug.Log("Hello from a namespace, step " + step);
        }
    }
})");
	const std::string writer = " MyBundle Hello MyScripts.dll";
	const size_t at = script.find(writer);
	ASSERT_NE(std::string::npos, at) << script;
	script.replace(at, writer.size(), " MyBundle My.Namespace.Hello MyScripts.dll");
	ChildResult steps = Shell(root, script);
	ASSERT_EQ(0, steps.status) << steps.output;
	EXPECT_EQ(std::string::npos, steps.output.find("stored without its fields")) << steps.output;
	EXPECT_NE(std::string::npos, steps.output.find("Hello from a namespace, step 3\n")) << steps.output;
	const std::string log = ReadFile(root / "MyBundle.log");
	EXPECT_NE(std::string::npos, log.find("orvex-player: the run logged 0 errors")) << log;

	ChildResult other = Shell(root, "\"$ORVEX_BUILD/tools/samplebundle/orvex-samplebundle\" MyBundle Other.Hello MyScripts.dll");
	EXPECT_EQ(0, other.status) << other.output;
	EXPECT_NE(std::string::npos, other.output.find(
		"orvex-samplebundle: the script Other.Hello is stored without its fields: Managed/MyScripts.dll has no such class\n"))
		<< other.output;
}

// The README's bundle with the runtime's configuration damaged or missing: the class libraries'
// native library would not load, and the first script to touch a file would fail in a type
// initializer; a map without its library crashes the runtime's first lookup. The player
// refuses the bundle at its start, naming the file.
TEST_F(OwnScriptsTest, TheReadmeBundleWithADamagedRuntimeConfigurationIsRefusedNamingIt)
{
	const std::string script = SectionScript(ReadFile(fs::path(ORVEX_SOURCE_DIR) / "README.md"), "Play your own scripts");
	ChildResult steps = Shell(root, script);
	ASSERT_EQ(0, steps.status) << steps.output;
	const fs::path config = root / "MyBundle" / "Data" / "Managed" / "mono" / "config";
	const std::string pristine = ReadFile(config);
	const size_t target = pristine.find("libmono-native.so");
	ASSERT_NE(std::string::npos, target) << pristine;
	std::string otherTarget = pristine;
	otherTarget[target + 15] ^= 0x02;   // ".so" becomes ".sm"
	std::string otherDll = pristine;
	otherDll[pristine.find("System.Native")] ^= 0x20;   // "system.Native" maps nothing used
	const std::string notXml = "=" + pristine.substr(1);
	std::string noDll = pristine;
	noDll[pristine.find("dll=")] ^= 0x02;   // "fll": a map the runtime keeps without its library
	struct Case
	{
		const char* name;
		const std::string* bytes;   // null: no file
	};
	const Case cases[] = {
		{ "missing", nullptr }, { "another target", &otherTarget }, { "another library", &otherDll }, { "not XML", &notXml },
		{ "no dll attribute", &noDll },
	};
	const std::string line = "The runtime's configuration '" + config.string() + "' is missing or damaged: ";
	for (const Case& c : cases)
	{
		ChildResult played = PlayWith(config, c.bytes);
		EXPECT_EQ(1, played.status) << c.name << "\n" << played.output;
		EXPECT_NE(std::string::npos, played.output.find(line)) << c.name << "\n" << played.output;
		EXPECT_EQ(std::string::npos, played.output.find("Hello from my own script")) << c.name;
	}
	WriteFile(config, pristine);
	EXPECT_EQ(0, Play().status);
}
