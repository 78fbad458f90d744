#pragma once
// Writes the sample bundle's data folder: the main data file with the global
// managers and the first level, a second level, their shared-assets files and
// the built-in resources. The managed assemblies come from the build.

#include <string>

// Level 1's objects carry this name, the first level's the others below.
extern const char* const kSampleLevelOneObject;

bool WriteSampleBundleData(const std::string& dataFolder);
