using System;
using OrvexEngine;
using RoomFixtures;
using UiKitFixtures;

namespace ScreenFixtures
{
	// The room's food menu over a room built in code: its labels, the table's refusals, the
	// food buttons' dialog modes, the confirmation and the door button, pressed with fingers.
	public static class MenuCases
	{
		static readonly Vector2 TablePoint = new Vector2(0, -0.5f);
		static GameObject camera;
		static string expectedReadBack = "";

		// Room `room` started with its doors open and `money` to spend; the table sends its tap
		// to the menu as the scene wires it.
		static GameFlowController Started(int room, int money)
		{
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 10, 0, 0, DateTimeKind.Local));
			RoomFixtures.Room.FreshState(room, true);
			GameDataManager.State.Money = money;
			GameFlowController c = RoomFixtures.Room.Build();
			UIMessageTrigger table = GameObject.Find(GameNames.TableRoot).AddComponent<UIMessageTrigger>();
			table.target = GameObject.Find(GameNames.RoomMenu);
			table.messageName = "OnFoodPlaceTapped";
			// The room takes fingers through the main camera.
			if (camera == null)
				camera = RoomFixtures.Room.AddCamera();
			Screens.Frames(2);
			RoomFixtures.Room.OpenDoors();
			Sounds.Take();
			Screens.TutorialActions();
			return c;
		}

		// The menu opened as the table opens it, unfolded.
		static void Open(MenuScreen menu)
		{
			menu.ShowMenu(true);
			Screens.Seconds(0.2f);
		}

		static string Label(MenuScreen menu, string name) { return menu.content.Find(name).GetComponent<UITextWidget>().GetText(); }

		static string DialogText()
		{
			if (DialogBox.InfoArea.gameObject.active)
				return DialogBox.InfoLabel1.GetText() + "|" + DialogBox.InfoLabel2.GetText() + "|" + DialogBox.InfoLabel3.GetText();
			return DialogBox.MessageLabel.GetText();
		}

		static string Layout()
		{
			string buttons = DialogBox.OneButtonGroup.gameObject.active ? "one" : "two";
			if (!DialogBox.InfoArea.gameObject.active)
				return buttons;
			return buttons + (DialogBox.SpecialIcon.gameObject.active ? " special " : " price ") + DialogBox.Image.GetSpriteName();
		}

		public static string LabelsAndStart()
		{
			Failures f = new Failures();
			object[][] rows = {
				// room, food, price label, duration label
				new object[] { 1, 1, "30 G", "15 min" },
				new object[] { 1, 2, "0 G", "1 h" },
				new object[] { 1, 3, "10 G", "8 h" },
				new object[] { 1, 4, "Special", "2 h" },
				new object[] { 3, 1, "50 G", "15 min" },
				new object[] { 3, 3, "20 G", "8 h" },
			};
			foreach (object[] row in rows)
			{
				GameFlowController c = Started((int)row[0], 100);
				MenuScreen menu = c.roomMenu;
				int food = (int)row[1];
				string what = "room " + row[0] + " food " + food;
				f.Equal((string)row[2], Label(menu, GameNames.MenuPriceLabels[food]), what + ": price");
				f.Equal((string)row[3], Label(menu, GameNames.MenuDurationLabels[food]), what + ": duration");
				f.Check(!menu.IsShown() && !menu.busyOverlay.gameObject.active, what + ": starts hidden");
				f.Check(menu.registered && DialogBox.Target == menu.gameObject && DialogBox.MessageA == GameNames.MenuConfirmMessage, what + ": the dialog's target");
			}
			int[,] durations = { { 900, 0 }, { 5400, 0 }, { 3599, 0 }, { 3600, 0 }, { 59, 0 }, { 28800, 0 } };
			string[] texts = { "15 min", "1.5 h", "59.9 min", "1 h", "0.9 min", "8 h" };
			for (int i = 0; i < texts.Length; ++i)
			{
				MasterData.Foods[RoomData.RoomID.Room1][FoodData.FoodID.Food1].Duration = durations[i, 0];
				f.Equal(texts[i], MenuScreen.DurationText(RoomData.RoomID.Room1, FoodData.FoodID.Food1), durations[i, 0] + " s");
			}
			MasterData.ResetTables();
			return f.ToString();
		}

		// A character that lands under the table point would take the tap itself.
		static void ArrivesOutOfTheFingersWay(GameFlowController c)
		{
			c.CharacterArrives(false, 1);
			foreach (KelmarBehaviour k in c.characters.Values)
				k.GetComponent<Collider>().enabled = false;
		}

		// The table by finger under each condition: whether the menu opens, the sound, the
		// dialog mode it shows instead, the tutorial action.
		public static string TableTaps()
		{
			Failures f = new Failures();
			string[] conditions = { "open room", "during the drop", "drop over", "doors closed", "character held back", "character not held",
				"special running", "special over" };
			object[][] expected = {
				// menu shown, sound, dialog open, tutorial action
				new object[] { true, "[7]", false, "4" },
				new object[] { false, "[]", false, "" },
				new object[] { true, "[7]", false, "4" },
				new object[] { false, "[]", false, "" },
				new object[] { false, "[]", false, "" },
				new object[] { true, "[7]", false, "4" },
				new object[] { false, "[18]", true, "4" },
				new object[] { true, "[18]", false, "4" },
			};
			for (int i = 0; i < conditions.Length; ++i)
			{
				string what = conditions[i];
				GameFlowController c = Started(1, 100);
				MenuScreen menu = c.roomMenu;
				long now = TimeUtil.NowUnixSeconds();
				switch (what)
				{
				case "during the drop": c.foodDropEndTime = Time.time + 1; break;
				case "drop over": c.foodDropEndTime = Time.time - 0.01f; break;
				case "doors closed": c.CloseDoors(100); RoomFixtures.Room.Seconds(1.2f); break;
				case "character held back": ArrivesOutOfTheFingersWay(c); break;
				case "character not held": ArrivesOutOfTheFingersWay(c); c.holdWhileOccupied = false; break;
				case "special running": GameDataManager.SetRoomFood(RoomData.RoomID.Room1, FoodData.FoodID.Food4); GameDataManager.SetFoodStartTime(RoomData.RoomID.Room1, now); break;
				case "special over": GameDataManager.SetRoomFood(RoomData.RoomID.Room1, FoodData.FoodID.Food4); GameDataManager.SetFoodStartTime(RoomData.RoomID.Room1, now - 7201); break;
				}
				Sounds.Take();
				Screens.TutorialActions();
				Screens.Tap(TablePoint);
				f.Equal((bool)expected[i][0], menu.IsShown(), what + ": menu shown");
				f.Equal((string)expected[i][1], Sounds.TakeText(), what + ": sound");
				f.Equal((bool)expected[i][2], DialogBox.IsOpen(), what + ": dialog");
				f.Equal((string)expected[i][3], Screens.TutorialActionsText(), what + ": tutorial action");
				f.Equal(menu.IsShown() || DialogBox.IsOpen(), c.IsArrivalBlocked(), what + ": arrivals wait while either is shown");
				if (DialogBox.IsOpen())
				{
					f.Equal(6, menu.dialogMode, what + ": mode");
					f.Equal("two", Layout(), what + ": layout");
					f.Equal(GameNames.SpecialRunningMessage, DialogText(), what + ": message");
				}
				DialogBox.Close();
			}
			return f.ToString();
		}

		// Each food button by finger with money below, at and above the price.
		public static string FoodButtons()
		{
			Failures f = new Failures();
			object[][] rows = {
				// button, money, mode, layout, dialog text, tutorial action
				new object[] { 1, 30, 1, "two price " + GameNames.FoodImageName, "15 min|30 G", "" },
				new object[] { 1, 29, 5, "one", GameNames.NoMoneyMessage, "" },
				new object[] { 2, 0, 2, "two price " + GameNames.FoodImageName, "1 h|0 G", "5" },
				new object[] { 3, 9, 5, "one", GameNames.NoMoneyMessage, "" },
				new object[] { 3, 500, 3, "two price " + GameNames.FoodImageName, "8 h|10 G", "" },
				new object[] { 4, 0, 4, "two special " + GameNames.SpecialFoodImageName, "2 h|Special", "" },
			};
			foreach (object[] row in rows)
			{
				int button = (int)row[0];
				string what = "button " + button + " with " + row[1];
				GameFlowController c = Started(1, (int)row[1]);
				MenuScreen menu = c.roomMenu;
				Open(menu);
				Screens.Tap(Menu.FoodButton(button));
				// The food's information starts with its name.
				string text = (string)row[4];
				if ((int)row[2] != 5)
					text = FoodData.GetName(RoomData.RoomID.Room1, (FoodData.FoodID)button) + "|" + text;
				f.Equal("[15]", Sounds.TakeText(), what + ": sound");
				f.Equal((int)row[2], menu.dialogMode, what + ": mode");
				f.Check(DialogBox.IsOpen() && menu.IsShown(), what + ": the dialog over the menu");
				f.Equal((string)row[3], Layout(), what + ": layout");
				f.Equal(text, DialogText(), what + ": text");
				f.Equal((string)row[5], Screens.TutorialActionsText(), what + ": tutorial action");
				f.Equal((int)row[1], GameDataManager.GetMoney(), what + ": nothing spent yet");
				DialogBox.Close();
			}
			return f.ToString();
		}

		// Confirming a food places it, closes the menu and the dialog and saves; declining and
		// the close button leave the room as it was; the running special's dialog reopens the menu.
		public static string ConfirmDeclineAndClose()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1, 100);
			MenuScreen menu = c.roomMenu;
			Open(menu);
			Screens.Tap(Menu.FoodButton(1));
			Screens.Tap(Dialog.ButtonB);
			f.Check(!DialogBox.IsOpen() && menu.IsShown(), "declined: the menu stays");
			f.Equal(FoodData.FoodID.None, GameDataManager.GetRoomFood(RoomData.RoomID.Room1), "declined: no food");
			object stored;
			string foodKey = GameDataManager.IdKey(GameNames.KeyRoomFood, 1);
			f.Check(!RoomFixtures.Room.Store.Values.TryGetValue(foodKey, out stored) || (int)stored == 0, "declined: no food stored");

			Screens.Tap(Menu.FoodButton(3));
			Sounds.Take();
			Screens.TutorialActions();
			Screens.Tap(Dialog.ButtonA);
			f.Equal("6", Screens.TutorialActionsText(), "confirmed: the dialog's tutorial action");
			f.Check(!DialogBox.IsOpen(), "confirmed: the dialog closes");
			f.Equal(FoodData.FoodID.Food3, GameDataManager.GetRoomFood(RoomData.RoomID.Room1), "confirmed: food placed");
			f.Equal(90, GameDataManager.GetMoney(), "confirmed: price spent");
			f.Check(c.IsFoodRunning(), "confirmed: the food runs");
			f.Check(RoomFixtures.Room.Store.Values.ContainsKey(GameNames.KeySaveMarker), "confirmed: saved");
			f.Equal(3, RoomFixtures.Room.Store.Values[foodKey], "confirmed: the food in the store");
			f.Check(menu.IsShown(), "confirmed: the menu folds before it hides");
			Screens.Seconds(0.3f);
			f.Check(!menu.IsShown(), "confirmed: the menu hidden");

			// The first food's confirmation leaves the dialog mode at 1 until the next dialog;
			// that stored mode must not hold the food's arrivals back.
			RoomFixtures.Room.OpenDoors();
			Screens.Seconds(1);
			Open(menu);
			Screens.Tap(Menu.FoodButton(1));
			Screens.Tap(Dialog.ButtonA);
			Screens.Seconds(0.3f);
			f.Check(menu.dialogMode == 1 && !menu.IsShown() && !DialogBox.IsOpen(), "first food confirmed: menu and dialog gone");
			f.Check(!c.IsArrivalBlocked(), "first food confirmed: arrivals go on");

			Screens.Seconds(3);
			menu.ShowMenu(true);
			Screens.Seconds(0.3f);
			Sounds.Take();
			Screens.Tap(Menu.CloseButton);
			f.Equal("[15]", Sounds.TakeText(), "close: sound");
			Screens.Seconds(0.3f);
			f.Check(!menu.IsShown(), "close: hidden");
			f.Equal(new Vector3(0.01f, 0.01f, 1), menu.content.localScale, "close: folded");

			// The doors closed after the drop; open again, with the special out.
			RoomFixtures.Room.OpenDoors();
			GameDataManager.SetRoomFood(RoomData.RoomID.Room1, FoodData.FoodID.Food4);
			GameDataManager.SetFoodStartTime(RoomData.RoomID.Room1, TimeUtil.NowUnixSeconds());
			Screens.Tap(TablePoint);
			f.Check(DialogBox.IsOpen() && menu.dialogMode == 6 && !menu.IsShown(), "the special still out asks first");
			Screens.Tap(Dialog.ButtonA);
			f.Check(!DialogBox.IsOpen() && menu.IsShown(), "going on opens the menu");
			f.Equal(FoodData.FoodID.Food4, GameDataManager.GetRoomFood(RoomData.RoomID.Room1), "the special stays");
			Screens.Seconds(0.3f);
			f.Equal(new Vector3(1, 1, 1), menu.content.localScale, "unfolded");
			menu.HideMenu(false);
			return f.ToString();
		}

		// After the menu's first frame the scene's refresh may reset the dialog, or another screen
		// may take it: a food chosen then is still confirmed on the menu.
		public static string ConfirmAfterTheDialogWasResetOrTaken()
		{
			Failures f = new Failures();
			foreach (string what in new string[] { "reset", "taken" })
			{
				GameFlowController c = Started(1, 100);
				MenuScreen menu = c.roomMenu;
				GameObject other = new GameObject("OtherScreen");
				if (what == "reset")
					DialogBox.Reset();
				else
				{
					DialogBox.SetTarget(other);
					DialogBox.SetMessageA("OnOtherConfirm");
				}
				Open(menu);
				Screens.Tap(Menu.FoodButton(1));
				Screens.Tap(Dialog.ButtonA);
				f.Equal(FoodData.FoodID.Food1, GameDataManager.GetRoomFood(RoomData.RoomID.Room1), what + ": food placed");
				f.Equal(70, GameDataManager.GetMoney(), what + ": price spent");
				f.Check(!DialogBox.IsOpen(), what + ": the dialog closes");
				f.Check(DialogBox.Target == menu.gameObject, what + ": the menu keeps the dialog");
				OrvexEngine.Object.DestroyImmediate(other);
				menu.HideMenu(false);
			}
			return f.ToString();
		}

		// The door button peeks only into an empty room with open doors.
		public static string DoorButton()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1, 100);
			Screens.Tap(Menu.DoorButton);
			f.Equal("[5]", Sounds.TakeText(), "empty open room: the door sound");
			RoomFixtures.Room.Seconds(0.4f);
			f.Check(c.rightDoor.localPosition.x < 300, "the doors moved: " + c.rightDoor.localPosition.x);
			RoomFixtures.Room.OpenDoors();
			c.CharacterArrives(false, 1);
			Sounds.Take();
			Screens.Tap(Menu.DoorButton);
			f.Equal("[]", Sounds.TakeText(), "a character inside: silent");
			f.Check(c.rightDoor.localPosition.x > 319, "a character inside: the doors stay");
			return f.ToString();
		}

		// On the device's own store: a confirmed food, read back by the next process.
		public static string ConfirmOnTheDeviceStore()
		{
			Failures f = new Failures();
			GameFlowController c = Started(2, 100);
			PlayerPrefs.DeleteAll();
			PrefsStore.Backend = null;
			GameDataManager.Unload();
			GameDataManager.SetProgressComplete(true);
			GameDataManager.SetCurrentRoom(RoomData.RoomID.Room2);
			GameDataManager.State.Money = 100;
			MenuScreen menu = c.roomMenu;
			Open(menu);
			Screens.Tap(Menu.FoodButton(1));
			Screens.Tap(Dialog.ButtonA);
			f.Equal(FoodData.FoodID.Food1, GameDataManager.GetRoomFood(RoomData.RoomID.Room2), "placed");
			f.Check(GameDataManager.GetFoodStartTime(RoomData.RoomID.Room2) > 0, "started");
			expectedReadBack = ReadBack();
			PrefsStore.Backend = RoomFixtures.Room.Store;
			return f.ToString();
		}

		public static string ExpectedReadBack() { return expectedReadBack; }

		public static string ReadBack()
		{
			GameDataManager.Unload();
			RoomData.RoomID room = RoomData.RoomID.Room2;
			return "food " + (int)GameDataManager.GetRoomFood(room) + " money " + GameDataManager.GetMoney()
				+ " started " + GameDataManager.GetFoodStartTime(room);
		}

		// The next process: the device's store as the last one left it.
		public static string ReadBackInANewProcess()
		{
			PrefsStore.Backend = null;
			return ReadBack();
		}
	}
}
