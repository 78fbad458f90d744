#pragma once
// Pure functions on "/"-separated path text.

#include <cstddef>
#include <string>
#include <vector>

std::string AppendPathName(const std::string& a, const std::string& b);
std::string AppendPathNameWithSeparator(const std::string& a, const std::string& b, char separator);
// base + "." + extension, or base alone for an empty extension.
std::string AppendPathNameExtension(const std::string& base, const std::string& extension);

// The text after the last "." that follows the last "/"; empty when there is none.
std::string GetPathNameExtension(const std::string& path);
const char* GetPathNameExtension(const char* path, size_t length);
// The path without its extension (see GetPathNameExtension).
std::string DeletePathNameExtension(const std::string& path);

// The text after the last "/", or the whole path.
std::string GetLastPathNameComponent(const std::string& path);
const char* GetLastPathNameComponent(const char* path, size_t length);
// The text before the last "/"; empty when there is no "/".
std::string DeleteLastPathNameComponent(const std::string& path);

void ConvertSeparatorsToSlashes(std::string& path);
// Paths are already in the platform's form here.
std::string ConvertToPlatformPath(const std::string& path);

// The pieces between separators, in order; empty pieces are dropped.
std::vector<std::string> Split(const std::string& text, char separator);
