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
