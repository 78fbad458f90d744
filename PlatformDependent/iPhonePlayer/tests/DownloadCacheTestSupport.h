/*
 * Points the single process-wide download cache at a new directory under /tmp before a test and
 * deletes that directory afterwards. The user folder has to be set before Initialize, which starts
 * a scan; SetUp waits for it so that a test begins with a settled index.
 */
#pragma once
// A user folder of its own for each test, with the process's download cache set up in it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/DownloadCache.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

class DownloadCacheFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it picks over the X characters, so this must be a writable
        // array.
        char pattern[] = "/tmp/orvex-cache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_UserFolder = pattern;
        SetHostUserFolder(m_UserFolder);
        GetDownloadCache().Initialize();
        GetDownloadCache().WaitForScan();
    }
    void TearDown() override
    {
        // A scan still running would work in the folder while it is being deleted.
        GetDownloadCache().WaitForScan();
        DeleteFileOrDirectoryRecursive(m_UserFolder);
        SetHostUserFolder("");
    }

    DownloadCache& Cache() { return GetDownloadCache(); }
    DownloadCacheFolder& Folder() { return GetDownloadCache().GetCurrentFolder(); }
    std::string Root() { return m_UserFolder + "/Library/OrvexCache"; }
    std::string Shared() { return Root() + "/Shared"; }

    static std::set<std::string> Contents(const std::string& folder)
    {
        std::set<std::string> paths, names;
        GetFolderContentsAtPath(folder, paths);
        for (const std::string& p : paths)
            names.insert(GetLastPathNameComponent(p));
        return names;
    }

    std::string m_UserFolder;
};
