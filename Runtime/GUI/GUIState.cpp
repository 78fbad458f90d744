/*
 * Hands out control IDs by matching hints in call order, and holds the drawing colours and enabled
 * flag that GUIStyle reads. New IDs come from one counter shared by the lists, so two lists do not
 * give out the same one.
 */
#include "Runtime/GUI/GUIState.h"

int IDList::CalculateNextFromHintList(int hint)
{
    for (size_t i = (size_t)m_Idx; i < m_IDs.size(); ++i)
    {
        if (m_IDs[i].first != hint)
            continue;
        if (m_IDs[i].second != 0)
        {
            // The search resumes after the match. With hints 5 and 7 stored, asking for 7 first
            // moves past both, and a later 5 gets a new pair unless ResetIdx comes before it.
            m_Idx = (int)i + 1;
            return m_IDs[i].second;
        }
        // A matching pair whose ID is 0 ends the search, and a new pair is appended.
        break;
    }
    InGameWindowsIDList& shared = GetInGameWindowsIDList();
    const int id = shared.m_NextControlID++;
    m_IDs.push_back({hint, id});
    m_Idx = (int)m_IDs.size();
    return id;
}

void IDList::SkipToControlID(int id)
{
    for (size_t i = (size_t)m_Idx; i < m_IDs.size(); ++i)
        if (m_IDs[i].second == id)
        {
            // Stops on the pair itself, not behind it, so the next lookup can return this ID
            // again.
            m_Idx = (int)i;
            return;
        }
}

void IDList::FreeStorage()
{
    // Swapping with an empty vector releases the memory, which clear() need not do.
    std::vector<std::pair<int, int>>().swap(m_IDs);
    m_Idx = 0;
}

GUIState& GetGUIState()
{
    static GUIState state;
    return state;
}

void UpdateGUIColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor)
{
    GUIState& state = GetGUIState();
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
}

void SetGUIEnabled(bool enabled)
{
    GetGUIState().enabled = enabled;
}
