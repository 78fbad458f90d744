/*
 * Declares the base view with its layer, geometry, touch handlers and place in the view tree, plus
 * two small views built on it. Setters exist where a change must also reach the layer or the tree;
 * the remaining properties are plain fields that code reads and writes directly.
 */
#pragma once
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UITouch.h"
#include <memory>
#include <string>
#include <vector>

class UIView
{
public:
	explicit UIView(const CGRect& frame);
	virtual ~UIView();

	CALayer* GetLayer() const { return m_Layer.get(); }

	CGRect GetBounds() const { return m_Bounds; }
	void SetBounds(const CGRect& bounds);
	// The middle of the frame. Writing it moves the view without touching bounds or layer.
	CGPoint center;
	CGAffineTransform transform;
	float GetContentScaleFactor() const { return m_ContentScale; }
	void SetContentScaleFactor(float scale);
	bool hidden = false;
	UIColor backgroundColor;   // clear by default
	// The frame from the center and the bounds' size (no transform applied).
	CGRect GetFrame() const;
	void SetFrame(const CGRect& frame);
	bool multipleTouchEnabled = false;
	bool exclusiveTouch = false;
	unsigned autoresizingMask = 0;
	bool autoresizesSubviews = false;

	void AddSubview(UIView* view);
	void RemoveFromSuperview();
	void BringSubviewToFront(UIView* view);
	UIView* GetSuperview() const { return m_Superview; }
	// This is the live list, back to front. Adding, removing or reordering children while looping
	// over it invalidates the iterators, so loop over a copy in that case.
	const std::vector<UIView*>& GetSubviews() const { return m_Subviews; }

	// The handlers do nothing by default; a view overrides those it needs.
	virtual void TouchesBegan(const UITouchSet& touches, UIEvent* event) {}
	virtual void TouchesMoved(const UITouchSet& touches, UIEvent* event) {}
	virtual void TouchesEnded(const UITouchSet& touches, UIEvent* event) {}
	virtual void TouchesCancelled(const UITouchSet& touches, UIEvent* event) {}

	static void SetAnimationsEnabled(bool enabled);
	static bool AreAnimationsEnabled();

protected:
	// Subclasses that draw through another kind of layer make it here.
	explicit UIView(const CGRect& frame, std::unique_ptr<CALayer> layer);

private:
	// Owned by the view and must not be null, as SetBounds writes through it during construction.
	std::unique_ptr<CALayer> m_Layer;
	CGRect m_Bounds;
	float m_ContentScale = 1.0f;
	// Neither the parent nor the children are owned; whoever created a view must also destroy it.
	UIView* m_Superview = nullptr;
	std::vector<UIView*> m_Subviews;
};

class UIImageView : public UIView
{
public:
	explicit UIImageView(const CGRect& frame) : UIView(frame) {}
	std::string imageName;
};

class UIActivityIndicatorView : public UIView
{
public:
	explicit UIActivityIndicatorView(int style);
	int GetStyle() const { return m_Style; }
	void StartAnimating() { m_Animating = true; }
	void StopAnimating() { m_Animating = false; }
	bool IsAnimating() const { return m_Animating; }

private:
	int m_Style;
	bool m_Animating = false;
};
