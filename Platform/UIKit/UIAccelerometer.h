#pragma once

class UIAccelerometer;

struct UIAcceleration
{
	double x = 0, y = 0, z = 0;
	double timestamp = 0;
};

class UIAccelerometerDelegate
{
public:
	virtual ~UIAccelerometerDelegate() {}
	virtual void DidAccelerate(UIAccelerometer* accelerometer, const UIAcceleration& acceleration) = 0;
};

// The shared accelerometer: samples reach its delegate, if it has one.
class UIAccelerometer
{
public:
	static UIAccelerometer& SharedAccelerometer();

	UIAccelerometerDelegate* delegate = nullptr;
	double updateInterval = 0.0;

	// The host's sensor: hands one sample to the delegate.
	void Deliver(const UIAcceleration& acceleration);
};
