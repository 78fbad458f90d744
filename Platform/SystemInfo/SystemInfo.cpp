/*
 * Answers the engine's questions about its host: folders, language, network, versions, device
 * model, memory and time. Values set by the launcher are kept under one mutex and take precedence
 * over what the environment or kernel reports. Raw text is turned into codes by functions that
 * take their input as arguments, so they can be used without the host. Language, device generation
 * and memory size are cached after the first successful query, so the launcher must set its values
 * before that. Loading this code also registers the folder source that the lower utilities use.
 */
#include "Platform/SystemInfo/SystemInfo.h"

#include "Runtime/Utilities/ApplicationFolders.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// Host values are set by the launcher (or tests) before the engine asks for them.
std::mutex gHostMutex;
std::string gBundlePath;
std::string gUserFolder;
std::string gDeviceModel;
// Kept apart from the text so that a model deliberately set to empty still overrides the machine
// name; the version and language flags work the same way.
bool gDeviceModelSet = false;
std::string gSystemVersion;
bool gSystemVersionSet = false;
std::vector<std::string> gPreferredLanguages;
bool gPreferredLanguagesSet = false;

// Here -1 means not asked yet, as 0 is a real language code and also the generation of an
// unmatched model. For the memory size 0 means not known yet.
int gSystemLanguage = -1;
int gDeviceGeneration = -1;
int gMemorySizeMB = 0;

// Takes a reference so that the copy itself is made under the lock; a by-value parameter would be
// copied before the lock is taken.
std::string Locked(const std::string& value)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    return value;
}


std::string KernelRelease()
{
    utsname name;
    if (uname(&name) != 0)
        return std::string();
    return name.release;
}

std::string MachineName()
{
    utsname name;
    if (uname(&name) != 0)
        return std::string();
    return name.machine;
}

// The locale environment is the Linux form of the user's language preferences.
std::vector<std::string> LanguagesFromEnvironment()
{
    std::vector<std::string> languages;
    const char* list = getenv("LANGUAGE");
    if (list && *list)
    {
        std::string all(list);
        size_t start = 0;
        // The last entry sets end to the text's size and start one past it, which ends the loop.
        // Empty entries are dropped: "de::en" gives de and en.
        while (start <= all.size())
        {
            size_t end = all.find(':', start);
            if (end == std::string::npos)
                end = all.size();
            if (end > start)
                languages.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        // A non-empty LANGUAGE settles the matter, even if it holds only colons and the list comes
        // out empty.
        return languages;
    }
    // The first variable naming a real locale wins. C, POSIX and forms such as C.UTF-8 name no
    // language, so the search goes on to the next variable.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = getenv(name);
        if (value && *value && strcmp(value, "C") != 0 && strcmp(value, "POSIX") != 0 &&
            strncmp(value, "C.", 2) != 0)
        {
            languages.push_back(value);
            break;
        }
    }
    return languages;
}

struct LanguageCode
{
    const char* code;
    int value;
};

// Codes are two lower-case letters, which the lookup relies on. Several may share a value: he and
// iw both give 17, hr and sr both give 31.
const LanguageCode kLanguageCodes[] = {
    {"af", 0}, {"ar", 1}, {"eu", 2}, {"be", 3}, {"bg", 4}, {"ca", 5}, {"zh", 6}, {"hr", 31},
    {"cs", 7}, {"da", 8}, {"nl", 9}, {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
    {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
    {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28},
    {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
    {"tr", 37}, {"uk", 38}, {"vi", 39},
};

enum ModelTest
{
    kExact,
    kPrefix,
};

struct DeviceModelRule
{
    const char* model;
    ModelTest test;
    int generation;
};

// The first match wins, so the bare family prefixes must stay last: "iPhone2,1" gives 3, while
// "iPhone9,1" falls through to 10001. Moved to the front, "iPhone" would hide every other iPhone
// rule.
const DeviceModelRule kDeviceModelRules[] = {
    {"iPhone1,1", kExact, 1}, {"iPhone1,2", kExact, 2}, {"iPhone2,1", kExact, 3},
    {"iPhone3,", kPrefix, 8}, {"iPhone4,", kPrefix, 11}, {"iPhone5,", kPrefix, 13},
    {"iPod1,1", kExact, 4}, {"iPod2,1", kExact, 5}, {"iPod3,1", kExact, 6},
    {"iPod4,1", kExact, 9}, {"iPod5,", kPrefix, 14}, {"iPad1,1", kExact, 7},
    {"iPad2,", kPrefix, 10}, {"iPad3,", kPrefix, 12}, {"iPhone", kPrefix, 10001},
    {"iPad", kPrefix, 10002}, {"iPod", kPrefix, 10003},
};

// Splits a version text into its numeric components ("4.3.5" -> 4, 3, 5).
std::vector<long> VersionComponents(const std::string& version)
{
    std::vector<long> parts;
    const char* p = version.c_str();
    while (*p)
    {
        char* end = nullptr;
        long value = strtol(p, &end, 10);
        // No digits were consumed, so the rest is not numeric and reading ends; without this the
        // loop could stay on the same character.
        if (end == p)
            break;
        parts.push_back(value);
        p = end;
        // Text after a number also ends the list: "5.15.0-91" gives 5, 15, 0.
        if (*p != '.')
            break;
        ++p;
    }
    return parts;
}
} // namespace

void SetHostBundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gBundlePath = path;
}

std::string GetHostBundlePath() { return Locked(gBundlePath); }

void SetHostUserFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gUserFolder = path;
}

std::string GetHostUserFolder() { return Locked(gUserFolder); }

std::string GetBundlePath() { return GetHostBundlePath(); }
std::string GetBundlePathForData() { return GetBundlePath(); }

std::string GetUserDirectory(int directoryCode)
{
    const std::string root = GetHostUserFolder();
    // Without this check the result would be a path such as "/Library" at the root of the file
    // system.
    if (root.empty())
        return std::string();
    switch (directoryCode)
    {
    case kUserDirectoryLibrary: return root + "/Library";
    case kUserDirectoryDocuments: return root + "/Documents";
    case kUserDirectoryCaches: return root + "/Library/Caches";
    default: return std::string();
    }
}

std::string GetCachesFolder() { return GetUserDirectory(kUserDirectoryCaches); }
std::string GetLibraryFolder() { return GetUserDirectory(kUserDirectoryLibrary); }
std::string GetDocumentsFolder() { return GetUserDirectory(kUserDirectoryDocuments); }

namespace
{
// The engine's utilities lie below this layer: they learn the application's folders from here.
class HostApplicationFolders : public ApplicationFolderSource
{
public:
    std::string GetBundlePathForData() const override { return ::GetBundlePathForData(); }
    std::string GetCachesFolder() const override { return ::GetCachesFolder(); }
    std::string GetDocumentsFolder() const override { return ::GetDocumentsFolder(); }
};

const HostApplicationFolders gHostApplicationFolders;
// The comma expression makes the registration run during static initialisation. The source object
// is defined just above, so it already exists when its address is handed over.
[[maybe_unused]] const bool gHostApplicationFoldersInstalled =
    (SetApplicationFolderSource(&gHostApplicationFolders), true);
} // namespace

const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

int ExcludeFromBackup(const std::string& path)
{
    const unsigned char value = 1;
    // Flags of 0 create the attribute or replace an existing one, so marking a file twice also
    // succeeds.
    if (setxattr(path.c_str(), kBackupExclusionAttribute, &value, 1, 0) == 0)
        return 0;
    // A file system without user attributes has nothing to exclude from.
    if (errno == ENOTSUP)
        return 0;
    return -1;
}

void SetHostPreferredLanguages(const std::vector<std::string>& languages)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gPreferredLanguages = languages;
    gPreferredLanguagesSet = true;
}

std::vector<std::string> GetHostPreferredLanguages()
{
    {
        std::lock_guard<std::mutex> lock(gHostMutex);
        if (gPreferredLanguagesSet)
            return gPreferredLanguages;
    }
    // Reached only when the launcher set no list, and after the lock is released. A list set to
    // empty is returned as it is and does not lead here.
    return LanguagesFromEnvironment();
}

int SystemLanguageFromPreferredLanguages(const std::vector<std::string>& languages)
{
    // Both letters are read below, so a shorter first entry is unknown; later entries are not
    // tried in its place.
    if (languages.empty() || languages[0].size() < 2)
        return kSystemLanguageUnknown;
    const std::string& first = languages[0];
    for (const LanguageCode& entry : kLanguageCodes)
    {
        // Case and everything after the second letter are ignored: "en_US.UTF-8" and "EN-gb" both
        // give 10.
        if (tolower(static_cast<unsigned char>(first[0])) == entry.code[0] &&
            tolower(static_cast<unsigned char>(first[1])) == entry.code[1])
            return entry.value;
    }
    return kSystemLanguageUnknown;
}

int GetSystemLanguage()
{
    // An unknown language, 40, is cached like any other result, so later changes to the
    // preferences have no effect.
    if (gSystemLanguage != -1)
        return gSystemLanguage;
    gSystemLanguage = kSystemLanguageUnknown;
    gSystemLanguage = SystemLanguageFromPreferredLanguages(GetHostPreferredLanguages());
    return gSystemLanguage;
}

int InternetReachabilityFromFlags(unsigned flags)
{
    const bool reachable = (flags & kReachabilityReachable) != 0;
    const bool connectionRequired = (flags & kReachabilityConnectionRequired) != 0;
    const bool carrier = (flags & kReachabilityIsWWAN) != 0;
    // A connection that must first be set up counts only on the carrier network: flags 2 give
    // local network, 2 + 4 give not reachable, and 2 + 4 + 0x40000 give carrier.
    if (!reachable || (connectionRequired && !carrier))
        return kNotReachable;
    return carrier ? kReachableViaCarrierDataNetwork : kReachableViaLocalAreaNetwork;
}

bool GetHostReachabilityFlags(unsigned& flags)
{
    ifaddrs* list = nullptr;
    // On failure flags is left untouched, and the caller reports not reachable.
    if (getifaddrs(&list) != 0)
        return false;
    flags = 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        // An interface may have no address, so the pointer is checked before its family is read.
        // Only IPv4 entries count.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) && !(entry->ifa_flags & IFF_LOOPBACK))
            flags |= kReachabilityReachable;
    }
    freeifaddrs(list);
    return true;
}

int GetInternetReachability()
{
    unsigned flags = 0;
    if (!GetHostReachabilityFlags(flags))
        return kNotReachable;
    return InternetReachabilityFromFlags(flags);
}

int CompareVersionNumbers(const std::string& a, const std::string& b)
{
    const std::vector<long> pa = VersionComponents(a);
    const std::vector<long> pb = VersionComponents(b);
    const size_t count = pa.size() > pb.size() ? pa.size() : pb.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Missing components count as 0, so "4.3" equals "4.3.0" and is below "4.3.5".
        const long x = i < pa.size() ? pa[i] : 0;
        const long y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool IsVersionInRange(const std::string& version, const std::string& lowest, const std::string& limit)
{
    // The lower end is included and the limit is not: with "4.0" and "5.0", version "4.3" is
    // inside and "5.0" is outside.
    return CompareVersionNumbers(version, lowest) >= 0 && CompareVersionNumbers(version, limit) < 0;
}

void SetHostSystemVersion(const std::string& version)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gSystemVersion = version;
    gSystemVersionSet = true;
}

std::string GetSystemVersion()
{
    {
        std::lock_guard<std::mutex> lock(gHostMutex);
        if (gSystemVersionSet)
            return gSystemVersion;
    }
    // Without a launcher value the kernel release stands in, so range checks then compare against
    // the kernel's number.
    return KernelRelease();
}

bool IsSystemVersionInRange(const std::string& lowest, const std::string& limit)
{
    return IsVersionInRange(GetSystemVersion(), lowest, limit);
}

int GetProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it cannot tell; callers get at least 1.
    return count > 0 ? static_cast<int>(count) : 1;
}

void SetHostDeviceModel(const std::string& model)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gDeviceModel = model;
    gDeviceModelSet = true;
}

std::string GetHostDeviceModel()
{
    {
        std::lock_guard<std::mutex> lock(gHostMutex);
        if (gDeviceModelSet)
            return gDeviceModel;
    }
    return MachineName();
}

int DeviceGenerationFromModel(const char* model)
{
    if (!model)
        return 0;
    for (const DeviceModelRule& rule : kDeviceModelRules)
    {
        // A prefix rule compares only its own length, so "iPhone3," matches "iPhone3,1" and
        // "iPhone3,3" alike and gives 8.
        const bool match = rule.test == kExact ? strcmp(model, rule.model) == 0
                                               : strncmp(model, rule.model, strlen(rule.model)) == 0;
        if (match)
            return rule.generation;
    }
    return 0;
}

int GetDeviceGeneration()
{
    // A generation of 0, for a model no rule matches, is cached too; only a negative value
    // triggers the lookup.
    if (gDeviceGeneration < 0)
        gDeviceGeneration = DeviceGenerationFromModel(GetHostDeviceModel().c_str());
    return gDeviceGeneration;
}

int MemoryMBFromMeminfo(const char* text)
{
    const char* line = text ? strstr(text, "MemTotal:") : nullptr;
    if (!line)
        return 0;
    unsigned long long kilobytes = 0;
    // The space in the format matches any run of blanks before the number.
    if (sscanf(line, "MemTotal: %llu", &kilobytes) != 1)
        return 0;
    // The figure is in kilobytes, and shifting by 10 divides by 1024, rounding down: 2048000 gives
    // 2000.
    return static_cast<int>(kilobytes >> 10);
}

int GetFreeMemoryMB()
{
    // The figure is the total, which does not shrink as memory is used, so one successful read
    // serves for good. Failures return 0 and are not cached, so the next call tries again.
    if (gMemorySizeMB != 0)
        return gMemorySizeMB;
    FILE* file = fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    char text[4096];
    // One byte is held back for the terminator that the text search needs. MemTotal stands at the
    // top of the file, so a cut-off end does no harm.
    const size_t length = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    text[length] = '\0';
    const int megabytes = MemoryMBFromMeminfo(text);
    if (megabytes != 0)
        gMemorySizeMB = megabytes;
    return megabytes;
}

double GetTimeSinceStartup()
{
    // The first call sets the start, so it returns a value close to 0.
    static const timespec start = [] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now;
    }();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and corrects the seconds: from 10.9 to 12.1 it is
    // 2 - 0.8 = 1.2. Subtracting before converting keeps the precision.
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
}
