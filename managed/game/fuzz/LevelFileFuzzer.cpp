// Feeds each input as a whole level file to the persistent manager inside the embedded runtime
// with the game's script assemblies, loaded the way a level is: every object read, the awake
// queue run (game objects with their component lists, transforms with their hierarchy, script
// components with their script and field data), then everything destroyed and the file closed.
// With ORVEX_FUZZ_WRITE_SEED=<folder> set, a level of two game objects, their transforms, a
// script component of the game and its script is first written there as a seed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/tests/PersistentTestSupport.h"
#include "Runtime/Utilities/LogAssert.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "tools/assetwriter/SerializedFileWriter.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
std::string LevelPath()
{
    return "/tmp/orvex-level-fuzz-" + std::to_string(getpid());
}

std::vector<uint8_t> GameObjectBytes(const std::vector<std::pair<int, int>>& components, const std::string& name)
{
    ObjectBytes bytes;
    bytes.Int(int32_t(components.size()));
    for (const auto& [classID, pathID] : components)
        bytes.Int(classID).Reference(0, pathID);
    return bytes.Int(0).String(name).Byte(0).Byte(0).Byte(1).Get();
}

std::vector<uint8_t> TransformBytes(int gameObject, const std::vector<int>& children, int father, float x)
{
    ObjectBytes bytes;
    bytes.Reference(0, gameObject);
    bytes.Float(0).Float(0).Float(0).Float(1).Float(x).Float(2).Float(3).Float(1).Float(1).Float(1);
    bytes.Int(int32_t(children.size()));
    for (int child : children)
        bytes.Reference(0, child);
    return bytes.Reference(0, father).Get();
}

// A sliding door of the game's room: the script component's fields are two transform
// references, a null one, a flag and two numbers.
void WriteSeed(const std::string& folder)
{
    SerializedFileWriter writer;
    writer.AddObjectData(1, ClassID(GameObject),
                         GameObjectBytes({{ClassID(Transform), 2}, {ClassID(MonoBehaviour), 5}}, "Door"));
    writer.AddObjectData(2, ClassID(Transform), TransformBytes(1, {4}, 0, 1));
    writer.AddObjectData(3, ClassID(GameObject), GameObjectBytes({{ClassID(Transform), 4}}, "LeftDoor"));
    writer.AddObjectData(4, ClassID(Transform), TransformBytes(3, {}, 2, -1));
    ObjectBytes door;
    door.Reference(0, 1).Byte(1).Align().Reference(0, 6).String("");
    door.Reference(0, 0).Reference(0, 4).Reference(0, 2).Byte(1).Align().Float(0.5F).Float(2);
    writer.AddObjectData(5, ClassID(MonoBehaviour), door.Get());
    ObjectBytes script;
    script.String("SlidingDoor").Int(0).Int(0).String("SlidingDoor").String("").String("OrvexGameScripts.dll");
    writer.AddObjectData(6, ClassID(MonoScript), script.Byte(0).Align().Get());
    writer.WriteToFile(folder + "/level-sliding-door");
}

void DestroyLoaded(PersistentManager& manager, const std::string& path)
{
    SerializedFile* file = manager.GetSerializedFile(path);
    if (file == nullptr)
        return;
    std::vector<LocalIdentifierInFileType> ids;
    file->GetAllFileIDs(&ids);
    std::vector<int> instances;
    for (LocalIdentifierInFileType id : ids)
        instances.push_back(manager.GetInstanceIDFromPathAndFileID(path, id));
    // Game objects take their components with them; what is left goes alone.
    for (int pass = 0; pass < 2; ++pass)
        for (int instance : instances)
            if (Object* object = Object::IDToPointer(instance))
            {
                if (pass == 0 && object->IsDerivedFrom(ClassID(GameObject)))
                    DestroyObjectWithComponents(object);
                else if (pass == 1)
                    DestroyOneObject(object);
            }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartJustInTimeGameTestRuntime("level file fuzzer", ORVEX_GAME_TEST_BUNDLE, "OrvexGameTests.dll", "GameFixtures");
    new PathNamePersistentManager(0, 2);
    PrepareFuzzSeeds(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024, WriteSeed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = LevelPath();
    if (!WriteFuzzInputFile(path, data, size))
        return 0;
    PersistentManager& manager = GetPersistentManager();
    if (manager.LoadFileCompletely(path, nullptr, nullptr, -1, false, nullptr) == 0)
    {
        LoadAwakeQueue queue;
        manager.CopyToAwakeQueue(queue);
        manager.AwakeQueueAndUnlock(queue);
    }
    DestroyLoaded(manager, path);
    manager.CloseFile(path);
    return 0;
}
