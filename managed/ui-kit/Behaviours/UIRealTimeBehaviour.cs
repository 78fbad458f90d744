using OrvexEngine;

// The base of kit components that animate on the real-time clock, so that menus still move
// while the game's time scale is 0. The delta advances in whole milliseconds, at most one
// second per measurement.
public class UIRealTimeBehaviour : MonoBehaviour
{
	float lastTime;
	float delta;
	float remainder;
	bool started;

	public virtual void OnEnable()
	{
		started = true;
		delta = 0;
		lastTime = Time.realtimeSinceStartup;
	}

	public float AdvanceRealTime()
	{
		float now = Time.realtimeSinceStartup;
		if (!started)
		{
			started = true;
			lastTime = now;
			delta = 0;
			return 0;
		}
		remainder += Mathf.Max(0, now - lastTime);
		delta = 0.001f * Mathf.Round(remainder * 1000);
		remainder -= delta;
		// Time beyond a second after a stall is dropped.
		if (delta > 1)
			delta = 1;
		lastTime = now;
		return delta;
	}

	public float GetRealTimeDelta() { return delta; }
}
