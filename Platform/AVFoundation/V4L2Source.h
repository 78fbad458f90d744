#pragma once
// The host's own cameras through V4L2: every /dev/video* device that
// captures video by streaming, its pictures taken as YUYV and handed on as
// BGRA.

#include "Platform/AVFoundation/AVCapture.h"

#include <vector>

std::vector<AVCaptureDevice::Ref> EnumerateV4L2Cameras();

// YUYV (two pixels in four bytes) to BGRA rows.
void ConvertYUYVToBGRA(const uint8_t* yuyv, size_t sourceRowBytes, uint8_t* bgra, size_t destinationRowBytes, int width, int height);
