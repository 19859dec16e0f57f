// The edit: its native window (placed over the padded text area, one font
// line high), text flowing back with "textchanged", Enter, closing on focus
// loss and on hiding, password painting, the style and colour settings the
// native window receives, and an edit deleted by its own "return" handler.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIEdit.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProbeUI;
using namespace controltest;

namespace {

// Two edits one above the other in a host window.
struct EditFixture {
    EditFixture() {
        root = new CVerticalLayoutUI;
        first = new CEditUI;
        second = new CEditUI;
        first->SetFixedHeight(30);
        second->SetFixedHeight(30);
        root->Add(first);
        root->Add(second);
        host.Manager().SetRootControl(root);
        host.Manager().AddNotifyListener(&changes);
        host.Manager().AddNotifyListener(&returns);
        Activate();
        host.Paint();
        // The first paint focuses the first tab stop; every test starts
        // with no native window open.
        host.Manager().SetFocus(nullptr);
        Pump();
        changes.m_seen.clear();
    }
    // The native window over an edit, if one is open.
    HWND Native(CEditUI* edit) const {
        HWND child = nullptr;
        while ((child = ::FindWindowExA(host.Hwnd(), child, "EditWnd", nullptr)) != nullptr) {
            RECT rc;
            ::GetWindowRect(child, &rc);
            ::MapWindowPoints(HWND_DESKTOP, host.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
            POINT centre = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            if (::PtInRect(&edit->GetPos(), centre))
                return child;
        }
        return nullptr;
    }
    // Before a native window takes the focus.
    void Activate() { winharness::ActivateWindow(host.Hwnd()); }
    void ClickOn(CEditUI* edit) {
        Activate();
        const RECT& rc = edit->GetPos();
        host.Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    // Lets posted WM_CLOSE messages (focus loss) arrive.
    void Pump() { winharness::PumpMessages(50); }

    NotifyRecorder changes{"textchanged"};
    NotifyRecorder returns{"return"};
    HostWindow host{240, 100};
    CVerticalLayoutUI* root;
    CEditUI* first;
    CEditUI* second;
};

std::string NativeText(HWND hwnd) {
    char buffer[256] = {};
    ::GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

}  // namespace

TEST(Edit, ClickOpensANativeWindowOverTheTextAreaWithTheTextSelected) {
    EditFixture f;
    f.first->SetText("abc");
    f.ClickOn(f.first);
    HWND native = f.Native(f.first);
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(native, ::GetFocus());
    EXPECT_EQ("abc", NativeText(native));
    DWORD start = 0, end = 0;
    ::SendMessageA(native, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(3u, end);

    // Padded by (4,3,4,3) and one line of the font high, centred vertically.
    const int line = f.host.Manager().GetFontRecord(-1)->metrics.tmHeight;
    RECT rc;
    ::GetWindowRect(native, &rc);
    ::MapWindowPoints(HWND_DESKTOP, f.host.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    const RECT& pos = f.first->GetPos();
    EXPECT_EQ(pos.left + 4, rc.left);
    EXPECT_EQ(pos.right - 4, rc.right);
    EXPECT_EQ(line, rc.bottom - rc.top);
    EXPECT_EQ(pos.top + 3 + (30 - 6 - line) / 2, rc.top);
    const LONG style = ::GetWindowLongA(native, GWL_STYLE);
    EXPECT_TRUE(style & ES_AUTOHSCROLL);
    EXPECT_FALSE(style & ES_PASSWORD);
    EXPECT_EQ(255, static_cast<int>(::SendMessageA(native, EM_GETLIMITTEXT, 0, 0)));
    // Opening the window reported no change.
    EXPECT_TRUE(f.changes.m_seen.empty());
}

TEST(Edit, TypingReturnAndFocusLoss) {
    EditFixture f;
    f.first->SetText("abc");
    f.ClickOn(f.first);
    HWND native = f.Native(f.first);
    ASSERT_NE(nullptr, native);
    ::SendMessageA(native, EM_SETSEL, 3, 3);
    ::SendMessageA(native, WM_CHAR, 'd', 0);
    EXPECT_STREQ("abcd", f.first->GetText().GetData());
    ASSERT_EQ(1u, f.changes.m_seen.size());
    EXPECT_EQ(f.first, f.changes.m_seen[0].sender);

    ::SendMessageA(native, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_EQ(1u, f.returns.m_seen.size());
    EXPECT_EQ(f.first, f.returns.m_seen[0].sender);
    EXPECT_EQ(native, ::GetFocus());

    // A text set while editing reaches the native window.
    f.first->SetText("xyz");
    EXPECT_EQ("xyz", NativeText(native));

    // Clicking the other edit closes the first native window.
    f.ClickOn(f.second);
    f.Pump();
    EXPECT_FALSE(::IsWindow(native));
    EXPECT_EQ(nullptr, f.Native(f.first));
    EXPECT_NE(nullptr, f.Native(f.second));
    EXPECT_STREQ("xyz", f.first->GetText().GetData());
}

TEST(Edit, HidingWhileEditingClosesTheNativeWindow) {
    EditFixture f;
    f.ClickOn(f.first);
    HWND native = f.Native(f.first);
    ASSERT_NE(nullptr, native);
    f.first->SetVisible(false);
    f.Pump();
    EXPECT_FALSE(::IsWindow(native));

    // The same when the container hides it.
    f.first->SetVisible(true);
    f.host.Paint();
    f.ClickOn(f.second);
    native = f.Native(f.second);
    ASSERT_NE(nullptr, native);
    f.second->SetInternalVisible(false);
    f.Pump();
    EXPECT_FALSE(::IsWindow(native));
}

TEST(Edit, SettingsReachTheNativeWindow) {
    EditFixture f;
    f.first->SetAttribute("numberonly", "true");
    EXPECT_EQ(static_cast<UINT>(ES_NUMBER), f.first->GetEditStyle());
    f.first->SetAttribute("password", "true");
    f.first->SetAttribute("maxchar", "8");
    f.first->SetAttribute("readonly", "true");
    EXPECT_TRUE(f.first->IsPasswordMode());
    EXPECT_TRUE(f.first->IsReadOnly());
    f.ClickOn(f.first);
    HWND native = f.Native(f.first);
    ASSERT_NE(nullptr, native);
    const LONG style = ::GetWindowLongA(native, GWL_STYLE);
    EXPECT_TRUE(style & ES_NUMBER);
    EXPECT_TRUE(style & ES_PASSWORD);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_EQ('*', static_cast<char>(::SendMessageA(native, EM_GETPASSWORDCHAR, 0, 0)));
    EXPECT_EQ(8, static_cast<int>(::SendMessageA(native, EM_GETLIMITTEXT, 0, 0)));
    f.first->SetPasswordChar('#');
    EXPECT_EQ('#', static_cast<char>(::SendMessageA(native, EM_GETPASSWORDCHAR, 0, 0)));
    f.first->SetReadOnly(false);
    EXPECT_FALSE(::GetWindowLongA(native, GWL_STYLE) & ES_READONLY);

    f.first->SetAttribute("numberonly", "false");
    EXPECT_EQ(0u, f.first->GetEditStyle());
}

TEST(Edit, NativeBackgroundColour) {
    EditFixture f;
    f.first->SetAttribute("textcolor", "#FF102030");
    f.ClickOn(f.first);
    HWND native = f.Native(f.first);
    ASSERT_NE(nullptr, native);
    HDC dc = ::GetDC(native);
    // Absent: the system's colours (the reflected message answers no brush).
    EXPECT_EQ(0, ::SendMessageA(native, UIMsgReflect + WM_CTLCOLOREDIT,
                                reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(native)));
    f.first->SetAttribute("nativebkcolor", "FFEEEEEE");
    HBRUSH brush = reinterpret_cast<HBRUSH>(::SendMessageA(native, UIMsgReflect + WM_CTLCOLOREDIT,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(native)));
    ASSERT_NE(nullptr, brush);
    LOGBRUSH lb = {};
    ::GetObjectA(brush, sizeof lb, &lb);
    EXPECT_EQ(RGB(238, 238, 238), lb.lbColor);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), ::GetTextColor(dc));
    // The same brush each time.
    EXPECT_EQ(reinterpret_cast<LRESULT>(brush),
              ::SendMessageA(native, UIMsgReflect + WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(native)));
    ::ReleaseDC(native, dc);
}

TEST(Edit, PasswordTextPaintsOneMaskPerCharacter) {
    HostWindow host(200, 40);
    CEditUI masked, plain;
    Attach(host, &masked, Rc(0, 0, 200, 40));
    Attach(host, &plain, Rc(0, 0, 200, 40));
    masked.SetPasswordMode(true);
    plain.SetText("**");
    const char* texts[] = {"ab", "中文"};  // two single-byte, two double-byte characters
    dibfix::DibCanvas expected(200, 40);
    PaintOn(expected, &plain);
    const Ink want = FindInk(expected, Dark);
    ASSERT_GT(want.count, 0);
    for (const char* text : texts) {
        masked.SetText(text);
        dibfix::DibCanvas canvas(200, 40);
        PaintOn(canvas, &masked);
        const Ink got = FindInk(canvas, Dark);
        EXPECT_EQ(want.count, got.count) << text;
        EXPECT_EQ(want.left, got.left) << text;
        EXPECT_EQ(want.right, got.right) << text;
    }
}

TEST(Edit, DisabledEditsOpenNothing) {
    EditFixture f;
    f.first->SetEnabled(false);
    EXPECT_EQ(0u, f.first->GetControlFlags());
    EXPECT_EQ(3u, f.second->GetControlFlags());
    f.ClickOn(f.first);
    TUIEvent focus = Event(EventSetFocus);
    f.first->HandleEvent(focus);
    EXPECT_EQ(nullptr, f.Native(f.first));

    // Measured one font line plus 6 when no height is fixed.
    CEditUI loose;
    loose.SetManager(&f.host.Manager(), nullptr, false);
    const int line = f.host.Manager().GetFontRecord(-1)->metrics.tmHeight;
    EXPECT_EQ(line + 6, loose.MeasureSize(SIZE{100, 100}).cy);
}

namespace {

// Deletes the edit that sends "return" while its native window is open.
class DeletingListener : public INotifyUI {
public:
    explicit DeletingListener(CContainerUI* parent) : m_parent(parent) {}
    void Notify(TUINotify& msg) override {
        if (msg.type == "return" && msg.sender != nullptr) {
            m_parent->SetAutoDestroy(false);
            m_parent->Remove(msg.sender);
            m_parent->SetAutoDestroy(true);
            delete msg.sender;
            ++m_deleted;
        }
    }
    CContainerUI* m_parent;
    int m_deleted = 0;
};

}  // namespace

TEST(EditRegression, DeletedByItsOwnReturnHandler) {
    EditFixture f;
    DeletingListener deleter(f.root);
    f.host.Manager().AddNotifyListener(&deleter);
    f.ClickOn(f.first);
    HWND native = f.Native(f.first);
    ASSERT_NE(nullptr, native);
    ::SendMessageA(native, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(1, deleter.m_deleted);
    EXPECT_FALSE(::IsWindow(native));
    f.Pump();
    f.host.Manager().RemoveNotifyListener(&deleter);
}

// One press, one action in the native window: a Return held in the field
// announces "return" once, a held Backspace deletes on every repeat, and a
// Return pressed in another window and held into the field announces
// nothing. The keys come as the system queues them and the program's loop
// takes them.
TEST(Edit, AHeldReturnAnnouncesOnceAndAHeldBackspaceGoesOnDeleting) {
    const struct {
        const char* what;
        WPARAM key;
        bool pressedHere;
        size_t returns;
        const char* text;
    } cases[] = {
        {"Return held", VK_RETURN, true, 1, "abcdef"},
        {"Return pressed elsewhere", VK_RETURN, false, 0, "abcdef"},
        {"Backspace held", VK_BACK, true, 0, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture f;
        f.first->SetText("abcdef");
        f.ClickOn(f.first);
        HWND native = ::GetFocus();
        ASSERT_EQ(f.Native(f.first), native);
        ::SendMessageA(native, EM_SETSEL, 6, 6);
        if (c.pressedHere)
            ::PostMessageA(native, WM_KEYDOWN, c.key, 0x00000001);
        for (int i = 0; i < 4; ++i) ::PostMessageA(native, WM_KEYDOWN, c.key, 0x40000001);
        ::PostMessageA(native, WM_KEYUP, c.key, static_cast<LPARAM>(0xC0000001u));
        controltest::RunLoop(100);
        EXPECT_EQ(c.returns, f.returns.m_seen.size());
        EXPECT_STREQ(c.text, f.first->GetText().GetData());
    }
}
