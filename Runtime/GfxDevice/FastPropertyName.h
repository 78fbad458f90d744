#pragma once
// A shader property name interned as a signed 32-bit ID. The top two bits
// tell whether the name is one of the device's built-in parameters and in
// which table its value lives: 01 vectors, 10 matrices, 11 textures (the low
// 30 bits are the table index); 00 is an ordinary name numbered by a counter.
// Interning and reading names back are safe from any thread.
#include <string>

enum
{
	kFastPropertyBuiltinVector = 0x40000000,
	kFastPropertyBuiltinMatrix = (int)0x80000000,
	kFastPropertyBuiltinTexEnv = (int)0xC0000000,
	kFastPropertyBuiltinMask = (int)0xC0000000,
	kFastPropertyIndexMask = 0x3FFFFFFF
};

struct FastPropertyName
{
	int index = -1;

	FastPropertyName() {}
	explicit FastPropertyName(const char* name) { Init(name); }

	// Interns the name (building the built-in maps on first use) and keeps the ID.
	int Init(const char* name);
	// The name of the ID; "<noninit>" for -1 and for IDs never handed out.
	const char* GetName() const;

	bool IsValid() const { return index != -1; }
	bool IsBuiltin() const { return index != -1 && (unsigned)index > (unsigned)kFastPropertyIndexMask; }
	bool IsBuiltinVector() const { return (index & kFastPropertyBuiltinMask) == kFastPropertyBuiltinVector; }
	bool IsBuiltinMatrix() const { return index != -1 && (index & kFastPropertyBuiltinMask) == kFastPropertyBuiltinMatrix; }
	bool IsBuiltinTexEnv() const { return index != -1 && (index & kFastPropertyBuiltinMask) == kFastPropertyBuiltinTexEnv; }
	int BuiltinIndex() const { return index & kFastPropertyIndexMask; }

	bool operator==(const FastPropertyName& other) const { return index == other.index; }
	bool operator!=(const FastPropertyName& other) const { return index != other.index; }
	bool operator<(const FastPropertyName& other) const { return index < other.index; }

	// Frees the name table and the built-in maps; once, at shut-down.
	static void Cleanup();

	static const char* GetTypeString() { return "FastPropertyName"; }
	template<class TransferFunction> void Transfer(TransferFunction& transfer)
	{
		std::string name;
		if (transfer.IsWriting())
			name = GetName();
		transfer.Transfer(name, "name");
		if (transfer.IsReading())
			Init(name.c_str());
		transfer.Align();
	}
};

// The ID of a name, interned on first use.
inline int GetPropertyNameID(const char* name)
{
	FastPropertyName interned;
	return interned.Init(name);
}
