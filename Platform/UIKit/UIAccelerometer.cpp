#include "Platform/UIKit/UIAccelerometer.h"

UIAccelerometer& UIAccelerometer::SharedAccelerometer()
{
	// Never destroyed: objects torn down at exit still reach it.
	static UIAccelerometer* s_Instance = new UIAccelerometer();
	return *s_Instance;
}

void UIAccelerometer::Deliver(const UIAcceleration& acceleration)
{
	if (delegate)
		delegate->DidAccelerate(this, acceleration);
}
