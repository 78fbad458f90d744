// Linked with the allocator, the numerics, the threads and the utilities only: nothing above them,
// no platform layer.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Allocator/AllocatorReports.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/ThreadReports.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
// Hands out its public strings unchanged, so a test decides what the layer above would report; a
// string left unset gives an empty folder.
class FixedFolders : public ApplicationFolderSource
{
public:
    std::string GetBundlePathForData() const override { return bundle; }
    std::string GetCachesFolder() const override { return caches; }
    std::string GetDocumentsFolder() const override { return documents; }
    std::string bundle, caches, documents;
};

void* Sum(void* data)
{
    dynamic_array<Vector3f>& points = *static_cast<dynamic_array<Vector3f>*>(data);
    Vector3f total = Vector3f::zero;
    for (const Vector3f& p : points)
        total += p;
    // Appended only after the loop, because push_back may move the storage and would invalidate
    // the references in use there. The job thus returns its result through its own input array.
    points.push_back(total);
    return nullptr;
}
} // namespace

TEST(LowestLayers, TheLowerLayersReportThroughTheLogSink)
{
    // The two reports take the same route but keep different modes, kMemoryError and kError, along
    // with the file and line they were given.
    LogCapture log;
    ReportMemoryError("no block", "Runtime/Allocator/Here", 12);
    ReportThreadFailure("no thread", "Runtime/Threads/There", 34);
    LogCapture::Entry memory = log.Find("no block");
    EXPECT_EQ(memory.mode, kMemoryError);
    EXPECT_EQ(memory.file, "Runtime/Allocator/Here");
    EXPECT_EQ(memory.line, 12);
    LogCapture::Entry thread = log.Find("no thread");
    EXPECT_EQ(thread.mode, kError);
    EXPECT_EQ(thread.file, "Runtime/Threads/There");
    EXPECT_EQ(thread.line, 34);
}

TEST(LowestLayers, FoldersComeFromTheSourceTheLayerAboveInstalls)
{
    EXPECT_EQ(GetDataFolder(), "") << "no platform layer is linked, so no folder is known";
    EXPECT_EQ(GetPersistentDataFolder(), "");

    FixedFolders folders;
    folders.bundle = "/somewhere/Game.app";
    folders.caches = "relative/Caches";
    // The installed source is a local object, so it is taken out again below before it goes out of
    // scope.
    SetApplicationFolderSource(&folders);
    EXPECT_EQ(GetDataFolder(), "/somewhere/Game.app/Data");
    EXPECT_EQ(GetStreamingAssetsFolder(), "/somewhere/Game.app/Data/Raw");
    EXPECT_EQ(GetTemporaryCacheFolder(), "") << "a relative folder never counts";
    SetApplicationFolderSource(nullptr);
    EXPECT_EQ(GetDataFolder(), "");
}

TEST(LowestLayers, TheSchedulerTakesTheProcessorCountItIsHanded)
{
    // The worker count is one less than the processor count handed in: 3 - 1 = 2.
    CreateJobScheduler(3);
    EXPECT_EQ(GetJobScheduler().GetWorkerCount(), 2);
    dynamic_array<Vector3f> points;
    points.push_back(Vector3f(1, 2, 3));
    points.push_back(Vector3f(4, 5, 6));
    JobScheduler::JobGroupID group = GetJobScheduler().BeginGroup(1);
    GetJobScheduler().SubmitJob(group, &Sum, &points, nullptr);
    // The job writes to points from a worker, so the wait has to come before the array is read and
    // before the scheduler is destroyed.
    GetJobScheduler().WaitForGroup(group);
    DestroyJobScheduler();
    // Two inputs and the appended total make 3 elements; the total is (1 + 4, 2 + 5, 3 + 6) = (5,
    // 7, 9).
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2], Vector3f(5, 7, 9));
}
