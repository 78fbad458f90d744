using OrvexEngine;

// Shows the last lines of a text log on screen; the kit's file errors end up here.
public class UIDebugLog : MonoBehaviour
{
	public const string DebugLogObjectName = "_UIDebugLog";
	const int keptLines = 20;

	static UIKitList<string> lines = new UIKitList<string>();
	static UIDebugLog instance;

	public static UIKitList<string> GetLines() { return lines; }

	public static void AddLine(string text)
	{
		if (!Application.isPlaying)
		{
			LogStub.LogFirst(text);
			return;
		}
		if (lines.size > keptLines)
			lines.RemoveAt(0);
		lines.Add(text);
		if (instance == null)
		{
			GameObject go = new GameObject(DebugLogObjectName);
			instance = go.AddComponent<UIDebugLog>();
			Object.DontDestroyOnLoad(go);
		}
	}

	// One automatic-layout label per stored line, oldest first.
	void OnGUI()
	{
		for (int i = 0; i < lines.size; ++i)
			GUIAutoLayout.Label(lines[i]);
	}

	public static void DrawBox(Bounds box)
	{
		Vector3 min = box.center - box.extents;
		Vector3 max = box.center + box.extents;
		Color red = Color.red;
		LogStub.DebugDraw(new Vector3(min.x, min.y, min.z), new Vector3(max.x, min.y, min.z), red);
		LogStub.DebugDraw(new Vector3(max.x, min.y, min.z), new Vector3(max.x, max.y, min.z), red);
		LogStub.DebugDraw(new Vector3(max.x, max.y, min.z), new Vector3(min.x, max.y, min.z), red);
		LogStub.DebugDraw(new Vector3(min.x, max.y, min.z), new Vector3(min.x, min.y, min.z), red);
	}
}
