using OrvexEngine;

// A strip of pages that slides left from its start, one page width a page: which page it shows
// and where a page rests.
public static class PageStrip
{
	public static int Clamp(int page, int pageCount) { return page < 1 ? 1 : (page > pageCount ? pageCount : page); }

	// The first page until the strip has moved left of its start, then the nearest page, halves
	// going on to the next.
	public static int PageAt(float x, float start, float pageWidth, int pageCount)
	{
		if (x >= start)
			return 1;
		int page = (int)System.Math.Round(Mathf.Abs(x - start) / pageWidth, System.MidpointRounding.AwayFromZero) + 1;
		return Clamp(page, pageCount);
	}

	public static float RestX(float start, float pageWidth, int page) { return start - pageWidth * (page - 1); }

	// Whether the strip is within the tolerance of where the page it shows rests.
	public static bool RestsOnAPage(float x, float start, float pageWidth, int pageCount, float tolerance)
	{
		return Mathf.Abs(x - RestX(start, pageWidth, PageAt(x, start, pageWidth, pageCount))) <= tolerance;
	}
}
