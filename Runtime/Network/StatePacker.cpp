/*
 * Turns component state into bits and back through one set of Serialize calls, so the writing and
 * the reading peer run the same code. In delta mode a value is set against the record of the last
 * exchange, and an unchanged one costs a single bit. Meanwhile a new record is built, to be handed
 * in as the previous one next time. Neither the stream nor the record says what it holds, so both
 * peers must serialize the same values in the same order.
 */
#include "Runtime/Network/StatePacker.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
bool FloatUnchanged(float a, float b, float threshold)
{
    // Not-a-number differences compare false, so they count as changed.
    return std::fabs(a - b) < threshold;
}

// A peer's state must not put non-numbers into transforms or bodies.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

size_t TextLength(const uint8_t* data, size_t length)
{
    size_t n = 0;
    while (n < length && data[n] != 0)
        ++n;
    return n;
}
}

// The packer keeps the raw previous pointer, so those bytes must outlive it and must not lie in
// newState, which is cleared here. A null previous gets size 0, so values taken from it are zero.
StatePacker::StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                         size_t previousSize, bool reading)
    : m_Stream(stream), m_Reading(reading), m_NewState(newState), m_Previous(previous),
      m_PreviousSize(previous ? previousSize : 0)
{
    if (m_NewState)
    {
        m_NewState->clear();
        m_NewState->reserve(m_PreviousSize);
    }
}

template<class T>
T StatePacker::TakePrevious()
{
    T value{};
    // The position moves on even when too few bytes are left, so what follows reads as zero too.
    // With 6 bytes stored, a first uint32_t takes bytes 0 to 3, a second does not fit and yields
    // 0, and the position ends at 8.
    if (m_PreviousPosition + sizeof(T) <= m_PreviousSize)
        std::memcpy(&value, m_Previous + m_PreviousPosition, sizeof(T));
    m_PreviousPosition += sizeof(T);
    return value;
}

template<class T>
void StatePacker::Append(const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    m_NewState->insert(m_NewState->end(), bytes, bytes + sizeof(T));
}

// The length goes in front so that TakePreviousBlock can step over the whole block even when asked
// for another size.
void StatePacker::AppendBlock(const uint8_t* data, uint32_t length)
{
    Append(length);
    m_NewState->insert(m_NewState->end(), data, data + length);
}

void StatePacker::TakePreviousBlock(uint8_t* out, uint32_t length)
{
    std::memset(out, 0, length);
    uint32_t stored = TakePrevious<uint32_t>();
    // With the length itself past the end, the subtraction below would wrap around.
    if (m_PreviousPosition > m_PreviousSize)
        return;
    size_t available = m_PreviousSize - m_PreviousPosition;
    size_t kept = stored < available ? stored : available;
    std::memcpy(out, m_Previous + m_PreviousPosition, kept < length ? kept : length);
    // Moves by what was stored, not by what was asked for: a stored block of 9 read with length 4
    // gives 4 bytes and still skips 9.
    m_PreviousPosition += kept;
}

template<class T, class Equal, class WriteFn, class ReadFn>
void StatePacker::SerializeValue(T& value, Equal unchanged, WriteFn write, ReadFn read)
{
    // Without a record there is no changed bit: the bare value goes through, and a write counts as
    // a change.
    if (!m_NewState)
    {
        if (m_Reading)
        {
            if (!read(value))
                m_ReadOK = false;
        }
        else
        {
            write(value);
            m_Changed = true;
        }
        return;
    }
    // Taken when reading and when writing, so the position stays in step with the record whatever
    // the changed bit says.
    T previous = TakePrevious<T>();
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
            m_ReadOK = false;
        if (changed)
        {
            if (!read(value))
                m_ReadOK = false;
        }
        else
            value = previous;
        // After a good read this matches what the writer appended, so both peers start the next
        // delta from the same values.
        Append(value);
        return;
    }
    if (unchanged(value, previous))
    {
        m_Stream.WriteBit(false);
        // Keeps the old value, not the new one, so slow drift adds up against what was last sent.
        // At a threshold of 0.01, going from 0.500 to 0.506 sends nothing, but 0.512 is then
        // compared with 0.500 and goes out.
        Append(previous);
        return;
    }
    m_Stream.WriteBit(true);
    write(value);
    Append(value);
    m_Changed = true;
}

void StatePacker::Serialize(bool& value)
{
    if (!m_NewState)
    {
        SerializeValue(value, [](bool a, bool b) { return a == b; }, [&](bool v) { m_Stream.WriteBit(v); }, [&](bool& v) { return m_Stream.ReadBit(v); });
        return;
    }
    // A bool costs its one bit whether or not it changed.
    bool previous = TakePrevious<uint8_t>() != 0;
    if (m_Reading)
    {
        // A stream that ends here leaves the state as it was, never the caller's unset value.
        if (!m_Stream.ReadBit(value))
        {
            m_ReadOK = false;
            value = previous;
        }
    }
    else
    {
        m_Stream.WriteBit(value);
        m_Changed = m_Changed || value != previous;
    }
    Append(uint8_t(value ? 1 : 0));
}

void StatePacker::Serialize(uint8_t& value)
{
    SerializeValue(value, [](uint8_t a, uint8_t b) { return a == b; }, [&](uint8_t v) { m_Stream.WriteUInt8(v); },
                   [&](uint8_t& v) { return m_Stream.ReadUInt8(v); });
}

void StatePacker::Serialize(uint32_t& value)
{
    SerializeValue(value, [](uint32_t a, uint32_t b) { return a == b; }, [&](uint32_t v) { m_Stream.WriteUInt32(v); },
                   [&](uint32_t& v) { return m_Stream.ReadUInt32(v); });
}

void StatePacker::Serialize(int32_t& value)
{
    uint32_t u = uint32_t(value);
    Serialize(u);
    value = int32_t(u);
}

void StatePacker::Serialize(float& value, float threshold)
{
    SerializeValue(value, [threshold](float a, float b) { return FloatUnchanged(a, b, threshold); },
                   [&](float v) { m_Stream.WriteFloat(v); }, [&](float& v) { return m_Stream.ReadFloat(v); });
}

void StatePacker::Serialize(Vector3f& value, float threshold)
{
    Serialize(value.x, threshold);
    Serialize(value.y, threshold);
    Serialize(value.z, threshold);
}

void StatePacker::Serialize(Quaternionf& value, float threshold)
{
    Serialize(value.x, threshold);
    Serialize(value.y, threshold);
    Serialize(value.z, threshold);
    Serialize(value.w, threshold);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    SerializeValue(value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
                   [&](const NetworkViewID& v) { v.Write(m_Stream); }, [&](NetworkViewID& v) { return v.Read(m_Stream); });
}

// The stream carries no length in either mode, so both peers must pass the same one.
void StatePacker::Serialize(uint8_t* data, uint32_t length)
{
    if (!m_NewState)
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadBytes(data, length))
                m_ReadOK = false;
        }
        else
        {
            m_Stream.WriteBytes(data, length);
            m_Changed = true;
        }
        return;
    }
    std::vector<uint8_t> previous(length);
    TakePreviousBlock(previous.data(), length);
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
            m_ReadOK = false;
        if (changed)
        {
            if (!m_Stream.ReadBytes(data, length))
                m_ReadOK = false;
        }
        else
            std::memcpy(data, previous.data(), length);
        AppendBlock(data, length);
        return;
    }
    size_t a = TextLength(data, length), b = TextLength(previous.data(), length);
    if (a == b && std::memcmp(data, previous.data(), a) == 0)
    {
        m_Stream.WriteBit(false);
        AppendBlock(previous.data(), length);
        return;
    }
    m_Stream.WriteBit(true);
    m_Stream.WriteBytes(data, length);
    AppendBlock(data, length);
    m_Changed = true;
}

// In delta mode the ten floats take 40 bytes of the record, and ten bits of the stream when
// nothing moved. The result is about writing: reading leaves the changed flag false.
bool SerializeTransformState(Transform& transform, StatePacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 0.00001F);
    packer.Serialize(rotation, 0.0001F);
    packer.Serialize(scale, 0.00001F);
    // The three parts are applied together or not at all. A failed read keeps HasReadOK false from
    // then on, so one check at the end covers them.
    if (packer.IsReading() && packer.HasReadOK() && Finite(position) && Finite(rotation) && Finite(scale))
        transform.SetLocalTRS(position, rotation, scale);
    return packer.HasChanged();
}

bool SerializeRigidbodyState(Rigidbody& body, StatePacker& packer)
{
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, 0.00001F);
    packer.Serialize(rotation, 0.0001F);
    packer.Serialize(velocity, 0.00001F);
    packer.Serialize(angularVelocity, 0.00001F);
    if (packer.IsReading() && packer.HasReadOK() && Finite(position) && Finite(rotation) && Finite(velocity) &&
        Finite(angularVelocity))
    {
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angularVelocity);
    }
    return packer.HasChanged();
}

bool SerializeAnimationState(Animation& animation, StatePacker& packer)
{
    animation.BuildAnimationStates();
    // The stream names no state and gives no count, so both peers must have the same states in the
    // same order.
    for (AnimationState* state : animation.GetStates())
    {
        bool enabled = state->GetEnabled();
        float weight = state->GetWeight();
        float time = float(state->GetTime());
        packer.Serialize(enabled);
        packer.Serialize(weight, 0.01F);
        packer.Serialize(time, 0.01F);
        // Applied state by state: after a failed read, the states before it keep their new values
        // and the rest are left alone.
        if (packer.IsReading() && packer.HasReadOK() && std::isfinite(weight) && std::isfinite(time))
        {
            state->SetEnabled(enabled);
            state->SetWeight(weight);
            state->SetTime(time);
        }
    }
    return packer.HasChanged();
}
