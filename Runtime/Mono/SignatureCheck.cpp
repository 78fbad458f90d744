/*
 * Checks that a metadata signature blob is well formed before it is relied on, without building
 * any description of it. A reader walks the bytes once from front to back, with one method for
 * each grammar part, and nested types recurse through Type and Method. They share one cursor, and
 * a failing step records its problem and returns false, which ends the walk. Type references are
 * held against the caller's table row counts, and bytes left after a complete signature are an
 * error too.
 */
#include "Runtime/Mono/SignatureCheck.h"

#include "Runtime/Utilities/Word.h"

namespace
{
enum Element : uint8_t
{
    kVoid = 0x01, kLastPrimitive = 0x0E, kPointer = 0x0F, kByReference = 0x10, kValueType = 0x11, kClass = 0x12,
    kTypeVariable = 0x13, kArray = 0x14, kGenericInstance = 0x15, kTypedReference = 0x16, kNativeInt = 0x18,
    kNativeUInt = 0x19, kFunctionPointer = 0x1B, kObject = 0x1C, kVector = 0x1D, kMethodVariable = 0x1E,
    kRequiredModifier = 0x1F, kOptionalModifier = 0x20, kSentinel = 0x41, kPinned = 0x45,
};

const uint8_t kFieldSignature = 0x06, kLocalsSignature = 0x07, kPropertySignature = 0x08, kMethodSpecSignature = 0x0A;
// A method's first byte is split by these masks: 0x30 has the low bits 0, a known convention, and
// the bit 0x10, so a generic parameter count follows.
const uint8_t kGenericMethod = 0x10, kCallingConventionMask = 0x0F, kVarArgs = 0x05, kLastCallingConvention = 0x05;
// Deeper nesting than any compiler writes; it bounds the recursion on a damaged blob.
const int kMostNesting = 64;

class SignatureReader
{
public:
    SignatureReader(const uint8_t* data, uint32_t length, const SignatureTargets& targets, std::string& problem)
        : m_Data(data), m_Length(length), m_Targets(targets), m_Problem(problem)
    {
    }

    bool Read(SignatureKind kind)
    {
        switch (kind)
        {
            case SignatureKind::kField: return Expect(kFieldSignature) && Type(0);
            case SignatureKind::kMethodDef: return Method(0);
            // A member reference may name a field or a method, and only the first byte tells
            // which.
            case SignatureKind::kMemberRef: return Peek() == kFieldSignature ? Expect(kFieldSignature) && Type(0) : Method(0);
            case SignatureKind::kLocals: return Locals();
            case SignatureKind::kProperty: return Property();
            case SignatureKind::kTypeSpec: return Type(0);
            case SignatureKind::kMethodSpec: return Expect(kMethodSpecSignature) && Arguments(0);
        }
        return false;
    }

    // Bytes after a signature are of none: the blob was cut or a count within it changed.
    bool AtEnd() { return m_At == m_Length || Fail(Format("has %u bytes after its end", m_Length - m_At)); }

private:
    bool Fail(const std::string& text)
    {
        m_Problem = text;
        return false;
    }

    // At the end this gives -1, which equals no byte value, so comparisons with a kind simply
    // fail.
    int Peek() const { return m_At < m_Length ? m_Data[m_At] : -1; }

    bool Byte(uint8_t& value)
    {
        if (m_At >= m_Length)
            return Fail("ends early");
        value = m_Data[m_At++];
        return true;
    }

    bool Expect(uint8_t kind)
    {
        uint8_t value = 0;
        return Byte(value) && (value == kind || Fail(Format("starts with 0x%02X, not 0x%02X", value, kind)));
    }

    // A compressed unsigned number (a signed one has the same lengths).
    bool Number(uint32_t& value)
    {
        uint32_t length = 0;
        if (!ReadCompressedNumber(m_Data + m_At, m_Length - m_At, value, length))
            return Fail(m_At < m_Length ? Format("has a number of no known kind 0x%02X", m_Data[m_At]) : std::string("ends early"));
        m_At += length;
        return true;
    }

    bool TypeReference()
    {
        uint32_t encoded = 0;
        if (!Number(encoded))
            return false;
        // The low two bits choose the table and the rest is a row counted from 1: 0x49 gives tag 1
        // and row 18, which needs at least 18 type references. The zero in rows only fills the
        // slot of the unused tag 3.
        const uint32_t tag = encoded & 3, row = encoded >> 2;
        const uint32_t rows[] = { m_Targets.typeDefs, m_Targets.typeRefs, m_Targets.typeSpecs, 0 };
        if (tag == 3 || row == 0 || row > rows[tag])
            return Fail(Format("names type %u of table kind %u, which is not there", row, tag));
        return true;
    }

    bool Modifiers()
    {
        while (Peek() == kRequiredModifier || Peek() == kOptionalModifier)
        {
            m_At++;
            if (!TypeReference())
                return false;
        }
        return true;
    }

    // Depth grows with nesting, not with the number of neighbouring types. Kinds that are complete
    // in one byte return before the switch; the others read what must follow them.
    bool Type(int depth)
    {
        if (depth > kMostNesting)
            return Fail("nests too deep");
        uint8_t element = 0;
        if (!Byte(element))
            return false;
        if ((element >= kVoid && element <= kLastPrimitive) || element == kTypedReference || element == kNativeInt ||
            element == kNativeUInt || element == kObject)
            return true;
        uint32_t number = 0;
        switch (element)
        {
            case kPointer:
            case kVector: return Modifiers() && Type(depth + 1);
            case kByReference:
            case kPinned: return Type(depth + 1);
            case kRequiredModifier:
            case kOptionalModifier: return TypeReference() && Type(depth + 1);
            case kValueType:
            case kClass: return TypeReference();
            case kTypeVariable:
            case kMethodVariable: return Number(number);
            case kArray: return Type(depth + 1) && ArrayShape();
            case kGenericInstance: return GenericInstance(depth);
            // A function pointer holds a whole method signature in place, so the depth is passed
            // on to bound this path as well.
            case kFunctionPointer: return Method(depth + 1);
            default: return Fail(Format("has an element of no known kind 0x%02X", element));
        }
    }

    bool ArrayShape()
    {
        // The shape is the rank, a counted list of sizes and a counted list of lower bounds. The
        // bytes 02 01 03 00 mean rank 2, one size of 3 and no bounds.
        uint32_t rank = 0, sizes = 0, bounds = 0, value = 0;
        if (!Number(rank) || !Number(sizes))
            return false;
        for (uint32_t i = 0; i < sizes; i++)
            if (!Number(value))
                return false;
        if (!Number(bounds))
            return false;
        for (uint32_t i = 0; i < bounds; i++)
            if (!Number(value))
                return false;
        return (sizes <= rank && bounds <= rank) || Fail(Format("gives an array of rank %u more dimensions", rank));
    }

    bool GenericInstance(int depth)
    {
        uint8_t kind = 0;
        if (!Byte(kind))
            return false;
        if (kind != kClass && kind != kValueType)
            return Fail(Format("instantiates a type of kind 0x%02X", kind));
        return TypeReference() && Arguments(depth);
    }

    bool Arguments(int depth)
    {
        uint32_t count = 0;
        if (!Number(count))
            return false;
        if (count == 0)
            return Fail("instantiates with no type arguments");
        // A huge count on a damaged blob ends quickly, since each turn consumes at least one byte
        // or fails.
        for (uint32_t i = 0; i < count; i++)
            if (!Type(depth + 1))
                return false;
        return true;
    }

    // A return type or parameter: modifiers, then a type (by reference, a typed reference or void among them).
    bool Parameter(int depth) { return Modifiers() && Type(depth + 1); }

    // The return type comes after the parameter count but is not included in it. In 00 01 08 0E
    // the convention is 0, the count 1, the return type 08 and the only parameter 0E.
    bool Method(int depth)
    {
        uint8_t convention = 0;
        uint32_t generics = 0, parameters = 0;
        if (!Byte(convention))
            return false;
        if ((convention & kCallingConventionMask) > kLastCallingConvention)
            return Fail(Format("has a calling convention of no known kind 0x%02X", convention));
        if ((convention & kGenericMethod) && !Number(generics))
            return false;
        if (!Number(parameters) || !Parameter(depth))
            return false;
        bool sentinel = false;
        for (uint32_t i = 0; i < parameters; i++)
        {
            // The sentinel marks where the variable arguments begin and is not counted as a
            // parameter. It is skipped once; a second one reaches Type, which refuses it.
            if (Peek() == kSentinel && (convention & kCallingConventionMask) == kVarArgs && !sentinel)
            {
                sentinel = true;
                m_At++;
            }
            if (!Parameter(depth))
                return false;
        }
        return true;
    }

    bool Property()
    {
        uint8_t kind = 0;
        uint32_t parameters = 0;
        if (!Byte(kind))
            return false;
        // Bit 0x20 marks an instance property and is ignored here: both 0x08 and 0x28 pass.
        if ((kind & ~0x20) != kPropertySignature)
            return Fail(Format("starts with 0x%02X, not a property's", kind));
        if (!Number(parameters) || !Parameter(0))
            return false;
        // These are an indexer's parameters; an ordinary property has a count of 0.
        for (uint32_t i = 0; i < parameters; i++)
            if (!Parameter(0))
                return false;
        return true;
    }

    bool Locals()
    {
        // A standalone signature may also describe a field or, for an indirect call, a method, so
        // the first byte decides.
        if (Peek() == kFieldSignature)
            return Read(SignatureKind::kField);
        if (Peek() != kLocalsSignature)
            return Method(0);
        m_At++;
        uint32_t count = 0;
        if (!Number(count))
            return false;
        for (uint32_t i = 0; i < count; i++)
            if (!Parameter(0))
                return false;
        return true;
    }

    const uint8_t* m_Data;
    uint32_t m_Length;
    // Never exceeds m_Length: it moves only past bytes that were seen to exist, so m_Length - m_At
    // cannot wrap.
    uint32_t m_At = 0;
    const SignatureTargets& m_Targets;
    std::string& m_Problem;
};
}

// The leading bits give the length: 03 is 3, 80 80 is 128 and C0 00 40 00 is 16384. On a cut
// number or the leading bits 111 it returns false and leaves both outputs unset.
bool ReadCompressedNumber(const uint8_t* at, uint64_t available, uint32_t& value, uint32_t& length)
{
    if (available < 1)
        return false;
    if ((at[0] & 0x80) == 0)
    {
        length = 1;
        value = at[0];
    }
    else if ((at[0] & 0xC0) == 0x80 && available >= 2)
    {
        length = 2;
        value = uint32_t(at[0] & 0x3F) << 8 | at[1];
    }
    else if ((at[0] & 0xE0) == 0xC0 && available >= 4)
    {
        length = 4;
        value = uint32_t(at[0] & 0x1F) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
    }
    else
        return false;
    return true;
}

bool CheckSignature(const uint8_t* data, uint32_t length, SignatureKind kind, const SignatureTargets& targets,
                    std::string& problem)
{
    SignatureReader reader(data, length, targets, problem);
    // The end is tested only after a successful read; otherwise its message would replace the
    // first problem.
    return reader.Read(kind) && reader.AtEnd();
}
