using System.Collections;
using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// A visitor sitting on a main character: two touches shake it, the third drives it off in a
// spinning flight out of the room.
public class ObasanBehaviour : MonoBehaviour
{
	public GameFlowController controller;
	public SwfMovieBehaviour movie;
	public int slot;
	public ObasanData.ObasanID visitorId;
	public bool defeated;
	public int hitPoints;
	public float homeX;
	public float shakeStep;
	public float shakeDuration;
	public float shakeDivisor;
	public float shakeFrequency;
	public float flyStep;
	public float flyDuration;
	public float spinSpeed;
	public float flyDistanceX;
	public float flyDistanceY;
	public float pivotOffsetY;

	const int ShakeSound = 42;
	const int DefeatSound = 43;
	const float PivotZ = -5.0f;

	void Awake()
	{
		shakeStep = 0.03f;
		shakeDuration = 1.0f;
		shakeDivisor = 25.0f;
		shakeFrequency = 55.0f;
		flyStep = 0.03f;
		flyDuration = 4.0f;
		spinSpeed = 1440.0f;
		flyDistanceX = 10.0f;
		flyDistanceY = 12.5f;
		pivotOffsetY = -0.5f;
		defeated = false;
	}

	void FindController()
	{
		if (controller == null)
			controller = GameObject.Find(GameNames.FlowControllerObject).GetComponent<GameFlowController>();
	}

	void Start()
	{
		hitPoints = 3;
		FindController();
		homeX = transform.localPosition.x;
	}

	public void Init(int slot, int visitorId)
	{
		FindController();
		this.slot = slot;
		this.visitorId = (ObasanData.ObasanID)visitorId;
		movie = GetComponent<SwfMovieBehaviour>();
		RoomMovies.Load(movie, AssetNames.RoomAssetPath((int)controller.roomId, AssetNames.ConstantName1));
		movie.loop = true;
		movie.SetUpStage();
	}

	public void Hit(int damage)
	{
		hitPoints -= damage;
		if (hitPoints < 0)
			hitPoints = 0;
		if (hitPoints <= 0)
		{
			SoundPlayer.Play(DefeatSound);
			Defeat();
			return;
		}
		SoundPlayer.Play(ShakeSound);
		StopCoroutine(GameNames.Shake);
		StartCoroutine(GameNames.Shake);
	}

	public void Defeat()
	{
		if (defeated)
			return;
		defeated = true;
		AnalyticsTracker.TrackPageView(GameNames.VisitorPagePrefix + (int)controller.roomId, false);
		GameDataManager.SetVisitorTime(controller.roomId, TimeUtil.NowUnixSeconds());
		controller.ResetIdleTime();
		GetComponent<Collider>().enabled = false;
		controller.VisitorLeaves(slot);
		StopCoroutine(GameNames.Shake);
		StartCoroutine(GameNames.FlyAway);
	}

	public void Remove()
	{
		controller.VisitorLeaves(slot);
		Destroy(gameObject);
	}

	IEnumerator Shake()
	{
		TransformUtil.SetLocalX(transform, homeX);
		float end = Time.time + shakeDuration;
		while (Time.time < end)
		{
			TransformUtil.SetLocalX(transform, Mathf.Sin(Time.time * shakeFrequency) / shakeDivisor);
			yield return Waits.Seconds(shakeStep);
		}
		TransformUtil.SetLocalX(transform, homeX);
		yield return null;
	}

	// Up and out to the side it sits on, spinning with the game clock, for the flight's
	// length; the pivot and the visitor are destroyed at the end.
	IEnumerator FlyAway()
	{
		float end = Time.time + flyDuration;
		bool toRight = transform.position.x >= 0;
		Vector3 local = transform.localPosition;
		float goalX = toRight ? local.x + flyDistanceX : local.x - flyDistanceX;
		float goalY = local.y + flyDistanceY;
		Transform pivot = new GameObject(GameNames.FlightPivot).transform;
		pivot.parent = transform.parent;
		pivot.localPosition = Vector3.zero;
		TransformUtil.Reparent(transform, pivot);
		TransformUtil.SetLocalY(transform, transform.localPosition.y + pivotOffsetY);
		TransformUtil.SetLocalY(pivot, pivot.localPosition.y - pivotOffsetY);
		TransformUtil.SetLocalZ(pivot, PivotZ);
		Vector3 start = pivot.localPosition;
		Vector3 goal = new Vector3(goalX, goalY, pivot.localPosition.z);
		while (Time.time < end)
		{
			float t = (flyDuration - (end - Time.time)) / flyDuration;
			pivot.localPosition = Vector3.Lerp(start, goal, t);
			double angle = (double)(Time.time * spinSpeed) % 360.0;
			if (toRight)
				angle = 360 - angle;
			TransformUtil.SetEulerZ(pivot, (float)angle);
			yield return Waits.Seconds(flyStep);
		}
		Destroy(pivot.gameObject);
		yield return null;
	}
}
