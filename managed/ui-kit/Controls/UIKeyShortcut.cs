using OrvexEngine;

// Turns a keyboard key into the press and tap messages of its own object, unless a text
// input holds the keyboard.
public class UIKeyShortcut : MonoBehaviour
{
	public KeyCode keyCode = KeyCode.None;

	public void Update()
	{
		if (UICamera.textInputFocused || keyCode == KeyCode.None)
			return;
		// Both tests in one frame, so a key down and up within it still clicks.
		if (Input.GetKeyDown(keyCode))
			gameObject.SendMessage("OnPressChange", true, SendMessageOptions.DontRequireReceiver);
		if (Input.GetKeyUp(keyCode))
		{
			gameObject.SendMessage("OnPressChange", false, SendMessageOptions.DontRequireReceiver);
			gameObject.SendMessage("OnTapped", SendMessageOptions.DontRequireReceiver);
		}
	}
}
