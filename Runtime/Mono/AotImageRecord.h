#pragma once
// The record that orvex-aot-compile writes beside an ahead-of-time image it compiles for an
// assembly that no build links (X.dll.so.digest beside X.dll.so): the digests of the assembly
// file the image was compiled from and of the image itself. The build identity inside the image
// does not tell a damaged copy of either from the file, and the runtime fails on such damage
// inside the compiled code.

#include <cstddef>
#include <string>

#include "Runtime/Mono/AssemblyDigest.h"

struct AotImageRecord
{
    AssemblyDigest assembly;
    AssemblyDigest image;
};

// The record's file for the image at that path.
std::string AotImageRecordPath(const std::string& imagePath);

std::string FormatAotImageRecord(const AotImageRecord& record);
// Reads the record's bytes; false with the problem when they are not a record.
bool ParseAotImageRecord(const void* data, size_t size, AotImageRecord& record, std::string& problem);
