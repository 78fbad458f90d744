#pragma once
// The class libraries reach files, folders and the clock through their native helper library
// ("System.Native"), which only the runtime's configuration (<configuration folder>/mono/config)
// maps to a library of this host. A damaged or missing configuration would show much later, as
// a type initializer's exception in whichever script first touches a file.

#include <string>

// Whether the configuration's library maps are whole: every dllmap element names its library
// and its target, every dllentry its function and its target, each tag well formed. The
// runtime keeps a map without them and crashes at the next platform invoke it resolves.
// On failure `problem` says what is wrong.
bool CheckRuntimeConfigMaps(const std::string& text, std::string& problem);

// Whether the configuration's maps are whole and the helper loads as the started runtime maps
// it; when not, prints a line that names the configuration file.
bool CanLoadNativeHelper(const std::string& configDirectory);
