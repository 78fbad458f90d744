#include "Platform/UIKit/UIAccelerometer.h"

UIAccelerometer& UIAccelerometer::SharedAccelerometer()
{
	static UIAccelerometer s_Accelerometer;
	return s_Accelerometer;
}

void UIAccelerometer::Deliver(const UIAcceleration& acceleration)
{
	if (delegate)
		delegate->DidAccelerate(this, acceleration);
}
