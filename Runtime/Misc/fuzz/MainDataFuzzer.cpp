// libFuzzer entry: arbitrary bytes as the bundle's mainData, whose global managers are read
// the way the start-up reads them: for each slot, the object at path ID slot + 1 when its
// stored class is a global manager, read and woken through the persistent manager. The
// managers are then destroyed and their slots emptied; the Mono manager is read but not
// woken (this process has no script assemblies to load). With ORVEX_FUZZ_WRITE_SEED=<folder>
// set, a mainData of every slot's manager with its defaults is first written there as a seed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/PlayerClassList.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tools/assetwriter/SerializedFileWriter.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
// Only a file of this name may hold global managers.
std::string MainDataPath()
{
    static const std::string path = [] {
        const std::string folder = "/tmp/orvex-maindata-fuzz-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        return folder + "/mainData";
    }();
    return path;
}

int SlotClassID(int slot)
{
    return GetManagerTable().m_ManagerClassIDs[slot];
}

void EmptySlots()
{
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        SetManagerByIndex(slot, nullptr);
}

void WriteSeed(const std::string& folder)
{
    SerializedFileWriter writer;
    std::vector<Object*> made;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if (SlotClassID(slot) == -1)
            continue;
        Object* manager = Object::Produce(SlotClassID(slot), 0, kMemDefault, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        writer.AddObject(slot + 1, *manager);
        made.push_back(manager);
    }
    writer.WriteToFile(folder + "/mainData");
    for (Object* manager : made)
        DestroyOneObject(manager);
    EmptySlots();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SetLogEntryHook([](const char*, int, const char*, int, int, int, int) {});
    RegisterAllClassesList();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeManagerClassIDsGlobal();
    RegisterDefaultTagsAndLayers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    new PathNamePersistentManager(0, 2);
    PrepareFuzzSeeds(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024, WriteSeed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = MainDataPath();
    if (!WriteFuzzInputFile(path, data, size))
        return 0;
    PersistentManager& persistent = GetPersistentManager();
    std::vector<int> read;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int storedClassID = persistent.GetSerializedClassID(path, slot + 1);
        if (storedClassID == -1 || !Object::IsDerivedFromClassID(storedClassID, ClassID(GlobalGameManager)) ||
            Object::IsDerivedFromClassID(storedClassID, ClassID(MonoManager)))
            continue;
        const int instanceID = persistent.GetInstanceIDFromPathAndFileID(path, slot + 1);
        if (Object* manager = persistent.ReadObject(instanceID))
        {
            SetManagerByIndex(slot, manager);
            read.push_back(instanceID);
        }
    }
    for (int instanceID : read)
        if (Object* manager = Object::IDToPointer(instanceID))
            DestroyOneObject(manager);
    EmptySlots();
    persistent.CloseFile(path);
    return 0;
}
