#include "tools/player/MemoryWatch.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <mono/metadata/mono-gc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
const size_t kMiB = 1024 * 1024;
// A new description is made once resident memory passes the last described peak by this much.
const size_t kDescribeStep = 256 * 1024;
// The mappings' text (some 600 KB in the game) is read through this much at a time: a buffer of
// the whole text would itself be resident in the peak it describes.
const size_t kSmapsChunkBytes = 64 * 1024;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string FileName(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The allocators that count their blocks: the thread-local front answers for the calling
// thread only, and the new/delete allocator keeps no counts.
bool CountsBlocks(BaseAllocator& allocator)
{
	return std::strcmp(allocator.Name(), "ALLOC_TEMP_THREAD") != 0 && std::strcmp(allocator.Name(), "IOS new_delete") != 0;
}

template <class Visit>
void ForEachCountingAllocator(Visit visit)
{
	MemoryManager& manager = GetMemoryManager();
	for (int i = 0; i < manager.GetAllocatorCount(); ++i)
		if (BaseAllocator* allocator = manager.GetAllocatorAt(i); allocator && CountsBlocks(*allocator))
			visit(*allocator);
}

size_t EngineHeapBytes()
{
	size_t total = 0;
	ForEachCountingAllocator([&](BaseAllocator& allocator) { total += allocator.UsedBytesWithOverhead(); });
	return total;
}

// Reads a whole file of /proc into the buffer; the bytes read, 0 on failure.
size_t ReadProcFile(const char* path, char* buffer, size_t capacity)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	size_t used = 0;
	while (used + 1 < capacity)
	{
		ssize_t n = read(fd, buffer + used, capacity - 1 - used);
		if (n <= 0)
			break;
		used += static_cast<size_t>(n);
	}
	close(fd);
	buffer[used] = '\0';
	return used;
}

size_t ResidentBytes(int statmFd)
{
	char text[128];
	ssize_t n = pread(statmFd, text, sizeof(text) - 1, 0);
	if (n <= 0)
		return 0;
	text[n] = '\0';
	unsigned long size = 0, resident = 0;
	if (std::sscanf(text, "%lu %lu", &size, &resident) != 2)
		return 0;
	return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// "VmHWM" of /proc/self/status: the kernel's high-water mark of resident memory.
size_t ResidentHighWaterMark()
{
	char buffer[16384];
	if (ReadProcFile("/proc/self/status", buffer, sizeof(buffer)) == 0)
		return 0;
	const char* line = std::strstr(buffer, "VmHWM:");
	unsigned long kilobytes = 0;
	return line && std::sscanf(line, "VmHWM: %lu kB", &kilobytes) == 1 ? kilobytes * 1024 : 0;
}

bool IsMappingHeader(const char* line)
{
	const char* dash = std::strchr(line, '-');
	const char* space = std::strchr(line, ' ');
	return dash && space && dash < space && std::isxdigit(static_cast<unsigned char>(line[0]));
}

// The path of a mapping's header line: what follows its five fields, empty for an anonymous one.
std::string MappingPath(const char* line, const char* end)
{
	const char* at = line;
	for (int field = 0; field < 5 && at < end; ++field)
	{
		while (at < end && *at != ' ')
			++at;
		while (at < end && *at == ' ')
			++at;
	}
	return std::string(at, end);
}

std::string MiB(size_t bytes)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%.1f MiB", static_cast<double>(bytes) / kMiB);
	return text;
}

std::string Seconds(double seconds)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%.2f s", seconds);
	return text;
}

std::string LargestFiles(const std::map<std::string, size_t>& files, size_t count)
{
	std::vector<std::pair<size_t, std::string>> largest;
	for (const auto& [path, bytes] : files)
		largest.emplace_back(bytes, FileName(path));
	std::sort(largest.rbegin(), largest.rend());
	largest.resize(std::min(largest.size(), count));
	std::string text;
	for (const auto& [bytes, name] : largest)
		text += (text.empty() ? "" : ", ") + name + " " + MiB(bytes);
	return text;
}
}

MappedFileOwner ClassifyMappedFile(const std::string& path, const std::string& playerPath)
{
	if (path == playerPath)
		return MappedFileOwner::kPlayer;
	const std::string name = FileName(path);
	for (const char* mesa : { "libLLVM", "libgallium", "_dri.so", "libglapi", "libEGL", "libGLES", "libGLdispatch", "libgbm",
			 "libdrm", "libxshmfence", "libwayland", "libz3", "libsensors", "libelf" })
		if (Contains(name, mesa))
			return MappedFileOwner::kMesa;
	const bool assembly = (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) || Contains(name, ".dll.so");
	if (Contains(name, "libmono") || assembly)
		return MappedFileOwner::kManaged;
	return MappedFileOwner::kOther;
}

void CountMapping(MemorySnapshot& snapshot, const std::string& path, size_t resident, const std::string& playerPath)
{
	// The kernel's named regions ("[heap]", "[stack]", "[anon:...]") hold anonymous memory;
	// "[vdso]" and the like are a few pages.
	if (path.empty() || path[0] == '[')
	{
		snapshot.anonymous += resident;
		return;
	}
	snapshot.files[path] += resident;
	switch (ClassifyMappedFile(path, playerPath))
	{
	case MappedFileOwner::kMesa: snapshot.mesaFiles += resident; break;
	case MappedFileOwner::kManaged: snapshot.managedFiles += resident; break;
	case MappedFileOwner::kPlayer: snapshot.playerFile += resident; break;
	case MappedFileOwner::kOther: snapshot.otherFiles += resident; break;
	}
}

namespace
{
// One line of the mappings' text: a mapping's header names its path, its "Rss:" line follows.
void CountSmapsLine(const char* line, const char* end, std::string& path, MemorySnapshot& snapshot, const std::string& playerPath)
{
	unsigned long kilobytes = 0;
	if (IsMappingHeader(line))
		path = MappingPath(line, end);
	else if (std::strncmp(line, "Rss:", 4) == 0 && std::sscanf(line, "Rss: %lu kB", &kilobytes) == 1)
		CountMapping(snapshot, path, kilobytes * 1024, playerPath);
}
}

bool CountMappingsOf(const char* smapsPath, MemorySnapshot& snapshot, const std::string& playerPath)
{
	int fd = open(smapsPath, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	// A line is counted once its newline is read; its unfinished rest moves to the chunk's start
	// for the next read. The terminating zero bounds the searches of a line's fields.
	std::unique_ptr<char[]> buffer(new char[kSmapsChunkBytes + 1]);
	char* chunk = buffer.get();
	std::string path;
	size_t kept = 0;
	bool overlong = false;   // dropping a line longer than a chunk (no mapping's is) up to its end
	ssize_t n;
	while ((n = read(fd, chunk + kept, kSmapsChunkBytes - kept)) > 0)
	{
		const char* end = chunk + kept + n;
		chunk[kept + n] = '\0';
		const char* line = chunk;
		for (const char* newline; (newline = static_cast<const char*>(std::memchr(line, '\n', end - line))); line = newline + 1)
		{
			if (!overlong)
				CountSmapsLine(line, newline, path, snapshot, playerPath);
			overlong = false;
		}
		kept = end - line;
		if (kept == kSmapsChunkBytes)
		{
			overlong = true;
			kept = 0;
		}
		else
			std::memmove(chunk, line, kept);
	}
	chunk[kept] = '\0';
	if (kept > 0 && !overlong)
		CountSmapsLine(chunk, chunk + kept, path, snapshot, playerPath);
	close(fd);
	return true;
}

struct MemoryWatch::State
{
	std::thread thread;
	std::atomic<bool> stop{ false };
	std::mutex mutex;   // guards `peak` against the report
	MemorySnapshot peak;
	size_t engineHeapPeak = 0;
	double engineHeapPeakSeconds = 0;
	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
	std::string playerPath;

	double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }

	void Describe()
	{
		MemorySnapshot snapshot;
		snapshot.seconds = Seconds();
		ForEachCountingAllocator([&](BaseAllocator& allocator) {
			snapshot.engineAllocators.emplace_back(allocator.Name(), allocator.UsedBytesWithOverhead());
			snapshot.engineHeap += allocator.UsedBytesWithOverhead();
		});
		// A counter the collector keeps: safe to read from any thread, before and after the runtime.
		snapshot.managedHeap = static_cast<size_t>(std::max<int64_t>(mono_gc_get_heap_size(), 0));
		struct mallinfo2 info = mallinfo2();
		snapshot.mallocInUse = info.uordblks + info.hblkhd;
		snapshot.mallocFree = info.fordblks;
		CountMappingsOf("/proc/self/smaps", snapshot, playerPath);
		// The figure described is the mappings' own sum: pages that arrive or leave between the
		// read that set the description off and the read of the mappings are in both or neither.
		snapshot.resident = snapshot.anonymous + snapshot.mesaFiles + snapshot.managedFiles + snapshot.playerFile + snapshot.otherFiles;
		std::lock_guard<std::mutex> lock(mutex);
		peak = std::move(snapshot);
	}

	void Run()
	{
		int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
		if (statm < 0)
			return;
		size_t described = 0;
		while (!stop.load(std::memory_order_relaxed))
		{
			if (size_t engineHeap = EngineHeapBytes(); engineHeap > engineHeapPeak)
			{
				engineHeapPeak = engineHeap;
				engineHeapPeakSeconds = Seconds();
			}
			size_t resident = ResidentBytes(statm);
			if (resident > described + kDescribeStep)
			{
				Describe();
				described = resident;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		close(statm);
	}

	void Stop()
	{
		stop = true;
		if (thread.joinable())
			thread.join();
	}
};

MemoryWatch::MemoryWatch() : m_State(new State)
{
	char exe[4096];
	ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	m_State->playerPath = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
	m_State->thread = std::thread([state = m_State] { state->Run(); });
}

MemoryWatch::~MemoryWatch()
{
	m_State->Stop();
	delete m_State;
}

std::string MemoryWatch::Report()
{
	m_State->Stop();
	const MemorySnapshot& s = m_State->peak;
	std::string allocators, allocatorPeaks;
	for (const auto& [name, bytes] : s.engineAllocators)
		allocators += (allocators.empty() ? "" : ", ") + name + " " + MiB(bytes);
	size_t peakSum = 0;
	ForEachCountingAllocator([&](BaseAllocator& allocator) {
		allocatorPeaks += (allocatorPeaks.empty() ? "" : ", ") + std::string(allocator.Name()) + " " + MiB(allocator.PeakUsedBytes());
		peakSum += allocator.PeakUsedBytes();
	});
	const size_t othersInUse = s.mallocInUse > s.engineHeap ? s.mallocInUse - s.engineHeap : 0;
	std::string text;
	// The kernel updates its mark lazily: the sampled figure may lie above it.
	text += "memory: peak resident " + MiB(std::max(ResidentHighWaterMark(), s.resident)) + "\n";
	text += "memory: at the sampled peak, " + Seconds(s.seconds) + " in, " + MiB(s.resident) + " resident:\n";
	text += "  Mesa's and LLVM's libraries                 " + MiB(s.mesaFiles) + "\n";
	text += "  managed runtime's library and assemblies    " + MiB(s.managedFiles) + "\n";
	text += "  player (engine, compiled managed code)      " + MiB(s.playerFile) + "\n";
	text += "  other libraries                             " + MiB(s.otherFiles) + "\n";
	text += "    (the largest files: " + LargestFiles(s.files, 6) + ")\n";
	text += "  heap and anonymous memory                   " + MiB(s.anonymous) + "; held, as the owners count it\n";
	text += "  (bytes handed out, not all of them touched):\n";
	text += "    engine heap (memory manager)              " + MiB(s.engineHeap) + ": " + allocators + "\n";
	// The collector's figure is the address space it holds (nursery, card table, sections), not its pages.
	text += "    managed collector's heap                  " + MiB(s.managedHeap) + " (address space; " +
		std::to_string(mono_gc_collection_count(0)) + " nursery and " + std::to_string(mono_gc_collection_count(1)) +
		" full collections in the run)\n";
	text += "    other C-library blocks in use             " + MiB(othersInUse) +
		" (Mesa's textures and buffers, LLVM, the runtime's tables, new/delete blocks)\n";
	text += "    C-library memory freed and kept           " + MiB(s.mallocFree) + "\n";
	text += "memory: engine heap peak " + MiB(m_State->engineHeapPeak) + " (sampled, with overhead, " +
		Seconds(m_State->engineHeapPeakSeconds) + " in); the allocators' own peaks " +
		allocatorPeaks + ", together " + MiB(peakSum) + "\n";
	return text;
}
