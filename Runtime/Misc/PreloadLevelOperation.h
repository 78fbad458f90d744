/*
 * Declares the queued operation that reads a level with its preload assets, and the function that
 * creates and queues it. Perform fills the three ID lists on the loading thread, so their getters
 * are meaningful only once that phase has ended.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Misc/PreloadManager.h"

// Loads a level (or the main data file) with its shared assets: the reads on
// the loading thread, the activation on the main thread.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    // The mode travels as a plain int, so other numbers can arrive too. Both additive modes are
    // handled alike.
    enum LoadMode
    {
        kLoadLevel = 0,
        kLoadLevelAdditive = 1,
        kLoadMainData = 2,
        kLoadLevelAdditiveOther = 5
    };

    PreloadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath, int levelIndex, int loadMode, bool synchronous);

    void Perform() override;
    void IntegrateMainThread() override;
    // An empty level path leaves nothing to activate, and Perform then completes the operation
    // alone.
    bool NeedsMainThreadIntegration() override { return !m_LevelPath.empty(); }
    bool IsSynchronous() override { return m_Synchronous; }

    const std::vector<int>& GetPreloadAssetIDs() const { return m_PreloadAssetIDs; }
    const std::vector<int>& GetLevelManagerIDs() const { return m_LevelManagerIDs; }
    const std::vector<int>& GetLevelObjectIDs() const { return m_LevelObjectIDs; }

private:
    void CollectPreloadAssets();
    void CollectLevelObjects(std::vector<int>& objectPathIDs, std::vector<int>& managerPositions);

    std::vector<int> m_PreloadAssetIDs;
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    int m_LoadMode;
    bool m_Synchronous;
    std::vector<int> m_LevelManagerIDs;
    // In the order of the path IDs that Perform loaded; m_LevelManagerIDs repeats some of its
    // entries.
    std::vector<int> m_LevelObjectIDs;
};

AsyncOperation* LoadLevelAsyncOperation(const std::string& levelPath, const std::string& sharedAssetsPath, int levelIndex, int loadMode, bool synchronous);
