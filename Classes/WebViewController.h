#pragma once
// A page shown inside the application over the game, with a Close button under it.

#include <string>

#include "Platform/UIKit/UIWebView.h"

class WebViewController : public UIWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    void Load(const std::string& url);
    // The Close button: the page goes and the player runs.
    void Close();

    void WebViewDidFailLoadWithError(UIWebView* view, const std::string& localizedDescription) override;

    UIWebView webView;
    UIButton closeButton;
};

// The page that a failed load shows instead.
std::string WebViewErrorPage(const std::string& localizedDescription);
