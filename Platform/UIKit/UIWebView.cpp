/*
 * Keeps a list of the live web views, which the constructor and destructor maintain, so that one
 * static call can report a page's outcome to each view's delegate.
 */
#include "Platform/UIKit/UIWebView.h"

#include <algorithm>
#include <vector>

namespace
{
// Never destroyed: views held by other statics (a plugin's view) go at exit, after this list
// would have.
std::vector<UIWebView*>& WebViews()
{
	static std::vector<UIWebView*>* views = new std::vector<UIWebView*>();
	return *views;
}
}

UIWebView::UIWebView(const CGRect& frame) : UIView(frame) { WebViews().push_back(this); }

UIWebView::~UIWebView()
{
	WebViews().erase(std::remove(WebViews().begin(), WebViews().end(), this), WebViews().end());
}

void UIWebView::LoadRequest(const std::string& url)
{
	m_URL = url;
	// A new request drops the HTML of an earlier load before the delegate hears of the start.
	m_HTML.clear();
	if (delegate)
		delegate->WebViewDidStartLoad(this);
}

void UIWebView::LoadHTMLString(const std::string& html, const std::string&)
{
	m_HTML = html;
}

void UIWebView::FinishLoads()
{
	// A delegate may create a web view in its callback, which can reallocate the list, so the loop
	// walks a copy.
	for (UIWebView* view : std::vector<UIWebView*>(WebViews()))
		if (view->delegate)
			view->delegate->WebViewDidFinishLoad(view);
}

void UIWebView::FailLoads(const std::string& localizedDescription)
{
	for (UIWebView* view : std::vector<UIWebView*>(WebViews()))
		if (view->delegate)
			view->delegate->WebViewDidFailLoadWithError(view, localizedDescription);
}
