// Plain text in the manager's fonts, text measuring, and a control painted
// into a bitmap of its own. Markup text is in UIRenderMarkup.cpp.
#include "UICommon.h"

#include "UIControl.h"
#include "UIRender.h"

#include <cstring>

namespace ProbeUI {

void CUIRender::DrawText(HDC hdc, CManagerUI* manager, RECT& rc, const char* text, DWORD color,
                         int font, UINT style) {
    if (hdc == nullptr || manager == nullptr || text == nullptr)
        return;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ToColorRef(color));
    HFONT handle = manager->GetFont(font);
    HGDIOBJ old = handle ? SelectObject(hdc, handle) : nullptr;
    ::DrawTextA(hdc, text, -1, &rc, style | DT_NOPREFIX);
    if (old != nullptr)
        SelectObject(hdc, old);
}

SIZE CUIRender::GetTextSize(HDC hdc, CManagerUI* manager, const char* text, int font) {
    SIZE size = {0, 0};
    if (hdc == nullptr || manager == nullptr || text == nullptr)
        return size;
    HFONT handle = manager->GetFont(font);
    HGDIOBJ old = handle ? SelectObject(hdc, handle) : nullptr;
    GetTextExtentPoint32A(hdc, text, static_cast<int>(strlen(text)), &size);
    if (old != nullptr)
        SelectObject(hdc, old);
    return size;
}

// The control paints in window coordinates, so it paints into a bitmap that
// reaches rc's right and bottom; the area under rc is then copied into a
// bottom-up DIB of rc's size.
HBITMAP CUIRender::GenerateBitmap(CManagerUI* manager, CControlUI* control, RECT rc) {
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (manager == nullptr || control == nullptr || width <= 0 || height <= 0)
        return nullptr;
    HDC host = manager->GetHostDC();
    if (host == nullptr)
        return nullptr;
    HDC paintDC = CreateCompatibleDC(host);
    HBITMAP paintBitmap = CreateCompatibleBitmap(host, rc.right, rc.bottom);
    HDC copyDC = CreateCompatibleDC(host);
    DWORD* bits = nullptr;
    HBITMAP result = CreateDib32(width, height, &bits, false);
    if (paintDC && paintBitmap && copyDC && result) {
        HGDIOBJ oldPaint = SelectObject(paintDC, paintBitmap);
        control->Paint(paintDC, rc);
        HGDIOBJ oldCopy = SelectObject(copyDC, result);
        BitBlt(copyDC, 0, 0, width, height, paintDC, rc.left, rc.top, SRCCOPY);
        GdiFlush();
        SelectObject(copyDC, oldCopy);
        SelectObject(paintDC, oldPaint);
    } else if (result != nullptr) {
        DeleteObject(result);
        result = nullptr;
    }
    if (paintBitmap)
        DeleteObject(paintBitmap);
    if (paintDC)
        DeleteDC(paintDC);
    if (copyDC)
        DeleteDC(copyDC);
    return result;
}

}  // namespace ProbeUI
