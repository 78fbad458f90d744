using OrvexEngine;

// Marks a room decoration: whether it takes part in the characters' placement grid, and
// whether the room shows it.
public class RoomItemMarker : MonoBehaviour
{
	public bool inGrid;
	public bool shown;

	void OnRoomItemShown(bool on) { shown = on; }
}
