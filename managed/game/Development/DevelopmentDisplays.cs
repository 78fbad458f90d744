using OrvexEngine;

// On-screen development displays. Each switches itself (and its text) off when it wakes, so
// the game as built shows nothing; enabled again, they show memory or the frame rate.
public class MemoryStatsDisplay : MonoBehaviour
{
	public const string HeapSuffix = " KB heap, ";
	public const string SystemSuffix = " MB system";

	float interval = 0.5f;
	float timeLeft;

	void Awake() { DevelopmentSwitch.TurnOffDisplay(this); }

	void Start()
	{
		GUIText text = GetComponent<GUIText>();
		if (text == null)
		{
			LogStub.LogFirst("MemoryStatsDisplay needs a GUIText");
			enabled = false;
			return;
		}
		if (!Profiler.enabled)
		{
			text.enabled = false;
			enabled = false;
			return;
		}
		timeLeft = interval;
		text.material.color = Color.green;
	}

	void Update()
	{
		timeLeft -= Time.deltaTime;
		if (timeLeft > 0)
			return;
		GetComponent<GUIText>().text = (Profiler.usedHeapSize / 1024u) + HeapSuffix + SystemInfo.systemMemorySize + SystemSuffix;
		timeLeft = interval;
	}
}

public class FrameRateDisplay : MonoBehaviour
{
	public const string RateFormat = "F1";

	float interval = 0.5f;
	float accumulated;
	int frames;
	float timeLeft;

	void Awake() { DevelopmentSwitch.TurnOffDisplay(this); }

	void Start()
	{
		if (GetComponent<GUIText>() == null)
		{
			LogStub.LogFirst("FrameRateDisplay needs a GUIText");
			enabled = false;
			return;
		}
		timeLeft = interval;
	}

	void Update()
	{
		timeLeft -= Time.deltaTime;
		accumulated += Time.timeScale / Time.deltaTime;
		frames += 1;
		if (timeLeft > 0)
			return;
		float rate = accumulated / frames;
		GUIText text = GetComponent<GUIText>();
		text.text = rate.ToString(RateFormat, System.Globalization.CultureInfo.InvariantCulture);
		text.material.color = rate < 10 ? Color.red : rate < 30 ? Color.yellow : Color.green;
		timeLeft = interval;
		accumulated = 0;
		frames = 0;
	}
}

// What every development display and behaviour does when it wakes.
public static class DevelopmentSwitch
{
	public static void TurnOff(Behaviour behaviour) { behaviour.enabled = false; }

	public static void TurnOffDisplay(Behaviour display)
	{
		display.enabled = false;
		GUIText text = display.GetComponent<GUIText>();
		if (text == null)
			return;
		text.enabled = false;
		text.gameObject.active = false;
	}
}

// Development behaviours: off after their wake; what they do once switched on is kept for
// development.
public class ObjectProbe : MonoBehaviour
{
	public const string ProbedObjectName = "ProbeTarget";

	Transform probed;

	void Awake() { DevelopmentSwitch.TurnOff(this); }

	public void Probe()
	{
		GameObject target = GameObject.Find(ProbedObjectName);
		probed = target != null ? target.transform : null;
	}

	public Transform Probed { get { return probed; } }
}

public class InertBehaviourA : MonoBehaviour
{
	void Awake() { DevelopmentSwitch.TurnOff(this); }
	public void Poke() { }
	public bool IsReady() { return false; }
}

public class InertBehaviourB : MonoBehaviour
{
	void Awake() { DevelopmentSwitch.TurnOff(this); }
}

public class InertBehaviourC : MonoBehaviour
{
	void Awake() { DevelopmentSwitch.TurnOff(this); }
}

public class BannerProbe : MonoBehaviour
{
	void Awake() { DevelopmentSwitch.TurnOff(this); }
	public void ShowBanner() { BannerAdController.ShowBanner(); }
}

// Shows the characters at the saved character scale and runs their first effect once; its
// statistics show how the rare rule spreads a food's rare arrivals.
public class CharacterScaleProbe : MonoBehaviour
{
	public const string ShownObjectName = "CharacterScaleShown";

	GameObject shown;
	GameFlowController controller;

	void Awake() { DevelopmentSwitch.TurnOff(this); }

	void Start()
	{
		shown = GameObject.Find(ShownObjectName);
		controller = (GameFlowController)Object.FindObjectOfType(typeof(GameFlowController));
		ApplyCharacterScale();
	}

	public void ApplyCharacterScale()
	{
		if (shown != null)
			shown.SetActiveRecursively(true);
		if (controller == null || controller.roomRoot == null)
			return;
		float scale = GameDataManager.GetCharacterScale();
		KelmarBehaviour[] characters = controller.roomRoot.GetComponentsInChildren<KelmarBehaviour>();
		foreach (KelmarBehaviour character in characters)
		{
			Vector3 local = character.transform.localScale;
			character.transform.localScale = new Vector3(scale, scale, local.z);
		}
		foreach (KelmarBehaviour character in characters)
		{
			character.SetEffect(KelmarBehaviour.KelmarEffect.Effect1);
			character.SetEffect(KelmarBehaviour.KelmarEffect.None);
		}
	}

	// Which of a food's arrivals, in order, the rare rule makes rare ('R') or plain ('.').
	public static string RareSpread(int capacity, int quota)
	{
		char[] picks = new char[Mathf.Max(capacity, 0)];
		int rare = 0;
		for (int arrival = 0; arrival < picks.Length; ++arrival)
		{
			bool pick = GameFlowController.ShouldPickRare(capacity, quota, arrival, rare);
			picks[arrival] = pick ? 'R' : '.';
			if (pick)
				rare++;
		}
		return new string(picks);
	}

	public void LogRareSpread()
	{
		if (controller == null)
			return;
		RoomData.RoomID room = controller.roomId;
		FoodData.FoodID food = GameDataManager.GetRoomFood(room);
		LogStub.LogFirst(RareSpread(FoodData.GetCapacity(room, food), FoodData.GetRareQuota(room, food)));
	}
}
