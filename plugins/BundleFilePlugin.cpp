/*
 * Reads a regular file into the caller's buffer and returns the number of bytes, or a code for a
 * missing or refused file, with the reason as text in a second buffer.
 */
#include "plugins/PluginEntryPoints.h"

#include "Runtime/Utilities/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
void PutProblem(const std::string& text, char* problem, int problemCapacity)
{
    if (problem == nullptr || problemCapacity <= 0)
        return;
    // One byte is kept for the terminator: with a capacity of 5, "cannot" is cut to "cann".
    const size_t length = std::min(text.size(), size_t(problemCapacity - 1));
    std::memcpy(problem, text.data(), length);
    problem[length] = '\0';
}
}

int readRegularFile_(const char* path, unsigned char* buffer, int capacity, char* problem, int problemCapacity)
{
    std::string fault;
    const int file = path ? OpenRegularFile(path, O_RDONLY, &fault) : -1;
    if (file < 0)
    {
        if (fault.empty() && errno == ENOENT)
            return kNoRegularFile;
        PutProblem(fault.empty() ? std::string("cannot be read: ") + std::strerror(errno) : fault, problem, problemCapacity);
        return kRegularFileRefused;
    }
    int length = 0;
    // read may deliver less than asked, so the loop goes on until the buffer is full or the file
    // ends. A result equal to capacity can mean that more data follows.
    while (buffer && length < capacity)
    {
        const ssize_t got = read(file, buffer + length, size_t(capacity - length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            // The text is made before close, which may change errno.
            PutProblem(std::string("cannot be read: ") + std::strerror(errno), problem, problemCapacity);
            close(file);
            return kRegularFileRefused;
        }
        if (got == 0)
            break;
        length += int(got);
    }
    close(file);
    return length;
}
