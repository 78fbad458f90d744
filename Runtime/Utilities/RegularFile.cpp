#include "Runtime/Utilities/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string FaultOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return std::string();
    if (S_ISDIR(mode))
        return "is a folder, not a regular file";
    const char* kind = S_ISFIFO(mode)  ? "a named pipe"
                       : S_ISCHR(mode) ? "a character device"
                       : S_ISBLK(mode) ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "something";
    return std::string("is ") + kind + ", not a regular file";
}

// What the path names, for a path that could not be opened: a socket cannot be opened at all,
// a pipe without its other end not for writing. 0 when that cannot be told.
mode_t ModeOfUnopened(const std::string& path)
{
    struct stat info = {};
    const int error = errno;
    const bool told = stat(path.c_str(), &info) == 0;
    errno = error;
    return told ? info.st_mode : 0;
}

// The descriptor of the regular file, else -1 with errno set; the mode of what the path names
// (0 when unknown). A terminal opened on the way does not become the process's.
int OpenChecked(const std::string& path, int flags, mode_t& mode)
{
    const int descriptor = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        mode = ModeOfUnopened(path);
        return -1;
    }
    struct stat info = {};
    int error = 0;
    if (fstat(descriptor, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    else
    {
        // Blocking again, as every reader of the file expects.
        const int status = fcntl(descriptor, F_GETFL);
        if (status != -1 && fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != -1)
        {
            mode = info.st_mode;
            return descriptor;
        }
        error = errno;
    }
    mode = info.st_mode;
    close(descriptor);
    errno = error;
    return -1;
}
}

int OpenRegularFile(const std::string& path, int flags, std::string* fault)
{
    mode_t mode = 0;
    const int descriptor = OpenChecked(path, flags, mode);
    if (descriptor < 0 && fault && mode != 0)
        *fault = FaultOfMode(mode);
    return descriptor;
}

std::string NonRegularFileFault(const std::string& path)
{
    mode_t mode = 0;
    const int descriptor = OpenChecked(path, O_RDONLY, mode);
    if (descriptor >= 0)
        close(descriptor);
    return mode == 0 || S_ISDIR(mode) ? std::string() : FaultOfMode(mode);
}
