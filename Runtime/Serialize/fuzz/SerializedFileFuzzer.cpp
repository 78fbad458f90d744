// libFuzzer entry: feeds arbitrary bytes to the serialized file reader, as a
// memory-backed file and, at an offset, inside a larger area, and reads every
// object it lists through a class with strings, arrays, maps and references.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

enum
{
    ClassID_FuzzObject = 210,
};

// The fields cover differing layouts: single values, a string, an array of basic elements, an
// array of strings visited one by one, a map and a reference.
class FuzzObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(FuzzObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(FuzzObject)
public:
    FuzzObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Int = 0;
    bool m_Flag = false;
    std::string m_Text;
    std::vector<float> m_Floats;
    std::vector<std::string> m_Names;
    std::map<int32_t, std::string> m_Table;
    PPtr<Object> m_Reference;
};

template<class TransferFunction>
void FuzzObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Int);
    TRANSFER(m_Flag);
    // The bool takes a single byte, so the stream is aligned again before the string.
    transfer.Align();
    TRANSFER(m_Text);
    TRANSFER(m_Floats);
    TRANSFER(m_Names);
    TRANSFER(m_Table);
    TRANSFER(m_Reference);
}

IMPLEMENT_CLASS(FuzzObject)
IMPLEMENT_OBJECT_SERIALIZE(FuzzObject)

namespace
{
    void InitializeClasses()
    {
        RegisterMaximumClassID(kPlayerMaximumClassID);
        RegisterClass<FuzzObject>();
        // Comes last so that FuzzObject is already registered when the classes are initialized.
        Object::InitializeAllClasses();
    }

    void ReadEveryObject(SerializedFile& file)
    {
        // Static, so instance IDs keep rising across files and inputs; the first object gets 4,
        // the next 6.
        static int nextInstanceID = 2;
        std::vector<LocalIdentifierInFileType> ids;
        file.GetAllFileIDs(&ids);
        for (LocalIdentifierInFileType id : ids)
        {
            // The input can list objects of other classes; these are passed over.
            if (!file.IsAvailable(id) || file.GetClassID(id) != ClassID_FuzzObject)
                continue;
            Object* object = nullptr;
            nextInstanceID += 2;
            file.ReadObject(id, nextInstanceID, kCreateObjectDefault, true, object);
            // The pointer stays null if no object was produced. Destroying each one at once keeps
            // them from piling up over many inputs.
            if (object)
                DestroyOneObject(object);
        }
    }

    void OpenOver(const uint8_t* data, size_t size, size_t baseOffset)
    {
        size_t blockSize = kMemoryStreamBlockSize;
        size_t total = size + baseOffset;
        // Rounds up to whole blocks and adds a spare one: with a block size of B, a total of B + 1
        // allocates 3B, of which the loop below hands out two blocks. The bytes before baseOffset
        // stay zero.
        std::vector<uint8_t> storage((total + blockSize - 1) / blockSize * blockSize + blockSize);
        std::copy(data, data + size, storage.begin() + baseOffset);
        std::vector<uint8_t*> blocks;
        for (size_t at = 0; at < total; at += blockSize)
            blocks.push_back(storage.data() + at);
        // Declared after storage, so it is destroyed before the memory its blocks point into.
        SerializedFile file;
        if (file.InitializeMemoryBlocks("fuzz", blocks, total, 0, baseOffset))
            ReadEveryObject(file);
    }

    // The same bytes as a file on disk, read through small cached blocks so that block crossings,
    // evictions and read-ahead windows come up in small inputs.
    void OpenAsFile(const uint8_t* data, size_t size)
    {
        struct TemporaryPath
        {
            // The process ID keeps fuzzers running side by side from overwriting each other's
            // file.
            std::string path = "/tmp/orvex-serialize-fuzz-" + std::to_string(getpid());
            ~TemporaryPath() { std::remove(path.c_str()); }
        };
        // One path serves the whole process: each input truncates and rewrites the file, and the
        // destructor removes it at normal exit.
        static const TemporaryPath temporary;
        const std::string& path = temporary.path;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return;
        if (size > 0)
            std::fwrite(data, 1, size, out);
        // Closing flushes the buffered bytes, which must be in the file before it is opened for
        // reading.
        std::fclose(out);
        SerializedFile file;
        if (file.InitializeRead(path, nullptr, 64, 2, 0))
            ReadEveryObject(file);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs the set-up once, on the first input, and yields the value stored.
    static bool initialized = (InitializeClasses(), true);
    (void)initialized;
    OpenOver(data, size, 0);
    // The same input behind 8 zero bytes, so a position that leaves out the base offset lands on
    // different data.
    OpenOver(data, size, 8);
    OpenAsFile(data, size);
    return 0;
}
