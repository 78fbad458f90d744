using System;
using OrvexEngine;
using UiKitFixtures;

namespace RoomFixtures
{
	// The room drawn through its camera and read back from the screen.
	public static class FrameCases
	{
		// A character standing at world (1, -1) under an orthographic camera of size 4.8 on a
		// 640 x 960 screen: 100 pixels a world unit, so its 40-pixel red body covers the
		// screen's pixels 100 to the right of and 100 below the centre, 20 to each side.
		public static string CharacterAtAKnownPoint()
		{
			Failures f = new Failures();
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 10, 0, 0, DateTimeKind.Local));
			Room.FreshState(1, true);
			GameDataManager.PutRoomCharacter(RoomData.RoomID.Room1, 1, 1);
			GameFlowController c = Room.Build();
			GameObject kitCamera = GameObject.Find("UI Camera");
			kitCamera.GetComponent<Camera>().enabled = false;
			GameObject camera = Room.AddCamera();
			Room.Frames(2);
			KelmarBehaviour k = c.characters[1];
			k.StopCoroutine(GameNames.BehaviourLoop);
			k.SetAction(KelmarBehaviour.KelmarAction.Idle);
			k.root.position = new Vector3(1.0f, -1.0f, -0.11f);
			Room.Frames(3);
			Host.Capture();
			Host.SaveFrame("room-character");
			int body = 0xe03020;
			f.Equal(body, Host.Pixel(100, -100), "the body's centre");
			f.Equal(body, Host.Pixel(100 - 17, -100 + 17), "inside its top left corner");
			f.Equal(body, Host.Pixel(100 + 17, -100 - 17), "inside its bottom right corner");
			f.Check(Host.Pixel(100 + 24, -100) != body && Host.Pixel(100, -100 + 24) != body, "nothing of it beyond 20 pixels");
			f.Check(Host.Pixel(-100, 100) != body, "nothing where no character stands");
			OrvexEngine.Object.DestroyImmediate(camera);
			kitCamera.GetComponent<Camera>().enabled = true;
			return f.ToString();
		}
	}
}
