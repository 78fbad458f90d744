/*
 * Implements the view tree and a view's geometry. Position is stored as a center and size as
 * bounds; the frame is computed from both, and bounds and scale are copied on to the layer. Parent
 * and child pointers are always changed together, so the two sides agree.
 */
#include "Platform/UIKit/UIView.h"
#include <algorithm>

static bool s_AnimationsEnabled = true;

UIView::UIView(const CGRect& frame) : UIView(frame, std::make_unique<CALayer>()) {}

UIView::UIView(const CGRect& frame, std::unique_ptr<CALayer> layer) : m_Layer(std::move(layer))
{
	center = CGPointMake(frame.origin.x + frame.size.width * 0.5f, frame.origin.y + frame.size.height * 0.5f);
	SetBounds(CGRectMake(0, 0, frame.size.width, frame.size.height));
}

UIView::~UIView()
{
	// Children are not deleted, only cut loose, so neither the parent nor the children keep a
	// pointer to a dead view.
	RemoveFromSuperview();
	for (UIView* child : m_Subviews)
		child->m_Superview = nullptr;
}

CGRect UIView::GetFrame() const
{
	return CGRectMake(center.x - m_Bounds.size.width * 0.5f, center.y - m_Bounds.size.height * 0.5f, m_Bounds.size.width, m_Bounds.size.height);
}

void UIView::SetFrame(const CGRect& frame)
{
	center = CGPointMake(frame.origin.x + frame.size.width * 0.5f, frame.origin.y + frame.size.height * 0.5f);
	// Keeps the bounds' origin; only the size comes from the frame.
	SetBounds(CGRectMake(m_Bounds.origin.x, m_Bounds.origin.y, frame.size.width, frame.size.height));
}

void UIView::SetBounds(const CGRect& bounds)
{
	m_Bounds = bounds;
	m_Layer->bounds = bounds;
}

void UIView::SetContentScaleFactor(float scale)
{
	m_ContentScale = scale;
	m_Layer->contentsScale = scale;
}

void UIView::AddSubview(UIView* view)
{
	// Leaving the old parent first keeps a view in one list only. Adding it again to the same
	// parent moves it to the end.
	view->RemoveFromSuperview();
	view->m_Superview = this;
	m_Subviews.push_back(view);
}

void UIView::RemoveFromSuperview()
{
	if (!m_Superview)
		return;
	std::vector<UIView*>& siblings = m_Superview->m_Subviews;
	siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
	m_Superview = nullptr;
}

void UIView::BringSubviewToFront(UIView* view)
{
	auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
	if (it == m_Subviews.end())
		return;
	m_Subviews.erase(it);
	// The end of the list is the front.
	m_Subviews.push_back(view);
}

void UIView::SetAnimationsEnabled(bool enabled) { s_AnimationsEnabled = enabled; }
bool UIView::AreAnimationsEnabled() { return s_AnimationsEnabled; }

UIActivityIndicatorView::UIActivityIndicatorView(int style) : UIView(CGRectMake(0, 0, 37, 37)), m_Style(style) {}
