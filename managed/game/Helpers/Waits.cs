using System.Collections.Generic;
using OrvexEngine;

// Wait objects handed out again for the same length: the engine reads a wait's seconds when a
// coroutine yields it and keeps nothing of the object, so a coroutine that steps every frame
// need not make a new one each step. Only the first lengths asked for are kept.
public static class Waits
{
	const int MostKept = 64;
	static readonly Dictionary<float, WaitForSeconds> kept = new Dictionary<float, WaitForSeconds>();

	public static WaitForSeconds Seconds(float seconds)
	{
		WaitForSeconds wait;
		if (kept.TryGetValue(seconds, out wait))
			return wait;
		wait = new WaitForSeconds(seconds);
		if (kept.Count < MostKept)
			kept.Add(seconds, wait);
		return wait;
	}
}
