// The device's property-driven setters: each value is evaluated against the
// sheet, then the plain setter is called.
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"

using Tintscape::FloatOrProperty;
using Tintscape::VectorOrProperty;

void GfxDevice::SetBlendStateFromProperties(const DeviceBlendState* state, const FloatOrProperty& alphaRef,
	const PropertySheet* properties)
{
	// Only the alpha reference can come from a property; the blend state object is passed on as it
	// is.
	SetBlendState(state, alphaRef.Get(properties));
}

void GfxDevice::SetMaterialFromProperties(const VectorOrProperty& ambient, const VectorOrProperty& diffuse,
	const VectorOrProperty& specular, const VectorOrProperty& emissive, const FloatOrProperty& shininess,
	const PropertySheet* properties)
{
	// The evaluated vectors are held in locals because SetMaterial receives pointers, which must
	// stay valid for the whole call. Passing the address of x relies on the components of Vector4f
	// lying next to each other in memory.
	Vector4f a = ambient.Get(properties), d = diffuse.Get(properties), s = specular.Get(properties),
			 e = emissive.Get(properties);
	SetMaterial(&a.x, &d.x, &s.x, &e.x, shininess.Get(properties));
}

void GfxDevice::SetColorFromProperty(const VectorOrProperty& color, const PropertySheet* properties)
{
	// A named local gives SetColor an address that outlives the expression.
	Vector4f c = color.Get(properties);
	SetColor(&c.x);
}

void GfxDevice::EnableFogFromProperties(int fogMode, const FloatOrProperty& start, const FloatOrProperty& end,
	const FloatOrProperty& density, const VectorOrProperty& color, const PropertySheet* properties)
{
	// The mode is a plain number, while the colour and the three distances or densities are
	// resolved against the sheet before EnableFog sees the record.
	GfxFogParams fog;
	fog.mode = fogMode;
	Vector4f c = color.Get(properties);
	fog.color[0] = c.x;
	fog.color[1] = c.y;
	fog.color[2] = c.z;
	fog.color[3] = c.w;
	fog.start = start.Get(properties);
	fog.end = end.Get(properties);
	fog.density = density.Get(properties);
	EnableFog(fog);
}
