// The windowless rich edit and its text host, on the system's text services
// ("msftedit.dll", under Wine its windowless riched20) in a real window
// under Xvfb: units, host answers, text in the system code page, keys and
// the "return" notification, the wheel, scroll bars, drawing into a DIB,
// the skin tag, a control without text services, a control deleted by its
// own handler, and the faults a user saw: the modify flag, a password shown
// in clear, word wrap at run time and a megabyte pasted on one line.
#include "UICommon.h"

#include "UIBuilder.h"
#include "UIContainer.h"
#include "UIManager.h"
#include "UIRichEdit.h"
#include "UIRichEditHost.h"
#include "UIScrollBar.h"

#include "../core/LayoutTestSupport.h"
#include "ControlTestSupport.h"
#include "DibCanvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace ProbeUI;
using layouttest::HostWindow;
using layouttest::NotifyRecorder;

namespace {

// A window whose root container holds one rich edit filling it. The
// attributes are set before the tree is bound, as the skin builder does.
class RichWindow {
public:
    explicit RichWindow(std::initializer_list<std::pair<const char*, const char*>> attributes = {})
        : host(320, 200) {
        root = new CContainerUI;
        edit = new CRichEditUI;
        for (const auto& a : attributes) edit->SetAttribute(a.first, a.second);
        root->Add(edit);
        host.Manager().SetRootControl(root);
        host.Paint();
    }

    void Focus() {
        host.Manager().SetFocus(edit);
        ASSERT_TRUE(edit->IsFocused());
    }
    // A key as the window gets it: the key down, then its character.
    void Key(WPARAM vk, WPARAM ch) {
        host.Send(WM_KEYDOWN, vk, 1);
        if (ch != 0)
            host.Send(WM_CHAR, ch, 1);
        host.Send(WM_KEYUP, vk, 0xC0000001);
    }
    void Pump() {
        host.Pump();
        host.Paint();
    }

    HostWindow host;
    CContainerUI* root;
    CRichEditUI* edit;
};

// Holds Ctrl down in this thread's key state for its life.
class CtrlDown {
public:
    CtrlDown() {
        ::GetKeyboardState(m_saved);
        BYTE keys[256];
        memcpy(keys, m_saved, sizeof(keys));
        keys[VK_CONTROL] |= 0x80;
        keys[VK_LCONTROL] |= 0x80;
        ::SetKeyboardState(keys);
    }
    ~CtrlDown() { ::SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

std::string Text(const CUIString& s) {
    return std::string(s.GetData());
}

// Puts a UTF-16 text on the clipboard.
bool SetClipboardText(HWND owner, const std::wstring& text) {
    if (!::OpenClipboard(owner))
        return false;
    ::EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool done = false;
    if (block != NULL) {
        memcpy(::GlobalLock(block), text.c_str(), bytes);
        ::GlobalUnlock(block);
        done = ::SetClipboardData(CF_UNICODETEXT, block) != NULL;
        if (!done)
            ::GlobalFree(block);
    }
    ::CloseClipboard();
    return done;
}

// What the window shows: its client area read back from the window's DC
// after a full paint.
std::unique_ptr<dibfix::DibCanvas> WindowPixels(HostWindow& host, int width, int height) {
    // The caret blinks on a timer of its own: it is no part of what is shown
    // for comparison.
    ::DestroyCaret();
    host.Paint();
    auto canvas = std::make_unique<dibfix::DibCanvas>(width, height, 0xFF808080);
    HDC dc = ::GetDC(host.Hwnd());
    ::BitBlt(canvas->dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(host.Hwnd(), dc);
    ::GdiFlush();
    return canvas;
}

int DifferingPixels(const dibfix::DibCanvas& a, const dibfix::DibCanvas& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.Rgb(x, y) != b.Rgb(x, y))
                ++count;
    return count;
}

std::string ManyLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r";
    return text;
}

}  // namespace

// ---------------------------------------------------------------- the host

TEST(RichEditUnits, TwipsAndHimetric) {
    struct {
        LONG height;
        int dpi;
        LONG twips;
    } twips[] = {{-12, 96, 180},  {-15, 120, 180}, {-13, 96, 195},
                 {-11, 120, 132}, {12, 96, -180},  {-12, 0, 180}};
    for (const auto& c : twips)
        EXPECT_EQ(c.twips, RichTwipsFromHeight(c.height, c.dpi)) << c.height << " at " << c.dpi;
    EXPECT_EQ(5292, HimetricFromPixels(200, 96));  // 5291.67 rounds up
    EXPECT_EQ(4233, HimetricFromPixels(200, 120));
    EXPECT_EQ(0, HimetricFromPixels(0, 96));
    EXPECT_EQ(static_cast<COLORREF>(0x00CCBBAA), RichColorRef(0x11AABBCC));
}

TEST(RichEditHost, TextServicesLoadAndAnswer) {
    RichWindow w;
    CTxtWinHost* host = w.edit->GetHost();
    ASSERT_NE(nullptr, host) << "no windowless text services from msftedit.dll";
    ASSERT_NE(nullptr, host->GetTextServices());

    // QueryInterface: the host and IUnknown, never the text services.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, host->QueryInterface(IID_ITextServices, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_OK, host->QueryInterface(IID_ITextHost, &out));
    EXPECT_EQ(static_cast<ITextHost*>(host), out);
    EXPECT_EQ(1u, host->Release());
    EXPECT_EQ(E_POINTER, host->QueryInterface(IID_IUnknown, nullptr));

    // The rich edit asks for a transparent background.
    TXTBACKSTYLE style = TXTBACK_OPAQUE;
    EXPECT_EQ(S_OK, host->TxGetBackStyle(&style));
    EXPECT_EQ(TXTBACK_TRANSPARENT, style);
    host->SetTransparent(false);
    host->TxGetBackStyle(&style);
    EXPECT_EQ(TXTBACK_OPAQUE, style);
    host->SetTransparent(true);
    host->TxGetBackStyle(&style);
    EXPECT_EQ(TXTBACK_TRANSPARENT, style);

    // Limits below 1 mean the default.
    DWORD length = 0;
    for (LONG limit : {0L, -5L}) {
        host->LimitText(limit);
        EXPECT_EQ(S_OK, host->TxGetMaxLength(&length));
        EXPECT_EQ(32767u, length) << limit;
    }
    host->LimitText(10);
    host->TxGetMaxLength(&length);
    EXPECT_EQ(10u, length);

    // The client rectangle in HIMETRIC, at the window's own resolution.
    const RECT rc = {10, 20, 210, 120};
    host->SetClientRect(rc);
    SIZEL extent = {0, 0};
    EXPECT_EQ(S_OK, host->TxGetExtent(&extent));
    EXPECT_EQ(HimetricFromPixels(200, host->Dpi(LOGPIXELSX)), extent.cx);
    EXPECT_EQ(HimetricFromPixels(100, host->Dpi(LOGPIXELSY)), extent.cy);
    RECT client = {};
    host->TxGetClientRect(&client);
    EXPECT_EQ(20, client.top);
    EXPECT_EQ(210, client.right);
}

TEST(RichEditHost, FormatsAndPropertyBits) {
    RichWindow w({{"font", "0"}, {"textcolor", "#FF112233"}, {"password", "true"}});
    CTxtWinHost* host = w.edit->GetHost();
    ASSERT_NE(nullptr, host);

    // The character format from the manager's default font and the colour.
    const CHARFORMATW* cf = nullptr;
    ASSERT_EQ(S_OK, host->TxGetCharFormat(&cf));
    EXPECT_EQ(sizeof(CHARFORMAT2W), cf->cbSize);
    EXPECT_EQ(static_cast<DWORD>(0xF8000007), cf->dwMask);
    EXPECT_EQ(static_cast<COLORREF>(0x00332211), cf->crTextColor);
    LOGFONTA lf;
    ASSERT_EQ(static_cast<int>(sizeof(lf)),
              ::GetObjectA(w.host.Manager().GetFont(0), sizeof(lf), &lf));
    EXPECT_EQ(RichTwipsFromHeight(lf.lfHeight, host->Dpi(LOGPIXELSY)), cf->yHeight);
    EXPECT_GT(cf->yHeight, 0);

    const PARAFORMAT* pf = nullptr;
    ASSERT_EQ(S_OK, host->TxGetParaFormat(&pf));
    EXPECT_EQ(sizeof(PARAFORMAT2), pf->cbSize);
    EXPECT_EQ(PFA_LEFT, pf->wAlignment);
    EXPECT_EQ(1, pf->cTabCount);
    EXPECT_EQ(720, pf->rgxTabs[0]);

    // Creation style: multi-line, rich, password, no ES_NOHIDESEL, wrapped.
    DWORD bits = 0;
    host->TxGetPropertyBits(0xFFFFFFFF, &bits);
    EXPECT_EQ(static_cast<DWORD>(TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_USEPASSWORD |
                                 TXTBIT_HIDESELECTION | TXTBIT_WORDWRAP),
              bits);
    host->TxGetPropertyBits(TXTBIT_MULTILINE | TXTBIT_READONLY, &bits);
    EXPECT_EQ(static_cast<DWORD>(TXTBIT_MULTILINE), bits);
    host->SetReadOnly(true);
    host->TxGetPropertyBits(TXTBIT_READONLY, &bits);
    EXPECT_EQ(static_cast<DWORD>(TXTBIT_READONLY), bits);
    EXPECT_TRUE(host->IsReadOnly());

    // A password edit masks with '*' until told otherwise; the character
    // crosses as a whole WCHAR.
    EXPECT_EQ(L'*', host->SetPasswordChar(0x25CF));
    EXPECT_EQ(0x25CF, host->SetPasswordChar(L'*'));
    WCHAR ch[2] = {0x1234, 0x1234};
    host->TxGetPasswordChar(reinterpret_cast<TCHAR*>(ch));
    EXPECT_EQ(L'*', ch[0]);

    // Disabling gives the automatic, disabled colour; enabling gives the
    // control's own colour back.
    host->SetDisabled(true);
    EXPECT_EQ(static_cast<DWORD>(CFE_AUTOCOLOR | CFE_DISABLED),
              host->GetCharFormat().dwEffects & (CFE_AUTOCOLOR | CFE_DISABLED));
    host->SetDisabled(false);
    EXPECT_EQ(0u, host->GetCharFormat().dwEffects & (CFE_AUTOCOLOR | CFE_DISABLED));
    EXPECT_EQ(static_cast<COLORREF>(0x00332211), host->GetCharFormat().crTextColor);

    EXPECT_EQ(0, host->SetSelBarWidth(5));
    EXPECT_NE(0u, host->GetStyle() & ES_SELECTIONBAR);
    EXPECT_EQ(5, host->SetSelBarWidth(0));
    EXPECT_EQ(0u, host->GetStyle() & ES_SELECTIONBAR);
}

TEST(RichEditHost, ScrollRangeIsTheSurplusOverTheView) {
    RichWindow w({{"vscrollbar", "true"}});
    CTxtWinHost* host = w.edit->GetHost();
    CScrollBarUI* bar = w.edit->GetVerticalScrollBar();
    ASSERT_NE(nullptr, host);
    ASSERT_NE(nullptr, bar);
    const RECT client = host->GetControlRect();
    const int height = client.bottom - client.top;
    ASSERT_GT(height, 0);

    host->TxSetScrollRange(SB_VERT, 0, height + 40, TRUE);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(40, bar->GetScrollRange());
    host->TxSetScrollPos(SB_VERT, 25, TRUE);
    EXPECT_EQ(25, bar->GetScrollPos());
    host->TxSetScrollRange(SB_VERT, 0, height, TRUE);
    EXPECT_FALSE(bar->IsVisible());
    host->TxShowScrollBar(SB_VERT, TRUE);
    EXPECT_TRUE(bar->IsVisible());
    host->TxEnableScrollBar(SB_VERT, ESB_DISABLE_BOTH);
    EXPECT_FALSE(bar->IsVisible());
    // No horizontal bar was asked for: the host leaves it absent.
    host->TxShowScrollBar(SB_HORZ, TRUE);
    EXPECT_EQ(nullptr, w.edit->GetHorizontalScrollBar());
}

// ------------------------------------------------------------- the control

TEST(RichEdit, TextCrossesInTheSystemCodePage) {
    RichWindow w({{"text", "start"}});
    EXPECT_EQ("start", Text(w.edit->GetText()));

    // Chinese text in the system code page (936 under the test launcher).
    const std::string chinese = "\xD6\xD0\xCE\xC4";  // two characters in GBK
    w.edit->SetText((chinese + " ab\rcd").c_str());
    EXPECT_EQ(chinese + " ab\rcd", Text(w.edit->GetText()));
    EXPECT_EQ(8, w.edit->GetTextLength());
    EXPECT_EQ(2, w.edit->GetLineCount());
    EXPECT_EQ(chinese, Text(w.edit->GetTextRange(0, 2)));
    EXPECT_EQ("cd", Text(w.edit->GetTextRange(6, -1)));
    EXPECT_EQ(chinese + " ", Text(w.edit->GetLine(0, 3)));
    EXPECT_EQ("c", Text(w.edit->GetLine(1, 1)));
    EXPECT_EQ(6, w.edit->LineIndex(1));
    EXPECT_EQ(1, w.edit->LineFromChar(7));

    w.edit->SetSel(0, 2);
    EXPECT_EQ(chinese, Text(w.edit->GetSelText()));
    w.edit->ReplaceSel("xy", true);
    EXPECT_EQ("xy ab\rcd", Text(w.edit->GetText()));
    EXPECT_TRUE(w.edit->Undo());
    EXPECT_EQ(chinese + " ab\rcd", Text(w.edit->GetText()));
    w.edit->AppendText("!");
    w.edit->InsertText(0, ">");
    EXPECT_EQ(">" + chinese + " ab\rcd!", Text(w.edit->GetText()));

    // Bad ranges and sizes answer an empty text.
    struct {
        long start, end;
    } bad[] = {{5, 2}, {-1, 3}, {3, 3}, {100, -1}};
    for (const auto& r : bad)
        EXPECT_EQ("", Text(w.edit->GetTextRange(r.start, r.end))) << r.start << ".." << r.end;
    EXPECT_EQ(">" + chinese + " ab\rcd!", Text(w.edit->GetTextRange(0, 1000000)));
    EXPECT_EQ("", Text(w.edit->GetLine(0, 0)));
    EXPECT_EQ("", Text(w.edit->GetLine(0, -4)));
    EXPECT_EQ("", Text(w.edit->GetLine(7, 5)));
    w.edit->ReplaceSel(nullptr, false);
    w.edit->SetText(nullptr);
    EXPECT_EQ("", Text(w.edit->GetText()));

    // The limit holds typed and replaced text.
    w.edit->SetLimitText(3);
    w.edit->SetText("abcdef");
    EXPECT_EQ(3, w.edit->GetTextLength());
    w.edit->SetText("");
    w.Focus();
    for (char ch : std::string("wxyz"))
        w.Key(static_cast<WPARAM>(ch - 32), static_cast<WPARAM>(ch));
    EXPECT_EQ("wxy", Text(w.edit->GetText()));
}

TEST(RichEdit, ZoomBoundsAndEventMask) {
    RichWindow w;
    EXPECT_FALSE(w.edit->SetZoom(65, 1));
    EXPECT_FALSE(w.edit->SetZoom(1, -1));
    int num = 0, den = 0;
    EXPECT_TRUE(w.edit->GetZoom(num, den));
    EXPECT_EQ(0, num);
    EXPECT_TRUE(w.edit->SetZoom(64, 64));
    EXPECT_TRUE(w.edit->SetZoom(3, 2));
    w.edit->GetZoom(num, den);
    EXPECT_EQ(3, num);
    EXPECT_EQ(2, den);
    EXPECT_TRUE(w.edit->SetZoomOff());

    w.edit->SetEventMask(ENM_CHANGE);
    w.edit->EnableDropAndLinkEvents(true);
    EXPECT_EQ(static_cast<DWORD>(ENM_CHANGE | ENM_DROPFILES | ENM_LINK), w.edit->GetEventMask());
    w.edit->EnableDropAndLinkEvents(false);
    EXPECT_EQ(static_cast<DWORD>(ENM_CHANGE), w.edit->GetEventMask());
}

TEST(RichEdit, ReturnKeysAndTheReturnNotification) {
    struct {
        const char* wantReturn;
        const char* wantCtrlReturn;
        bool ctrl;
        bool notified;
    } cases[] = {
        {"true", "true", false, false},  {"false", "true", false, true},
        {"true", "true", true, false},   {"true", "false", true, true},
        {"true", "false", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("wantreturn ") + c.wantReturn + ", wantctrlreturn " +
                     c.wantCtrlReturn + (c.ctrl ? ", Ctrl" : ""));
        RichWindow w({{"wantreturn", c.wantReturn}, {"wantctrlreturn", c.wantCtrlReturn}});
        NotifyRecorder returns("return");
        w.host.Manager().AddNotifyListener(&returns);
        w.Focus();
        w.Key('A', 'a');
        {
            CtrlDown* ctrl = c.ctrl ? new CtrlDown : nullptr;
            w.Key(VK_RETURN, c.ctrl ? 0 : '\r');
            delete ctrl;
        }
        w.Key('B', 'b');
        EXPECT_EQ(c.notified ? 1u : 0u, returns.m_seen.size());
        if (!returns.m_seen.empty()) {
            EXPECT_EQ(w.edit, returns.m_seen[0].sender);
        }
        EXPECT_EQ(c.notified ? "ab" : "a\rb", Text(w.edit->GetText()));
        w.host.Manager().RemoveNotifyListener(&returns);
    }
}

TEST(RichEdit, KeysNeedTheFocusAndClicksGiveIt) {
    RichWindow w({{"text", "abc"}});
    w.host.Manager().SetFocus(nullptr);
    ASSERT_FALSE(w.edit->IsFocused());
    w.Key('X', 'x');
    EXPECT_EQ("abc", Text(w.edit->GetText()));

    // A click in the text focuses the control and places the caret there.
    w.host.Click(2, 5);
    EXPECT_TRUE(w.edit->IsFocused());
    w.Key('X', 'x');
    EXPECT_EQ("xabc", Text(w.edit->GetText()));

    // Read only: the text services refuse typing.
    w.edit->SetReadOnly(true);
    w.Key('Y', 'y');
    EXPECT_EQ("xabc", Text(w.edit->GetText()));

    // The manager leaves Tab to a focused rich edit that wants it.
    IWantTabUI* wantTab = static_cast<IWantTabUI*>(w.edit->GetInterface("WantTab"));
    ASSERT_NE(nullptr, wantTab);
    EXPECT_TRUE(wantTab->IsWantTab());
    EXPECT_EQ(w.edit, w.edit->GetInterface("RichEdit"));
    EXPECT_EQ(nullptr, w.edit->GetInterface("Richedit"));
}

TEST(RichEdit, WheelScrollsWithoutCtrlAndZoomsWithIt) {
    RichWindow w({{"vscrollbar", "true"}});
    w.edit->SetText(ManyLines(60).c_str());
    w.Pump();
    CScrollBarUI* bar = w.edit->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_GT(bar->GetScrollRange(), 0);
    EXPECT_EQ(0, bar->GetScrollPos());

    POINT screen = {50, 50};
    ::ClientToScreen(w.host.Hwnd(), &screen);
    const LPARAM at = MAKELPARAM(screen.x, screen.y);
    w.host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at);
    w.Pump();
    EXPECT_GT(bar->GetScrollPos(), 0);
    int num = 0, den = 0;
    w.edit->GetZoom(num, den);
    EXPECT_EQ(0, num);

    const int pos = bar->GetScrollPos();
    {
        CtrlDown ctrl;
        w.host.Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), at);
    }
    w.edit->GetZoom(num, den);
    EXPECT_TRUE(num != 0 && den != 0 && num > den) << num << "/" << den;
    EXPECT_EQ(pos, bar->GetScrollPos());

    // The scroll operations move the text services and the bar together.
    w.edit->ScrollToTop();
    EXPECT_EQ(0, bar->GetScrollPos());
    w.edit->ScrollToBottom();
    EXPECT_EQ(bar->GetScrollRange(), bar->GetScrollPos());
    w.edit->SetScrollPos(SIZE{0, 20});
    EXPECT_EQ(20, bar->GetScrollPos());
}

TEST(RichEdit, VerticalBarFollowsTheText) {
    RichWindow w({{"vscrollbar", "true"}});
    CScrollBarUI* bar = w.edit->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    w.edit->SetText("short");
    w.Pump();
    EXPECT_FALSE(bar->IsVisible());

    w.edit->SetText(ManyLines(40).c_str());
    w.Pump();
    EXPECT_TRUE(bar->IsVisible());
    // The bar takes its place at the right; the text gives way to it.
    EXPECT_EQ(w.edit->GetPos().right, bar->GetPos().right);
    EXPECT_EQ(bar->GetPos().left, w.edit->GetHost()->GetControlRect().right);

    w.edit->SetText("short again");
    w.Pump();
    w.Pump();
    EXPECT_FALSE(bar->IsVisible());
}

TEST(RichEdit, DrawsTheTextIntoTheGivenDC) {
    RichWindow w({{"textcolor", "#FFFF0000"}, {"text", "WWWW MMMM"}});
    dibfix::DibCanvas canvas(320, 200, 0xFFFFFFFF);
    const RECT all = {0, 0, 320, 200};
    w.edit->Paint(canvas.dc(), all);
    ::GdiFlush();
    int red = 0, other = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t c = canvas.Rgb(x, y);
            if (c == 0xFFFFFF)
                continue;
            if (dibfix::Red(c) > 128 && dibfix::Green(c) < 100 && dibfix::Blue(c) < 100)
                ++red;
            else
                ++other;
        }
    }
    EXPECT_GT(red, 20);

    // A colour, font or password change reaches the text already there.
    auto inkOf = [&](uint32_t* redInk) {
        dibfix::DibCanvas again(320, 200, 0xFFFFFFFF);
        w.edit->Paint(again.dc(), all);
        ::GdiFlush();
        int ink = 0;
        *redInk = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 300; ++x) {
                const uint32_t c = again.Rgb(x, y);
                if (c == 0xFFFFFF)
                    continue;
                ++ink;
                if (dibfix::Red(c) > 128 && dibfix::Green(c) < 100)
                    ++*redInk;
            }
        }
        return ink;
    };
    uint32_t redInk = 0;
    const int plain = inkOf(&redInk);
    EXPECT_GT(static_cast<int>(redInk), 20);
    w.edit->SetTextColor(0xFF0000FF);
    EXPECT_GT(inkOf(&redInk), 20);
    EXPECT_EQ(0u, redInk);
    w.edit->SetFont("Face", 30, true, false, false);
    EXPECT_GT(inkOf(&redInk), plain * 2);
    CHARFORMAT2 cf = {};
    w.edit->GetDefaultCharFormat(cf);
    EXPECT_EQ(RichTwipsFromHeight(-30, w.edit->GetHost()->Dpi(LOGPIXELSY)), cf.yHeight);
    EXPECT_NE(0u, cf.dwEffects & CFE_BOLD);
    const int big = inkOf(&redInk);
    w.edit->GetHost()->SetPasswordChar(L'*');
    EXPECT_LT(inkOf(&redInk), big);
    w.edit->GetHost()->SetPasswordChar(0);
    EXPECT_EQ(big, inkOf(&redInk));

    // Nothing is drawn when the paint rectangle misses the control.
    dibfix::DibCanvas blank(320, 200, 0xFFFFFFFF);
    const RECT outside = {400, 400, 500, 500};
    w.edit->Paint(blank.dc(), outside);
    ::GdiFlush();
    EXPECT_EQ(0xFFFFFFu, blank.Rgb(5, 5));
}

TEST(RichEdit, AttributesShapeTheCreationStyle) {
    struct {
        const char* name;
        const char* value;
        LONG set;
        LONG clear;
    } cases[] = {
        {"align", "center,right", ES_RIGHT, ES_CENTER},
        {"align", "right center", ES_RIGHT, ES_CENTER},
        {"align", "center", ES_CENTER, ES_RIGHT},
        {"align", "left", 0, ES_CENTER | ES_RIGHT},
        {"multiline", "false", 0, ES_MULTILINE},
        {"multiline", "true", ES_MULTILINE, 0},
        {"vscrollbar", "true", WS_VSCROLL | ES_DISABLENOSCROLL, 0},
        {"hscrollbar", "true", WS_HSCROLL | ES_DISABLENOSCROLL, 0},
        {"autovscroll", "true", ES_AUTOVSCROLL, 0},
        {"autohscroll", "true", ES_AUTOHSCROLL, 0},
        {"password", "true", ES_PASSWORD, 0},
        {"password", "TRUE", 0, ES_PASSWORD},
        {"readonly", "true", ES_READONLY, 0},
    };
    for (const auto& c : cases) {
        CRichEditUI edit;
        edit.SetAttribute(c.name, c.value);
        EXPECT_EQ(c.set, edit.GetWinStyle() & c.set) << c.name << "=" << c.value;
        EXPECT_EQ(0, edit.GetWinStyle() & c.clear) << c.name << "=" << c.value;
    }

    CRichEditUI edit;
    edit.SetAttribute("textcolor", "  #FF0000FF");
    EXPECT_EQ(0xFF0000FFu, edit.GetTextColor());
    edit.SetAttribute("readonly", "true");
    EXPECT_TRUE(edit.IsReadOnly());
    edit.SetAttribute("wanttab", "false");
    EXPECT_FALSE(edit.IsWantTab());
    edit.SetAttribute("rich", "yes");
    EXPECT_FALSE(edit.IsRich());
    edit.SetAttribute("font", "3");
    EXPECT_EQ(3, edit.GetFont());
    edit.SetAttribute("name", "re");
    EXPECT_EQ("re", Text(edit.GetName()));

    // A centred, right-aligned creation style reaches the paragraph format.
    RichWindow w({{"align", "center"}});
    ASSERT_NE(nullptr, w.edit->GetHost());
    EXPECT_EQ(PFA_CENTER, w.edit->GetHost()->GetDefaultAlign());
}

TEST(RichEdit, SkinTagMakesOne) {
    HostWindow host(320, 200);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><VerticalLayout><RichEdit name=\"r\" text=\"from skin\" wantreturn=\"false\" "
        "vscrollbar=\"true\"/></VerticalLayout></Window>",
        NULL, NULL, &host.Manager());
    ASSERT_NE(nullptr, root);
    ASSERT_TRUE(host.Manager().SetRootControl(root));
    host.Paint();
    CRichEditUI* edit =
        static_cast<CRichEditUI*>(host.Manager().FindControl("r")->GetInterface("RichEdit"));
    ASSERT_NE(nullptr, edit);
    EXPECT_STREQ("RichEditUI", edit->GetClassName());
    EXPECT_EQ("from skin", Text(edit->GetText()));
    EXPECT_FALSE(edit->IsWantReturn());
    EXPECT_NE(nullptr, edit->GetVerticalScrollBar());
    EXPECT_NE(0, edit->GetWinStyle() & WS_VSCROLL);
}

TEST(RichEdit, WithoutTextServicesEverythingAnswersEmpty) {
    // Never bound to a window: no host, only stored settings.
    CRichEditUI edit;
    edit.SetText("kept");
    edit.SetLimitText(5);
    edit.SetReadOnly(true);
    EXPECT_EQ(nullptr, edit.GetHost());
    EXPECT_EQ("kept", Text(edit.GetText()));
    EXPECT_EQ(5, edit.GetLimitText());
    LRESULT result = 7;
    EXPECT_EQ(S_FALSE, edit.TxSendMessage(EM_GETLINECOUNT, 0, 0, &result));
    EXPECT_EQ(0, edit.GetTextLength());
    EXPECT_EQ(0, edit.GetLineCount());
    EXPECT_EQ("", Text(edit.GetSelText()));
    EXPECT_EQ("", Text(edit.GetTextRange(0, 2)));
    EXPECT_EQ("", Text(edit.GetLine(0, 10)));
    EXPECT_FALSE(edit.SetZoom(2, 1));
    EXPECT_FALSE(edit.Undo());
    EXPECT_FALSE(edit.GetModify());
    EXPECT_EQ(nullptr, edit.GetTxDropTarget());
    CHARFORMAT2 cf = {};
    EXPECT_FALSE(edit.SetDefaultCharFormat(cf));
    edit.SetFont("Face", 12, true, false, false);
    edit.ScrollLineDown();
    edit.SetScrollPos(SIZE{0, 10});
    EXPECT_EQ(0, edit.GetCharPos(3).x);
}

TEST(RichEdit, SurvivesDeletionByItsOwnReturnHandler) {
    RichWindow w({{"wantreturn", "false"}});
    w.root->SetAutoDestroy(false);
    struct Deleter : INotifyUI {
        CContainerUI* root = nullptr;
        CRichEditUI* edit = nullptr;
        void Notify(TUINotify& msg) override {
            if (strcmp(msg.type.GetData(), "return") != 0 || edit == nullptr)
                return;
            root->Remove(edit);
            delete edit;
            edit = nullptr;
        }
    } deleter;
    deleter.root = w.root;
    deleter.edit = w.edit;
    w.host.Manager().AddNotifyListener(&deleter);
    w.Focus();
    w.Key(VK_RETURN, '\r');
    EXPECT_EQ(nullptr, deleter.edit);
    EXPECT_EQ(0, w.root->GetCount());
    // The filter is gone with the control: later keys and paints are safe.
    w.Key('A', 'a');
    w.Pump();
    w.host.Manager().RemoveNotifyListener(&deleter);
}

TEST(RichEdit, SelectionChangesReachTheWindowAsWmNotify) {
    RichWindow w({{"text", "abcdef"}});
    struct Recorder : IMessageFilterUI {
        std::vector<NMHDR> seen;
        LRESULT FilterMessage(UINT msg, WPARAM, LPARAM lParam, bool&) override {
            if (msg == WM_NOTIFY && lParam != 0)
                seen.push_back(*reinterpret_cast<const NMHDR*>(lParam));
            return 0;
        }
    } recorder;
    w.host.Manager().AddMessageFilter(&recorder);
    ::SetWindowLongPtrA(w.host.Hwnd(), GWLP_ID, 77);

    w.edit->SetSel(1, 2);
    EXPECT_TRUE(recorder.seen.empty());  // not asked for
    w.edit->SetEventMask(ENM_SELCHANGE | ENM_REQUESTRESIZE);
    w.edit->SetSel(2, 4);
    ASSERT_FALSE(recorder.seen.empty());
    EXPECT_EQ(w.host.Hwnd(), recorder.seen.back().hwndFrom);
    EXPECT_EQ(77u, recorder.seen.back().idFrom);
    EXPECT_EQ(static_cast<UINT>(EN_SELCHANGE), recorder.seen.back().code);
    for (const NMHDR& n : recorder.seen) EXPECT_NE(static_cast<UINT>(EN_REQUESTRESIZE), n.code);
    w.host.Manager().RemoveMessageFilter(&recorder);
}

// ------------------------------------------------ faults a user would see

TEST(RichEditFaults, ModifyFlagFollowsPasteTypingAndReset) {
    RichWindow w({{"text", "abc"}});
    w.edit->SetModify(false);
    EXPECT_FALSE(w.edit->GetModify());
    ASSERT_TRUE(SetClipboardText(w.host.Hwnd(), L"pasted"));
    w.Focus();
    {
        CtrlDown ctrl;
        w.Key('V', 0);
    }
    EXPECT_EQ("pastedabc", Text(w.edit->GetText()));
    EXPECT_TRUE(w.edit->GetModify());  // the text services answer -1 under Wine
    w.edit->SetModify(false);
    EXPECT_FALSE(w.edit->GetModify());
    w.Key('X', 'x');
    EXPECT_TRUE(w.edit->GetModify());
    w.edit->SetModify(false);
    w.edit->Paste();
    EXPECT_TRUE(w.edit->GetModify());
    // The other truth answers of the text services.
    EXPECT_TRUE(w.edit->Undo());
    EXPECT_TRUE(w.edit->Redo());
    EXPECT_TRUE(w.edit->LineScroll(0, 0));
}

TEST(RichEditFaults, PasswordShowsMaskCharactersOnly) {
    // The same text in clear, as a password, and eight '*' in clear: the
    // password edit must look exactly like the row of stars.
    auto show = [&](const char* text, bool password) {
        RichWindow w({{"textcolor", "#FF000000"},
                      {"text", text},
                      {"password", password ? "true" : "false"}});
        return WindowPixels(w.host, 320, 60);
    };
    auto clear = show("WWWWMMMM", false);
    auto masked = show("WWWWMMMM", true);
    auto stars = show("********", false);
    const controltest::Ink ink = controltest::FindInk(*clear, controltest::NotWhite);
    ASSERT_GT(ink.count, 100) << "the plain text drew nothing";
    EXPECT_GT(DifferingPixels(*clear, *masked), ink.count / 4);
    EXPECT_EQ(0, DifferingPixels(*stars, *masked));
    EXPECT_GT(controltest::FindInk(*masked, controltest::NotWhite).count, 20);
}

TEST(RichEditFaults, WordWrapSwitchesAtRunTime) {
    std::string paragraph;
    for (int i = 0; i < 80; ++i) paragraph += "word" + std::to_string(i) + " ";
    RichWindow w({{"text", paragraph.c_str()}});
    ASSERT_NE(nullptr, w.edit->GetHost());
    EXPECT_TRUE(w.edit->GetWordWrap());  // no horizontal scrolling: wrapped
    const int wrapped = w.edit->GetLineCount();
    EXPECT_GT(wrapped, 3);
    const auto wrappedPixels = WindowPixels(w.host, 320, 200);

    w.edit->SetWordWrap(false);
    EXPECT_FALSE(w.edit->GetWordWrap());
    EXPECT_EQ(1, w.edit->GetLineCount());
    // Only the first line's start is left in view.
    const auto onePixels = WindowPixels(w.host, 320, 200);
    const controltest::Ink one = controltest::FindInk(*onePixels, controltest::Dark);
    const controltest::Ink many = controltest::FindInk(*wrappedPixels, controltest::Dark);
    EXPECT_LT(one.bottom, many.bottom);

    w.edit->SetWordWrap(true);
    EXPECT_EQ(wrapped, w.edit->GetLineCount());

    // Chosen before the window exists, it holds from creation.
    CRichEditUI* early = new CRichEditUI;
    early->SetWordWrap(false);
    early->SetText(paragraph.c_str());
    HostWindow host(320, 200);
    CContainerUI* root = new CContainerUI;
    root->Add(early);
    host.Manager().SetRootControl(root);
    host.Paint();
    EXPECT_FALSE(early->GetWordWrap());
    EXPECT_EQ(1, early->GetLineCount());
}

// Processor time of the calling thread, in seconds: what a layout costs,
// whatever else the machine is running meanwhile.
static double ThreadSeconds() {
    FILETIME created, exited, kernel, user;
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0.0;
    auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

// A megabyte on one line crashed, or for half a minute stalled, the
// platform's text shaping. Every way the control takes text in keeps to its
// limit (32767 characters unless raised), and the window stays responsive:
// a wrapped line of that length takes Wine's layout about 2-3 s of processor
// time here, so each step is held to a bound well above that. The bound is on
// the window thread's own processor time, so a busy machine does not move it.
TEST(RichEditFaults, MegabyteLineKeepsToTheLimit) {
    const size_t megabyte = 1 << 20;
    const std::string line(megabyte, 'x');
    const double bound = 20.0;
    double start = ThreadSeconds();
    auto lap = [&]() {
        const double now = ThreadSeconds();
        const double seconds = now - start;
        start = now;
        return seconds;
    };

    // As the initial text of a wrapped edit, before its first layout.
    RichWindow w({{"text", line.c_str()}});
    ASSERT_NE(nullptr, w.edit->GetHost());
    EXPECT_LT(lap(), bound) << "initial text";
    EXPECT_EQ(32767, w.edit->GetTextLength());
    EXPECT_GT(w.edit->GetLineCount(), 100);  // wrapped at the view

    // The user pastes it by key.
    w.edit->SetText("ab");
    ASSERT_TRUE(SetClipboardText(w.host.Hwnd(), std::wstring(megabyte, L'y')));
    w.Focus();
    w.edit->SetSel(1, 1);
    lap();
    {
        CtrlDown ctrl;
        w.Key('V', 0);
    }
    w.Pump();
    EXPECT_LT(lap(), bound) << "pasted by key";
    EXPECT_EQ(32767, w.edit->GetTextLength());
    EXPECT_EQ("ay", Text(w.edit->GetTextRange(0, 2)));
    EXPECT_EQ("yb", Text(w.edit->GetTextRange(32765, 32767)));
    DWORD_PTR answer = 0;
    EXPECT_NE(0, ::SendMessageTimeoutA(w.host.Hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));

    // The control's own ways in, on one line left unwrapped (quick to lay
    // out): each keeps to the limit.
    w.edit->SetWordWrap(false);
    w.edit->SetText(line.c_str());
    EXPECT_EQ(32767, w.edit->GetTextLength());
    w.edit->SetSel(0, -1);
    w.edit->ReplaceSel(line.c_str(), true);
    EXPECT_EQ(32767, w.edit->GetTextLength());
    w.edit->SetText("");
    w.edit->Paste();
    EXPECT_EQ(32767, w.edit->GetTextLength());
    w.edit->SetText("");
    w.edit->ReplaceSelW(std::wstring(megabyte, L'z').c_str());
    EXPECT_EQ(32767, w.edit->GetTextLength());

    // A raised limit is the caller's choice; a paste that fits stays whole.
    w.edit->SetLimitText(40000);
    ASSERT_TRUE(SetClipboardText(w.host.Hwnd(), L"short"));
    w.edit->SetText("");
    w.edit->Paste();
    EXPECT_EQ("short", Text(w.edit->GetText()));
    EXPECT_LT(lap(), bound) << "unwrapped steps";
}

TEST(RichEditUnits, CutToLengthKeepsSurrogatePairsWhole) {
    struct {
        std::wstring text;
        LONG length;
        std::wstring kept;
    } cases[] = {
        {L"abcdef", 3, L"abc"},
        {L"abc", 10, L"abc"},
        {L"abc", 0, L""},
        {L"abc", -4, L""},
        {L"ab\xD83D\xDE00z", 3, L"ab"},  // the pair would be cut in half
        {L"ab\xD83D\xDE00z", 4, L"ab\xD83D\xDE00"},
    };
    for (const auto& c : cases) {
        std::vector<WCHAR> text(c.text.begin(), c.text.end());
        text.push_back(0);
        RichCutToLength(text, c.length);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(0, text.back());
        EXPECT_EQ(c.kept, std::wstring(text.data())) << c.length;
    }
}
