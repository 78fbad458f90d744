// Application, resources, asset bundles, preferences and system information from scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace fs = std::filesystem;

namespace
{
// Runs one case of the ApplicationCases fixture and returns its text. Many cases return an empty
// string on success. The arguments follow the Mono convention: the address of a value such as an
// int, but the object pointer itself for a reference.
std::string Case(const char* name, void** arguments = nullptr)
{
    return CallFixtureForString("ApplicationCases", name, arguments);
}

// Little-endian fields as the serialized-file reader takes them.
class Bytes
{
public:
    // Appends four bytes, lowest first: 258 becomes 2, 1, 0, 0. Shifting the unsigned value keeps
    // negative numbers well defined.
    Bytes& Int(int32_t value)
    {
        for (int i = 0; i < 4; i++)
            m_Bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    // Writes the length, the characters and then zeros up to a multiple of four. The padding is
    // not counted in the length: "poems" takes 4 + 5 + 3 = 12 bytes, and an empty text only the
    // four bytes of its length. Padding by the size of the whole buffer works because every other
    // field is four bytes wide.
    Bytes& String(const std::string& text)
    {
        Int((int32_t)text.size());
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return *this;
    }
    // Two integers, the first 0 and the second the path ID, which must match the ID given to
    // AddObjectData for the target.
    Bytes& Reference(int32_t pathID) { return Int(0).Int(pathID); }
    // The reference lasts as long as the builder. A temporary builder can still be passed straight
    // into a call, since it lives until the full expression ends.
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Works for classes that offer GetClassIDStatic and SetName. The caller owns the object, and
// AwakeFromLoad is not called on it here.
template<class T>
T* Make(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetName(name);
    return object;
}

TextAsset* MakeText(const char* name, const char* text)
{
    TextAsset* asset = Make<TextAsset>(name);
    asset->AssignScriptText(text);
    return asset;
}

// The runtime's crash report (native backtraces) takes seconds; the dying child needs none.
void PlainAbortWithoutCoreFile()
{
    // Runs inside the statement of EXPECT_DEATH, so the core limit and the signal handler change
    // in the child process and not in the test run.
    rlimit noCore = { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGABRT, SIG_DFL);
}

// Builds the reference from the instance ID, so the object must already have one.
PPtr<Object> Ref(Object* object) { return PPtr<Object>::FromInstanceID(object->GetInstanceID()); }

// Gives each test an empty log and a scratch folder. The process ID in the folder's name keeps
// test processes that run side by side apart; tests within one process reuse the name after
// TearDown has removed the folder.
class ApplicationBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        folder = fs::temp_directory_path() / ("orvex-application-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Looks for an entry with exactly this text, with or without one trailing newline, and with
    // the same mode. A message that merely contains the text does not count.
    bool Logged(const std::string& text, int mode)
    {
        for (const CapturedLogEntry& entry : CapturedLog())
            if ((entry.message == text || entry.message == text + "\n") && entry.mode == mode)
                return true;
        return false;
    }

    fs::path folder;
};

// The build of these tests: two levels, no level files.
BuildSettings& InstallBuildSettings()
{
    // Settings that are already installed are returned as they are. New ones stay installed for
    // the later tests of the process, so nothing here removes them.
    BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
    {
        build = Make<BuildSettings>("");
        build->levels = { "Assets/Menu.scene", "Assets/Game.scene" };
        build->m_Version = "3.4.2f1";
        SetManagerByIndex(ManagerContext::kBuildSettings, build);
    }
    return *build;
}

// The pointer from new is not kept: the manager registers itself on construction, and the return
// line fetches it through the global accessor.
PersistentManager& EnsurePersistentManager()
{
    if (GetPersistentManagerPtr() == nullptr)
        new PathNamePersistentManager(0, 2);
    return GetPersistentManager();
}
}

TEST_F(ApplicationBindingTest, FixedAnswersVersionsAndStreamQueries)
{
    // The native values are handed to the script, which gives it something to hold its own answers
    // against.
    int memory = GetFreeMemoryMB();
    int shaderLevel = gGraphicsCaps.shaderCaps;
    void* arguments[] = { &memory, &shaderLevel };
    EXPECT_EQ("", Case("FixedAnswers", arguments));

    InstallBuildSettings();
    EXPECT_EQ("", Case("StreamAnswers"));
    // The name is not among the installed levels, which is why the message shows the index -1.
    EXPECT_TRUE(Logged("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings.\n"
                       "To add a level to the build settings use the menu File->Build Settings...", kError));

    MonoClass* application = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", "Application");
    MonoMethod* buildVersion = mono_class_get_method_from_name(application, "GetBuildOrvexVersion", 0);
    MonoObject* packed = mono_runtime_invoke(buildVersion, nullptr, nullptr, nullptr);
    // The version 3.4.2f1 is packed by hex digits: 03, 4 and 2 for the numbers, then 8001 for f1.
    EXPECT_EQ(0x03428001, *static_cast<int*>(mono_object_unbox(packed)));
}

TEST_F(ApplicationBindingTest, SettingsFoldersQuitAndURLs)
{
    EXPECT_EQ("", Case("Settings"));

    // The host folders are process-wide, so they are copied here and put back below. Otherwise
    // later tests would work with paths in a folder that TearDown deletes.
    std::string previousBundle = GetHostBundlePath(), previousUser = GetHostUserFolder();
    SetHostBundlePath((folder / "Game.app").string());
    SetHostUserFolder((folder / "user").string());
    // The expected text joins four paths with bars: the data folder in the bundle, Raw inside it,
    // and then Documents and Library/Caches under the user folder.
    std::string data = (folder / "Game.app" / "Data").string();
    EXPECT_EQ(data + "|" + data + "/Raw|" + (folder / "user/Documents").string() + "|" + (folder / "user/Library/Caches").string(),
              Case("Folders"));
    // The test makes only the scratch folder itself, so the calls above must have created this
    // one.
    EXPECT_TRUE(fs::is_directory(folder / "user/Documents"));
    SetHostUserFolder("");
    EXPECT_EQ(data + "|" + data + "/Raw||", Case("Folders")) << "no folder is an empty text";
    SetHostBundlePath(previousBundle);
    SetHostUserFolder(previousUser);

    // Quit only raises a flag and the process goes on. CancelQuit lowers it again, which also
    // keeps the request from reaching later tests.
    Case("Quit");
    EXPECT_TRUE(GetInputManager().ShouldQuit());
    Case("CancelQuit");
    EXPECT_FALSE(GetInputManager().ShouldQuit());

    // This is a reference to the live list, so it grows as URLs are opened. Counting from its size
    // beforehand leaves out whatever earlier tests opened.
    const std::vector<std::string>& opened = UIApplication::SharedApplication().GetOpenedURLs();
    size_t before = opened.size();
    for (const char* url : { "https://example.com/page?q=1", "not a url", "", "mailto:someone@example.com" })
    {
        void* arguments[] = { MonoStringNew(url) };
        Case("OpenURL", arguments);
    }
    // Two of the four texts are URLs. The assertion also guards the indexing below, which needs
    // both new entries.
    ASSERT_EQ(before + 2, opened.size()) << "text that is no URL opens nothing";
    EXPECT_EQ("https://example.com/page?q=1", opened[before]);
    EXPECT_EQ("mailto:someone@example.com", opened[before + 1]);
}

TEST_F(ApplicationBindingTest, ExternalCallsAndTheFatalErrorAreLogged)
{
    Case("ExternalCalls");
    // Texts are quoted with their inner quotes escaped, numbers and null stand bare, and an array
    // becomes a bracketed list. The third entry has nothing after the prefix, and Logged still
    // demands an exact match for it.
    const char* expected[] = {
        "External Call: f();",
        "External Call: g(1,\"say \\\"hi\\\"\",2.5,null,\"c\",[1,2]);",
        "External Call: ",
        "External Call: done();",
        "External Call: go();",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Logged(line, kLog)) << line;

    MonoClass* application = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", "Application");
    MonoMethod* suicide = mono_class_get_method_from_name(application, "CommitSuicide", 1);
    // These modes have to return, since the calls run in the test process itself.
    for (int mode : { 1, 3, -1 })
    {
        void* arguments[] = { &mode };
        mono_runtime_invoke(suicide, nullptr, arguments, nullptr);
    }
    // Each comparison adds 0 or 1, so the sum counts entries that start with the message and carry
    // the memory error mode.
    int fatal = 0;
    for (const CapturedLogEntry& entry : CapturedLog())
        fatal += entry.message.find("Intentionally caused fatal error") == 0 && entry.mode == kMemoryError;
    EXPECT_EQ(1, fatal) << "only mode 1 logs; other modes than 0 and 2 do nothing";
    // Mode 2 must end the process, so it runs in a child. The empty pattern accepts whatever the
    // child prints.
    EXPECT_DEATH({
        PlainAbortWithoutCoreFile();
        int mode = 2;
        void* arguments[] = { &mode };
        mono_runtime_invoke(suicide, nullptr, arguments, nullptr);
    }, "");
}

TEST_F(ApplicationBindingTest, TheLogCallbackSeesMainThreadAndAttachedThreadMessages)
{
    // Joining the thread before returning ensures that the message has been written when the test
    // asks for the received text. An attached thread detaches itself before it ends.
    auto logFromThread = [](const char* text, bool attach) {
        std::thread([=] {
            if (attach)
                AttachCurrentThreadToMono(mono_get_root_domain());
            WriteLogEntry(text, 0, __FILE__, __LINE__, kLog, 0, 0);
            if (attach)
                DetachCurrentThreadFromMono();
        }).join();
    };
    bool anyThread = false;
    // The array holds the flag's address, so changing anyThread later is enough for the second
    // registration to see the new value.
    void* arguments[] = { &anyThread };
    Case("StoreLogHandler", arguments);
    WriteLogEntry("on the main thread", 0, __FILE__, __LINE__, kLog, 0, 0);
    WriteLogEntry("a warning", 0, __FILE__, __LINE__, kWarning, 0, 0);
    logFromThread("from an attached thread", true);
    // With the flag off, the attached thread's message does not appear, although it was logged
    // before this check.
    EXPECT_EQ("Log:on the main thread|Warning:a warning", Case("Received"));

    // With the flag on, the attached thread gets through but the unattached one does not. The two
    // main-thread messages are gone from the text, so registering again starts a new collection.
    anyThread = true;
    Case("StoreLogHandler", arguments);
    logFromThread("from an attached thread", true);
    logFromThread("from a thread the runtime does not know", false);
    EXPECT_EQ("Log:from an attached thread", Case("Received"));

    // After removal a further message must leave the collected text as it was.
    Case("RemoveLogHandler");
    WriteLogEntry("after removal", 0, __FILE__, __LINE__, kLog, 0, 0);
    EXPECT_EQ("Log:from an attached thread", Case("Received"));
}

TEST_F(ApplicationBindingTest, UserAuthorizationRequestsAndReplies)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    // Reset has to come before SetGrantedKinds, because a reset grants everything again, as the
    // end of this test checks. The script thus starts with no kind granted.
    manager.Reset();
    manager.SetGrantedKinds(0);
    EXPECT_EQ("", Case("Authorization"));
    EXPECT_TRUE(Logged("A RequestUserAuthorization is already pending.", kError));
    // Returns the shared manager to full authorization, the state in which later tests find it.
    manager.Reset();
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationAll));
}

TEST_F(ApplicationBindingTest, PreferencesKeepTheirTypes)
{
    EXPECT_EQ("", Case("Preferences"));
}

TEST_F(ApplicationBindingTest, ResourcesLoadByPathAndTypeAndUnloadAssetsButNotSceneObjects)
{
    // The manager is created when there is none and then stays installed, so the test empties its
    // container at the end.
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
    {
        resources = Make<ResourceManager>("");
        SetManagerByIndex(14, resources);
    }
    TextAsset* greeting = MakeText("greeting", "hello");
    TextAsset* notAPrefab = MakeText("mixed", "not a prefab");
    GameObject& prefab = CreateGameObjectWithComponents("Prefab", "Transform", nullptr);
    // Two entries share the path "mixed", the text first and the GameObject second. A load that
    // asks for a GameObject therefore has to choose by type and not stop at the first match.
    resources->m_Container = { { "texts/greeting", Ref(greeting) }, { "mixed", Ref(notAPrefab) }, { "mixed", Ref(&prefab) } };
    EXPECT_EQ("", Case("LoadResources"));

    TextAsset* free = MakeText("free", "unused");
    TextAsset* used = MakeText("used", "held by the scene");
    // The IDs are read while the objects exist. After unloading, the pointers must not be used,
    // and only a lookup by ID can show that the objects are gone.
    int freeID = free->GetInstanceID(), usedID = used->GetInstanceID();
    void* arguments[] = { ObjectToManagedWrapper(free), ObjectToManagedWrapper(used), ObjectToManagedWrapper(&prefab) };
    EXPECT_EQ("prefab transform held null", Case("UnloadAssets", arguments)) << "an asset in use goes at once too";
    EXPECT_EQ(nullptr, Object::IDToPointer(freeID));
    EXPECT_EQ(nullptr, Object::IDToPointer(usedID));
    EXPECT_TRUE(Logged("UnloadAsset refused 'Prefab': a GameObject is not an asset; destroy it with Object.Destroy", kError));
    EXPECT_TRUE(Logged("UnloadAsset refused 'Prefab': a Transform is not an asset; destroy it with Object.Destroy", kError));

    // Clears the references before the objects they name are destroyed.
    resources->m_Container.clear();
    DestroyObjectWithComponents(&prefab);
    // The free and used texts are missing here because unloading has already destroyed them. The
    // prefab survived its refused unload and was destroyed just above.
    for (Object* object : { (Object*)greeting, (Object*)notAPrefab })
        DestroyObjectWithComponents(object);
}

TEST_F(ApplicationBindingTest, AssetBundlesLoadTheirAssetsFromAFile)
{
    // Fetched first, so that a manager exists before a bundle is opened and its files can be
    // closed later.
    PersistentManager& persistent = EnsurePersistentManager();
    Bytes bundle;
    // Fields are written by position with no names, so their order and count must follow what the
    // bundle reads. The container has one entry: its path, two integers and a reference to object
    // 2.
    bundle.String("poems");
    bundle.Int(0);                                                              // preload table
    bundle.Int(1).String("poems/short").Int(0).Int(0).Reference(2);             // container
    bundle.Int(0).Int(0).Reference(2);                                          // main asset
    bundle.Int(0).Int(0);                                                       // compatibility tables
    SerializedFileWriter writer;
    // The text is stored under ID 2, the number that both the container and the main asset refer
    // to.
    writer.AddObjectData(kAssetBundlePathID, ClassID(AssetBundle), bundle.Get());
    writer.AddObjectData(2, ClassID(TextAsset), Bytes().String("short").String("roses").String("").Get());
    std::string path = (folder / "poems.bundle").string();
    ASSERT_TRUE(writer.WriteToFile(path));

    AssetBundleCreateOperation* operation = CreateAssetBundleFromFile(path);
    ASSERT_NE(nullptr, operation);
    // Wraps the native operation in the managed request class, so the script receives it as it
    // would from its own call.
    MonoObject* request = AsyncOperationToManaged(operation, GetCoreManagedClasses()->assetBundleCreateRequest);
    void* arguments[] = { request };
    EXPECT_EQ("", Case("LoadFromBundle", arguments));

    Object* loaded = Object::IDToPointer(operation->GetAssetBundleInstanceID());
    ASSERT_NE(nullptr, loaded);
    // The wrapper is made while the bundle still exists. After the next line the script holds a
    // wrapper whose native object is gone, which is the case to be tested.
    void* destroyedArguments[] = { ObjectToManagedWrapper(loaded) };
    DestroyOneObject(loaded);
    // The manager closes its file before the file is removed from disk.
    persistent.CloseFile(path);
    fs::remove(path);
    EXPECT_EQ("", Case("LoadFromDestroyedBundle", destroyedArguments));

    // This file is well formed but holds just a text under ID 1, so opening it as a bundle must
    // give null and an error instead of an operation.
    std::string notABundle = (folder / "text.assets").string();
    SerializedFileWriter textOnly;
    textOnly.AddObjectData(1, ClassID(TextAsset), Bytes().String("t").String("x").String("").Get());
    ASSERT_TRUE(textOnly.WriteToFile(notABundle));
    EXPECT_EQ(nullptr, CreateAssetBundleFromFile(notABundle));
    EXPECT_TRUE(Logged("The file '" + notABundle + "' is not an asset bundle", kError));
    persistent.CloseFile(notABundle);
}
