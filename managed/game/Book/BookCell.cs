using OrvexEngine;
using GamePlaceholders;

// One character cell of the book: a touch opens the character's detail card.
public class BookCell : MonoBehaviour
{
	const int NeverGotSound = 10;

	public GameObject bookObject;
	public BookScreen book;
	public int kelmarId;

	void Start()
	{
		if (bookObject == null)
		{
			LogStub.LogSecond("a book cell without its book");
			return;
		}
		book = bookObject.GetComponent<BookScreen>();
	}

	public void SetKelmarId(int id) { kelmarId = id; }

	public void OnClick()
	{
		TutorialGuide.OnAction(1);
		if (book == null || !book.IsSettled())
			return;
		if (!GameDataManager.HasKelmar(kelmarId))
		{
			SoundPlayer.Play(NeverGotSound);
			return;
		}
		if (RoomTables.IsNewKelmar(kelmarId))
			transform.Find(GameNames.BookCellBadge).GetComponent<UISprite>().enabled = false;
		book.OpenDetail(kelmarId);
	}
}

// A page dot of the book: turns the book to its page.
public class BookPageDotButton : MonoBehaviour
{
	public BookScreen book;
	public int page;

	void Start() { book = GameObject.Find(GameNames.BookScreenObject).GetComponent<BookScreen>(); }

	public void SetPage(int value) { page = value; }

	public void OnClick()
	{
		book.HighlightDot(page);
		book.GoToPage(page, true);
	}
}
