/*
 * Splits the data part into its contained files inside a temporary folder and then renames that
 * folder into the download cache. Both readers work alike: the first data brings the space check
 * and the directory, each piece then goes through WriteBlock, and Finish commits if there is no
 * error and the processed count equals the total. One output file is open at a time and may stay
 * open from one piece to the next. Commit forgets the temporary folder's name on success, so the
 * Abandon call that follows deletes just a folder that was not moved.
 */
#include "PlatformDependent/CommonWebPlugin/FileStreamDiskCache.h"

#include <algorithm>
#include <cstdio>

#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/DownloadCache.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
bool RenameFolder(const std::string& from, const std::string& to)
{
    return ::rename(PathToAbsolutePath(from).c_str(), PathToAbsolutePath(to).c_str()) == 0;
}
}

WebStreamCacheWriter::WebStreamCacheWriter(const std::string& url, int version)
    : m_Version(version)
    , m_URL(url)
{
    // A missing folder is not reported here, as a constructor has no error to return; CheckSpace
    // reports it when the first data comes. The lock file stays open until Commit or Abandon
    // closes it.
    m_TemporaryFolder = GetDownloadCache().GetTempFolder();
    if (!m_TemporaryFolder.empty() && m_Lock.Open(AppendPathName(m_TemporaryFolder, kDownloadCacheLockFileName), kWritePermission, kFileFlagSilent))
        m_Lock.Lock(kFileLockExclusive, false);
}

WebStreamCacheWriter::~WebStreamCacheWriter()
{
    Abandon();
}

// Closes both files before deleting the folder they lie in. It can be repeated, since the cleared
// folder name leaves nothing to delete the second time.
void WebStreamCacheWriter::Abandon()
{
    if (m_Output.IsOpen())
        m_Output.Close();
    if (m_Lock.IsOpen())
        m_Lock.Close();
    m_CurrentName.clear();
    if (!m_TemporaryFolder.empty() && IsDirectoryCreated(m_TemporaryFolder))
        DeleteFileOrDirectoryRecursive(m_TemporaryFolder);
    m_TemporaryFolder.clear();
}

bool WebStreamCacheWriter::CheckSpace(uint32_t totalSize, std::string& error)
{
    DownloadCache& cache = GetDownloadCache();
    DownloadCacheFolder& folder = cache.GetCurrentFolder();
    // The difference is signed, so a cache already over its limit gives a negative number and not
    // a huge one. With a limit of 50, 45 used and 10 needed, 5 is less than 10 and FreeSpace is
    // asked to make room.
    if (folder.spaceLimit - (int64_t)cache.GetUsedBytes(folder) < (int64_t)totalSize && !cache.FreeSpace(folder, totalSize))
    {
        error = "Not enough space in cache to write file.";
        return false;
    }
    if (m_TemporaryFolder.empty())
    {
        error = "Couldn't write to cache file!";
        return false;
    }
    return true;
}

// A refusal here always carries a text, so one bad entry ends the whole directory read, unlike the
// in-memory readers, which pass over entries that are not complete.
bool WebStreamCacheWriter::KeepEntry(std::vector<WebStreamDirectoryEntry>& directory, const std::string& name, uint32_t start,
                                     uint32_t end, uint32_t totalSize, std::string& refusal)
{
    if (end > totalSize)
    {
        refusal = kCantReadDirectoryError;
        return false;
    }
    // The names are joined to the folder path, so a separator or a dot name could point outside
    // it. The info and lock names are taken by the cache's own files in the same folder.
    bool unsafe = name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
                  || name.find('\\') != std::string::npos || name == kDownloadCacheInfoFileName || name == kDownloadCacheLockFileName;
    if (unsafe)
    {
        refusal = Format("Invalid Orvex Web File (file name \"%s\" would leave the cache entry).", name.c_str());
        return false;
    }
    directory.push_back(WebStreamDirectoryEntry{ name, end, nullptr, start });
    return true;
}

void WebStreamCacheWriter::WriteBlock(const std::vector<WebStreamDirectoryEntry>& directory, uint64_t position, const uint8_t* data,
                                      uint32_t length, std::string& error)
{
    std::vector<bool> handled(directory.size(), false);
    // Entries in data order close each file before the next opens, so one pass does all;
    // a pass that leaves one waiting repeats while it gets anything done.
    for (bool progress = true, waiting = true; waiting && progress;)
    {
        waiting = false;
        progress = false;
        for (size_t i = 0; i < directory.size(); i++)
        {
            const WebStreamDirectoryEntry& entry = directory[i];
            // Start and end of the entry relative to this piece. For an entry 1200 to 1700 and a
            // piece of 500 bytes at 1000, a is 200 and b is 700, so 300 bytes go to file offset 0.
            // The next piece at 1500 gives a = 0 and b = 200, which go to offset 300 and complete
            // the file.
            int64_t a = std::max<int64_t>((int64_t)entry.start - (int64_t)position, 0);
            int64_t b = std::max<int64_t>((int64_t)entry.end - (int64_t)position, 0);
            if (handled[i] || a >= length || (b == 0 && entry.end != entry.start))
                continue;
            if (entry.name != m_CurrentName)
            {
                // Another file is still open. If that one began in an earlier piece and ends in
                // this one but is listed later, this entry waits during the first pass and is
                // written in the second.
                if (!m_CurrentName.empty())
                {
                    waiting = true;
                    continue;
                }
                if (!m_Output.Open(AppendPathName(m_TemporaryFolder, entry.name), kWritePermission, kFileFlagSilent))
                {
                    error = "Couldn't write to cache file!";
                    // Counts as handled so that the same open is not tried again in a further
                    // pass.
                    handled[i] = true;
                    continue;
                }
                m_CurrentName = entry.name;
            }
            handled[i] = true;
            progress = true;
            int64_t count = std::min<int64_t>(length - a, b - a);
            int64_t offset = (int64_t)position + a - entry.start;
            if (count > 0 && !m_Output.Write((int)offset, data + a, (int)count))
                error = "Couldn't write to cache file!";
            // Adds up the size that Commit later reports to the cache.
            m_BytesWritten += count;
            // The entry's last byte has been reached. Closing the file and clearing the name lets
            // the next entry open its own.
            if (offset + count == (int64_t)entry.end - entry.start)
            {
                m_Output.Close();
                m_CurrentName.clear();
            }
        }
    }
}

// The order matters: the info file is written while the folder is still temporary, so it moves
// together with the contained files and the entry appears in the cache by a single rename. On
// failure the temporary folder keeps its name and is left for Abandon.
bool WebStreamCacheWriter::Commit(const std::vector<WebStreamDirectoryEntry>& directory, std::string& error)
{
    DownloadCache& cache = GetDownloadCache();
    DownloadCacheFolder& folder = cache.GetCurrentFolder();
    if (m_Output.IsOpen())
        m_Output.Close();
    cache.GetEntryPath(folder, "", true);

    std::vector<std::string> names;
    for (const WebStreamDirectoryEntry& entry : directory)
        names.push_back(entry.name);
    int infoLength = cache.WriteInfoFileNow(m_TemporaryFolder, names);
    // A length of zero means that the info file could not be written.
    if (infoLength == 0)
    {
        error = "Couldn't write cache header file.";
        return false;
    }
    m_BytesWritten += infoLength;
    std::string entryPath = cache.GetEntryPath(folder, DownloadCache::GetEntryName(folder, m_URL, m_Version), false);

    // The older entry moves aside first and is deleted only once the new one is in place, so
    // a failed move keeps what was cached.
    std::string aside;
    // A rename does not replace a directory that has files in it, so an older entry must leave its
    // place before the new one can take it.
    if (IsDirectoryCreated(entryPath))
    {
        aside = cache.GetTempFolder();
        if (aside.empty() || !RenameFolder(entryPath, aside))
        {
            // The older entry is still where it was, so only the folder meant to receive it is
            // removed.
            if (!aside.empty())
                DeleteFileOrDirectoryRecursive(aside);
            error = "Couldn't remove existing cached file.";
            return false;
        }
    }
    // The lock file lies in the folder about to be moved; it is closed and deleted first so that
    // it does not become part of the cache entry.
    m_Lock.Close();
    DeleteFileOrDirectory(AppendPathName(m_TemporaryFolder, kDownloadCacheLockFileName));
    if (!RenameFolder(m_TemporaryFolder, entryPath))
    {
        if (!aside.empty())
            RenameFolder(aside, entryPath);
        error = "Couldn't move cache data into place.";
        return false;
    }
    // The folder now lives under the entry path. Clearing the name keeps Abandon and the
    // destructor away from it.
    m_TemporaryFolder.clear();
    if (!aside.empty())
        DeleteFileOrDirectoryRecursive(aside);

    // Done after the move, because the files exist under the entry path only from then on.
    for (const std::string& name : names)
        ExcludeFromBackup(AppendPathName(entryPath, name));
    PrintToConsole("%s cached to %s\n", m_URL.c_str(), entryPath.c_str());
    cache.AddEntry(folder, entryPath, m_BytesWritten);
    return true;
}

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(url, version)
{
}

bool CompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal)
{
    return WebStreamCacheWriter::KeepEntry(m_Directory, name, start, end, GetTotalSize(), refusal);
}

void CompressedFileStreamDiskCache::ProcessDecompressed(uint32_t length)
{
    uint64_t position = GetProcessedSize();
    // The count is still zero during the first run and has moved on by the second, so this happens
    // once. The directory must be complete in that first run, since a short one sets the error
    // here. The run may also hold file bytes, so it goes on to WriteBlock as well.
    if (position == 0)
    {
        if (!m_Writer.CheckSpace(GetTotalSize(), m_Error) || !ReadDirectory(GetOutput(), length))
            return;
    }
    uint32_t count = (uint32_t)std::min<uint64_t>(length, GetTotalSize() - position);
    m_Writer.WriteBlock(m_Directory, position, GetOutput(), count, m_Error);
}

void CompressedFileStreamDiskCache::Finish()
{
    // Only complete data is committed: a stream stopped early leaves nothing in the cache.
    if (!HasError() && GetProcessedSize() == GetTotalSize())
        m_Writer.Commit(m_Directory, m_Error);
    // Comes after the commit: on success it finds no folder name and deletes nothing, otherwise it
    // removes the partial files.
    m_Writer.Abandon();
    CompressedFileStream::Finish();
}

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(url, version)
{
}

bool UncompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal)
{
    return WebStreamCacheWriter::KeepEntry(m_Directory, name, start, end, GetTotalSize(), refusal);
}

// Bytes go straight from the caller's buffer to the files, so the blocks of the base class stay
// empty. SetTotalSize must come before the first call, because KeepEntry measures each entry's end
// against that size.
void UncompressedFileStreamDiskCache::Process(const uint8_t* data, uint32_t length)
{
    if (HasError())
        return;
    uint64_t processed = GetProcessedSize();
    if (processed > m_TotalSize)
        return;
    if (!m_DirectoryRead)
    {
        // The directory is looked for in the first piece only, up to 0x40000 bytes, which is also
        // the largest run the compressed reader decodes at once. If either check fails, the flag
        // stays false, but the error it set makes later calls return early.
        uint32_t piece = std::min<uint32_t>(length, CompressedFileStream::kOutputBufferSize);
        if (!ReadDirectory(data, piece) || !m_Writer.CheckSpace(m_TotalSize, m_Error))
            return;
        m_DirectoryRead = true;
    }
    m_Writer.WriteBlock(m_Directory, processed, data, length, m_Error);
    // A piece that runs past the total moves the count beyond it, and Finish then finds the sizes
    // unequal and does not commit.
    m_Processed.store(processed + length, std::memory_order_release);
}

void UncompressedFileStreamDiskCache::Finish()
{
    if (!HasError() && GetProcessedSize() == GetTotalSize())
        m_Writer.Commit(m_Directory, m_Error);
    m_Writer.Abandon();
}
