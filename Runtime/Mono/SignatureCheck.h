#pragma once
// Checks of the signatures in an assembly's blob heap before the managed runtime parses them:
// it asserts or reads past a blob on an element of no known kind, a count larger than what
// follows, or a type reference to a row that is not there.

#include <cstdint>
#include <string>

enum class SignatureKind { kField, kMethodDef, kMemberRef, kLocals, kProperty, kTypeSpec, kMethodSpec };

// A compressed number of one, two or four bytes (blob lengths and signatures' counts): its
// value and length; false when it is cut or its first byte is of no known kind.
bool ReadCompressedNumber(const uint8_t* at, uint64_t available, uint32_t& value, uint32_t& length);

// The rows a signature's type references may name.
struct SignatureTargets
{
    uint32_t typeDefs = 0, typeRefs = 0, typeSpecs = 0;
};

// The blob's bytes (without its length prefix). On failure `problem` says what is wrong.
bool CheckSignature(const uint8_t* data, uint32_t length, SignatureKind kind, const SignatureTargets& targets,
                    std::string& problem);
