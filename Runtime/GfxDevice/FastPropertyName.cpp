#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Threads/Mutex.h"
#include <cstring>
#include <map>

namespace
{
struct CStringLess
{
	bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, int, CStringLess> NameTable;

NameTable* gNameTable = nullptr;
int gNextOrdinaryID = 0;
const char kNonInit[] = "<noninit>";

// Materials read on the loading thread intern names while the main thread does too; one
// lock over the table and the counter keeps every name to one ID. Built on first use, so
// that static initialisers of other files may intern before this file's statics exist.
Mutex& NameTableMutex()
{
	static Mutex mutex;
	return mutex;
}

int BuiltinID(const char* name)
{
	int builtin = 0;
	if (FindBuiltinVectorParam(name, &builtin))
		return builtin | kFastPropertyBuiltinVector;
	if (FindBuiltinMatrixParam(name, &builtin))
		return builtin | kFastPropertyBuiltinMatrix;
	if (FindBuiltinTexEnvParam(name, &builtin))
		return builtin | kFastPropertyBuiltinTexEnv;
	return -1;
}
}

int FastPropertyName::Init(const char* name)
{
	Mutex::AutoLock lock(NameTableMutex());
	if (!gNameTable)
	{
		InitBuiltinParamNameMaps();
		gNameTable = new NameTable();
	}
	NameTable::iterator found = gNameTable->find(name);
	if (found != gNameTable->end())
		return index = found->second;
	int id = BuiltinID(name);
	if (id == -1)
		id = gNextOrdinaryID++;
	size_t length = std::strlen(name) + 1;
	char* copy = new char[length];
	std::memcpy(copy, name, length);
	gNameTable->insert(std::make_pair(copy, id));
	return index = id;
}

const char* FastPropertyName::GetName() const
{
	if (index == -1)
		return kNonInit;
	switch (index & kFastPropertyBuiltinMask)
	{
	case kFastPropertyBuiltinTexEnv:
		return GetBuiltinTexEnvParamName(BuiltinIndex());
	case kFastPropertyBuiltinVector:
		return GetBuiltinVectorParamName(BuiltinIndex());
	case kFastPropertyBuiltinMatrix:
		return GetBuiltinMatrixParamName(BuiltinIndex());
	}
	Mutex::AutoLock lock(NameTableMutex());
	if (gNameTable)
	{
		for (const NameTable::value_type& entry : *gNameTable)
			if (entry.second == index)
				return entry.first;
	}
	return kNonInit;
}

void FastPropertyName::Cleanup()
{
	Mutex::AutoLock lock(NameTableMutex());
	if (gNameTable)
	{
		for (const NameTable::value_type& entry : *gNameTable)
			delete[] entry.first;
		delete gNameTable;
		gNameTable = nullptr;
	}
	CleanupBuiltinParamNameMaps();
}
