// libFuzzer entry: arbitrary bytes as an assembly and as an ahead-of-time image, checked as the
// assembly loader checks them before the managed runtime may see them, as a signature of each
// kind and as the record of an image's compile. Seeds: small assemblies of the build, a small
// shared object and a record (fuzz/managed-file-seeds).
#include <cstdint>
#include <string>

#include "Runtime/Mono/AotImageRecord.h"
#include "Runtime/Mono/ManagedFileCheck.h"
#include "Runtime/Mono/SignatureCheck.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 65536);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problem;
    CheckAssemblyBytes(data, size, problem);
    CheckSharedObjectBytes(data, size, problem);
    AotImageRecord record;
    ParseAotImageRecord(data, size, record, problem);
    SignatureTargets targets;
    targets.typeDefs = targets.typeRefs = targets.typeSpecs = 100;
    for (SignatureKind kind : { SignatureKind::kField, SignatureKind::kMethodDef, SignatureKind::kMemberRef, SignatureKind::kLocals,
                                SignatureKind::kProperty, SignatureKind::kTypeSpec, SignatureKind::kMethodSpec })
        CheckSignature(data, uint32_t(size), kind, targets, problem);
    return 0;
}
