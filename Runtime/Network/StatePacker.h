#pragma once
// Packs values into a bit stream and back, optionally as changes against the state exchanged
// last time. The state record (previous and new) holds the values in packing order in the
// machine's byte order; reading past its end yields zero values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "External/NetworkKit/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/Vector3.h"

class StatePacker
{
public:
    // A new-state buffer turns delta mode on; previous may then be empty.
    StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                size_t previousSize, bool reading);

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(uint32_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float threshold = 0.0F);
    void Serialize(Vector3f& value, float threshold = 0.0F);
    void Serialize(Quaternionf& value, float threshold = 0.0F);
    void Serialize(NetworkViewID& value);
    // A block of known length: its bytes as they are.
    void Serialize(uint8_t* data, uint32_t length);

    bool IsReading() const { return m_Reading; }
    bool IsDelta() const { return m_NewState != nullptr; }
    bool HasChanged() const { return m_Changed; }
    bool HasReadOK() const { return m_ReadOK; }
    netkit::BitStream& GetStream() { return m_Stream; }

private:
    template<class T> T TakePrevious();
    template<class T> void Append(const T& value);
    void AppendBlock(const uint8_t* data, uint32_t length);
    // Copies the previous block's bytes (zero-padded) to out and moves past it.
    void TakePreviousBlock(uint8_t* out, uint32_t length);
    template<class T, class Equal, class WriteFn, class ReadFn>
    void SerializeValue(T& value, Equal unchanged, WriteFn write, ReadFn read);

    netkit::BitStream& m_Stream;
    bool m_Reading;
    std::vector<uint8_t>* m_NewState;
    const uint8_t* m_Previous;
    size_t m_PreviousSize;
    size_t m_PreviousPosition = 0;
    bool m_Changed = false;
    bool m_ReadOK = true;
};

class Transform;
class Rigidbody;
class Animation;

// Component state in a fixed order; each returns the packer's changed flag.
bool SerializeTransformState(Transform& transform, StatePacker& packer);
bool SerializeRigidbodyState(Rigidbody& body, StatePacker& packer);
bool SerializeAnimationState(Animation& animation, StatePacker& packer);
