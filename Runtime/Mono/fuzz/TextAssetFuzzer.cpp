// libFuzzer entry: arbitrary bytes as a stored text asset, read as loading reads it; its text
// is then taken as the script API takes it (UTF-8 or its plain bytes) and written back.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
TextAsset* NewTextAsset()
{
    return static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemDefault, kCreateObjectDefault));
}

// Stored text assets as a game bundle holds them: a language file and a level description.
void WriteSeeds(const std::string& folder)
{
    const std::pair<const char*, const char*> texts[] = {
        {"de", "title=Hallo Welt\nplay=Spielen \xC3\xBC\n# comment\nquit=Beenden\n"},
        {"level1", "{\"rows\":3,\"cells\":[1,0,2,\"\\u00e9\"],\"name\":\"Start\"}\n"},
    };
    for (const auto& [name, text] : texts)
    {
        TextAsset* asset = NewTextAsset();
        asset->SetName(name);
        asset->AssignScriptText(text);
        std::vector<uint8_t> bytes;
        WriteObjectToByteArray(*asset, bytes);
        DestroyOneObject(asset);
        std::ofstream(folder + "/text-asset-" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SetLogEntryHook([](const char*, int, const char*, int, int, int, int) {});
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<EditorExtension>();
    RegisterClass<NamedObject>();
    RegisterClass<TextAsset>();
    Object::InitializeAllClasses();
    PrepareFuzzSeeds(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024, WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextAsset* asset = NewTextAsset();
    ReadObjectFromByteArray(*asset, std::vector<uint8_t>(data, data + size));
    asset->AwakeFromLoad(0);
    const std::string text = asset->GetScriptText();
    asset->SetScriptText(text, false);
    std::vector<uint8_t> again;
    WriteObjectToByteArray(*asset, again);
    DestroyOneObject(asset);
    return 0;
}
