/*
 * Checks the lookup of built-in shader parameters by name and the interning of property names into
 * integer IDs. Four tables, for state matrices, vectors, matrices and texture environments, each
 * pair a name getter with a find function. An ID of a built-in carries its table in the top two
 * bits and its index below them, while ordinary names get consecutive non-negative numbers. Names
 * stay interned across tests, so IDs of ordinary names are compared with each other and not with
 * fixed values.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
class BuiltinParamMapsTest : public ::testing::Test
{
protected:
	// Runs before both lookup tests, so the maps must give the same indices after being
	// initialised a second time.
	void SetUp() override { InitBuiltinParamNameMaps(); }
};

struct LookupCase
{
	bool (*find)(const char*, int*);
	const char* name;
	bool found;
	int index;
};

TEST_F(BuiltinParamMapsTest, FindsNamesAndAliasesByExactName)
{
	// Aliases share an index, as orvex_World2Shadow0 and _World2Shadow do with 2. A name is found
	// only in its own table and only in its exact case.
	const LookupCase cases[] = {
		{ FindBuiltinStateMatrix, "glstate_matrix_mvp", true, 0 },
		{ FindBuiltinStateMatrix, "_glesNormalMatrix", true, 15 },
		{ FindBuiltinStateMatrix, "glstate_matrix_texture3", true, 10 },
		{ FindBuiltinVectorParam, "orvex_Scale", true, 40 },
		{ FindBuiltinVectorParam, "glstate_light2_position", true, 6 },
		{ FindBuiltinVectorParam, "glstate_light3_attenuation", true, 15 },
		{ FindBuiltinVectorParam, "_glesTextureEnvColor7", true, 87 },
		{ FindBuiltinVectorParam, "_glesFogParams", true, 95 },
		{ FindBuiltinVectorParam, "glstate_matrix_mvp", false, 0 },
		{ FindBuiltinMatrixParam, "orvex_World2Shadow0", true, 2 },
		{ FindBuiltinMatrixParam, "_World2Shadow", true, 2 },
		{ FindBuiltinMatrixParam, "orvex_World2Shadow3", true, 5 },
		{ FindBuiltinMatrixParam, "_LightMatrix0", true, 11 },
		{ FindBuiltinTexEnvParam, "white", true, 0 },
		{ FindBuiltinTexEnvParam, "White", false, 0 },
		{ FindBuiltinTexEnvParam, "orvex_RandomRotation16", true, 13 },
		{ FindBuiltinTexEnvParam, "", false, 0 },
	};
	for (const LookupCase& c : cases)
	{
		// A value no table uses: a failed lookup must leave the caller's variable untouched.
		int index = -7;
		EXPECT_EQ(c.found, c.find(c.name, &index)) << c.name;
		EXPECT_EQ(c.found ? c.index : -7, index) << c.name;
	}
	// Callers that only ask whether a name exists may pass null for the index.
	EXPECT_TRUE(FindBuiltinVectorParam("_Time", nullptr));
}

TEST_F(BuiltinParamMapsTest, EveryTableNameFindsItsOwnIndex)
{
	struct Table
	{
		int count;
		const char* (*name)(int);
		bool (*find)(const char*, int*);
	};
	const Table tables[] = {
		{ kBuiltinStateMatrixCount, GetBuiltinStateMatrixName, FindBuiltinStateMatrix },
		{ kBuiltinVectorParamCount, GetBuiltinVectorParamName, FindBuiltinVectorParam },
		{ kBuiltinMatrixParamCount, GetBuiltinMatrixParamName, FindBuiltinMatrixParam },
		{ kBuiltinTexEnvParamCount, GetBuiltinTexEnvParamName, FindBuiltinTexEnvParam },
	};
	// Shared by all four tables, because interning starts from a name alone and a name in two
	// tables would have no single ID.
	std::set<std::string> allNames;
	for (const Table& table : tables)
	{
		for (int i = 0; i < table.count; ++i)
		{
			const char* name = table.name(i);
			ASSERT_NE(nullptr, name);
			int index = -1;
			EXPECT_TRUE(table.find(name, &index)) << name;
			EXPECT_EQ(i, index) << name;
			EXPECT_TRUE(allNames.insert(name).second) << name << " is in two tables";
		}
	}
	EXPECT_STREQ("_glesTextureEnvColor0", GetBuiltinVectorParamName(80));
	EXPECT_STREQ("_glesFrontMaterial.shininess", GetBuiltinVectorParamName(92));
}

TEST(FastPropertyNameTest, InternsOrdinaryAndBuiltinNames)
{
	FastPropertyName first("_MainTexTestName");
	FastPropertyName again("_MainTexTestName");
	EXPECT_EQ(first, again);
	EXPECT_GE(first.index, 0);
	EXPECT_FALSE(first.IsBuiltin());

	// The counter advances once per new ordinary name, never for built-ins.
	FastPropertyName other("_maintextestname");
	// Differs from the first name in case only, yet is a new name with the next number.
	EXPECT_EQ(first.index + 1, other.index);
	FastPropertyName scale("orvex_Scale");
	EXPECT_EQ(40 | 0x40000000, scale.index);
	EXPECT_TRUE(scale.IsBuiltinVector());
	FastPropertyName next("_AnotherTestName");
	EXPECT_EQ(other.index + 1, next.index);

	FastPropertyName shadow("orvex_World2Shadow1");
	// The alias leads to matrix 3, and GetName returns the table's name for it, not the spelling
	// that was interned.
	EXPECT_EQ(3 | (int)0x80000000, shadow.index);
	EXPECT_TRUE(shadow.IsBuiltinMatrix());
	EXPECT_STREQ("_World2Shadow1", shadow.GetName());
	FastPropertyName white("white");
	EXPECT_EQ((int)0xC0000000, white.index);
	EXPECT_TRUE(white.IsBuiltinTexEnv());
	// The comparison is signed: IDs with the top bit set are negative.
	EXPECT_TRUE(white.index < first.index) << "matrix and texture IDs sort before ordinary ones";

	EXPECT_STREQ("_MainTexTestName", first.GetName());
	EXPECT_STREQ("orvex_Scale", scale.GetName());
	EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
	FastPropertyName never;
	// Far above the number of names interned here, the 100,000 of the threaded test included, so
	// it stands for an ID never given out.
	never.index = 1000000;
	EXPECT_STREQ("<noninit>", never.GetName());
}

// Two threads intern the same 100,000 new names, one from each end, as the loading thread
// and the main thread do: every name keeps one ID and no two names share one.
TEST(FastPropertyNameTest, InterningFromTwoThreadsGivesEachNameItsOwnID)
{
	// Starting at opposite ends makes the threads meet at names that are new to both.
	const int kNames = 100000;
	std::vector<std::string> names(kNames);
	for (int i = 0; i < kNames; ++i)
		names[i] = "_ThreadedName" + std::to_string(i);
	// Each thread writes only its own vector, so interning is the only work in which they compete.
	std::vector<int> forward(kNames), backward(kNames);
	std::thread first([&] {
		for (int i = 0; i < kNames; ++i)
			forward[i] = GetPropertyNameID(names[i].c_str());
	});
	std::thread second([&] {
		for (int i = kNames - 1; i >= 0; --i)
			backward[i] = GetPropertyNameID(names[i].c_str());
	});
	first.join();
	second.join();

	// Disagreements would mean a name with two IDs; a set smaller than 100,000 would mean two
	// names sharing one.
	std::set<int> distinct;
	int disagreements = 0;
	for (int i = 0; i < kNames; ++i)
	{
		disagreements += forward[i] != backward[i];
		distinct.insert(forward[i]);
	}
	EXPECT_EQ(0, disagreements);
	EXPECT_EQ(size_t(kNames), distinct.size());
	FastPropertyName last;
	last.index = forward[kNames - 1];
	EXPECT_STREQ(names[kNames - 1].c_str(), last.GetName());
}
}
