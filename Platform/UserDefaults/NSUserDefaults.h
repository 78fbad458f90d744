#pragma once
// The device's user defaults on the host: integers, reals and strings by key,
// each number keeping the type code it was stored with (as a number object's
// objCType does), persisted in one file under the host user folder.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"

struct NSUserDefaultsValue
{
    enum Kind
    {
        kNumber,
        kString,
    };

    Kind kind = kNumber;
    // The number's type code: "i" or "q" for integers, "f" or "d" for reals.
    std::string objCType;
    int64_t integerValue = 0;
    double realValue = 0.0;
    std::string stringValue;

    bool IsNumber() const { return kind == kNumber; }
    bool IsString() const { return kind == kString; }
    // A number's value as the number object's intValue and floatValue give it.
    int IntValue() const;
    float FloatValue() const;
};

class NSUserDefaults
{
public:
    // A store backed by the given file; it is read at once.
    explicit NSUserDefaults(const std::string& path);

    // The store of the host user folder, created on first use.
    static NSUserDefaults& StandardUserDefaults();
    // Drops the standard store without writing it; the next use reads it again.
    static void ResetStandardUserDefaults();
    // Where the standard store lives for a user folder.
    static std::string StandardPathForUserFolder(const std::string& userFolder);

    void SetInteger(const std::string& key, int64_t value);
    void SetFloat(const std::string& key, float value);
    void SetDouble(const std::string& key, double value);
    void SetObject(const std::string& key, const std::string& value);
    void RemoveObject(const std::string& key);

    // False when the key holds nothing; else the value is copied out.
    bool ValueForKey(const std::string& key, NSUserDefaultsValue& value);
    std::vector<std::string> DictionaryRepresentationKeys();

    // Writes the store: a temporary file beside it, then renamed over it, so
    // that an interrupted write never leaves half a store.
    bool Synchronize();

    const std::string& GetPath() const { return m_Path; }

private:
    void Load();
    void Store(const std::string& key, const NSUserDefaultsValue& value);

    Mutex m_Mutex;
    std::string m_Path;
    std::map<std::string, NSUserDefaultsValue> m_Values;
    bool m_Dirty = false;
};
