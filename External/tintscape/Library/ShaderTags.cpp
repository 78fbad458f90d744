/*
 * Interns tag names as integers: a name gets the table's current size as its ID on first request,
 * and later requests, in any letter case, find the same number.
 */
#include <map>

#include "External/tintscape/Library/ParseTree.h"
#include "Runtime/Utilities/Word.h"

namespace Tintscape
{
namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a, b) < 0; }
};
typedef std::map<std::string, int, CaseInsensitiveLess> TagTable;
TagTable& Tags()
{
    static TagTable tags;
    return tags;
}
uint32_t g_TagTableGeneration = 0;
} // namespace

int GetTagID(const std::string& text)
{
    TagTable& tags = Tags();
    TagTable::iterator it = tags.find(text);
    if (it != tags.end())
        return it->second;
    int id = (int)tags.size();
    tags.insert(std::make_pair(text, id));
    return id;
}

const char* GetTagName(int id)
{
    for (const auto& tag : Tags())
        if (tag.second == id)
            return tag.first.c_str();
    return "<unknown tag>";
}

void ClearTags()
{
    Tags().clear();
    // Numbering restarts at 0 after a clear, so an ID kept from before may come to name another
    // tag; the new generation lets a holder notice.
    ++g_TagTableGeneration;
}

uint32_t GetTagTableGeneration() { return g_TagTableGeneration; }
} // namespace Tintscape
