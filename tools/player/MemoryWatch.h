#pragma once
// Watches the process's resident memory from a thread of its own while the player runs, and
// describes what held it at its highest: the libraries' pages (Mesa and LLVM, the managed
// runtime, the player), the engine's heap as the memory manager counts it, the managed
// collector's heap, the C library's blocks in use by everybody else and the memory it keeps
// after frees. Resident memory is read every millisecond; the whole description only when it
// has grown past the last described peak, so the description is within a few hundred
// kilobytes of the kernel's exact peak, which the report gives too.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct MemorySnapshot
{
	size_t resident = 0;
	double seconds = 0;         // since the watch started
	// Resident bytes of the process's mappings by owner.
	size_t mesaFiles = 0;       // Mesa's and LLVM's libraries
	size_t managedFiles = 0;    // the managed runtime's library and the bundle's assemblies
	size_t playerFile = 0;      // the player: engine and ahead-of-time compiled managed code
	size_t otherFiles = 0;
	size_t anonymous = 0;       // the C library's heap and every anonymous mapping
	std::map<std::string, size_t> files;   // resident bytes by mapped file
	// What the anonymous memory holds, as its owners count it.
	size_t engineHeap = 0;      // the memory manager's counting allocators: used plus overhead
	std::vector<std::pair<std::string, size_t>> engineAllocators;
	size_t managedHeap = 0;     // the managed collector's heap
	size_t mallocInUse = 0;     // every block of the C library in use, the engine's included
	size_t mallocFree = 0;      // freed and kept by the C library
};

class MemoryWatch
{
public:
	MemoryWatch();
	~MemoryWatch();
	MemoryWatch(const MemoryWatch&) = delete;
	MemoryWatch& operator=(const MemoryWatch&) = delete;

	// Stops watching and describes the peak, several lines of text.
	std::string Report();

private:
	struct State;
	State* m_State;
};

// The owner group of a mapped file by its path, for the snapshot's file figures.
enum class MappedFileOwner { kMesa, kManaged, kPlayer, kOther };
MappedFileOwner ClassifyMappedFile(const std::string& path, const std::string& playerPath);

// Adds one mapping's resident bytes to the snapshot's file and anonymous figures.
void CountMapping(MemorySnapshot& snapshot, const std::string& path, size_t resident, const std::string& playerPath);

// Adds every mapping of a text in the form of /proc/<pid>/smaps to the snapshot; false when the
// file cannot be opened.
bool CountMappingsOf(const char* smapsPath, MemorySnapshot& snapshot, const std::string& playerPath);
