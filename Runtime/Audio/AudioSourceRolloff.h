#pragma once
// Distance roll-off: the kit asks each 3D channel's gain through the
// callback, which finds the channel's source through its user data.

#include "External/AudioKit/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"

class AudioSource;

float AudioRolloffCallback(AudioKit::Channel* channel, float distance);
AudioSource* AudioChannelGetSource(AudioKit::Channel* channel);
// Pan level and spread at a distance: a one-key curve is its key's value, others are read
// at distance / max distance clamped to the keys' range.
float EvaluateCurveAtDistance(AnimationCurve& curve, float distance, float maxDistance);
// A constant curve of one key.
void MakeConstantCurve(AnimationCurve& curve, float value);

int AudioClipManagedPCMRead(AudioKit::Sound* sound, void* data, unsigned int lengthBytes);
int AudioClipManagedPCMSetPosition(AudioKit::Sound* sound, int subSound, unsigned int position, int unit);
