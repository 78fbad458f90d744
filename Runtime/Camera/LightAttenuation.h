#pragma once
// The attenuation profile by squared distance over squared range: the
// quadratic falloff, faded linearly to 0 between 0.64 and 1. Inline so that
// the built-in attenuation texture, which sits below the cameras, bakes the
// same curve the lights use.

inline float LightAttenuation(float x)
{
    const float fadeStart = 0.64000005F;
    if (x > 1.0F)
        return 0.0F;
    float attenuation = 1.0F / (1.0F + 25.0F * x);
    if (x < fadeStart)
        return attenuation;
    return attenuation * ((x - fadeStart) / -0.35999995F + 1.0F);
}
