/*
 * Joins, cuts and splits paths purely as text, without consulting the file system. The pointer
 * overloads scan backwards and return a position inside the caller's buffer, which the string
 * overloads copy out up to the terminator.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>

std::string AppendPathName(const std::string& a, const std::string& b)
{
    return AppendPathNameWithSeparator(a, b, '/');
}

std::string AppendPathNameWithSeparator(const std::string& a, const std::string& b, char separator)
{
    // An empty side adds no separator, so joining "" and "b" gives "b", not "/b".
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool aEnds = a.back() == separator;
    bool bStarts = b.front() == separator;
    // Exactly one separator remains at the joint: "a/" and "/b" give "a/b".
    if (aEnds && bStarts)
        return a + b.substr(1);
    if (aEnds || bStarts)
        return a + b;
    return a + separator + b;
}

std::string AppendPathNameExtension(const std::string& base, const std::string& extension)
{
    if (extension.empty())
        return base;
    return base + "." + extension;
}

const char* GetPathNameExtension(const char* path, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        char c = path[i - 1];
        if (c == '.')
            return path + i;
        // A dot in a folder name is no extension: "a.b/c" stops at the slash and yields the end of
        // the text.
        if (c == '/')
            break;
    }
    return path + length;
}

std::string GetPathNameExtension(const std::string& path)
{
    return std::string(GetPathNameExtension(path.c_str(), path.size()));
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    size_t slash = path.rfind('/');
    // For "a.b/c" the slash (3) lies after the dot (1), so the path stays whole.
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

const char* GetLastPathNameComponent(const char* path, size_t length)
{
    for (size_t i = length; i > 0; --i)
        if (path[i - 1] == '/')
            return path + i;
    return path;
}

std::string GetLastPathNameComponent(const std::string& path)
{
    return std::string(GetLastPathNameComponent(path.c_str(), path.size()));
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/a" gives an empty string too, just like a path without a slash.
    return path.substr(0, slash);
}

void ConvertSeparatorsToSlashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

std::string ConvertToPlatformPath(const std::string& path)
{
    return path;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        // When no separator is left this becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return pieces;
}
