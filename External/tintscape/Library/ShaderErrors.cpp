/*
 * Keeps errors and warnings together in one sorted set, so HasErrors has to look for an entry that
 * is not a warning.
 */
#include "External/tintscape/Library/ShaderErrors.h"

namespace Tintscape
{
void ShaderErrors::Add(const std::string& message, int line, bool warning, bool keep)
{
    Entry e;
    e.message = message;
    e.line = line;
    e.warning = warning;
    e.keep = keep;
    // For an equal line and text the first entry stays, with its own warning and keep flags.
    m_Entries.insert(e);
}

bool ShaderErrors::HasErrors() const
{
    for (const Entry& e : m_Entries)
        if (!e.warning)
            return true;
    return false;
}

void ShaderErrors::RemoveTransient()
{
    for (Entries::iterator it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (!it->keep)
            it = m_Entries.erase(it);
        else
            ++it;
    }
}

const ShaderErrors::Entry* ShaderErrors::Find(const std::string& message) const
{
    for (const Entry& e : m_Entries)
        if (e.message == message)
            return &e;
    return nullptr;
}
} // namespace Tintscape
