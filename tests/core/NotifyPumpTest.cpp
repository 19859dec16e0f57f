// Message maps: a row for the named sender wins over an any-sender row in
// either order, a derived map is searched whole before its base, both
// handler signatures, a pump that is not the object's first base, and
// virtual windows (names matched without case, falling back to the
// window's own map).
#include "UICommon.h"

#include "UIControl.h"
#include "UINotifyPump.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProbeUI;

namespace {

// Something before the pump in the layout, so the maps must adjust this.
struct Padding {
    virtual ~Padding() = default;
    int filler[3] = {1, 2, 3};
};

class BasePump : public Padding, public CNotifyPump {
public:
    std::string log;
    virtual void OnAnyClick(TUINotify&) { log += "base-any "; }
    void OnBaseOnly(TUINotify&) { log += "base-only "; }
    LRESULT OnValue(WPARAM w, LPARAM l) {
        log += "value:" + std::to_string(w) + "," + std::to_string(static_cast<long>(l)) + " ";
        return 1;
    }
    UI_DECLARE_MESSAGE_MAP(BasePump)
};

UI_BEGIN_MESSAGE_MAP(BasePump, CNotifyPump)
UI_ON_NOTIFY("click", OnAnyClick)
UI_ON_NOTIFY("baseonly", OnBaseOnly)
UI_END_MESSAGE_MAP()

// The fallback row stands before the named row here...
class FallbackFirst : public BasePump {
public:
    void OnOk(TUINotify&) { log += "ok "; }
    void OnOther(TUINotify&) { log += "other "; }
    void OnAnyClick(TUINotify&) override { log += "derived-any "; }
    UI_DECLARE_MESSAGE_MAP(FallbackFirst)
};

UI_BEGIN_MESSAGE_MAP(FallbackFirst, BasePump)
UI_ON_NOTIFY("select", OnOther)
UI_ON_NOTIFY_CTRL("select", "ok", OnOk)
UI_ON_NOTIFY_PARAMS("valuechanged", OnValue)
UI_END_MESSAGE_MAP()

// ...and after it here.
class NamedFirst : public BasePump {
public:
    void OnOk(TUINotify&) { log += "ok "; }
    void OnOther(TUINotify&) { log += "other "; }
    UI_DECLARE_MESSAGE_MAP(NamedFirst)
};

UI_BEGIN_MESSAGE_MAP(NamedFirst, BasePump)
UI_ON_NOTIFY_CTRL("select", "ok", OnOk)
UI_ON_NOTIFY("select", OnOther)
UI_ON_NOTIFY_PARAMS_CTRL("valuechanged", "ok", OnValue)
UI_END_MESSAGE_MAP()

TUINotify Make(const char* type, CControlUI* sender, const char* virtualWnd = "") {
    TUINotify msg = {};
    msg.type = type;
    msg.sender = sender;
    msg.virtualWnd = virtualWnd;
    msg.wParam = 7;
    msg.lParam = -2;
    return msg;
}

}  // namespace

TEST(NotifyPump, NamedRowWinsInEitherOrderAndBaseMapsFollow) {
    CControlUI ok, cancel;
    ok.SetName("ok");
    cancel.SetName("cancel");
    FallbackFirst a;
    NamedFirst b;
    struct Case {
        const char* type;
        CControlUI* sender;
        const char* expected;
    };
    const Case cases[] = {
        {"select", &ok, "ok "},
        {"select", &cancel, "other "},
        {"select", nullptr, "other "},
        // Not in the derived map: the base's any-sender row, called virtually.
        {"click", &cancel, "derived-any "},
        {"baseonly", &ok, "base-only "},
        {"Select", &ok, ""},  // types are case-sensitive
        {"unknown", &ok, ""},
    };
    for (const Case& c : cases) {
        for (BasePump* pump : {static_cast<BasePump*>(&a), static_cast<BasePump*>(&b)}) {
            SCOPED_TRACE(std::string(c.type) + (pump == &a ? " fallback first" : " named first"));
            pump->log.clear();
            TUINotify msg = Make(c.type, c.sender);
            EXPECT_EQ(*c.expected != '\0', pump->DispatchToMap(msg));
            std::string got = pump->log;
            // NamedFirst does not override OnAnyClick.
            std::string want = c.expected;
            if (pump == &b && want == "derived-any ")
                want = "base-any ";
            EXPECT_EQ(want, got);
        }
    }
}

TEST(NotifyPump, ParameterRowsGetWParamAndLParam) {
    CControlUI ok;
    ok.SetName("ok");
    FallbackFirst a;
    TUINotify msg = Make("valuechanged", &ok);
    EXPECT_TRUE(a.DispatchToMap(msg));
    EXPECT_EQ("value:7,-2 ", a.log);
    // A named row for another sender does not match, and there is no fallback.
    NamedFirst b;
    CControlUI other;
    TUINotify miss = Make("valuechanged", &other);
    EXPECT_FALSE(b.DispatchToMap(miss));
}

TEST(NotifyPump, FindMapEntryPrefersTheNamedRowAndTakesTheLastFallback) {
    const TUIMsgMapEntry rows[] = {
        {"click", "", UISig_vn, UIMsgHandler()},
        {"click", "x", UISig_vn, UIMsgHandler()},
        {"click", "", UISig_lwl, UIMsgHandler()},
        {"", "", UISig_end, UIMsgHandler()},
    };
    CControlUI x, y;
    x.SetName("x");
    y.SetName("y");
    TUINotify toX = Make("click", &x);
    TUINotify toY = Make("click", &y);
    TUINotify other = Make("other", &x);
    EXPECT_EQ(&rows[1], CNotifyPump::FindMapEntry(rows, toX));
    EXPECT_EQ(&rows[2], CNotifyPump::FindMapEntry(rows, toY));
    EXPECT_EQ(nullptr, CNotifyPump::FindMapEntry(rows, other));
}

TEST(NotifyPump, VirtualWindowsMatchWithoutCaseAndFallBack) {
    FallbackFirst window;
    NamedFirst pane;
    EXPECT_TRUE(window.AddVirtualWnd("pane", &pane));
    EXPECT_FALSE(window.AddVirtualWnd("pane", &window));
    CControlUI ok;
    ok.SetName("ok");

    TUINotify toPane = Make("select", &ok, "Pane");
    window.DispatchNotify(toPane);
    EXPECT_EQ("ok ", pane.log);
    EXPECT_EQ("", window.log);

    // The pane has no row for it: the window's own map handles it.
    pane.log.clear();
    TUINotify value = Make("valuechanged", nullptr, "PANE");
    window.DispatchNotify(value);
    EXPECT_EQ("", pane.log);
    EXPECT_EQ("value:7,-2 ", window.log);

    // No such virtual window: the window itself.
    window.log.clear();
    TUINotify elsewhere = Make("select", &ok, "nowhere");
    window.DispatchNotify(elsewhere);
    EXPECT_EQ("ok ", window.log);

    EXPECT_TRUE(window.RemoveVirtualWnd("pane"));
    EXPECT_FALSE(window.RemoveVirtualWnd("pane"));
    window.log.clear();
    TUINotify again = Make("select", &ok, "pane");
    window.DispatchNotify(again);
    EXPECT_EQ("ok ", window.log);
    EXPECT_EQ("", pane.log);
}
