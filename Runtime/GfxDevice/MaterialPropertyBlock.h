#pragma once
// A renderer's per-draw property overrides: records naming a property and
// where its value words start. The device applies a block to the programs of
// the next draw and then empties it.
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector4.h"
#include <cstdint>
#include <vector>

class MaterialPropertyBlock
{
public:
	// The kind is (columns << 8) | rows: the low byte tells vectors from matrices.
	enum Kind
	{
		kFloat = 0x101,
		kVector = 0x401,
		kMatrix = 0x404
	};
	struct Property
	{
		int nameID;
		int kind;
		int offset;  // first value word

		int Rows() const { return kind & 0xFF; }
		int Columns() const { return kind >> 8; }
	};

	void Clear()
	{
		m_Properties.clear();
		m_Values.clear();
	}
	void Assign(const MaterialPropertyBlock& other)
	{
		m_Properties = other.m_Properties;
		m_Values = other.m_Values;
	}

	void AddFloat(int nameID, float value) { Add(nameID, kFloat, &value, 1); }
	void AddVector(int nameID, const Vector4f& value) { Add(nameID, kVector, &value.x, 4); }
	void AddMatrix(int nameID, const Matrix4x4f& value) { Add(nameID, kMatrix, value.GetPtr(), 16); }

	bool IsEmpty() const { return m_Properties.empty(); }
	const std::vector<Property>& GetProperties() const { return m_Properties; }
	const float* GetValue(const Property& property) const { return m_Values.data() + property.offset; }

private:
	void Add(int nameID, int kind, const float* values, int count)
	{
		m_Properties.push_back(Property{ nameID, kind, (int)m_Values.size() });
		m_Values.insert(m_Values.end(), values, values + count);
	}

	std::vector<Property> m_Properties;
	std::vector<float> m_Values;
};
