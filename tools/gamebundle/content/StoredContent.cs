using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The builders that the bundle writer runs for the scenes it stores with their levels, where
// a scene needs more than its content builder: what the builder took from the saved state
// (the current room) is put right by small scripts of the scene when it wakes.
public static class StoredContent
{
	// The hub's room buttons take their touches themselves.
	public static GameObject[] Hub()
	{
		GameObject[] roots = HubContent.Build();
		SharedContent.RoomButtonTouches();
		return roots;
	}

	public static GameObject[] Room()
	{
		GameObject[] roots = RoomContent.Build();
		GameObject.Find(GameNames.TableRoot).transform.Find(TableTop).gameObject.AddComponent<RoomTableMovie>();
		return roots;
	}

	public static GameObject[] Notice()
	{
		GameObject[] roots = NoticeContent.Build();
		GameObject.Find(GameNames.NoticeCardImage).AddComponent<RoomNoticeCard>();
		return roots;
	}

	public const string TableTop = "TableTop";
	public const string NoticeCardSpritePrefix = "room_button_";

	public static int CurrentRoom()
	{
		int room = (int)GameDataManager.GetCurrentRoom();
		return room < 1 || room > 9 ? 1 : room;
	}
}

// The table shows the current room's table movie (its stage is set up at start).
public class RoomTableMovie : MonoBehaviour
{
	void Awake() { GetComponent<SwfMovieBehaviour>().movieName = AssetNames.RoomPath(StoredContent.CurrentRoom()); }
}

// The notice's card is the current room's card (the room's notice atlas holds it).
public class RoomNoticeCard : MonoBehaviour
{
	void Awake() { GetComponent<UISprite>().SetSpriteName(StoredContent.NoticeCardSpritePrefix + StoredContent.CurrentRoom()); }
}
