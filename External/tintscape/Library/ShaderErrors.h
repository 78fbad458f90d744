#pragma once
// The errors and warnings of one shader load, ordered by line, then by text.

#include <set>
#include <string>

namespace Tintscape
{
class ShaderErrors
{
public:
    struct Entry
    {
        std::string message;
        std::string messageDetails;
        int line;
        bool warning;
        bool keep;

        bool operator<(const Entry& o) const
        {
            if (line != o.line)
                return line < o.line;
            return message < o.message;
        }
    };
    typedef std::set<Entry> Entries;

    // An entry equal in line and text to one already stored is not added again.
    void Add(const std::string& message, int line, bool warning, bool keep = false);
    bool HasErrors() const;
    // Drops the entries without the keep flag (run before each parse).
    void RemoveTransient();
    void Clear() { m_Entries.clear(); }

    const Entries& GetEntries() const { return m_Entries; }
    bool Empty() const { return m_Entries.empty(); }
    // The entry with this text, or null.
    const Entry* Find(const std::string& message) const;

private:
    Entries m_Entries;
};
} // namespace Tintscape
