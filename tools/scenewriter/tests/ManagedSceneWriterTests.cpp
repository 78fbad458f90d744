// Scenes built by C# builders in a tool process, collected, written with their script
// fields and read back through the engine's reading side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "tests/fixtures/LogCapture.h"
#include "tools/scenewriter/ManagedSceneWriter.h"
#include "tools/scenewriter/PlacedFiles.h"

namespace
{
const char* const kBuilders = "SceneWriterFixtures.Builders";

PlacingPersistentManager* gPersistent = nullptr;

// Shares one managed runtime and one persistent manager among the tests, so static script fields
// and objects left by one test are still there in the next. Tests therefore look at the roots they
// built themselves.
class SceneWriterTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The runtime starts once per process, so a repeated suite set-up keeps the first runtime
        // and its persistent manager.
        if (IsManagedWritingStarted())
            return;
        InitializeWritingObjectModel();
        gPersistent = new PlacingPersistentManager();
        ManagedWritingOptions options;
        options.dataFolder = ORVEX_SCENEWRITER_TEST_DATA;
        options.assemblyNames = { "OrvexEngine.dll", "OrvexEditor.dll", "OrvexSceneWriterFixtures.dll" };
        std::string error;
        ASSERT_TRUE(StartManagedWriting(options, error)) << error;
    }

    // A failed builder is recorded here without ending the test, and the list comes back empty or
    // short. Callers assert the count before they index it.
    static std::vector<GameObject*> Build(const char* method)
    {
        std::vector<GameObject*> roots;
        std::string error;
        EXPECT_TRUE(RunSceneBuilder(kBuilders, method, roots, error)) << error;
        return roots;
    }

    // Every script component below the root, described by the fixture.
    static std::string Describe(GameObject& root)
    {
        MonoClass* klass = FindClassInAllAssemblies("SceneWriterFixtures", "Builders");
        MonoMethod* method = klass ? mono_class_get_method_from_name(klass, "Describe", 1) : nullptr;
        if (method == nullptr)
            return "<no Describe>";
        // Mono takes a reference argument as the object pointer itself, not as a pointer to it.
        // The method is static, hence the null instance in the call.
        void* arguments[] = { ObjectToManagedWrapper(&root) };
        MonoObject* raised = nullptr;
        MonoObject* text = mono_runtime_invoke(method, nullptr, arguments, &raised);
        // The raised exception is tested before the result, so a failing fixture method shows up
        // as a readable mismatch in the compared string.
        return raised || !text ? "<Describe raised>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    static std::string TemporaryFolder()
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal. A failure gives an empty string, which the caller checks.
        char pattern[] = "/tmp/orvex-scenewriter-XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? made : "";
    }
};

TEST_F(SceneWriterTest, ASecondWriterStartLogsNothing)
{
    LogCapture log;
    InitializeWritingObjectModel();
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

TEST_F(SceneWriterTest, BuildersThatFailSayWhyAndAddNoRoots)
{
    struct Case
    {
        const char* className;
        const char* method;
        const char* error;
    };
    // The cases cover a raised exception, a null result, an array with a null element, an unknown
    // method, an unknown class and an instance method. The last three share one message, because
    // each means that no static builder was found.
    const Case cases[] = {
        { kBuilders, "Fails", "SceneWriterFixtures.Builders.Fails raised System.InvalidOperationException: the atlas is missing" },
        { kBuilders, "Nothing", "SceneWriterFixtures.Builders.Nothing returned no game object" },
        { kBuilders, "PairWithHole", "SceneWriterFixtures.Builders.PairWithHole returned no game object" },
        { kBuilders, "Missing", "no static builder SceneWriterFixtures.Builders.Missing()" },
        { "SceneWriterFixtures.Nowhere", "Tree", "no static builder SceneWriterFixtures.Nowhere.Tree()" },
        // An instance method is no builder.
        { "SceneWriterFixtures.Holder", "Describe", "no static builder SceneWriterFixtures.Holder.Describe()" },
    };
    for (const Case& c : cases)
    {
        std::vector<GameObject*> roots;
        std::string error;
        EXPECT_FALSE(RunSceneBuilder(c.className, c.method, roots, error)) << c.method;
        // Position 0 means that the error begins with the expected text; whatever follows it, such
        // as further exception details, is left open.
        EXPECT_EQ(0u, error.find(c.error)) << error;
        EXPECT_TRUE(roots.empty()) << c.method;
    }
}

// Reads a static int of the fixture script straight from the runtime. It gives -1 when the class
// or field is not found, so a renamed counter fails a comparison with 0 instead of passing as
// "never woken".
int HolderCounter(const char* name)
{
    MonoClass* klass = FindClassInAllAssemblies("SceneWriterFixtures", "Holder");
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    int value = -1;
    if (field)
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
    return value;
}

// What a script's wake-up would set is not stored with what the builder set: the scripts
// wake once, where the stored scene is loaded.
TEST_F(SceneWriterTest, ABuildersScriptsDoNotWakeInTheTool)
{
    std::vector<GameObject*> roots = Build("Tree");
    ASSERT_EQ(1u, roots.size());
    // The counters are static and add up over the process, so a wake-up caused by a builder in an
    // earlier test would show here as well.
    EXPECT_EQ(0, HolderCounter("awakened"));
    EXPECT_EQ(0, HolderCounter("enabled"));
    EXPECT_FALSE(MonoBehaviour::IsWakeUpSuspended()) << "suspended only while the builder runs";
}

TEST_F(SceneWriterTest, SeveralRootsComeInTheBuildersOrder)
{
    std::vector<GameObject*> roots = Build("Pair");
    ASSERT_EQ(2u, roots.size());
    EXPECT_STREQ("Left", roots[0]->GetName());
    EXPECT_STREQ("Right", roots[1]->GetName());
}

TEST_F(SceneWriterTest, BuildersFindTheToolsOwnObjects)
{
    // The null pointer ends the variable list of component names.
    GameObject& made = CreateGameObjectWithComponents("Made By The Tool", "Transform", nullptr);
    std::vector<GameObject*> roots = Build("Found");
    ASSERT_EQ(1u, roots.size());
    // Comparing addresses proves that the managed side handed back the same native object and not
    // a copy; the child below shows that the builder changed it in place.
    EXPECT_EQ(&made, roots[0]);
    ASSERT_EQ(1, made.GetTransform().GetChildrenCount());
    EXPECT_STREQ("Added", made.GetTransform().GetChild(0).GetGameObject().GetName());
}

TEST_F(SceneWriterTest, TheStoredHierarchyLeavesOutWhatIsNotSaved)
{
    std::vector<GameObject*> roots = Build("Tree");
    ASSERT_EQ(1u, roots.size());
    std::vector<std::string> stored;
    for (Object* object : CollectSceneHierarchy(roots))
    {
        // Labels each entry so that one list checks both order and ownership: a game object by its
        // name, a component as "owner.class", with the script's class name for script components.
        // The cast to Component holds because the hierarchy contains only game objects and their
        // components.
        const std::string owner = ObjectCast<GameObject>(object) ? "" : std::string(static_cast<Component*>(object)->GetGameObject().GetName()) + ".";
        stored.push_back(owner + (ObjectCast<MonoBehaviour>(object) ? static_cast<MonoBehaviour*>(object)->GetScriptClassName()
                                                                      : ObjectCast<GameObject>(object) ? std::string(object->GetName())
                                                                                                       : Object::ClassIDToString(object->GetClassID())));
    }
    EXPECT_EQ((std::vector<std::string>{ "Root", "Root.Transform", "Root.Holder", "Kept", "Kept.Transform", "Kept.Holder",
                                         "Kept.BoxCollider" }),
              stored);

    // Both Root and Kept carry a Holder, yet one script is expected, since scripts are listed once
    // however many components run them.
    const std::vector<MonoScript*> scripts = CollectSceneScripts(CollectSceneHierarchy(roots));
    ASSERT_EQ(1u, scripts.size());
    EXPECT_EQ("Holder", scripts[0]->GetClassName());
    EXPECT_EQ("SceneWriterFixtures", scripts[0]->GetNameSpace());
    EXPECT_EQ("OrvexSceneWriterFixtures.dll", scripts[0]->GetAssemblyName());
}

TEST_F(SceneWriterTest, AWrittenSceneReadsBackWithItsScriptFields)
{
    std::vector<GameObject*> roots = Build("Tree");
    ASSERT_EQ(1u, roots.size());
    GameObject& built = *roots[0];
    // The state before the write, still with the unsaved child "Lost" and the "scratch=dropped"
    // value. Both are gone from the text expected after reading back, which shows that the
    // difference comes from storing and not from the builder.
    EXPECT_EQ("Root peer=Kept other=Kept shade=Pale note=stored scratch=dropped [first:2 1,2 -0.5,8] [:0] [null] at 0;"
              "Kept peer=Root other=none shade=Deep note= scratch= at 3;Lost peer=none other=none shade=Pale note= scratch= at 0;",
              Describe(built));

    const std::vector<Object*> objects = CollectSceneHierarchy(roots);
    PlacedFile file;
    // The seven objects of this tree take path IDs 1 to 7, which leaves 8 for the script. The
    // script needs a place too, or the components' references to it would be written empty.
    const int next = file.PlaceAll(1, objects);
    for (MonoScript* script : CollectSceneScripts(objects))
        file.Place(next, *script);
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/scene.assets";
    ASSERT_TRUE(gPersistent->Write(file, path));
    // Renamed after the write: references read back must find the file's own objects.
    for (Object* object : objects)
        if (GameObject* go = ObjectCast<GameObject>(object))
            go->SetName((std::string(go->GetName()) + " (built)").c_str());

    // Starts before the read so that messages logged while loading are caught.
    LogCapture capture;
    // Path ID 1 is the root, because the hierarchy lists parents first and placing began at 1. No
    // write is running now, so the manager works by path name.
    Object* loaded = gPersistent->ReadObject(gPersistent->GetInstanceIDFromPathAndFileID(path, 1));
    ASSERT_NE(nullptr, loaded);
    // A different address shows that the object was loaded from the file and is not the built one
    // found again.
    ASSERT_NE(&built, loaded);
    GameObject* root = ObjectCast<GameObject>(loaded);
    ASSERT_NE(nullptr, root);
    // The null record of the list comes back as an empty one; what is not stored stays at its default.
    EXPECT_EQ("Root peer=Kept other=Kept shade=Pale note=stored scratch= [first:2 1,2 -0.5,8] [:0] [:0] at 0;"
              "Kept peer=Root other=none shade=Deep note= scratch= at 3;",
              Describe(*root));
    EXPECT_EQ(0, capture.Count("can't be loaded")) << "the unsaved child is not listed";
    DeleteFileOrDirectoryRecursive(folder);
}
}
