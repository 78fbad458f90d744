#pragma once
// Folders and files of the build tree and the sources that tests, benchmarks and build tools
// read. Their names reach the code as macros (CMake's orvex_build_paths) that look each path
// up here at run time, so that no compile command holds the clone's folder and a second clone
// compiles from the shared compiler cache. Included into every source of such a target.

#ifdef __cplusplus
extern "C" {
#endif

// The path that the build recorded for `name` of `target` in the build tree's
// orvex-build-paths.txt, found in a folder above the running program (or named by the
// ORVEX_BUILD_PATHS environment variable). A missing file or entry ends the process with a
// line that says which.
const char* OrvexBuildPath(const char* target, const char* name);

#ifdef __cplusplus
}
#endif
