/*
 * Loads a level in two phases. Perform runs on the loading thread: it gathers the preload assets
 * and the level's objects, reads both, and keeps the resulting instance IDs in the operation.
 * IntegrateMainThread then passes those IDs to the player hook that fits the load mode and marks
 * the operation done. With an empty level path Perform finishes the work itself and the second
 * phase is left out. The ID lists have no lock of their own, because the preload manager hands the
 * operation from one thread to the other between the phases.
 */
#include "Runtime/Misc/PreloadLevelOperation.h"

#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
const int kGlobalGameManagerClassID = 6;
const int kLevelGameManagerClassID = 3;
const int kLightmapSettingsClassID = 157;
const int kPreloadDataPathID = 1;
const float kBackgroundProgressShare = 0.9f;

bool IsAdditive(int loadMode)
{
    return loadMode == PreloadLevelOperation::kLoadLevelAdditive || loadMode == PreloadLevelOperation::kLoadLevelAdditiveOther;
}

bool HasLevelCompletion(int loadMode)
{
    return IsAdditive(loadMode) || loadMode == PreloadLevelOperation::kLoadLevel || loadMode == PreloadLevelOperation::kLoadMainData;
}
}

PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath, int levelIndex, int loadMode, bool synchronous)
    : m_LevelIndex(levelIndex)
    , m_LevelPath(levelPath)
    , m_SharedAssetsPath(sharedAssetsPath)
    , m_LoadMode(loadMode)
    , m_Synchronous(synchronous)
{
}

void PreloadLevelOperation::CollectPreloadAssets()
{
    // With no shared assets path, no PreloadData object or an object of another class,
    // m_PreloadAssetIDs stays empty and the load goes on without it.
    if (m_SharedAssetsPath.empty())
        return;
    PersistentManager& manager = GetPersistentManager();
    int preloadID = manager.GetInstanceIDFromPathAndFileID(m_SharedAssetsPath, kPreloadDataPathID);
    // An object already in memory is used as it is; only a missing one is read.
    Object* object = Object::IDToPointerLocked(preloadID);
    if (object == nullptr)
        object = manager.ReadObjectThreaded(preloadID);
    if (object == nullptr || !object->IsDerivedFrom(PreloadData::GetClassIDStatic()))
        return;
    for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->m_Assets)
        m_PreloadAssetIDs.push_back(asset.GetInstanceID());
}

// Sorts the level file's objects: global managers never load from a level,
// an additive load keeps only the lightmap settings of the level managers.
void PreloadLevelOperation::CollectLevelObjects(std::vector<int>& objectPathIDs, std::vector<int>& managerPositions)
{
    // Entries of managerPositions are indices into objectPathIDs, not path IDs. A non-additive
    // load that finds path IDs 1 (global manager), 2 (level manager) and 3 (plain object) gives
    // objectPathIDs {2, 3} and managerPositions {0}.
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    if (SerializedFile* file = manager.GetSerializedFile(m_LevelPath))
    {
        std::vector<int> pathIDs;
        file->GetAllFileIDs(&pathIDs);
        for (int pathID : pathIDs)
        {
            int classID = file->GetClassID(pathID);
            if (Object::IsDerivedFromClassID(classID, kGlobalGameManagerClassID))
                continue;
            if (Object::IsDerivedFromClassID(classID, kLevelGameManagerClassID))
            {
                if (IsAdditive(m_LoadMode) && classID != kLightmapSettingsClassID)
                    continue;
                // Taken before the push_back below, so the size is the index this object is about
                // to get.
                managerPositions.push_back((int)objectPathIDs.size());
            }
            objectPathIDs.push_back(pathID);
        }
    }
    manager.Unlock();
}

void PreloadLevelOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    CollectPreloadAssets();

    std::vector<int> objectPathIDs;
    std::vector<int> managerPositions;
    if (!m_LevelPath.empty())
        CollectLevelObjects(objectPathIDs, managerPositions);

    LoadProgress progress;
    progress.target = GetProgressTarget();
    progress.maximum = kBackgroundProgressShare;
    // Level objects and preload assets count alike: 30 of one and 10 of the other make a total of
    // 40. The last tenth of the progress is left to the main-thread phase.
    progress.total = (float)(objectPathIDs.size() + m_PreloadAssetIDs.size());
    manager.LoadObjects(m_PreloadAssetIDs.data(), (int)m_PreloadAssetIDs.size(), &progress);

    if (m_LevelPath.empty())
    {
        // No main-thread phase follows an empty level path, so the final progress and the done
        // mark must be set here.
        manager.WaitUntilIntegrated();
        SetProgress(1.0f);
        MarkDone();
        return;
    }

    manager.LoadFileCompletely(m_SharedAssetsPath, nullptr, nullptr, -1, false, &progress);
    manager.WaitUntilIntegrated();

    // One slot for each path ID, made before the load because the loader gets a raw pointer to
    // fill. Slot i belongs to objectPathIDs[i], which is what lets managerPositions pick out the
    // managers below.
    m_LevelObjectIDs.assign(objectPathIDs.size(), 0);
    if (!objectPathIDs.empty())
        manager.LoadFileCompletely(m_LevelPath, objectPathIDs.data(), m_LevelObjectIDs.data(), (int)objectPathIDs.size(), true, &progress);
    for (int position : managerPositions)
        m_LevelManagerIDs.push_back(m_LevelObjectIDs[position]);
    SetProgress(kBackgroundProgressShare);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    const PreloadManagerHooks& hooks = GetPreloadManagerHooks();
    if (hooks.uploadPendingTextures)
        hooks.uploadPendingTextures();

    // Without the player's completion the loaded objects are still woken.
    bool completed = false;
    if (!m_LevelPath.empty())
    {
        // Each hook is optional. The additive one receives the IDs of all loaded level objects,
        // the other two only those of the level managers.
        if (IsAdditive(m_LoadMode) && hooks.completeAdditiveLevelLoad)
        {
            hooks.completeAdditiveLevelLoad(m_LevelPath, m_LevelObjectIDs);
            completed = true;
        }
        else if (m_LoadMode == kLoadLevel && hooks.playerLoadLevel)
        {
            hooks.playerLoadLevel(m_LevelIndex, m_LevelPath, m_LevelManagerIDs);
            completed = true;
        }
        else if (m_LoadMode == kLoadMainData && hooks.completeMainDataLoad)
        {
            hooks.completeMainDataLoad(m_LevelManagerIDs);
            completed = true;
        }
    }
    // A level of an unknown mode completes nothing here: what it loaded waits in the integration
    // list for the next operation that waits for integration.
    if (!completed && (m_LevelPath.empty() || HasLevelCompletion(m_LoadMode)))
        GetPersistentManager().IntegrateAllThreadedObjects();
    // Kept for a load that follows at once; a level that has settled gives it back.
    LowLevelAllocator::ReturnKeptMemory();
    SetProgress(1.0f);
    MarkDone();
}

AsyncOperation* LoadLevelAsyncOperation(const std::string& levelPath, const std::string& sharedAssetsPath, int levelIndex, int loadMode, bool synchronous)
{
    // Nothing is loaded yet on return: the operation waits in the queue until the loading thread
    // takes it.
    PreloadLevelOperation* operation = new PreloadLevelOperation(levelPath, sharedAssetsPath, levelIndex, loadMode, synchronous);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
