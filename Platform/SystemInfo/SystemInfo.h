#pragma once
// The device and application queries of the engine, answered by the Linux host.

#include <string>
#include <vector>

// Folders the host launcher hands to the engine, as the device tells an app where it lives.
void SetHostBundlePath(const std::string& path);
std::string GetHostBundlePath();
// The application's own folder; Library, Library/Caches and Documents lie below it.
void SetHostUserFolder(const std::string& path);
std::string GetHostUserFolder();

std::string GetBundlePath();
std::string GetBundlePathForData();

enum UserDirectory
{
    kUserDirectoryLibrary = 5,
    kUserDirectoryDocuments = 9,
    kUserDirectoryCaches = 13,
};
// Empty when the launcher set no user folder or the code is not one of the above.
std::string GetUserDirectory(int directoryCode);
std::string GetCachesFolder();
std::string GetLibraryFolder();
std::string GetDocumentsFolder();

// Marks a file as not to be backed up: the attribute holds one byte of value 1. 0 on success
// (also on a file system without user attributes), -1 on failure.
extern const char* const kBackupExclusionAttribute;
int ExcludeFromBackup(const std::string& path);

enum SystemLanguage
{
    kSystemLanguageAfrikaans = 0,
    kSystemLanguageEnglish = 10,
    kSystemLanguagePortuguese = 28,
    kSystemLanguageSerboCroatian = 31,
    kSystemLanguageUnknown = 40,
};
// Language of the first preferred language; cached for the life of the process.
int GetSystemLanguage();
// The language code for a list of preferred languages (first one counts), uncached.
int SystemLanguageFromPreferredLanguages(const std::vector<std::string>& languages);
// The host's stand-in for the user's language preferences.
void SetHostPreferredLanguages(const std::vector<std::string>& languages);
std::vector<std::string> GetHostPreferredLanguages();

enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};
enum ReachabilityFlags
{
    kReachabilityReachable = 2,
    kReachabilityConnectionRequired = 4,
    kReachabilityIsWWAN = 0x40000,
};
int GetInternetReachability();
int InternetReachabilityFromFlags(unsigned flags);
// Reachability flags of the host: reachable through a local network when a non-loopback
// interface is up.
bool GetHostReachabilityFlags(unsigned& flags);

// Numeric comparison of version texts ("4.10" is above "4.9").
int CompareVersionNumbers(const std::string& a, const std::string& b);
bool IsVersionInRange(const std::string& version, const std::string& lowest, const std::string& limit);
bool IsSystemVersionInRange(const std::string& lowest, const std::string& limit);
std::string GetSystemVersion();
void SetHostSystemVersion(const std::string& version);

int GetProcessorCount();

// The device model string (settable by the host; the default names no known device).
void SetHostDeviceModel(const std::string& model);
std::string GetHostDeviceModel();
int DeviceGenerationFromModel(const char* model);
int GetDeviceGeneration();

// Size of the memory the system manages, in megabytes.
int GetFreeMemoryMB();
// The figure for a /proc/meminfo text; 0 when it has no MemTotal.
int MemoryMBFromMeminfo(const char* text);

// Seconds since the first call, from the monotonic clock.
double GetTimeSinceStartup();
