using System.Collections.Generic;

// A record of calls that the screens' tests read (the tutorial actions they hear).
namespace GamePlaceholders
{
	public static class PlaceholderCalls
	{
		public static readonly List<string> Log = new List<string>();
		public static void Record(string call) { Log.Add(call); }
	}
}
