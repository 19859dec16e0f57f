// Image attribute strings: "name", or key='value' pairs such as
// "file='img\bar.png' source='0,0,10,10' corner='3,3,3,3' fade='128'".
//
// The parser walks the pairs once and keeps one state (name, type, dest,
// source, corner, mask, fade, hole, tiling). Keys only change the state,
// except "file", "res" and "restype": when an image has been begun they draw
// it before they change the state, so one string may draw several images.
// The caller draws what is pending after the last string; a control passes a
// second string (the modifier) through the same state so its keys override
// the first's. Anything malformed ends the list quietly: the state as far as
// it got is what draws.
#include "UICommon.h"

#include "UIRender.h"

#include "UIAttributeValue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// Attribute numbers beyond this are cut to it, so offsets added to a
// control's rectangle cannot overflow.
const long kMaxAttributeNumber = 1 << 24;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

long Clamped(long value) {
    return std::max(-kMaxAttributeNumber, std::min(kMaxAttributeNumber, value));
}

RECT ReadRect(const char* text) {
    const RECT rc = UIAttr::Rect(text);
    return RECT{Clamped(rc.left), Clamped(rc.top), Clamped(rc.right), Clamped(rc.bottom)};
}

void ApplyPair(const CUIString& key, const CUIString& value, const RECT& rcItem,
               TUIImageAttributes& state, int& begun, CUIRender::ImageDrawProc draw,
               void* context) {
    bool drawsPending = key == "file" || key == "res" || key == "restype";
    if (drawsPending && begun > 0 && draw != nullptr)
        draw(state, context);
    if (key == "file") {
        state.name = value;
        ++begun;
    } else if (key == "res") {
        state.name = value;
    } else if (key == "restype") {
        state.type = value;
        ++begun;
    } else if (key == "dest") {
        RECT r = ReadRect(value);
        state.dest.left = rcItem.left + r.left;
        state.dest.top = rcItem.top + r.top;
        state.dest.right = std::min(rcItem.left + r.right, rcItem.right);
        state.dest.bottom = std::min(rcItem.top + r.bottom, rcItem.bottom);
    } else if (key == "source") {
        state.source = ReadRect(value);
    } else if (key == "corner") {
        state.corner = ReadRect(value);
    } else if (key == "mask") {
        const char* digits = value.GetData();
        if (*digits == '#')
            ++digits;
        state.mask = strtoul(digits, nullptr, 16);
    } else if (key == "fade") {
        long fade = 0;
        UIAttr::Numbers(value.GetData(), &fade, 1);
        state.fade = static_cast<BYTE>(std::max(0L, std::min(255L, fade)));
    } else if (key == "hole") {
        state.hole = value == "true";
    } else if (key == "xtiled") {
        state.xtiled = value == "true";
    } else if (key == "ytiled") {
        state.ytiled = value == "true";
    }
}

struct TDrawTarget {
    HDC hdc;
    CManagerUI* manager;
    const RECT* item;
    const RECT* paint;
    bool anyDrawn;
};

bool DrawPending(const TUIImageAttributes& state, void* context) {
    TDrawTarget* t = static_cast<TDrawTarget*>(context);
    const bool drawn = CUIRender::DrawImageByName(
        t->hdc, t->manager, *t->item, *t->paint, state.name,
        state.type.IsEmpty() ? nullptr : state.type.GetData(), state.dest, state.source,
        state.corner, state.mask, state.fade, state.hole, state.xtiled, state.ytiled);
    t->anyDrawn = t->anyDrawn || drawn;
    return drawn;
}

}  // namespace

void CUIRender::InitImageAttributes(TUIImageAttributes& state, const char* image,
                                    const RECT& rcItem) {
    state.name = image;
    state.type.Empty();
    state.dest = rcItem;
    state.source = RECT{0, 0, 0, 0};
    state.corner = RECT{0, 0, 0, 0};
    state.mask = 0;
    state.fade = 255;
    state.hole = false;
    state.xtiled = false;
    state.ytiled = false;
}

const char* CUIRender::ParseImageAttributes(const char* text, const RECT& rcItem,
                                            TUIImageAttributes& state, ImageDrawProc draw,
                                            void* context) {
    if (text == nullptr)
        return nullptr;
    int begun = 0;
    CUIString key, value;
    const char* p = text;
    while (*p != '\0') {
        const char* pair = p;
        while (IsSpace(*p)) ++p;
        const char* keyStart = p;
        while (*p != '\0' && *p != '=' && !IsSpace(*p)) ++p;
        key.Assign(keyStart, static_cast<int>(p - keyStart));
        while (IsSpace(*p)) ++p;
        if (*p != '=')
            return pair;
        ++p;
        while (IsSpace(*p)) ++p;
        if (*p != '\'')
            return pair;
        const char* valueStart = ++p;
        // Quotes and the delimiters above are below 0x40, so a trail byte of
        // a double-byte character is never taken for one.
        while (*p != '\0' && *p != '\'') ++p;
        if (*p != '\'')
            return pair;
        value.Assign(valueStart, static_cast<int>(p - valueStart));
        ++p;
        if (!value.IsEmpty())
            ApplyPair(key, value, rcItem, state, begun, draw, context);
        if (*p != ' ')
            return p;
        ++p;
    }
    return p;
}

bool CUIRender::DrawImageString(HDC hdc, CManagerUI* manager, const RECT& rcItem,
                                const RECT& rcPaint, const char* image, const char* modify) {
    if (hdc == nullptr || manager == nullptr)
        return false;
    TDrawTarget target = {hdc, manager, &rcItem, &rcPaint, false};
    TUIImageAttributes state;
    InitImageAttributes(state, image, rcItem);
    ParseImageAttributes(image, rcItem, state, DrawPending, &target);
    ParseImageAttributes(modify, rcItem, state, DrawPending, &target);
    DrawPending(state, &target);
    // A string of several images fails only when none of them could be
    // drawn: callers empty a failed string, and one missing file must not
    // take the good images of the same string with it.
    return target.anyDrawn;
}

bool CUIRender::DrawImageByName(HDC hdc, CManagerUI* manager, const RECT& rcItem,
                                const RECT& rcPaint, const char* name, const char* type,
                                RECT rcDest, RECT rcSource, RECT rcCorner, DWORD mask, BYTE fade,
                                bool hole, bool xtiled, bool ytiled) {
    if (hdc == nullptr || manager == nullptr || name == nullptr || *name == '\0')
        return false;
    TUIImage* image = manager->GetOrLoadImage(name, (type && *type) ? type : nullptr, mask);
    if (image == nullptr)
        return false;
    if (rcSource.left == 0 && rcSource.top == 0 && rcSource.right == 0 && rcSource.bottom == 0) {
        rcSource.right = image->width;
        rcSource.bottom = image->height;
    }
    rcSource.right = std::min<LONG>(rcSource.right, image->width);
    rcSource.bottom = std::min<LONG>(rcSource.bottom, image->height);
    RECT unused;
    if (!IntersectRect(&unused, &rcDest, &rcItem) || !IntersectRect(&unused, &rcDest, &rcPaint))
        return true;
    DrawImage(hdc, image->bitmap, rcDest, rcPaint, rcSource, rcCorner, image->hasAlpha, fade, hole,
              xtiled, ytiled);
    return true;
}

}  // namespace ProbeUI
