// Bindings of OrvexEngine.Camera and OrvexEngine.Light.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
// Each camera binding that takes a self argument goes through here. A wrapper whose native camera
// is missing raises a managed exception, so the code after the call can use the reference without
// a check.
Camera& Self(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Camera>(self);
}

// The same for lights. It is kept separate because the template argument fixes the native type the
// wrapper is resolved to.
Light& SelfLight(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Light>(self);
}

float Camera_get_fieldOfView(MonoObject* self) { return Self(self).GetFov(); }
// Values from scripts are handed to the camera unchanged, here and in the other setters, so limits
// on them have to be enforced by Camera.
void Camera_set_fieldOfView(MonoObject* self, float value) { Self(self).SetFov(value); }
float Camera_get_nearClipPlane(MonoObject* self) { return Self(self).GetNear(); }
float Camera_get_farClipPlane(MonoObject* self) { return Self(self).GetFar(); }
float Camera_get_orthographicSize(MonoObject* self) { return Self(self).GetOrthographicSize(); }
void Camera_set_orthographicSize(MonoObject* self, float value) { Self(self).SetOrthographicSize(value); }
MonoBoolean Camera_get_orthographic(MonoObject* self) { return ToMonoBool(Self(self).GetOrthographic()); }
// A MonoBoolean is a byte-sized number; comparing with 0 turns any nonzero value into true.
void Camera_set_orthographic(MonoObject* self, MonoBoolean value) { Self(self).SetOrthographic(value != 0); }
float Camera_get_depth(MonoObject* self) { return Self(self).GetDepth(); }
float Camera_get_aspect(MonoObject* self) { return Self(self).GetAspect(); }
// The cast changes the type and keeps the bits, so a 32-bit mask with all bits set reads as -1 in
// a script. Test single layers with a bitwise and, not by comparing sizes.
int Camera_get_cullingMask(MonoObject* self) { return static_cast<int>(Self(self).GetCullingMask()); }
// Structs cross the managed border by pointer: the caller supplies the storage and the result is
// written into it. The camera is resolved before the write, so a missing camera raises and leaves
// the caller's value alone.
void Camera_INTERNAL_get_rect(MonoObject* self, Rectf* value) { *value = Self(self).GetNormalizedViewportRect(); }
// Takes the normalized rectangle, the same space INTERNAL_get_rect reads, so a value read there
// can be written back here. The pixel rectangle has a getter only.
void Camera_INTERNAL_set_rect(MonoObject* self, const Rectf* value) { Self(self).SetNormalizedViewportRect(*value); }
// The viewport in screen units, as opposed to the normalized one above.
void Camera_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value) { *value = Self(self).GetScreenViewportRect(); }
// Taken from the same rectangle as INTERNAL_get_pixelRect, so width and height always agree with
// it. Each call fetches the rectangle again; read the whole rectangle when several of its values
// are needed.
float Camera_get_pixelWidth(MonoObject* self) { return Self(self).GetScreenViewportRect().width; }
float Camera_get_pixelHeight(MonoObject* self) { return Self(self).GetScreenViewportRect().height; }

// The point conversions share one shape: the input is read through a const pointer, the camera
// computes, and the result goes to the caller's storage. The camera returns a full value before
// the assignment, so nothing is written if resolving it raises.
void Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f* position, Vector3f* value)
{
    *value = Self(self).WorldToScreenPoint(*position);
}

// Gives viewport coordinates where the function above gives screen coordinates. Keep the two apart
// when feeding a result to an inverse conversion.
void Camera_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f* position, Vector3f* value)
{
    *value = Self(self).WorldToViewportPoint(*position);
}

// Inverse direction of WorldToViewportPoint. All three components are passed on, so the depth in z
// matters as well as x and y.
void Camera_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f* position, Vector3f* value)
{
    *value = Self(self).ViewportToWorldPoint(*position);
}

// Inverse direction of WorldToScreenPoint, again with z passed on. A script that has just a 2D
// position and wants a direction should use ScreenPointToRay.
void Camera_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f* position, Vector3f* value)
{
    *value = Self(self).ScreenToWorldPoint(*position);
}

// Converts between the two 2D spaces of the camera, so a screen position can be used with the
// viewport functions.
void Camera_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, const Vector3f* position, Vector3f* value)
{
    *value = Self(self).ScreenToViewportPoint(*position);
}

// Uses x and y alone, so (100, 50, 0) and (100, 50, 7) give the same ray.
void Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* position, CameraRay* value)
{
    *value = Self(self).ScreenPointToRay(position->x, position->y);
}

// Static on the script side, hence no self argument. The search runs on each call and nothing is
// cached here, so the answer follows changes in the scene.
MonoObject* Camera_get_main()
{
    return ObjectToManagedWrapper(FindMainCamera());
}

// Light colors cross by pointer in the same way as the camera's rectangles and vectors.
void Light_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value) { *value = SelfLight(self).GetColor(); }
void Light_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value) { SelfLight(self).SetColor(*value); }
}

// Covers the camera class only; lights have their own function below, and both have to be called
// for all bindings of these two classes to exist. The INTERNAL_ prefixes are part of the
// registered names and must be kept.
void RegisterOrvexEngineCameraBindings()
{
    RegisterBindingFunction("OrvexEngine.Camera::get_fieldOfView", Camera_get_fieldOfView);
    RegisterBindingFunction("OrvexEngine.Camera::set_fieldOfView", Camera_set_fieldOfView);
    RegisterBindingFunction("OrvexEngine.Camera::get_nearClipPlane", Camera_get_nearClipPlane);
    RegisterBindingFunction("OrvexEngine.Camera::get_farClipPlane", Camera_get_farClipPlane);
    RegisterBindingFunction("OrvexEngine.Camera::get_orthographicSize", Camera_get_orthographicSize);
    RegisterBindingFunction("OrvexEngine.Camera::set_orthographicSize", Camera_set_orthographicSize);
    RegisterBindingFunction("OrvexEngine.Camera::get_orthographic", Camera_get_orthographic);
    RegisterBindingFunction("OrvexEngine.Camera::set_orthographic", Camera_set_orthographic);
    RegisterBindingFunction("OrvexEngine.Camera::get_depth", Camera_get_depth);
    RegisterBindingFunction("OrvexEngine.Camera::get_aspect", Camera_get_aspect);
    RegisterBindingFunction("OrvexEngine.Camera::get_cullingMask", Camera_get_cullingMask);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_get_rect", Camera_INTERNAL_get_rect);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_set_rect", Camera_INTERNAL_set_rect);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_get_pixelRect", Camera_INTERNAL_get_pixelRect);
    RegisterBindingFunction("OrvexEngine.Camera::get_pixelWidth", Camera_get_pixelWidth);
    RegisterBindingFunction("OrvexEngine.Camera::get_pixelHeight", Camera_get_pixelHeight);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", Camera_INTERNAL_CALL_WorldToScreenPoint);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", Camera_INTERNAL_CALL_WorldToViewportPoint);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", Camera_INTERNAL_CALL_ViewportToWorldPoint);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", Camera_INTERNAL_CALL_ScreenToWorldPoint);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", Camera_INTERNAL_CALL_ScreenToViewportPoint);
    RegisterBindingFunction("OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay", Camera_INTERNAL_CALL_ScreenPointToRay);
    RegisterBindingFunction("OrvexEngine.Camera::get_main", Camera_get_main);
}

// Separate from the camera registration, so calling that one does not make light colors available
// to scripts.
void RegisterOrvexEngineLightBindings()
{
    RegisterBindingFunction("OrvexEngine.Light::INTERNAL_get_color", Light_INTERNAL_get_color);
    RegisterBindingFunction("OrvexEngine.Light::INTERNAL_set_color", Light_INTERNAL_set_color);
}
