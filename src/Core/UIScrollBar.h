// CScrollBarUI: a position within a range, shown as two arrow buttons, a
// thumb whose length follows the visible share, a grip image ("rail")
// centred on the thumb, and a background.
//
// A bar created by a container (EnableScrollBar) has that container as its
// owner: presses scroll the owner through the owner's scroll operations, and
// keys and the wheel go to the owner. A bar without an owner (a "ScrollBar"
// tag in a skin) moves its own position and sends "scroll".
//
// All repetition runs on one manager timer (id 10, 50 ms) from a press until
// the release: a held button or a press on the track repeats its step from
// the sixth tick on; a dragged thumb moves the position at each tick to
// where the last mouse move asked for.
#pragma once

#include "UICommon.h"

#include "UIControl.h"

namespace ProbeUI {

class CContainerUI;

// The scroll bar's repeat timer, among the control's own timer ids.
enum { UIScrollBarTimerId = 10 };

class CScrollBarUI : public CControlUI {
public:
    CScrollBarUI();
    ~CScrollBarUI() override;

    const char* GetClassName() const override;
    // "ScrollBar": this bar.
    void* GetInterface(const char* name) override;
    void SetPos(RECT rc) override;
    // Stores the flag only: the owner's UpdateScrollBars decides the layout.
    void SetVisible(bool visible) override;
    // The owner takes the focus in the bar's place.
    void SetFocus() override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    void Paint(HDC hdc, const RECT& rcPaint) override;

    CContainerUI* GetOwner() const;
    void SetOwner(CContainerUI* owner);
    bool IsHorizontal() const;
    void SetHorizontal(bool horizontal = true);
    int GetScrollRange() const;
    // Never below 0; pulls the position down to it.
    void SetScrollRange(int range);
    int GetScrollPos() const;
    // Clamped to 0..range; sends nothing.
    void SetScrollPos(int pos);
    int GetLineSize() const;
    void SetLineSize(int size);
    bool GetShowButton1() const;
    void SetShowButton1(bool show);
    bool GetShowButton2() const;
    void SetShowButton2(bool show);

    // Buttons and thumb as the last SetPos placed them.
    const RECT& GetButton1Rect() const { return m_button1Rect; }
    const RECT& GetButton2Rect() const { return m_button2Rect; }
    const RECT& GetThumbRect() const { return m_thumbRect; }
    UINT GetButton1State() const { return m_button1State; }
    UINT GetButton2State() const { return m_button2State; }
    UINT GetThumbState() const { return m_thumbState; }

    // Image attribute strings by piece and state; a setter repaints.
    const char* GetButton1NormalImage() const;
    void SetButton1NormalImage(const char* image);
    const char* GetButton1HotImage() const;
    void SetButton1HotImage(const char* image);
    const char* GetButton1PushedImage() const;
    void SetButton1PushedImage(const char* image);
    const char* GetButton1DisabledImage() const;
    void SetButton1DisabledImage(const char* image);
    const char* GetButton2NormalImage() const;
    void SetButton2NormalImage(const char* image);
    const char* GetButton2HotImage() const;
    void SetButton2HotImage(const char* image);
    const char* GetButton2PushedImage() const;
    void SetButton2PushedImage(const char* image);
    const char* GetButton2DisabledImage() const;
    void SetButton2DisabledImage(const char* image);
    const char* GetThumbNormalImage() const;
    void SetThumbNormalImage(const char* image);
    const char* GetThumbHotImage() const;
    void SetThumbHotImage(const char* image);
    const char* GetThumbPushedImage() const;
    void SetThumbPushedImage(const char* image);
    const char* GetThumbDisabledImage() const;
    void SetThumbDisabledImage(const char* image);
    const char* GetRailNormalImage() const;
    void SetRailNormalImage(const char* image);
    const char* GetRailHotImage() const;
    void SetRailHotImage(const char* image);
    const char* GetRailPushedImage() const;
    void SetRailPushedImage(const char* image);
    const char* GetRailDisabledImage() const;
    void SetRailDisabledImage(const char* image);
    const char* GetBkNormalImage() const;
    void SetBkNormalImage(const char* image);
    const char* GetBkHotImage() const;
    void SetBkHotImage(const char* image);
    const char* GetBkPushedImage() const;
    void SetBkPushedImage(const char* image);
    const char* GetBkDisabledImage() const;
    void SetBkDisabledImage(const char* image);

    void PaintBk(HDC hdc);
    void PaintButton1(HDC hdc);
    void PaintButton2(HDC hdc);
    void PaintThumb(HDC hdc);
    void PaintRail(HDC hdc);

private:
    void ResetWhenDisabled() override;
    // The five painted pieces and four states of the image table.
    enum Part { PartButton1, PartButton2, PartThumb, PartRail, PartBk, PartCount };
    enum ImageState { ImageNormal, ImageHot, ImagePushed, ImageDisabled, ImageStateCount };

    void SetImage(Part part, ImageState state, const char* image);
    // The first state image that draws, else the normal one; false when
    // none drew. rc: the piece's area (null for the whole bar).
    bool PaintPart(HDC hdc, Part part, UINT& state, const RECT* rc);
    int Thickness() const;
    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();
    void NotifyScroll();

    bool m_horizontal;
    int m_range;
    int m_scrollPos;
    int m_lineSize;
    CContainerUI* m_owner;
    POINT m_lastMousePos;
    int m_lastScrollPos;
    int m_lastScrollOffset;
    int m_scrollRepeatDelay;
    bool m_showButton1;
    RECT m_button1Rect;
    UINT m_button1State;
    bool m_showButton2;
    RECT m_button2Rect;
    UINT m_button2State;
    RECT m_thumbRect;
    // The background follows the thumb's state.
    UINT m_thumbState;
    // How far the thumb can travel along the track, for drags.
    int m_thumbTravel;
    CUIString m_images[PartCount][ImageStateCount];
    // Scratch text for the "dest" of the piece being drawn.
    CUIString m_imageModify;
};

}  // namespace ProbeUI
