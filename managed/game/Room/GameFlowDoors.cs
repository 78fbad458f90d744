using System.Collections;
using OrvexEngine;
using GamePlaceholders;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// What the controller shows of the room itself: the sliding doors and their clipping, the
// room's four decorations, and the food on the table with its drop.
public partial class GameFlowController
{
	const float EdgeX = 320.0f;
	const int SettleSound = 11;

	// Doors ------------------------------------------------------------------------------

	public void SetDoorPartsActive(bool active)
	{
		if (leftDoorPart == null || rightDoorPart == null)
			return;
		leftDoorPart.gameObject.SetActiveRecursively(active);
		rightDoorPart.gameObject.SetActiveRecursively(active);
	}

	public void PlaceDoorsClosed()
	{
		Vector3 p = leftDoor.position;
		leftDoor.position = new Vector3(0, p.y, p.z);
		SetClipX(leftDoorPanel, -doorWidth);
		p = rightDoor.position;
		rightDoor.position = new Vector3(0, p.y, p.z);
		SetClipX(rightDoorPanel, doorWidth);
		SetDoorPartsActive(true);
	}

	public void OpenDoors(float percent) { MoveDoors(true, percent); }

	public void CloseDoors(float percent) { MoveDoors(false, percent); }

	// A full stroke takes a second, shorter strokes proportionally less; a stroke to where
	// the doors already are takes a second too.
	public void MoveDoors(bool open, float percent)
	{
		if (!open)
			SetDoorPartsActive(true);
		float p = doorWidth * (percent / 100);
		float target = open ? p : doorWidth - p;
		float stroke = Mathf.Abs(Mathf.Abs(target) - Mathf.Abs(rightDoor.localPosition.x));
		float duration = stroke == 0 ? 1.0f : stroke / doorWidth;
		Vector3 l = leftDoor.localPosition;
		leftDoorTween = PositionTween.Begin(leftDoor.gameObject, duration, new Vector3(-target, l.y, l.z));
		leftDoorTween.messageTarget = null;
		leftDoorTween.finishedMessage = "";
		Vector3 r = rightDoor.localPosition;
		rightDoorTween = PositionTween.Begin(rightDoor.gameObject, duration, new Vector3(target, r.y, r.z));
		rightDoorTween.messageTarget = gameObject;
		rightDoorTween.finishedMessage = open ? GameNames.DoorsOpenedMessage : GameNames.DoorsClosedMessage;
	}

	public void OnDoorsOpened()
	{
		UpdateLeftClip();
		UpdateRightClip();
		SetDoorPartsActive(false);
	}

	public void OnDoorsClosed()
	{
		UpdateLeftClip();
		UpdateRightClip();
		SetDoorPartsActive(true);
	}

	public void UpdateLeftClip() { SetClipX(leftDoorPanel, -doorWidth - leftDoor.localPosition.x); }

	public void UpdateRightClip() { SetClipX(rightDoorPanel, doorWidth - rightDoor.localPosition.x); }

	static void SetClipX(UIRenderPanel panel, float x)
	{
		Vector4 range = panel.clipRect;
		panel.SetClipRange(new Vector4(x, range.y, range.z, range.w));
	}

	// The food menu's door action: the doors close a little while nobody is in the room.
	public bool PeekDoors()
	{
		if (characterContainer.childCount > 0)
			return false;
		if (leftDoorPart.gameObject.active && rightDoorPart.gameObject.active)
			return false;
		CloseDoors(doorPeekPercent);
		return true;
	}

	// Closed: the parts are shown and both panels are within the tolerance of the middle.
	public bool AreDoorsClosed()
	{
		if (!leftDoorPart.gameObject.active || !rightDoorPart.gameObject.active)
			return false;
		return !(leftDoor.localPosition.x < -doorClosedTolerance) && !(rightDoor.localPosition.x > doorClosedTolerance);
	}

	// Decorations ------------------------------------------------------------------------

	enum Anchor { Left, Right, Fixed, Disabled }

	struct ItemPlace
	{
		public Anchor Anchor;
		public float X;
		public float Y;
		public bool Shown;
		public ItemPlace(Anchor anchor, float y, bool shown) { Anchor = anchor; X = 0; Y = y; Shown = shown; }
		public ItemPlace(float x, float y, bool shown) { Anchor = Anchor.Fixed; X = x; Y = y; Shown = shown; }
	}

	static readonly ItemPlace Off = new ItemPlace(Anchor.Disabled, 0, false);

	// Rooms 1-9, decorations 1-4: anchoring, the holder's local y and whether it is shown.
	static readonly ItemPlace[][] ItemLayout = {
		new ItemPlace[] { new ItemPlace(Anchor.Left, -26.0f, true), new ItemPlace(Anchor.Right, -123.5f, true), new ItemPlace(Anchor.Left, -382.5f, false), Off },
		new ItemPlace[] { new ItemPlace(Anchor.Right, 99.5f, false), new ItemPlace(Anchor.Right, -110.0f, true), new ItemPlace(Anchor.Left, -184.0f, true), new ItemPlace(-223.0f, -330.5f, true) },
		new ItemPlace[] { new ItemPlace(Anchor.Left, -105.5f, true), new ItemPlace(Anchor.Right, -105.5f, true), Off, Off },
		new ItemPlace[] { new ItemPlace(Anchor.Left, -113.0f, true), new ItemPlace(Anchor.Right, -111.5f, true), new ItemPlace(Anchor.Left, -347.0f, false), Off },
		new ItemPlace[] { new ItemPlace(Anchor.Left, -121.5f, true), new ItemPlace(Anchor.Right, -92.5f, true), new ItemPlace(Anchor.Left, -340.0f, false), Off },
		new ItemPlace[] { new ItemPlace(Anchor.Left, -136.0f, true), new ItemPlace(Anchor.Right, -114.5f, true), new ItemPlace(Anchor.Left, -349.0f, false), new ItemPlace(Anchor.Right, -299.0f, false) },
		new ItemPlace[] { new ItemPlace(Anchor.Left, 64.0f, true), new ItemPlace(Anchor.Right, -82.5f, true), new ItemPlace(Anchor.Left, -130.5f, true), new ItemPlace(Anchor.Left, -342.5f, false) },
		new ItemPlace[] { new ItemPlace(Anchor.Left, -105.0f, true), new ItemPlace(Anchor.Right, -128.5f, true), new ItemPlace(Anchor.Left, -349.5f, false), Off },
		new ItemPlace[] { new ItemPlace(Anchor.Right, -100.0f, true), new ItemPlace(Anchor.Left, -74.0f, true), new ItemPlace(Anchor.Left, -363.5f, false), Off },
	};

	public void LayOutRoomItems()
	{
		int room = (int)roomId;
		if (room < 1 || room > 9)
			return;
		ItemPlace[] places = ItemLayout[room - 1];
		for (int k = 0; k < places.Length && k < roomItems.Count; ++k)
			PlaceItem(roomItems[k], places[k]);
		for (int k = 0; k < places.Length && k < roomItems.Count; ++k)
		{
			if (places[k].Shown)
				ShowItem(roomItems[k]);
			else
				HideItem(roomItems[k]);
		}
		foreach (SwfMovieBehaviour item in roomItems)
		{
			RoomItemMarker marker = item.GetComponent<RoomItemMarker>();
			if (marker != null && marker.inGrid)
				activeRoomItems.Add(item);
		}
	}

	void PlaceItem(SwfMovieBehaviour item, ItemPlace place)
	{
		switch (place.Anchor)
		{
			case Anchor.Left: AlignItemLeft(item); break;
			case Anchor.Right: AlignItemRight(item); break;
			case Anchor.Fixed: TransformUtil.SetLocalX(item.transform.parent, place.X); break;
			case Anchor.Disabled: SetItemActive(item, false); return;
		}
		TransformUtil.SetLocalY(item.transform.parent, place.Y);
	}

	public float ItemWidth(SwfMovieBehaviour item) { return item.rootClip.width * item.transform.lossyScale.x; }

	public void AlignItemLeft(SwfMovieBehaviour item) { TransformUtil.SetLocalX(item.transform.parent, ItemWidth(item) / 2 - EdgeX); }

	public void AlignItemRight(SwfMovieBehaviour item) { TransformUtil.SetLocalX(item.transform.parent, EdgeX - ItemWidth(item) / 2); }

	public void SetItemActive(SwfMovieBehaviour item, bool active)
	{
		item.enabled = active;
		item.gameObject.SetActiveRecursively(active);
	}

	public void ShowItem(SwfMovieBehaviour item)
	{
		TransformUtil.SetWorldZ(item.transform, DepthAt(item.transform.position.y));
		item.gameObject.SendMessage(GameNames.RoomItemShownMessage, true, SendMessageOptions.DontRequireReceiver);
	}

	public void HideItem(SwfMovieBehaviour item)
	{
		TransformUtil.SetWorldZ(item.transform, 0);
		item.gameObject.SendMessage(GameNames.RoomItemShownMessage, false, SendMessageOptions.DontRequireReceiver);
	}

	// The z of an object placed by its height on screen: higher objects lie further back.
	public float DepthAt(float worldY) { return depthBase + worldY * depthPerY; }

	// Food display -----------------------------------------------------------------------

	public void ShowFoodDisplay(FoodData.FoodID food, bool restart)
	{
		Behaviour movie = foodMovie;
		if (food == FoodData.FoodID.None)
		{
			ActiveUtil.SetActiveIfChanged(ref movie, false);
			return;
		}
		ActiveUtil.SetActiveIfChanged(ref movie, true);
		foodMovie.symbolName = AssetNames.NameOfIndexB((int)food);
		foodMovie.startLabel = GameNames.DropLabel;
		foodMovie.loop = false;
		foodMovie.SetUpStage();
		StopCoroutine(GameNames.FoodDrop);
		if (restart)
			StartCoroutine(GameNames.FoodDrop);
		else
			RestFood();
	}

	void RestFood()
	{
		foodMovie.startLabel = GameNames.IdleLabel;
		foodMovie.loop = false;
		foodMovie.SetUpStage();
	}

	public float FoodDropDuration() { return foodDropTime + foodBounceTime + 1 + 1 + 0.2f; }

	IEnumerator FoodDrop()
	{
		Transform food = foodMovie.transform;
		Vector3 top = foodRestPosition + new Vector3(0, foodDropHeight, 0);
		foodDropEndTime = Time.time + FoodDropDuration();
		float end = Time.time + foodDropTime;
		while (Time.time < end)
		{
			food.localPosition = Vector3.Lerp(top, foodRestPosition, (foodDropTime - (end - Time.time)) / foodDropTime);
			yield return Waits.Seconds(foodDropFrameDelay);
		}
		food.localPosition = foodRestPosition;

		Vector3 peak = foodRestPosition + new Vector3(0, foodBounceHeight, 0);
		float up = foodBounceTime * 0.6f;
		float down = foodBounceTime * 0.4f;
		end = Time.time + up;
		while (Time.time < end)
		{
			float t = (up - (end - Time.time)) / up;
			food.localPosition = Vector3.Lerp(foodRestPosition, peak, t);
			TransformUtil.SetEulerZ(food, foodTiltAngle * Tilt(t));
			yield return Waits.Seconds(foodDropFrameDelay);
		}
		food.localPosition = peak;
		end = Time.time + down;
		while (Time.time < end)
		{
			float t = (down - (end - Time.time)) / down;
			food.localPosition = Vector3.Lerp(peak, foodRestPosition, t);
			TransformUtil.SetEulerZ(food, -foodTiltAngle * Tilt(t));
			yield return Waits.Seconds(foodDropFrameDelay);
		}

		food.localPosition = foodRestPosition;
		food.localRotation = foodRestRotation;
		foodMovie.rootClip.StopAt(0);
		foodMovie.loop = false;
		SoundPlayer.Play(SettleSound);
		yield return Waits.Seconds(1.0f);

		SoundPlayer.Play(OpenedSound);
		CloseDoors(100.0f);
		foodMovie.rootClip.PlayFrom(GameNames.IdleLabel);
		RestFood();
		yield return null;
	}

	// Up to the full tilt at the middle of a bounce and back.
	static float Tilt(float t) { return t < 0.5f ? 2 * t : 1 - 2 * (t - 0.5f); }
}
