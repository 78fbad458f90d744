/*
 * Stores a box as centre plus half-size and derives its corners on demand. Growing goes through
 * the corners: Encapsulate reads them, widens them to take in the point and hands them to
 * FromMinMax, which turns them back into centre and half-size.
 */
#pragma once

#include "Runtime/Numerics/Vector3.h"

// Axis-aligned box as centre and half-size.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }
    void FromMinMax(const Vector3f& minPoint, const Vector3f& maxPoint)
    {
        // Corners at 2 and 6 give centre 4 and half-size 2. If minPoint exceeds maxPoint on an
        // axis, the half-size turns negative and IsInside then rejects points.
        m_Center = (maxPoint + minPoint) * 0.5F;
        m_Extent = (maxPoint - minPoint) * 0.5F;
    }

    void Encapsulate(const Vector3f& point)
    {
        FromMinMax(min(GetMin(), point), max(GetMax(), point));
    }

    bool IsInside(const Vector3f& point) const
    {
        Vector3f lo = GetMin(), hi = GetMax();
        return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y
            && point.z >= lo.z && point.z <= hi.z;
    }

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
};
