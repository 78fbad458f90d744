using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;

namespace TutorialFixtures
{
	using Room = RoomFixtures.Room;

	public static class InputCases
	{
		static readonly string Doors = Tutorial.Sorted(GameNames.LeftDoor, GameNames.RightDoor, GameNames.LeftDoorGrip,
			GameNames.RightDoorGrip);

		// The scene of a step, built at that step and shown.
		static TutorialGuide Show(int step)
		{
			GameDataManager.SetProgressStep(step);
			TutorialGuide guide = Tutorial.Build(step, TutorialGuide.SceneOfPhase());
			TutorialGuide.RefreshForScene();
			return guide;
		}

		static bool FeedbackOn(string name) { return GameObject.Find(name).GetComponent<UIColorFeedback>().enabled; }

		// What each step leaves touchable: only its target, or only the overlay when it waits
		// for a tap; buttons that were switched off stay silent.
		public static string OnlyTheTargetTakesTouches()
		{
			string overlay = Tutorial.Overlay();
			object[][] rows = {
				new object[] { 0, overlay }, new object[] { 1, overlay }, new object[] { 3, overlay },
				new object[] { 4, GameNames.RoomButton1 },
				new object[] { 5, Doors },
				new object[] { 6, GameNames.TableRoot },
				new object[] { 7, overlay }, new object[] { 8, overlay }, new object[] { 12, overlay },
				new object[] { 14, overlay }, new object[] { 15, overlay },
				new object[] { 16, GameNames.HeaderTabs[1] },
				new object[] { 17, GameNames.BookFirstCell },
				new object[] { 18, overlay },
				new object[] { 19, GameNames.HeaderTabs[0] },
				new object[] { 20, GameNames.RoomButton1 },
				new object[] { 22, overlay },
				new object[] { 24, GameNames.TableRoot },
				new object[] { 25, overlay }, new object[] { 26, overlay }, new object[] { 27, overlay },
			};
			Failures f = new Failures();
			foreach (object[] row in rows)
			{
				int step = (int)row[0];
				Show(step);
				f.Equal((string)row[1], Tutorial.Touchable(), "step " + step);
			}
			Show(4);
			f.Check(!FeedbackOn(GameNames.RoomButton1), "a target's press feedback held off");
			f.Check(FeedbackOn(GameNames.TutorialHintTarget), "other buttons' feedback left alone");
			Show(5);
			f.Check(FeedbackOn(GameNames.LeftDoorGrip) && FeedbackOn(GameNames.RightDoorGrip), "door handles keep their feedback");
			return f.ToString();
		}

		// Panels that are closed when their step begins open later with only the target live,
		// and are closed again by the guide itself.
		public static string HiddenPanelsIsolatedBeforeTheyOpen()
		{
			Failures f = new Failures();
			Show(9);
			f.Check(!Tutorial.MenuPanel.active, "food menu hidden again");
			Tutorial.MenuPanel.SetActiveRecursively(true);
			f.Equal(GameNames.FoodButton2, Tutorial.Touchable(), "menu opened at step 9");

			Show(10);
			f.Check(!Tutorial.Dialog.active, "dialog hidden again");
			Tutorial.Dialog.SetActiveRecursively(true);
			f.Equal(GameNames.DialogFirstButton, Tutorial.Touchable(), "dialog opened at step 10");

			Show(25);
			f.Check(!Tutorial.MenuPanel.active, "food menu hidden again at step 25");
			Tutorial.MenuPanel.SetActiveRecursively(true);
			f.Equal(Tutorial.Overlay(), Tutorial.Touchable(), "menu opened at step 25");

			// Step 18 comes with the detail card open: its buttons are off, the overlay takes the tap.
			GameDataManager.SetProgressStep(18);
			Tutorial.Build(18, GameNames.PictureBookScene);
			Tutorial.BookDetail.SetActiveRecursively(true);
			TutorialGuide.RefreshForScene();
			f.Check(Tutorial.BookDetail.active, "detail card stays open");
			f.Equal(Tutorial.Overlay(), Tutorial.Touchable(), "detail card at step 18");
			Show(18);
			f.Check(!Tutorial.BookDetail.active, "a closed detail card stays closed");
			return f.ToString();
		}

		// The guide scene explains the header: its buttons are switched back on there.
		public static string HeaderUsableInTheGuideScene()
		{
			Failures f = new Failures();
			Tutorial.Build(5, GameNames.GuideScene);
			GameDataManager.SetProgressComplete(true);
			TutorialGuide.ShowCurrentStep();
			f.Check(Tutorial.OverlayShown(), "overlay shown");
			f.Check(Tutorial.HeaderTabsLive(), "header buttons usable");
			Tutorial.Levels.Current = GameNames.RoomScene;
			GameDataManager.SetProgressComplete(false);
			TutorialGuide.ShowCurrentStep();
			f.Check(!Tutorial.HeaderTabsLive(), "not in the room");
			return f.ToString();
		}

		// Step 11: after the food's drop and a second, the doors' pointers and colliders and
		// three guests; step 21 puts visitors on them as well.
		public static string DoorSequences()
		{
			Failures f = new Failures();
			TutorialGuide guide = Show(10);
			guide.messageLabel.SetText("kept");
			TutorialGuide.OnAction(6);
			GameFlowController flow = Room.Controller;
			f.Equal(11, Tutorial.Step(), "step");
			f.Equal("kept", guide.messageLabel.GetText(), "no message before the drop");
			f.Equal("", Tutorial.Touchable(), "nothing touchable during the drop");
			Room.Seconds(flow.FoodDropDuration() + 0.9f);
			f.Equal(0, Room.CharacterObjects(), "nobody before the second after the drop");
			Room.Seconds(0.3f);
			f.Equal(TutorialGuide.StepText(11), guide.messageLabel.GetText(), "message after the drop");
			f.Equal(3, Room.CharacterObjects(), "three guests");
			f.Check(guide.pointer3.gameObject.active && guide.pointer4.gameObject.active, "door pointers");
			f.Equal(Doors, Tutorial.Touchable(GameNames.MainCharacterTag), "doors touchable");
			f.Check(flow.leftDoorPart.gameObject.active && flow.rightDoorPart.gameObject.active, "door parts shown");

			Show(21);
			flow = Room.Controller;
			Room.Frames(2);
			f.Equal(3, Room.CharacterObjects(), "three guests at step 21");
			f.Equal(3, flow.visitors.Count, "a visitor on each");
			f.Equal(Doors, Tutorial.Touchable(GameNames.MainCharacterTag, GameNames.VisitorTag), "doors touchable at step 21");
			return f.ToString();
		}

		// Step 13 lets the guests be touched, also one that arrives within the next second;
		// step 23 without anybody to touch moves on by itself.
		public static string GuestsTouchable()
		{
			Failures f = new Failures();
			Tutorial.Build(13, GameNames.RoomScene);
			GameFlowController flow = Room.Controller;
			flow.CharacterArrives(false, 1);
			flow.CharacterArrives(false, 1);
			Room.Frames(1);
			TutorialGuide.RefreshForScene();
			f.Equal("Kelmar|Kelmar", Tutorial.Touchable(), "guests at step 13");
			flow.CharacterArrives(false, 1);
			Room.Frames(1);
			foreach (KelmarBehaviour k in flow.characterContainer.GetComponentsInChildren<KelmarBehaviour>())
				k.GetComponent<Collider>().enabled = false;
			Room.Seconds(1.1f);
			f.Equal("Kelmar|Kelmar|Kelmar", Tutorial.Touchable(), "a second later");

			Show(23);
			f.Equal(24, Tutorial.Step(), "empty room at step 23");
			f.Equal(GameNames.TableRoot, Tutorial.Touchable(), "the table at step 24");

			Tutorial.Build(23, GameNames.RoomScene);
			flow = Room.Controller;
			flow.CharacterArrives(false, 1);
			Room.Frames(1);
			TutorialGuide.RefreshForScene();
			f.Equal(23, Tutorial.Step(), "a guest to touch at step 23");
			return f.ToString();
		}

		// Step 20 ends the first room's food, so the room is empty on return.
		public static string FoodEndsAtStep20()
		{
			Failures f = new Failures();
			Tutorial.Build(20, GameNames.RoomSelectScene);
			GameDataManager.SetRoomFood(RoomData.RoomID.Room1, FoodData.FoodID.Food1);
			GameDataManager.SetFoodStartTime(RoomData.RoomID.Room1, TimeUtil.NowUnixSeconds() - 10);
			f.Check(GameFlowController.FoodRemainingRatio(RoomData.RoomID.Room1) > 0.5f, "food running");
			TutorialGuide.RefreshForScene();
			f.Equal(0.0f, GameFlowController.FoodRemainingRatio(RoomData.RoomID.Room1), "food ended");
			return f.ToString();
		}
	}
}
