/*
 * Keeps typed values in a map in memory and persists them as a text file: a header line, then one
 * escaped line per key. The constructor loads the file, setters change only the map and mark it
 * dirty, and Synchronize writes the whole map out through a temporary file. A file with any
 * malformed line is discarded as a whole and replaced by an empty store. Each store has its own
 * mutex for its values; a separate one guards the creation and dropping of the standard store.
 */
#include "Platform/UserDefaults/NSUserDefaults.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kHeader[] = "orvex-user-defaults 1";

bool IsIntegerType(const std::string& type)
{
    return type == "i" || type == "q";
}

bool IsRealType(const std::string& type)
{
    return type == "f" || type == "d";
}

// Tabs and line breaks delimit the stored lines, so they must not appear raw in a key or string.
// The backslash is doubled so that a literal backslash followed by t is not read back as a tab.
// Other bytes, NUL included, pass unchanged.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    return out;
}

// Reverses Escape. It fails on a backslash at the end of the text or before a character Escape
// never writes; out then holds only the part decoded so far.
bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i])
        {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

// One stored line: "<type> <key>\t<value>".
bool ParseLine(const std::string& line, std::string& key, NSUserDefaultsValue& value)
{
    // The first space ends the type, so a key may itself contain spaces, and the first tab ends
    // the key, since tabs in keys are escaped. In "q level\t-42" the space is at 1 and the tab at
    // 7, which gives the 5 characters of "level".
    size_t space = line.find(' ');
    size_t tab = line.find('\t');
    if (space == std::string::npos || tab == std::string::npos || tab < space)
        return false;
    std::string type = line.substr(0, space);
    if (!Unescape(line.substr(space + 1, tab - space - 1), key))
        return false;
    std::string text = line.substr(tab + 1);
    if (type == "s")
    {
        value.kind = NSUserDefaultsValue::kString;
        return Unescape(text, value.stringValue);
    }
    // An empty string is a valid value, but a number needs digits, and strtoll would report no
    // error for empty text.
    if (text.empty())
        return false;
    value.kind = NSUserDefaultsValue::kNumber;
    value.objCType = type;
    char* end = nullptr;
    // The conversions set errno on a range error but do not clear it on success, so an old error
    // would otherwise reject a good line.
    errno = 0;
    if (IsIntegerType(type))
        value.integerValue = std::strtoll(text.c_str(), &end, 10);
    else if (IsRealType(type))
        value.realValue = std::strtod(text.c_str(), &end);
    else
        return false;
    // The whole text must be consumed: "12x" stops at the x and fails, and an integer too large
    // for 64 bits fails through errno.
    return errno == 0 && end && *end == '\0';
}

// The inverse of ParseLine. Reals are written in hexadecimal floating point, which is exact, so
// 1.0 / 3.0 comes back bit for bit; 0.5, for example, is written as 0x1p-1.
std::string FormatLine(const std::string& key, const NSUserDefaultsValue& value)
{
    std::string line;
    if (value.IsString())
        line = "s " + Escape(key) + "\t" + Escape(value.stringValue);
    else if (IsIntegerType(value.objCType))
        line = value.objCType + " " + Escape(key) + "\t" + Format("%" PRId64, value.integerValue);
    else
        line = value.objCType + " " + Escape(key) + "\t" + Format("%a", value.realValue);
    return line + "\n";
}

// A rename is only lasting once the folder that holds the name is on disk too: without this a
// power loss can bring back the store from before the rename, or none at all.
bool SyncFolder(const std::string& folder)
{
    // A path without a folder part lies in the current directory, hence the dot.
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Some file systems cannot sync a folder and say so: there is nothing more to do then.
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    ::close(descriptor);
    return synced;
}

// Replaces the file at path in one step. The temporary file is in the same folder because a rename
// replaces its target atomically only within one file system. Until the rename succeeds the old
// file is untouched, and a failure up to then removes the temporary one.
bool WriteFileAtomically(const std::string& path, const std::string& contents)
{
    const std::string folder = DeleteLastPathNameComponent(path);
    CreateFolderRecursive(folder);
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // Each call stands before "&& ok" so that it runs even after an earlier failure; otherwise a
    // short write would leave the file open. The flush must precede fsync, which does not see
    // bytes still in the stdio buffer.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        std::remove(temporary.c_str());
        return false;
    }
    // A failure here is reported although the new file is already in place, so the caller keeps
    // its store dirty and writes again next time.
    return SyncFolder(folder);
}

std::unique_ptr<NSUserDefaults>& StandardStore()
{
    static std::unique_ptr<NSUserDefaults> store;
    return store;
}

Mutex& StandardStoreMutex()
{
    static Mutex mutex;
    return mutex;
}
}

int NSUserDefaultsValue::IntValue() const
{
    // An integer is narrowed by a plain cast, unlike a real. A string value has an empty type code
    // and falls through to realValue, which is 0 by default.
    if (IsIntegerType(objCType))
        return static_cast<int>(integerValue);
    // A stored real no int holds (not-a-number, 1e300) saturates, as a cast of it is undefined.
    return SaturateToInt(realValue);
}

float NSUserDefaultsValue::FloatValue() const
{
    if (IsRealType(objCType))
        return static_cast<float>(realValue);
    return static_cast<float>(integerValue);
}

NSUserDefaults::NSUserDefaults(const std::string& path) : m_Path(path)
{
    Load();
}

std::string NSUserDefaults::StandardPathForUserFolder(const std::string& userFolder)
{
    return AppendPathName(userFolder, "Library/Preferences/orvex.userdefaults");
}

NSUserDefaults& NSUserDefaults::StandardUserDefaults()
{
    // Held through construction, so two threads on first use get the same store and the file is
    // loaded once.
    Mutex::AutoLock lock(StandardStoreMutex());
    std::unique_ptr<NSUserDefaults>& store = StandardStore();
    if (!store)
        store.reset(new NSUserDefaults(StandardPathForUserFolder(GetHostUserFolder())));
    return *store;
}

void NSUserDefaults::ResetStandardUserDefaults()
{
    Mutex::AutoLock lock(StandardStoreMutex());
    // Destroys the store, so references from an earlier StandardUserDefaults call must not be used
    // afterwards. Changes that were not synchronized are lost.
    StandardStore().reset();
}

// Called from the constructor, before the store can be shared, so it reads without taking m_Mutex.
// A missing file leaves the store empty and not dirty, with nothing logged.
void NSUserDefaults::Load()
{
    m_Values.clear();
    std::string contents;
    if (!IsFileCreated(m_Path) || !ReadStringFromFile(&contents, m_Path))
        return;

    // sizeof counts the terminating zero, which here makes room for the newline: the header has 21
    // characters, the newline must be at index 21 and the first entry starts at 22. The size is
    // tested before that index is read.
    bool corrupt = contents.compare(0, sizeof(kHeader) - 1, kHeader) != 0 ||
                   contents.size() < sizeof(kHeader) || contents[sizeof(kHeader) - 1] != '\n';
    size_t position = corrupt ? contents.size() : sizeof(kHeader);
    while (!corrupt && position < contents.size())
    {
        size_t end = contents.find('\n', position);
        if (end == std::string::npos)
        {
            corrupt = true;   // a store always ends its last line
            break;
        }
        std::string key;
        NSUserDefaultsValue value;
        if (!ParseLine(contents.substr(position, end - position), key, value))
            corrupt = true;
        else
            m_Values[key] = value;
        // Steps over the newline. If a key occurs twice, the later line wins; an empty line has no
        // separators and counts as corrupt.
        position = end + 1;
    }
    if (!corrupt)
        return;

    ErrorString(Format("The user defaults in '%s' are corrupt and were replaced by empty ones.", m_Path.c_str()));
    // Entries read before the bad line are dropped too, so a damaged file never yields part of its
    // values.
    m_Values.clear();
    // Without this Synchronize would see nothing to write and leave the corrupt file in place.
    m_Dirty = true;
    Synchronize();
}

// The setters end here. Each passes a freshly made value, so changing a key from number to string
// leaves nothing of the old one. Storing an equal value still marks the store dirty.
void NSUserDefaults::Store(const std::string& key, const NSUserDefaultsValue& value)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Values[key] = value;
    m_Dirty = true;
}

void NSUserDefaults::SetInteger(const std::string& key, int64_t value)
{
    NSUserDefaultsValue stored;
    stored.objCType = "q";
    stored.integerValue = value;
    Store(key, stored);
}

void NSUserDefaults::SetFloat(const std::string& key, float value)
{
    NSUserDefaultsValue stored;
    stored.objCType = "f";
    // Widening a float to double is exact, so FloatValue returns the same float.
    stored.realValue = value;
    Store(key, stored);
}

void NSUserDefaults::SetDouble(const std::string& key, double value)
{
    NSUserDefaultsValue stored;
    stored.objCType = "d";
    stored.realValue = value;
    Store(key, stored);
}

void NSUserDefaults::SetObject(const std::string& key, const std::string& value)
{
    NSUserDefaultsValue stored;
    stored.kind = NSUserDefaultsValue::kString;
    stored.stringValue = value;
    Store(key, stored);
}

void NSUserDefaults::RemoveObject(const std::string& key)
{
    Mutex::AutoLock lock(m_Mutex);
    // Removing an absent key causes no write.
    if (m_Values.erase(key) != 0)
        m_Dirty = true;
}

bool NSUserDefaults::ValueForKey(const std::string& key, NSUserDefaultsValue& value)
{
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    value = found->second;
    return true;
}

// A snapshot in the map's sorted order. Another thread may remove a key afterwards, so callers
// still have to check what ValueForKey returns.
std::vector<std::string> NSUserDefaults::DictionaryRepresentationKeys()
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

bool NSUserDefaults::Synchronize()
{
    // Held through the file write as well, so a change made meanwhile waits and cannot have its
    // dirty mark cleared unsaved.
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Dirty)
        return true;
    std::string contents = std::string(kHeader) + "\n";
    for (const auto& entry : m_Values)
        contents += FormatLine(entry.first, entry.second);
    if (!WriteFileAtomically(m_Path, contents))
    {
        ErrorString(Format("The user defaults could not be written to '%s'.", m_Path.c_str()));
        return false;
    }
    // Cleared only after a successful write, so a failed save is tried again by the next call.
    m_Dirty = false;
    return true;
}
