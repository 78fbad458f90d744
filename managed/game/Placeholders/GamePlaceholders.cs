using System.Collections.Generic;
using OrvexEngine;

// Stand-ins for the game classes that later work builds (the tutorial guide), with the
// members the data manager, the start-up and the screens call. Each records its calls so
// that tests can see them; the real classes in the global namespace take precedence.
namespace GamePlaceholders
{
	public static class PlaceholderCalls
	{
		public static readonly List<string> Log = new List<string>();
		public static void Record(string call) { Log.Add(call); }
	}

	public static class TutorialGuide
	{
		// The scene of the tutorial's current phase.
		public static string CurrentPhaseScene = GameNames.RoomScene;

		public static void RefreshForScene() { PlaceholderCalls.Record("TutorialGuide.RefreshForScene"); }
		public static string SceneOfPhase() { return CurrentPhaseScene; }
		public static void OnAction(int action) { PlaceholderCalls.Record("TutorialGuide.OnAction " + action); }
		// Whether the tutorial runs in the loaded scene.
		public static bool TutorialHere;
		public static bool IsTutorialHere() { return TutorialHere; }
	}
}
