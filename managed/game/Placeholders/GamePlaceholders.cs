using System.Collections.Generic;
using OrvexEngine;

// Stand-ins for the game classes that later work builds (the header bar, the dialog box, the
// tutorial guide, the food menu), with the members the data manager and the
// start-up call. Each records its calls so that tests can
// see them; the real classes in the global namespace take precedence.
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

	// The room's food menu: its panel is shown while the player chooses, and its mode
	// object's value says which step of the menu is up.
	public class MenuScreen : MonoBehaviour
	{
		public Transform panel;
		public MenuScreenMode modeObject;
	}

	public class MenuScreenMode : MonoBehaviour
	{
		public int mode;
	}
}
