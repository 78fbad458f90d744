#pragma once
// Files that must be regular ones (a bundle's, a user folder's), opened without blocking on
// anything else: a named pipe in a file's place holds an ordinary open until a writer comes,
// and a device never ends. The check is made on the opened descriptor, so the file checked is
// the file read.

#include <string>

// Opens the path (flags as for open(2); close-on-exec is added) when it names a regular file,
// following links; the descriptor then blocks as usual. -1 otherwise, with errno set; `fault`,
// when given, is then set for a path that names something else than a regular file, as the
// rest of a sentence after its name ("is a named pipe, not a regular file").
int OpenRegularFile(const std::string& path, int flags, std::string* fault = nullptr);

// For a file that another library opens by itself: the fault as above when the path names
// something that is there and is not a regular file; empty for a regular file, a missing one
// and a folder.
std::string NonRegularFileFault(const std::string& path);
