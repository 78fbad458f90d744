using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;

// The picture book's pages, page label, arrows and dots, the detail card of a character,
// and the share buttons with their once-a-day bonus.
public class BookScreen : MonoBehaviour
{
	const int OpenSound = 13;
	const int PageSound = 14;
	const int ButtonSound = 15;
	public const int ShareBonus = 50;
	const float DetailTweenSeconds = 0.15f;
	static readonly Vector3 DetailSmall = new Vector3(0.01f, 0.01f, 1);
	static readonly Vector3 DetailFull = new Vector3(1, 1, 1);

	public GridListScreen pages;
	public Transform detailRoot;
	public Transform detailCard;
	public UITextWidget detailNameLabel;
	public UITextWidget detailSuffixLabel;
	public UITextWidget detailProfileLabel;
	public UISprite detailPortrait;
	public Transform scrollRoot;
	public Transform pageStrip;
	public Behaviour dragBehaviour;
	public UIGridLayout grid;
	public UISnapToChild springNotifier;
	public UIFinishedCallback settleCallback;
	public UITextWidget pageLabel;
	public UISprite pageTitle;
	public Transform leftArrow;
	public Transform rightArrow;
	public Transform dotBar;
	public Transform dotTemplate;
	public Dictionary<int, UISlicedSprite> dots;
	public int selectedKelmar;
	public float detailScale;
	public float stripStartX;
	public float pageWidth;
	public float springStrengthAnimated;
	public float springStrengthInstant;
	public float watchInterval;
	public float lastWatchedX;
	public float watchThreshold;
	public float settleTolerance;
	public int pageCount;
	public float dotSpacing;

	void Awake()
	{
		detailScale = 1.5f;
		springStrengthAnimated = 8.0f;
		springStrengthInstant = 1000.0f;
		watchInterval = 0.1f;
		watchThreshold = 50.0f;
		settleTolerance = 10.0f;
		dotSpacing = 30.0f;
		dots = new Dictionary<int, UISlicedSprite>();
	}

	void Start()
	{
		pages = GetComponent<GridListScreen>();
		pageCount = pages.GetRoomCount();

		GameObject detail = GameObject.Find(GameNames.BookDetailRoot);
		detailRoot = detail.transform;
		detail.SetActiveRecursively(true);
		detailCard = detailRoot.Find(GameNames.BookDetailCard);
		detailPortrait = detailCard.Find(GameNames.BookDetailPortrait).GetComponent<UISprite>();
		detailNameLabel = Label(detailCard, GameNames.BookDetailName);
		detailSuffixLabel = Label(detailCard, GameNames.BookDetailSuffix);
		detailProfileLabel = Label(detailCard, GameNames.BookDetailProfile);
		detailNameLabel.SetText("");
		detailSuffixLabel.SetText("");
		detailProfileLabel.SetText("");
		detail.SetActiveRecursively(false);

		scrollRoot = GameObject.Find(GameNames.BookScrollRoot).transform;
		pageStrip = scrollRoot.Find(GameNames.BookPageStrip);
		stripStartX = pageStrip.localPosition.x;
		lastWatchedX = stripStartX;
		dragBehaviour = pageStrip.GetComponent<UIScrollPanel>();
		Transform gridRoot = pageStrip.Find(GameNames.BookPageGrid);
		grid = gridRoot.GetComponent<UIGridLayout>();
		pageWidth = grid.columnWidth;
		settleCallback = OnPageSettled;
		springNotifier = gridRoot.GetComponent<UISnapToChild>();
		springNotifier.finishedCallback = settleCallback;

		pageLabel = Label(scrollRoot, GameNames.BookPageLabel);
		pageTitle = scrollRoot.Find(GameNames.BookPageTitle).GetComponent<UISprite>();
		leftArrow = scrollRoot.Find(GameNames.BookLeftArrow);
		rightArrow = scrollRoot.Find(GameNames.BookRightArrow);
		dotBar = scrollRoot.Find(GameNames.BookDotBar);
		dotTemplate = dotBar.Find(GameNames.BookDotTemplate);

		TakeDialog();
		BuildPageDots();
		int page = GameDataManager.GetBookIndex();
		SetPageLabel(page);
		GoToPage(page, false);
		StartCoroutine(GameNames.BookPageWatchRoutine);
	}

	static UITextWidget Label(Transform parent, string name) { return parent.Find(name).GetComponent<UITextWidget>(); }

	public void BuildPageDots()
	{
		float w = dotTemplate.Find(GameNames.BookDotImage).localScale.x;
		float total = w * pageCount + (pageCount - 1) * dotSpacing;
		TransformUtil.SetLocalX(dotBar, dotBar.localPosition.x - total / 2 + w / 2);
		for (int i = 0; i < pageCount; ++i)
		{
			Transform dot = dotTemplate;
			if (i > 0)
			{
				dot = ((GameObject)Object.Instantiate(dotTemplate.gameObject)).transform;
				dot.parent = dotBar;
				dot.localPosition = dotTemplate.localPosition;
				dot.localScale = dotTemplate.localScale;
			}
			TransformUtil.SetLocalX(dot, i * (w + dotSpacing));
			dot.name = GameNames.BookDotPrefix + i;
			dot.GetComponent<BookPageDotButton>().SetPage(i + 1);
			dots[i + 1] = dot.Find(GameNames.BookDotImage).GetComponent<UISlicedSprite>();
		}
	}

	// Pages ------------------------------------------------------------------------------

	public int GetCurrentPage() { return PageStrip.PageAt(pageStrip.localPosition.x, stripStartX, pageWidth, pageCount); }

	int ClampPage(int page) { return PageStrip.Clamp(page, pageCount); }

	public bool IsSettled() { return PageStrip.RestsOnAPage(pageStrip.localPosition.x, stripStartX, pageWidth, pageCount, settleTolerance); }

	public void GoToPage(int page, bool animated)
	{
		page = ClampPage(page);
		Vector3 p = pageStrip.localPosition;
		Vector3 target = new Vector3(PageStrip.RestX(stripStartX, pageWidth, page), p.y, p.z);
		float strength = springStrengthAnimated;
		if (!animated)
		{
			strength = springStrengthInstant;
			SetPageLabel(page);
		}
		PanelSpring.Begin(pageStrip.gameObject, target, strength).onFinished = settleCallback;
	}

	public string PageText(int page) { return page + GameNames.BookPageSeparator + pageCount; }

	public void SetPageLabel(int page)
	{
		pageLabel.SetText(PageText(page));
		pageTitle.SetSpriteName(string.Format(GameNames.BookTitleSpriteFormat, page));
	}

	public void OnPageSettled()
	{
		int page = GetCurrentPage();
		if (pageLabel.GetText() != PageText(page))
		{
			SoundPlayer.PlayIfIdle(PageSound);
			GameDataManager.SetBookIndex(page);
			SetPageLabel(page);
		}
		ActiveUtil.SetActiveIfChanged(ref leftArrow, page > 1);
		ActiveUtil.SetActiveIfChanged(ref rightArrow, page < pageCount);
		HighlightDot(page);
	}

	public void HighlightDot(int page)
	{
		foreach (KeyValuePair<int, UISlicedSprite> entry in dots)
		{
			string name = entry.Key == page ? GameNames.BookDotOnSprite : GameNames.BookDotOffSprite;
			if (entry.Value.GetSpriteName() != name)
				entry.Value.SetSpriteName(name);
		}
	}

	public void OnPrevButton()
	{
		OnPageSettled();
		GoToPage(GetCurrentPage() - 1, true);
	}

	public void OnNextButton()
	{
		OnPageSettled();
		GoToPage(GetCurrentPage() + 1, true);
	}

	// Keeps the page label up to date while the strip is being dragged.
	IEnumerator BookPageWatch()
	{
		while (true)
		{
			yield return new WaitForSeconds(watchInterval);
			float x = pageStrip.localPosition.x;
			if (Mathf.Abs(x - lastWatchedX) > watchThreshold)
			{
				lastWatchedX = x;
				OnPageSettled();
			}
		}
	}

	// Detail card ------------------------------------------------------------------------

	public bool OpenDetail(int id)
	{
		if (!GameDataManager.HasKelmar(id))
			return false;
		SoundPlayer.Play(OpenSound);
		selectedKelmar = id;
		if (!GameDataManager.GetKelmarSeen(id))
		{
			GameDataManager.SetKelmarSeen(id, true);
			HeaderBarDisplay.UpdateBadge();
		}
		ShowDetail(true);
		AnalyticsTracker.TrackPageView(GameNames.BookDetailPagePrefix + id, false);
		return true;
	}

	public void ShowDetail(bool animated)
	{
		pageLabel.gameObject.active = false;
		detailRoot.gameObject.SetActiveRecursively(true);
		KelmarParameters kelmar = MasterData.Kelmars[selectedKelmar];
		detailNameLabel.SetText(kelmar.Name);
		detailSuffixLabel.SetText(kelmar.NameSuffix);
		detailProfileLabel.SetText(kelmar.Profile);
		detailPortrait.SetSpriteName(GridListScreen.PortraitSprite(selectedKelmar));
		GridListScreen.ScaleToSprite(detailPortrait.transform, detailPortrait, detailScale);
		if (!GameDataManager.GetProgressComplete() && TutorialGuide.IsTutorialHere())
		{
			foreach (Collider c in detailRoot.GetComponentsInChildren<Collider>())
				c.enabled = false;
		}
		if (animated)
			PlayDetailGrow();
	}

	public void HideDetail(bool animated)
	{
		pageLabel.gameObject.active = true;
		if (animated)
			PlayDetailShrink(OnDetailHidden);
		else
			detailRoot.gameObject.SetActiveRecursively(false);
	}

	public void OnDetailHidden() { detailRoot.gameObject.SetActiveRecursively(false); }

	public void PlayDetailGrow()
	{
		StartCoroutine(CoroutineUtil.ScaleTween(detailCard, DetailSmall, DetailFull, DetailTweenSeconds, null));
	}

	public void PlayDetailShrink(System.Action completion)
	{
		StartCoroutine(CoroutineUtil.ScaleTween(detailCard, DetailFull, DetailSmall, DetailTweenSeconds, completion));
	}

	public void OnCloseDetailButton()
	{
		TutorialGuide.OnAction(10);
		SoundPlayer.Play(ButtonSound);
		HideDetail(true);
	}

	// Sharing ----------------------------------------------------------------------------

	public string ShareText()
	{
		KelmarParameters kelmar = MasterData.Kelmars[selectedKelmar];
		return string.Format(GameNames.BookShareFormat, kelmar.Name, kelmar.NameSuffix);
	}

	public void GiveShareBonus()
	{
		string today = TimeUtil.DayKey();
		if (today == GameDataManager.GetDailyBonusDate())
			return;
		GameDataManager.SetDailyBonusDate(today);
		GameDataManager.AddMoney(ShareBonus, true);
		ShowBookDialog(1);
	}

	void TakeDialog()
	{
		DialogBox.SetTarget(gameObject);
		DialogBox.SetMessageA(GameNames.BookDialogMessage);
	}

	// The scene's refresh resets the dialog once the scene has started, after the book's own
	// start: the book takes it again whenever it asks, so that the dialog's button closes it.
	public void ShowBookDialog(int kind)
	{
		TakeDialog();
		DialogBox.Open();
		if (kind == 1)
		{
			DialogBox.LayoutOneButton();
			DialogBox.SetMessage(string.Format(GameNames.BookBonusFormat, ShareBonus));
		}
	}

	// The bonus dialog's button: the dialog leaves closing to its receiver.
	public void OnBookDialogButton() { DialogBox.Close(); }

	public void OnShareButtonA() { Share(ShareUrlHelper.OpenShareUrl, GameNames.BookSharePagePrefixA); }

	public void OnShareButtonB() { Share(ShareUrlHelper.OpenPageShareUrl, GameNames.BookSharePagePrefixB); }

	public void OnShareButtonC() { Share(ShareUrlHelper.OpenSecondTextShareUrl, GameNames.BookSharePagePrefixC); }

	void Share(System.Action<string> open, string pagePrefix)
	{
		SoundPlayer.Play(ButtonSound);
		GiveShareBonus();
		open(ShareText());
		AnalyticsTracker.TrackPageView(pagePrefix + selectedKelmar, false);
	}
}
