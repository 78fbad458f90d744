// Bindings of OrvexEngine.Random.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include <ctime>

#include "Runtime/Numerics/RandomGenerator.h"

// Seeded once, before main, with the calendar seconds.
static RandomGenerator gScriptingRandom((uint32_t)time(nullptr));

// Hands out the generator itself, not a copy: engine code that draws from it moves the same
// sequence on and so changes what scripts get next. A static initialiser in another file could
// call this before the seeding has run.
RandomGenerator& GetScriptingRandomGenerator()
{
    return gScriptingRandom;
}

namespace
{
float Random_Range(float min, float max) { return gScriptingRandom.GetFloat(min, max); }
int Random_RandomRangeInt(int min, int max) { return gScriptingRandom.RangeInt(min, max); }
float Random_get_value() { return gScriptingRandom.GetUnitFraction(); }
}

void RegisterOrvexEngineRandomBindings()
{
    RegisterBindingFunction("OrvexEngine.Random::Range", Random_Range);
    RegisterBindingFunction("OrvexEngine.Random::RandomRangeInt", Random_RandomRangeInt);
    RegisterBindingFunction("OrvexEngine.Random::get_value", Random_get_value);
}
