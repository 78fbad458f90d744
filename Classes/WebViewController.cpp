/*
 * Puts a web view and a button straight into the key window and takes both out again on Close,
 * which also hides the status bar and resumes the player. A failed load feeds generated HTML back
 * into the same view, so the error appears where the page would have been.
 */
#include "Classes/WebViewController.h"

#include "Classes/iPhoneShell.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"

std::string WebViewErrorPage(const std::string& localizedDescription)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + localizedDescription + "</font></center></html>";
}

// The page covers y 16 to 448 and the button 448 to 480, so together they fill a 320 by 480 screen
// below a 16-point strip.
WebViewController::WebViewController() : webView(CGRectMake(0, 16, 320, 432)), closeButton(1)
{
    webView.whiteBackground = true;
    webView.scalesPageToFit = true;
    webView.delegate = this;
    closeButton.SetFrame(CGRectMake(0, 448, 320, 32));
    closeButton.normalTitle = "Close";
    closeButton.clearBackground = true;
    closeButton.action = [this] { Close(); };
}

WebViewController::~WebViewController()
{
    // Both views are members and die right after this body, so they stop calling back and leave
    // the window first.
    webView.delegate = nullptr;
    webView.RemoveFromSuperview();
    closeButton.RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    UIApplication& application = UIApplication::SharedApplication();
    // Without a key window the request still loads, but nothing is put on screen.
    if (UIWindow* window = application.keyWindow)
    {
        window->AddSubview(&webView);
        window->AddSubview(&closeButton);
    }
    application.statusBarHidden = false;
    webView.LoadRequest(url);
}

void WebViewController::Close()
{
    webView.RemoveFromSuperview();
    closeButton.RemoveFromSuperview();
    UIApplication::SharedApplication().statusBarHidden = true;
    iPhonePlayerPause(false);
}

void WebViewController::WebViewDidFailLoadWithError(UIWebView* view, const std::string& localizedDescription)
{
    view->LoadHTMLString(WebViewErrorPage(localizedDescription), "");
}
