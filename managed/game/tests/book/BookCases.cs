using System;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using UiKitFixtures;

namespace BookFixtures
{
	// Counts the click messages its object gets.
	public class ClickProbe : MonoBehaviour
	{
		public static int Clicks;
		void OnClick() { Clicks++; }
	}

	public static class BookCases
	{
		// The book on its first settled frame: started, laid out, on the saved page.
		static BookScreen Open()
		{
			BookScreen book = Book.Build();
			Screens.Frames(2);
			Book.Settle();
			Sounds.Take();
			return book;
		}

		static void UnlockRooms(int last)
		{
			for (int room = 1; room <= last; ++room)
				GameDataManager.SetRoomUnlocked((RoomData.RoomID)room, true);
		}

		static string ActiveDots(BookScreen book)
		{
			List<string> on = new List<string>();
			foreach (KeyValuePair<int, UISlicedSprite> dot in book.dots)
			{
				if (dot.Value.GetSpriteName() == GameNames.BookDotOnSprite)
					on.Add(dot.Key.ToString());
			}
			return string.Join(",", on.ToArray());
		}

		static string Arrows(BookScreen book)
		{
			return (book.leftArrow.gameObject.active ? "<" : "-") + (book.rightArrow.gameObject.active ? ">" : "-");
		}

		// The page shown, its label, the saved page, the arrows and the lit dot.
		static void ExpectPage(Failures f, BookScreen book, int page, string what)
		{
			f.Near(-Book.PageWidth * (page - 1), Book.StripX(), 0.5f, what + ": strip x");
			f.Equal(page + " / " + book.pageCount, book.pageLabel.GetText(), what + ": label");
			f.Equal(string.Format(GameNames.BookTitleSpriteFormat, page), book.pageTitle.GetSpriteName(), what + ": title");
			f.Equal(page, GameDataManager.GetBookIndex(), what + ": saved page");
			f.Equal((page > 1 ? "<" : "-") + (page < book.pageCount ? ">" : "-"), Arrows(book), what + ": arrows");
			f.Equal(page.ToString(), ActiveDots(book), what + ": lit dot");
		}

		public static string PagesAndDotsByUnlockedRooms()
		{
			Failures f = new Failures();
			foreach (int unlocked in new int[] { 7, 8 })
			{
				Screens.FreshState(true);
				UnlockRooms(unlocked);
				int pages = unlocked == 8 ? 9 : 8;
				string what = unlocked + " rooms open";
				BookScreen book = Open();
				f.Equal(pages, book.pageCount, what + ": page count");
				Transform grid = GameObject.Find(GameNames.BookPageGrid).transform;
				f.Equal(pages, grid.childCount, what + ": pages under the grid, the template gone");
				for (int i = 0; i < pages; ++i)
				{
					Transform page = Book.Page(i);
					f.Check(page != null, what + ": page " + i);
					if (page != null)
						f.Near(Book.PageWidth * i, page.localPosition.x, 0.01f, what + ": page " + i + " laid out");
				}
				f.Equal(pages, book.dots.Count, what + ": dots");
				Transform bar = book.dotBar;
				float first = bar.Find(GameNames.BookDotPrefix + 0).position.x;
				float last = bar.Find(GameNames.BookDotPrefix + (pages - 1)).position.x;
				f.Near(0, first + last, 0.01f, what + ": the row of dots is centred");
				f.Near(50 * (pages - 1), last - first, 0.01f, what + ": 20-wide dots 30 apart");
				for (int i = 0; i < pages; ++i)
				{
					Transform dot = bar.Find(GameNames.BookDotPrefix + i);
					f.Equal(i + 1, dot != null ? dot.GetComponent<BookPageDotButton>().page : -1, what + ": dot " + i + "'s page");
				}
				ExpectPage(f, book, 1, what);
			}
			return f.ToString();
		}

		public static string FramesAndCellsByRoom()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			UnlockRooms(8);
			int seen = RoomTables.GridKelmar(0, 0), fresh = RoomTables.GridKelmar(0, 1);
			GameDataManager.IncrementKelmarCount(seen);
			GameDataManager.SetKelmarSeen(seen, true);
			GameDataManager.IncrementKelmarCount(fresh);
			Open();
			string[] frameOfRoom = { "", "C", "A", "B", "A", "A", "C", "B", "B", "B" };
			float[] x = { -177, 0, 177, -177, 0, 177 };
			float[] y = { 100, 100, 100, -150, -150, -150 };
			for (int room = 1; room <= 9; ++room)
			{
				Transform page = Book.Page(room - 1);
				string kept = "";
				foreach (string frame in GameNames.BookFrames)
				{
					if (page.Find(frame) != null)
						kept += frame.Substring(frame.Length - 1);
				}
				f.Equal(frameOfRoom[room], kept, "room " + room + "'s frame");
				Transform keptFrame = page.Find(GameNames.BookFrames[0].Substring(0, GameNames.BookFrames[0].Length - 1) + frameOfRoom[room]);
				if (keptFrame != null)
				{
					f.Equal(string.Format(GameNames.BookFrameSpriteFormat, room), keptFrame.GetComponent<UISprite>().GetSpriteName(), "room " + room + "'s frame sprite");
					f.Equal(new Vector3(600 + room, 700, 1), keptFrame.localScale, "room " + room + "'s frame at its sprite's size");
				}
				f.Check(page.Find(GameNames.BookCellTemplate) == null, "room " + room + ": the cell template gone");
				for (int j = 0; j < 6; ++j)
				{
					Transform cell = page.Find(GameNames.BookCellPrefix + j);
					int id = RoomTables.GridKelmar(room - 1, j);
					string where = "room " + room + " slot " + j;
					f.Equal(new Vector3(x[j], y[j], -2), cell.localPosition, where + ": position");
					f.Equal(id, cell.GetComponent<BookCell>().kelmarId, where + ": character");
					UISlicedSprite portrait = cell.Find(GameNames.BookCellPortrait).GetComponent<UISlicedSprite>();
					f.Equal(string.Format(GameNames.PortraitSpriteFormat, id), portrait.GetSpriteName(), where + ": portrait");
					f.Equal(new Vector3(100 + id, 200 - id, 1), portrait.transform.localScale, where + ": portrait size");
				}
			}
			// got and seen, got and new, never got
			object[][] cells = {
				new object[] { 0, MasterData.Kelmars[seen].BookLabel, Color.white, false },
				new object[] { 1, MasterData.Kelmars[fresh].BookLabel, Color.white, true },
				new object[] { 2, GameNames.BookUnknownLabel, Color.black, false },
			};
			foreach (object[] row in cells)
			{
				Transform cell = Book.Cell(0, (int)row[0]);
				string where = "slot " + row[0];
				f.Equal((string)row[1], cell.Find(GameNames.BookCellLabel).GetComponent<UITextWidget>().GetText(), where + ": label");
				f.Equal((Color)row[2], cell.Find(GameNames.BookCellPortrait).GetComponent<UISlicedSprite>().GetColor(), where + ": portrait colour");
				f.Equal((bool)row[3], cell.Find(GameNames.BookCellBadge).GetComponent<UISprite>().enabled, where + ": new badge");
			}
			return f.ToString();
		}

		public static string TutorialStepMakesFirstCellTouchable()
		{
			Failures f = new Failures();
			// complete, step -> the first cell touchable by the book
			object[][] rows = { new object[] { false, 17, true }, new object[] { false, 16, false }, new object[] { true, 17, false } };
			foreach (object[] row in rows)
			{
				Screens.FreshState((bool)row[0]);
				GameDataManager.SetProgressStep((int)row[1]);
				Book.Build();
				Transform template = GameObject.Find(GameNames.BookCellTemplate).transform;
				template.GetComponent<Collider>().enabled = false;
				Screens.Frames(2);
				string what = "complete " + row[0] + ", step " + row[1];
				bool touchable = (bool)row[2];
				for (int page = 0; page < 2; ++page)
				{
					for (int slot = 0; slot < 6; ++slot)
					{
						Transform cell = Book.Cell(page, slot);
						bool first = page == 0 && slot == 0 && touchable;
						f.Equal(first, cell.GetComponent<Collider>().enabled, what + ": page " + page + " slot " + slot + " collider");
						f.Equal(!first, cell.GetComponent<UIColorFeedback>().enabled, what + ": page " + page + " slot " + slot + " button");
					}
				}
			}
			return f.ToString();
		}

		// Slow enough that the strip carries little momentum when the finger lifts.
		static void Drag(float fromX, float toX, float y)
		{
			int steps = 12;
			Finger.Down(fromX, y);
			for (int i = 1; i <= steps; ++i)
				Finger.Move(fromX + (toX - fromX) * i / steps, y);
			for (int i = 0; i < 5; ++i)
				Finger.Move(toX, y);
			Finger.Up(toX, y);
		}

		public static string DragsSettleOnAPage()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			BookScreen book = Open();
			ExpectPage(f, book, 1, "at the start");
			int settled = 0;
			book.springNotifier.finishedCallback = delegate { ++settled; book.OnPageSettled(); };

			// finger from, finger to -> page after the settle
			// Each drag starts on a cell of the page shown.
			object[][] drags = {
				new object[] { 0f, -200f, 1 },
				new object[] { -177f, 200f, 1 },
				new object[] { 177f, -223f, 2 },
				new object[] { 177f, -250f, 3 },
				new object[] { -177f, 223f, 2 },
				new object[] { 0f, 150f, 2 },
			};
			foreach (object[] row in drags)
			{
				settled = 0;
				string what = "a drag from " + row[0] + " to " + row[1];
				Drag((float)row[0], (float)row[1], 100);
				Book.Settle();
				f.Equal(1, settled, what + ": the settle is reported");
				ExpectPage(f, book, (int)row[2], what);
			}
			List<int> sounds = Sounds.Take();
			f.Check(sounds.Contains(14), "page turns sound: " + Sounds.Text(sounds));

			// While the finger still holds the strip, the label follows it.
			book.GoToPage(1, true);
			Book.Settle();
			Finger.Down(177, 100);
			for (int i = 1; i <= 8; ++i)
				Finger.Move(177 - 50 * i, 100);
			Finger.Frames(4, 1.0f / 30);
			f.Equal("2 / 8", book.pageLabel.GetText(), "the label during the drag");
			Finger.Up(177 - 400, 100);
			Book.Settle();
			ExpectPage(f, book, 2, "after the held drag");

			// From the last page a drag onwards comes back to it.
			book.GoToPage(8, true);
			Book.Settle();
			Drag(177, -223, 100);
			Book.Settle();
			ExpectPage(f, book, 8, "a drag past the last page");
			return f.ToString();
		}

		public static string ArrowsDotsAndTheSavedPage()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			GameDataManager.SetBookIndex(3);
			BookScreen book = Book.Build();
			Screens.Frames(1);
			f.Equal("3 / 8", book.pageLabel.GetText(), "the saved page's label at once");
			Screens.Frames(1);
			f.Near(-2 * Book.PageWidth, Book.StripX(), 0.5f, "the saved page shown without an animation");
			Book.Settle();
			ExpectPage(f, book, 3, "the saved page");
			f.Equal("[]", Sounds.TakeText(), "no page sound at the start");

			Finger.Tap(-280, 0);
			Screens.Frames(1);
			f.Check(Book.StripX() > -2 * Book.PageWidth + 5 && Book.StripX() < -Book.PageWidth - 5, "the arrow's turn is animated: " + Book.StripX());
			Book.Settle();
			ExpectPage(f, book, 2, "after the left arrow");

			Transform dot = book.dotBar.Find(GameNames.BookDotPrefix + 4);
			Finger.Tap(dot.position.x, dot.position.y);
			f.Equal("5", ActiveDots(book), "the tapped dot is lit at once");
			Book.Settle();
			ExpectPage(f, book, 5, "after the fifth dot");

			book.GoToPage(8, true);
			Book.Settle();
			ExpectPage(f, book, 8, "the last page");
			Finger.Tap(280, 0);
			Book.Settle();
			ExpectPage(f, book, 8, "the hidden right arrow takes no touch");
			book.GoToPage(12, false);
			Book.Settle();
			ExpectPage(f, book, 8, "pages past the end are clamped");
			book.GoToPage(-3, true);
			Book.Settle();
			ExpectPage(f, book, 1, "pages before the first are clamped");
			return f.ToString();
		}

		static bool DetailShown(BookScreen book) { return book.detailRoot.gameObject.active; }

		static string Calls()
		{
			string calls = string.Join("|", PlaceholderCalls.Log.ToArray());
			PlaceholderCalls.Log.Clear();
			return calls;
		}

		public static string TouchesOpenTheDetailCard()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			int got = RoomTables.GridKelmar(0, 0), never = RoomTables.GridKelmar(0, 1), seen = RoomTables.GridKelmar(0, 2);
			GameDataManager.IncrementKelmarCount(got);
			GameDataManager.IncrementKelmarCount(seen);
			GameDataManager.SetKelmarSeen(seen, true);
			BookScreen book = Open();
			f.Check(!DetailShown(book), "the detail starts hidden");
			f.Equal("", book.detailNameLabel.GetText(), "with empty labels");
			Calls();

			Finger.Tap(0, 100);
			f.Equal("[10]", Sounds.TakeText(), "a never-got character only sounds");
			f.Check(!DetailShown(book), "and opens nothing");
			f.Equal("", Calls(), "nothing else is called");

			HeaderBarDisplay.SetBadge(true);
			Finger.Tap(-177, 100);
			f.Equal("[13]", Sounds.TakeText(), "opening sounds");
			f.Check(DetailShown(book) && !book.pageLabel.gameObject.active, "the detail replaces the page label");
			KelmarParameters k = MasterData.Kelmars[got];
			f.Equal(k.Name + "|" + k.NameSuffix + "|" + k.Profile,
				book.detailNameLabel.GetText() + "|" + book.detailSuffixLabel.GetText() + "|" + book.detailProfileLabel.GetText(), "the detail's texts");
			f.Equal(string.Format(GameNames.PortraitSpriteFormat, got), book.detailPortrait.GetSpriteName(), "the detail's portrait");
			f.Equal(new Vector3((100 + got) * 1.5f, (200 - got) * 1.5f, 1), book.detailPortrait.transform.localScale, "at 1.5 times its size");
			f.Check(GameDataManager.GetKelmarSeen(got), "the character is seen now");
			f.Check(!Book.Cell(0, 0).Find(GameNames.BookCellBadge).GetComponent<UISprite>().enabled, "its cell's new badge is off");
			f.Check(!HeaderBarDisplay.Badge.enabled, "the header's badge is refreshed: no new character left");
			f.Check(book.detailCard.localScale.x < 1, "the card grows: " + book.detailCard.localScale.x);
			Screens.Frames(6);
			f.Equal(new Vector3(1, 1, 1), book.detailCard.localScale, "the card at full size after 0.15 s");

			Finger.Tap(250, 300);
			f.Equal("[15]", Sounds.TakeText(), "closing sounds");
			f.Check(DetailShown(book) && book.pageLabel.gameObject.active, "the card shrinks before it goes, the label is back");
			Screens.Frames(6);
			f.Check(!DetailShown(book), "gone after the shrink");

			HeaderBarDisplay.SetBadge(true);
			book.OpenDetail(seen);
			f.Check(HeaderBarDisplay.Badge.enabled, "a character seen before leaves the badge alone");
			book.OnCloseDetailButton();
			Screens.Frames(6);
			f.Check(!DetailShown(book), "opened and closed at once, the detail is hidden after the shrink");
			f.Check(!book.OpenDetail(never), "a character never got opens no detail");
			f.Check(!DetailShown(book), "still hidden");
			Sounds.Take();

			// While the strip moves a touch opens nothing, whoever is under the finger.
			for (int room = 0; room < 2; ++room)
			{
				for (int slot = 0; slot < 6; ++slot)
					GameDataManager.IncrementKelmarCount(RoomTables.GridKelmar(room, slot));
			}
			// Near the end of the turn, still more than 10 from rest after the tap's two frames.
			book.GoToPage(2, true);
			for (int i = 0; i < 60 && Book.StripX() > -Book.PageWidth + 70; ++i)
				Screens.Frames(1);
			Calls();
			Vector3 cell = Book.CellOnScreen(1, 1);
			ClickProbe.Clicks = 0;
			Book.Cell(1, 1).gameObject.AddComponent<ClickProbe>();
			Finger.Tap(cell.x, cell.y);
			f.Check(Book.StripX() > -Book.PageWidth + 10, "the strip still moved during the tap: " + Book.StripX());
			f.Equal(1, ClickProbe.Clicks, "the touch reached the cell");
			f.Check(!DetailShown(book), "a touch while the pages move is ignored");
			Book.Settle();
			Sounds.Take();
			return f.ToString();
		}

		// With the guide at step 17 only the first cell takes the touch; the touch moves the
		// tutorial on, and the detail card it opens has its buttons off.
		public static string TutorialLocksTheDetailButtons()
		{
			Failures f = new Failures();
			Screens.FreshState(false);
			GameDataManager.SetProgressStep(17);
			Screens.InScene(GameNames.PictureBookScene);
			int got = RoomTables.GridKelmar(0, 0);
			GameDataManager.IncrementKelmarCount(got);
			BookScreen book = Open();
			TutorialFixtures.GuideOverlay.Build();
			TutorialGuide.RefreshForScene();
			Vector3 second = Book.CellOnScreen(0, 1);
			Finger.Tap(second.x, second.y);
			f.Equal(17, GameDataManager.GetProgressStep(), "another cell takes no touch");
			Vector3 cell = Book.CellOnScreen(0, 0);
			Finger.Tap(cell.x, cell.y);
			f.Equal(18, GameDataManager.GetProgressStep(), "the first cell's touch reported to the tutorial");
			f.Check(DetailShown(book), "the detail opened");
			foreach (Collider c in book.detailRoot.GetComponentsInChildren<Collider>())
				f.Check(!c.enabled, c.name + " is off during the tutorial");
			Screens.Frames(6);
			Sounds.Take();
			TutorialFixtures.GuideOverlay.Destroy();
			return f.ToString();
		}

		static int UrlsBefore;

		static string NewUrls()
		{
			List<string> urls = new List<string>();
			int count = BookHost.OpenedUrlCount();
			for (int i = UrlsBefore; i < count; ++i)
				urls.Add(BookHost.OpenedUrl(i));
			UrlsBefore = count;
			return string.Join(" ", urls.ToArray());
		}

		public static string ShareBonusOncePerGameDay()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			int id = RoomTables.GridKelmar(0, 0);
			GameDataManager.IncrementKelmarCount(id);
			BookScreen book = Open();
			f.Check(DialogBox.Target == book.gameObject && DialogBox.MessageA == GameNames.BookDialogMessage,
				"the book receives the dialog's button");
			Finger.Tap(-177, 100);
			Screens.Frames(6);
			Sounds.Take();
			Calls();
			NewUrls();
			KelmarParameters k = MasterData.Kelmars[id];
			string text = k.Name + k.NameSuffix + " is in my picture book!";
			string bonus = "Thank you for sharing! Here are 50 coins.";
			int money = GameDataManager.GetMoney();

			// local time, button, money paid, url
			object[][] shares = {
				new object[] { new DateTime(2026, 6, 10, 4, 59, 0), "ShareA", 50, ShareUrlHelper.FirstServiceUrl(text), "20260609" },
				new object[] { new DateTime(2026, 6, 10, 4, 59, 50), "ShareB", 0, ShareUrlHelper.PageServiceUrl(text), "20260609" },
				new object[] { new DateTime(2026, 6, 10, 5, 0, 0), "ShareC", 50, ShareUrlHelper.ThirdServiceUrl(text), "20260610" },
				new object[] { new DateTime(2026, 6, 11, 4, 0, 0), "ShareA", 0, ShareUrlHelper.FirstServiceUrl(text), "20260610" },
			};
			foreach (object[] row in shares)
			{
				DateTime local = (DateTime)row[0];
				TimeUtil.SetClock(DateTime.SpecifyKind(local, DateTimeKind.Local));
				string what = row[1] + " at " + local.ToString("MM-dd HH:mm:ss");
				Transform button = book.detailCard.Find((string)row[1]);
				DialogBox.Close();
				Finger.Tap(button.position.x, button.position.y);
				int paid = (int)row[2];
				f.Equal(money + paid, GameDataManager.GetMoney(), what + ": money");
				money = GameDataManager.GetMoney();
				f.Equal((string)row[4], GameDataManager.GetDailyBonusDate(), what + ": bonus day");
				f.Equal(paid > 0, DialogBox.IsOpen(), what + ": the dialog");
				if (paid > 0)
				{
					f.Check(DialogBox.OneButtonGroup.gameObject.active && !DialogBox.TwoButtonGroupA.gameObject.active, what + ": one button");
					f.Equal(bonus, DialogBox.MessageLabel.GetText(), what + ": the dialog's message");
					f.Equal(money.ToString(), HeaderBar.MoneyLabel.GetText(), what + ": the money shown");
				}
				f.Equal((string)row[3], NewUrls(), what + ": the share page");
				f.Equal("[15]", Sounds.TakeText(), what + ": sound");
			}
			DialogBox.Open();
			book.gameObject.SendMessage(GameNames.BookDialogMessage);
			f.Check(!DialogBox.IsOpen(), "the dialog's button closes it");

			// The scene's refresh may reset the dialog after the book's start: the next day's
			// bonus still comes back to the book, whose answer closes the dialog.
			DialogBox.Reset();
			TimeUtil.SetClock(new DateTime(2026, 6, 11, 12, 0, 0, DateTimeKind.Local));
			Transform share = book.detailCard.Find("ShareA");
			Finger.Tap(share.position.x, share.position.y);
			f.Check(DialogBox.IsOpen() && DialogBox.Target == book.gameObject, "after a reset: the bonus dialog is the book's");
			DialogBox.Instance.gameObject.SendMessage(GameNames.DialogButtonA);
			f.Check(!DialogBox.IsOpen(), "after a reset: the dialog's button closes it");
			TimeUtil.UseSystemClock();
			return f.ToString();
		}

		// A page drawn through the kit's camera: a got character's portrait shows white on
		// room 1's frame (601 x 700), one never got a black silhouette.
		public static string PortraitsDrawnByWhatWasGot()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			GameDataManager.IncrementKelmarCount(RoomTables.GridKelmar(0, 0));
			Book.Build();
			foreach (string name in GameNames.BookFrames)
			{
				UISprite frame = GameObject.Find(name).GetComponent<UISprite>();
				frame.SetColor(new Color(0.25f, 0.25f, 0.5f, 1));
				frame.SetDepth(-1);
			}
			Screens.Frames(2);
			Book.Settle();
			Host.Capture();
			Host.SaveFrame("book-page");
			int white = 0xffffff, black = 0x000000, frameColour = 0x3f3f7f;
			f.Equal(white, Host.Pixel(-177, 100), "the got character's portrait");
			f.Equal(black, Host.Pixel(0, 100), "a never-got character's silhouette");
			f.Equal(black, Host.Pixel(177, -150), "another silhouette");
			f.Equal(frameColour, Host.Pixel(-88, 100), "the frame between two cells");
			f.Check(Host.Pixel(-290, 0) == frameColour && Host.Pixel(290, 0) == frameColour, "the frame spans the page");
			f.Check(Host.Pixel(0, 360) != frameColour && Host.Pixel(310, 0) != frameColour, "nothing beyond it");
			Sounds.Take();
			return f.ToString();
		}
	}
}
