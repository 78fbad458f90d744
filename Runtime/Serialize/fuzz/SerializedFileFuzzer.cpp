// libFuzzer entry: feeds arbitrary bytes to the serialized file reader, as a
// memory-backed file and, at an offset, inside a larger area.
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <vector>

namespace
{
    void Quiet(int, const char*, va_list) {}

    void ExerciseFile(SerializedFile& file)
    {
        std::vector<LocalIdentifierInFileType> ids;
        for (const SerializedFile::ObjectInfo& info : file.GetObjects())
        {
            file.IsAvailable(info.pathID);
            file.GetClassID(info.pathID);
        }
        for (size_t i = 0; i < file.GetExternalCount(); ++i)
            (void)file.GetExternal(i).pathName.size();
    }

    void OpenOver(const uint8_t* data, size_t size, size_t baseOffset)
    {
        size_t blockSize = kMemoryStreamBlockSize;
        size_t total = size + baseOffset;
        std::vector<uint8_t> storage((total + blockSize - 1) / blockSize * blockSize + blockSize);
        std::copy(data, data + size, storage.begin() + baseOffset);
        std::vector<uint8_t*> blocks;
        for (size_t at = 0; at < total; at += blockSize)
            blocks.push_back(storage.data() + at);
        SerializedFile file;
        if (file.InitializeMemoryBlocks("fuzz", blocks, total, 0, baseOffset))
            ExerciseFile(file);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetConsolePrintCallback(Quiet), true);
    (void)quiet;
    OpenOver(data, size, 0);
    OpenOver(data, size, 3);
    return 0;
}
