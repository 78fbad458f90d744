/*
 * Answers path lookups from a text table found at run time. The first call locates the table, by
 * the environment variable or by climbing from the executable's folder, and reads it into a static
 * map; later calls only search that map. A failed lookup aborts, so callers need not test for
 * null.
 */
#include "tools/buildpaths/BuildPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace
{
const char kTableName[] = "orvex-build-paths.txt";

std::string FindTable()
{
    // The variable wins over the search and is not checked: a file that cannot be read gives an
    // empty table, which shows up later as a missing entry.
    if (const char* named = std::getenv("ORVEX_BUILD_PATHS"))
        return named;
    std::error_code failure;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", failure).parent_path();
    for (; !failure && !folder.empty(); folder = folder.parent_path())
    {
        std::error_code missing;
        if (std::filesystem::is_regular_file(folder / kTableName, missing))
            return (folder / kTableName).string();
        // The root is its own parent, so without this the climb would never end.
        if (folder == folder.root_path())
            break;
    }
    return std::string();
}

// "<target> <NAME>=<path>" a line, as the build writes them.
std::map<std::string, std::string> ReadTable(const std::string& file)
{
    std::map<std::string, std::string> table;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        // Only the first equals sign splits the line, so a path may contain others.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            table[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return table;
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "build paths: %s\n", why.c_str());
    // abort need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}
}

extern "C" const char* OrvexBuildPath(const char* target, const char* name)
{
    static std::once_flag loaded;
    static std::string file;
    static std::map<std::string, std::string> table;
    // Threads that make the first call together wait here until one of them has filled the table.
    std::call_once(loaded, [] {
        file = FindTable();
        if (!file.empty())
            table = ReadTable(file);
    });
    if (file.empty())
        Fail(std::string("no ") + kTableName + " above this program (run it from its build tree, or name the file "
            "by ORVEX_BUILD_PATHS)");
    // The table is not changed after it is read: its strings stay where they are.
    auto found = table.find(std::string(target) + " " + name);
    if (found == table.end())
        Fail(file + " has no " + name + " of " + target + ": configure the build tree again");
    return found->second.c_str();
}
