#pragma once
// Loads the lights chosen for one object into the device: fixed-function
// lights for vertex lighting, and the built-in vectors, matrix, texture and
// keywords that forward base and add passes read.

class Light;
class Matrix4x4f;
struct ForwardLightRecord;

void SetSHConstants(const float sh[27]);
void SetupVertexLights(int count, Light* const* lights);
void SetupForwardBaseLights(const ForwardLightRecord& record);
void SetupForwardAddLight(Light& light, float fade);
// False (and the output untouched) for a directional light without cookie.
bool ComputeLightMatrix(const Light& light, const Matrix4x4f& worldToLight, Matrix4x4f& out);
void SetLightColorAndCookie(const Light& light, float factor);
void SetLightKeyword(const Light& light);
