#pragma once
// Checks of the bytes of an assembly and of its ahead-of-time image before the managed
// runtime sees them: the runtime reads past the end of a cut file or ends the process,
// so a file whose parts do not lie inside it is refused here, with the reason.

#include <cstddef>
#include <string>

#include "Runtime/Mono/MetadataTablesCheck.h"

// An assembly: the PE headers, every section's bytes, the CLI header, the metadata root
// and its streams lie inside the file, and its metadata tables, heaps, signatures and method
// bodies hold together (MetadataTablesCheck.h). On failure `problem` says what is wrong.
bool CheckAssemblyBytes(const void* data, size_t size, std::string& problem);

// The place of metadata table `table` (its number) in a sound assembly; false when the file
// does not pass the check above.
bool FindMetadataTable(const void* data, size_t size, int table, MetadataTablePlace& place);

// A 64-bit ELF shared object: its program headers, the bytes of every segment and its
// section headers lie inside the file (the loader maps past the end of a cut file and
// the process dies when it touches those pages).
bool CheckSharedObjectBytes(const void* data, size_t size, std::string& problem);
