using OrvexEngine;

// Keeps a control's choice in the preferences: a drop-down list's selection, a toggle box's
// state, or which toggle box of a radio group below is on.
public class UISavedChoice : MonoBehaviour
{
	public const string SavedChoiceKeyPrefix = "UIKit.Choice.";

	public string key = "";
	UIDropDownList list;
	UIToggleBox box;

	public string GetKey() { return string.IsNullOrEmpty(key) ? SavedChoiceKeyPrefix + name : key; }

	public void Awake()
	{
		list = GetComponent<UIDropDownList>();
		box = GetComponent<UIToggleBox>();
		if (list != null)
			list.onChosen += SaveSelection;
		if (box != null)
			box.onChanged += SaveState;
	}

	public void OnEnable()
	{
		if (list != null)
		{
			string s = PlayerPrefs.GetString(GetKey());
			if (!string.IsNullOrEmpty(s))
				list.selection = s;
			return;
		}
		if (box != null)
		{
			box.ticked = PlayerPrefs.GetInt(GetKey(), 1) != 0;
			return;
		}
		// A group with nothing saved keeps the states it was made with.
		string chosen = PlayerPrefs.GetString(GetKey());
		if (string.IsNullOrEmpty(chosen))
			return;
		foreach (UIToggleBox member in GetComponentsInChildren(typeof(UIToggleBox), true))
			member.ticked = member.name == chosen;
	}

	public void OnDisable()
	{
		if (list != null || box != null)
			return;
		foreach (UIToggleBox member in GetComponentsInChildren(typeof(UIToggleBox), true))
			if (member.ticked)
			{
				SaveSelection(member.name);
				return;
			}
	}

	public void OnDestroy()
	{
		if (box != null)
			box.onChanged -= SaveState;
		if (list != null)
			list.onChosen -= SaveSelection;
	}

	public void SaveSelection(string text) { PlayerPrefs.SetString(GetKey(), text); }

	public void SaveState(bool state) { PlayerPrefs.SetInt(GetKey(), state ? 1 : 0); }
}
