/*
 * Writes two language texts as serialized asset files in a new temporary folder, reads them back
 * through the persistent manager and lists the loaded objects as game resources. The work is done
 * on the first call in a process, and later calls return at once.
 */
#include "managed/ui-kit/tests/LanguageAssets.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace
{
// English with line feeds and a repeated key; the second language with CRLF ends, text
// beyond ASCII and a suffixed key.
const char* const kEnglish =
    "Title = Settings\n"
    "\n"
    "Play=Play\n"
    "Sum = 1 + 1 = 2\n"
    "Flag = flag-en\n"
    "Greeting = Hello\n"
    "Greeting = Hi\n"
    "= no key\n"
    "no value =\n"
    "no sign at all\n";
const char* const kSecond =
    "Title = R\xC3\xA9glages\r\n"
    "\r\n"
    "Play = Jouer\r\n"
    "Play#touch = Touchez\r\n"
    "Flag = flag-fr\r\n"
    "Greeting = Bonjour \xE2\x80\x94 \xC3\xA0 vous\r\n";

int StoreTextAsset(const std::string& folder, const std::string& name, const std::string& text)
{
    TextAsset* written = static_cast<TextAsset*>(
        Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    written->SetName(name.c_str());
    written->AssignScriptText(text);
    SerializedFileWriter writer;
    writer.AddObject(1, *written);
    // The object goes before the file is written, so from here on the name and text come from the
    // writer alone.
    DestroyOneObject(written);
    const std::string path = folder + "/" + name + ".assets";
    if (!writer.WriteToFile(path))
        return 0;
    PersistentManager& persistent = GetPersistentManager();
    // File ID 1 is the one given to AddObject above; the two have to agree.
    Object* loaded = persistent.ReadObject(persistent.GetInstanceIDFromPathAndFileID(path, 1));
    if (loaded == nullptr)
        return 0;
    // Resources are listed in lower case: "Francais" becomes "francais". The cast to unsigned char
    // keeps tolower defined for bytes above 127.
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    AddGameResource(lower, loaded);
    return loaded->GetInstanceID();
}
}

void EnsureLanguageAssets()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    // The game host loads nothing from files; reading the written assets back needs a manager.
    if (GetPersistentManagerPtr() == nullptr)
        new PathNamePersistentManager(0, 2);
    // mkdtemp writes the folder's real name over the X's, so this is a writable array.
    char folder[] = "/tmp/orvex-ui-kit-lang-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return;
    StoreTextAsset(folder, "English", kEnglish);
    StoreTextAsset(folder, "Francais", kSecond);
}
