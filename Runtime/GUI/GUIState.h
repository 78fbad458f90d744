#pragma once
// Control IDs that stay the same from one GUI event to the next, and the
// drawing state that the managed GUI pushes before drawing.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Numerics/Color.h"

class IDList
{
public:
    // The ID of the next control with this hint: the pair found from the current place on, else a new pair.
    int CalculateNextFromHintList(int hint);
    void SkipToControlID(int id);
    void ResetIdx() { m_Idx = 0; }
    void FreeStorage();

    int GetIdx() const { return m_Idx; }
    const std::vector<std::pair<int, int>>& GetIDs() const { return m_IDs; }

private:
    int m_Idx = 0;
    std::vector<std::pair<int, int>> m_IDs;
};

// The in-game windows' list and the counter every list shares.
struct InGameWindowsIDList
{
    int m_NextControlID = 1;
    IDList m_List;
    // Garbage-collector handle of the managed object wrapping the windows' list (0 until the assemblies load).
    uint32_t m_ManagedHandle = 0;
};
// One record for the process (inline so that the scripting side reaches it without the GUI library).
inline InGameWindowsIDList& GetInGameWindowsIDList()
{
    static InGameWindowsIDList list;
    return list;
}

struct GUIState
{
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf backgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf contentColor = ColorRGBAf(1, 1, 1, 1);
    bool enabled = true;
};
GUIState& GetGUIState();
void UpdateGUIColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor);
void SetGUIEnabled(bool enabled);
