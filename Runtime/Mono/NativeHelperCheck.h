#pragma once
// The class libraries reach files, folders and the clock through their native helper library
// ("System.Native"), which only the runtime's configuration (<configuration folder>/mono/config)
// maps to a library of this host. A damaged or missing configuration would show much later, as
// a type initializer's exception in whichever script first touches a file.

#include <string>

// Whether the helper loads as the started runtime maps it; when not, prints a line that names
// the configuration file.
bool CanLoadNativeHelper(const std::string& configDirectory);
