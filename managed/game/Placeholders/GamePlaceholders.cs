using System.Collections.Generic;
using OrvexEngine;

// Stand-ins for the game classes that later work builds (the header bar, the dialog box, the
// tutorial guide, the room's controller), with the members the data manager and the
// start-up call. Each records its calls so that tests can
// see them; the real classes in the global namespace take precedence.
namespace GamePlaceholders
{
	public static class PlaceholderCalls
	{
		public static readonly List<string> Log = new List<string>();
		public static void Record(string call) { Log.Add(call); }
	}

	public static class HeaderBar
	{
		public static void UpdateMoney() { PlaceholderCalls.Record("HeaderBar.UpdateMoney"); }
		public static void UpdateScore() { PlaceholderCalls.Record("HeaderBar.UpdateScore"); }
	}

	public class HeaderBarDisplay : MonoBehaviour
	{
		public void Refresh() { PlaceholderCalls.Record("HeaderBarDisplay.Refresh"); }
	}

	public static class DialogBox
	{
		public static void Reset() { PlaceholderCalls.Record("DialogBox.Reset"); }
	}

	public static class TutorialGuide
	{
		// The scene of the tutorial's current phase.
		public static string CurrentPhaseScene = GameNames.RoomScene;

		public static void RefreshForScene() { PlaceholderCalls.Record("TutorialGuide.RefreshForScene"); }
		public static string SceneOfPhase() { return CurrentPhaseScene; }
	}

	public static class GameFlowController
	{
		// Every character of the room has been got at least once.
		public static bool RoomAllGot(RoomData.RoomID room)
		{
			List<int> ids = RoomTables.AllKelmars(room);
			if (ids.Count == 0)
				return false;
			foreach (int id in ids)
			{
				if (!GameDataManager.HasKelmar(id))
					return false;
			}
			return true;
		}
	}
}
