// Loading every object of a large serialized file (many small objects) against
// reading the same bytes from disk raw. Prints the ratio at the end.
//   build/bench/serialize/orvex_serialize_bench [--objects=N]
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tools/assetwriter/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

enum
{
    ClassID_BenchObject = 210,
};

class BenchObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(BenchObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(BenchObject)
public:
    BenchObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Index = 0;
    float m_Weight = 0;
    bool m_Enabled = false;
    std::string m_Name;
    std::vector<int32_t> m_Values;
    PPtr<Object> m_Other;
};

template<class TransferFunction>
void BenchObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Index);
    TRANSFER(m_Weight);
    TRANSFER(m_Enabled);
    transfer.Align();
    TRANSFER(m_Name);
    TRANSFER(m_Values);
    TRANSFER(m_Other);
}

IMPLEMENT_CLASS(BenchObject)
IMPLEMENT_OBJECT_SERIALIZE(BenchObject)

namespace
{
    size_t gObjectCount = 400000;
    std::string gPath;
    size_t gFileSize = 0;

    void WriteLargeFile()
    {
        BenchObject* prototype = static_cast<BenchObject*>(Object::Produce(ClassID_BenchObject, 0, kMemBaseObject, kCreateObjectDefault));
        prototype->m_Name = "bench object name";
        prototype->m_Values = {1, 2, 3, 4, 5, 6, 7, 8};
        std::vector<uint8_t> bytes;
        WriteObjectToByteArray(*prototype, bytes, kReadWriteFromSerializedFile);
        DestroyOneObject(prototype);

        SerializedFileWriter writer;
        for (size_t i = 0; i < gObjectCount; ++i)
        {
            int32_t index = int32_t(i);
            std::memcpy(bytes.data(), &index, sizeof(index));
            writer.AddObjectData(LocalIdentifierInFileType(i + 1), ClassID_BenchObject, bytes);
        }
        char name[] = "/tmp/orvexbenchXXXXXX";
        int fd = mkstemp(name);
        close(fd);
        gPath = name;
        writer.WriteToFile(gPath);
        FILE* file = std::fopen(gPath.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        gFileSize = size_t(std::ftell(file));
        std::fclose(file);
    }

    void LoadEveryObject(benchmark::State& state)
    {
        std::vector<Object*> loaded;
        loaded.reserve(gObjectCount);
        int nextInstanceID = 2;
        for (auto _ : state)
        {
            SerializedFile file;
            file.InitializeRead(gPath, nullptr, 7168, 64, 0);
            for (const SerializedFile::ObjectInfo& info : file.GetObjects())
            {
                Object* object = nullptr;
                file.ReadObject(info.pathID, nextInstanceID += 2, kCreateObjectDefault, true, object);
                loaded.push_back(object);
            }
            state.PauseTiming();
            for (Object* object : loaded)
                DestroyOneObject(object);
            loaded.clear();
            state.ResumeTiming();
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gFileSize));
        state.counters["objects"] = double(gObjectCount);
    }

    void ReadBytesRaw(benchmark::State& state)
    {
        std::vector<uint8_t> buffer(gFileSize);
        for (auto _ : state)
        {
            FILE* file = std::fopen(gPath.c_str(), "rb");
            size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
            std::fclose(file);
            benchmark::DoNotOptimize(got);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gFileSize));
    }

}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--objects=", 10) == 0)
            gObjectCount = std::strtoul(argv[i] + 10, nullptr, 10);

    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<BenchObject>();
    Object::InitializeAllClasses();
    WriteLargeFile();
    std::printf("file: %zu objects, %.1f MB\n", gObjectCount, gFileSize / 1048576.0);

    benchmark::RegisterBenchmark("LoadEveryObject", LoadEveryObject)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ReadBytesRaw", ReadBytesRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.times.count("LoadEveryObject/real_time") && reporter.times.count("ReadBytesRaw/real_time"))
        std::printf("ratio load every object / read raw: %.1f\n",
                    reporter.times["LoadEveryObject/real_time"] / reporter.times["ReadBytesRaw/real_time"]);
    std::remove(gPath.c_str());
    return 0;
}
