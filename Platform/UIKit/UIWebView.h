#pragma once
// A web view and a button of the host. The web view shows what it was asked to
// load; whether a page fails comes from the launcher's timeline (or a test).

#include <functional>
#include <string>

#include "Platform/UIKit/UIView.h"

class UIWebView;

class UIWebViewDelegate
{
public:
	virtual ~UIWebViewDelegate() {}
	virtual void WebViewDidStartLoad(UIWebView* view) {}
	virtual void WebViewDidFinishLoad(UIWebView* view) {}
	virtual void WebViewDidFailLoadWithError(UIWebView* view, const std::string& localizedDescription) {}
};

class UIWebView : public UIView
{
public:
	explicit UIWebView(const CGRect& frame);
	~UIWebView() override;

	UIWebViewDelegate* delegate = nullptr;
	bool scalesPageToFit = false;
	bool whiteBackground = false;

	void LoadRequest(const std::string& url);
	void LoadHTMLString(const std::string& html, const std::string& baseURL);
	const std::string& GetRequestURL() const { return m_URL; }
	const std::string& GetHTML() const { return m_HTML; }

	// The page's outcome, for every web view alive.
	static void FinishLoads();
	static void FailLoads(const std::string& localizedDescription);

private:
	std::string m_URL;
	std::string m_HTML;
};

class UIButton : public UIView
{
public:
	explicit UIButton(int buttonType) : UIView(CGRectMake(0, 0, 0, 0)), buttonType(buttonType) {}
	int buttonType;
	std::string normalTitle;
	bool clearBackground = false;
	// The touch-up-inside target.
	std::function<void()> action;
	void Tap() { if (action) action(); }
};
