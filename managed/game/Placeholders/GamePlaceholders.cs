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

	public static class HeaderBar
	{
		public static void UpdateMoney() { PlaceholderCalls.Record("HeaderBar.UpdateMoney"); }
		public static void UpdateScore() { PlaceholderCalls.Record("HeaderBar.UpdateScore"); }
		public static void SetScoreLabel(int score) { PlaceholderCalls.Record("HeaderBar.SetScoreLabel " + score); }
		public static void SetMoneyLabel(int money) { PlaceholderCalls.Record("HeaderBar.SetMoneyLabel " + money); }
	}

	public class HeaderBarDisplay : MonoBehaviour
	{
		public void Refresh() { PlaceholderCalls.Record("HeaderBarDisplay.Refresh"); }
		public static void SetBadge(bool on) { PlaceholderCalls.Record("HeaderBarDisplay.SetBadge " + on); }
		public static void UpdateBadge() { PlaceholderCalls.Record("HeaderBarDisplay.UpdateBadge"); }
	}

	public static class DialogBox
	{
		public static void Reset() { PlaceholderCalls.Record("DialogBox.Reset"); }
		// The dialog's panel: the dialog counts as shown while it is active.
		public static GameObject Panel;
		public static bool IsShown() { return Panel != null && Panel.active; }
		public static GameObject Target;
		public static string MessageA = "";
		public static string MessageB = "";

		public static void Open() { PlaceholderCalls.Record("DialogBox.Open"); }
		public static void Close() { PlaceholderCalls.Record("DialogBox.Close"); }
		public static void LayoutOneButton() { PlaceholderCalls.Record("DialogBox.LayoutOneButton"); }
		public static void SetMessage(string text) { PlaceholderCalls.Record("DialogBox.SetMessage " + text); }
		public static void SetTarget(GameObject target) { Target = target; PlaceholderCalls.Record("DialogBox.SetTarget " + (target != null ? target.name : "null")); }
		public static void SetMessageA(string name) { MessageA = name; PlaceholderCalls.Record("DialogBox.SetMessageA " + name); }
		public static void SetMessageB(string name) { MessageB = name; PlaceholderCalls.Record("DialogBox.SetMessageB " + name); }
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
