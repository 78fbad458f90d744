using System.Collections.Generic;
using OrvexEngine;

// Wait objects handed out again for the same length: the engine reads a wait's seconds when a
// coroutine yields it and keeps nothing of the object, so a coroutine that steps every frame
// need not make a new one each step. Only the first lengths asked for are kept.
public static class Waits
{
	const int MostKept = 64;
	static readonly Dictionary<float, WaitForSeconds> kept = new Dictionary<float, WaitForSeconds>();

	// The length asked for last, when it is kept, with its wait: coroutines ask for the same
	// length step after step, and a float equal to it finds the same entry of the dictionary.
	static bool lastKept;
	static float lastSeconds;
	static WaitForSeconds lastWait;

	public static WaitForSeconds Seconds(float seconds)
	{
		if (lastKept && seconds == lastSeconds)
			return lastWait;
		WaitForSeconds wait;
		if (kept.TryGetValue(seconds, out wait))
		{
			Remember(seconds, wait);
			return wait;
		}
		wait = new WaitForSeconds(seconds);
		if (kept.Count < MostKept)
		{
			kept.Add(seconds, wait);
			Remember(seconds, wait);
		}
		return wait;
	}

	static void Remember(float seconds, WaitForSeconds wait)
	{
		lastKept = true;
		lastSeconds = seconds;
		lastWait = wait;
	}
}
