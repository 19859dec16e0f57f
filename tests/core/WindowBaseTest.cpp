// The application window base with real windows under Xvfb, built from
// skins in a zip given to the resource settings in memory, in a "ZIPRES"
// resource, an "xml" layout resource, a folder and a zip file: the tree and
// the window settings, the frameless hit tests, round corners, "windowinit",
// "click" through the message map, Escape and the system close in the modal
// loop, and the fatal failure of a skin without a tree, run in a child
// process because it ends the process.
#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"
#include "UIWindowBase.h"

#include "ResourceModule.h"
#include "WindowHarness.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace ProbeUI;

namespace {

const char kSkin[] =
    "<Window size=\"320,240\" sizebox=\"4,4,4,4\" caption=\"0,0,0,30\" roundcorner=\"5,5\" "
    "mininfo=\"100,80\">"
    "<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
    "<HorizontalLayout name=\"captionbar\" height=\"30\">"
    "<Control name=\"title\" width=\"100\"/>"
    "<FakeButton name=\"closebtn\" width=\"30\"/>"
    "<FakeButton name=\"minbtn\" width=\"30\"/>"
    "<FakeText name=\"link\" width=\"30\"/>"
    "</HorizontalLayout>"
    "<Control name=\"body\"/>"
    "</VerticalLayout></Window>";
const char kSquareSkin[] =
    "<Window size=\"200,100\" roundcorner=\"0,0\"><Control name=\"only\"/></Window>";

// Stand-ins for the clickable controls the caption strip leaves alone.
class CFakeUI : public CControlUI {
public:
    explicit CFakeUI(const char* cls) : m_class(cls) {}
    const char* GetClassName() const override { return m_class; }

private:
    const char* m_class;
};

class SkinWindow : public WindowImplBase {
public:
    SkinWindow(const char* layout, UINT type = UISKIN_ZIPRESOURCE)
        : m_layout(layout), m_type(type) {}

    const char* GetWindowClassName() const override { return "ProbeSkinWnd"; }
    CUIString GetSkinDirectory() override { return directory; }
    CUIString GetLayoutFile() override { return m_layout; }
    UINT GetResourceType() const override { return m_type; }
    CUIString GetSkinArchiveName() override { return "skin.zip"; }
    const char* GetSkinResourceName() override { return MAKEINTRESOURCEA(102); }
    void OnSkinAttached() override { ++attached; }
    void OnWindowInitNotify() override { ++inits; }
    void OnClick(TUINotify& msg) override {
        clicks += std::string(msg.sender->GetName()) + " ";
        WindowImplBase::OnClick(msg);
    }
    LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
        closeParams += std::to_string(wParam) + " ";
        return WindowImplBase::OnClose(message, wParam, lParam, handled);
    }
    CControlUI* CreateControl(const char* tag) override {
        if (strcmp(tag, "FakeButton") == 0)
            return new CFakeUI("ButtonUI");
        if (strcmp(tag, "FakeText") == 0)
            return new CFakeUI("textui");  // compared without case
        return nullptr;
    }

    HWND Open() {
        return Create(NULL, "skin", 0x10CE0000 /* visible, caption, system menu, frame */, 0);
    }
    // The first paint lays the tree out and sends "windowinit".
    void Paint() {
        ::UpdateWindow(m_hWnd);
        winharness::PumpMessages();
    }
    LRESULT HitTest(int x, int y) {
        POINT pt = {x, y};
        ::ClientToScreen(m_hWnd, &pt);
        return SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    }

    CUIString directory;
    int attached = 0;
    int inits = 0;
    std::string clicks;
    std::string closeParams;

private:
    const char* m_layout;
    UINT m_type;
};

std::string SkinZip() {
    zipfix::ZipArchive zip;
    zip.members.resize(2);
    zip.members[0].name = "main.xml";
    zip.members[0].data = kSkin;
    zip.members[1].name = "square.xml";
    zip.members[1].data = kSquareSkin;
    return zipfix::BuildZip(zip);
}

class WindowBase : public ::testing::Test {
protected:
    void SetUp() override {
        CManagerUI::SetInstance(GetModuleHandleA(NULL));
        CManagerUI::SetSkinArchive("", false);
        m_zip = SkinZip();
    }
    void TearDown() override {
        winharness::PumpMessages();
        CManagerUI::SetSkinArchive("", false);
    }
    void UseZipInMemory() {
        CManagerUI::SetSkinArchive(static_cast<const void*>(m_zip.data()),
                                   static_cast<unsigned>(m_zip.size()));
    }
    std::string m_zip;
};

TEST_F(WindowBase, BuildsTheTreeAndTakesTheFrameAway) {
    UseZipInMemory();
    SkinWindow w("main.xml");
    ASSERT_NE(nullptr, w.Open());
    EXPECT_EQ(1, w.attached);
    CManagerUI& pm = w.GetManager();
    ASSERT_NE(nullptr, pm.GetRoot());
    EXPECT_NE(nullptr, pm.FindControl("closebtn"));
    EXPECT_EQ(100, pm.GetMinInfo().cx);
    LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_EQ(0, style & WS_CAPTION);
    EXPECT_NE(0, style & WS_CLIPCHILDREN);
    EXPECT_EQ(style & ~WS_CAPTION, static_cast<LONG>(w.GetStyle()));
    // The whole window is client area, of the skin's size.
    RECT client, window;
    GetClientRect(w, &client);
    GetWindowRect(w, &window);
    EXPECT_EQ(320, client.right);
    EXPECT_EQ(240, client.bottom);
    EXPECT_EQ(320, window.right - window.left);

    // Tracking sizes: the skin's minimum, the work area as the maximum.
    MINMAXINFO info = {};
    w.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(100, info.ptMinTrackSize.x);
    EXPECT_EQ(80, info.ptMinTrackSize.y);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work.right - work.left, info.ptMaxTrackSize.x);
    EXPECT_EQ(work.bottom - work.top, info.ptMaxTrackSize.y);

    EXPECT_EQ(0, w.inits);
    w.Paint();
    EXPECT_EQ(1, w.inits);
    w.Paint();
    EXPECT_EQ(1, w.inits);
    DestroyWindow(w);
    EXPECT_EQ(nullptr, w.GetHWND());
}

TEST_F(WindowBase, CaptionStripAndSizeBoxHitTests) {
    UseZipInMemory();
    SkinWindow w("main.xml");
    ASSERT_NE(nullptr, w.Open());
    w.Paint();
    struct Case {
        int x, y;
        LRESULT expected;
        const char* what;
    };
    const Case cases[] = {
        {50, 15, HTCAPTION, "label in the caption"},
        {115, 15, HTCLIENT, "button in the caption"},
        {175, 15, HTCLIENT, "text in the caption (any case)"},
        {250, 15, HTCAPTION, "the caption bar itself"},
        {50, 100, HTCLIENT, "below the caption"},
        {50, 2, HTTOP, "top band"},
        {2, 2, HTTOPLEFT, "top-left corner"},
        {318, 2, HTTOPRIGHT, "top-right corner"},
        {2, 100, HTLEFT, "left band"},
        {318, 100, HTRIGHT, "right band"},
        {50, 238, HTBOTTOM, "bottom band"},
        {2, 238, HTBOTTOMLEFT, "bottom-left corner"},
        {318, 238, HTBOTTOMRIGHT, "bottom-right corner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, w.HitTest(c.x, c.y));
    }
    // Maximised there are no borders to drag.
    ShowWindow(w, SW_MAXIMIZE);
    w.Paint();
    EXPECT_NE(HTTOP, w.HitTest(50, 2));
    DestroyWindow(w);
}

TEST_F(WindowBase, RoundCornersOnEverySizeChangeButMinimising) {
    UseZipInMemory();
    SkinWindow round("main.xml");
    ASSERT_NE(nullptr, round.Open());
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(ERROR, GetWindowRgn(round, region));
    SetWindowRgn(round, NULL, FALSE);
    ShowWindow(round, SW_MINIMIZE);
    EXPECT_EQ(ERROR, GetWindowRgn(round, region));
    ShowWindow(round, SW_RESTORE);
    EXPECT_NE(ERROR, GetWindowRgn(round, region));
    DestroyWindow(round);

    SkinWindow square("square.xml");
    ASSERT_NE(nullptr, square.Open());
    EXPECT_EQ(ERROR, GetWindowRgn(square, region));
    DeleteObject(region);
    DestroyWindow(square);
}

TEST_F(WindowBase, ClicksGoThroughTheMapToOnClick) {
    UseZipInMemory();
    SkinWindow w("main.xml");
    ASSERT_NE(nullptr, w.Open());
    w.Paint();
    CManagerUI& pm = w.GetManager();
    pm.SendNotify(pm.FindControl("title"), "click");
    pm.SendNotify(pm.FindControl("minbtn"), "click");
    EXPECT_EQ("title minbtn ", w.clicks);
    EXPECT_TRUE(IsIconic(w));
    ShowWindow(w, SW_RESTORE);
    pm.SendNotify(pm.FindControl("closebtn"), "click");
    EXPECT_EQ(1u, w.ShowModal());
    EXPECT_FALSE(IsWindow(w.GetHWND()));
}

TEST_F(WindowBase, EscapeClosesWithCancelAndTheSystemCloseWithZero) {
    UseZipInMemory();
    {
        SkinWindow w("main.xml");
        ASSERT_NE(nullptr, w.Open());
        w.PostMessage(WM_KEYDOWN, VK_RETURN, 0);  // Return does nothing
        w.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(2u, w.ShowModal());
        EXPECT_EQ("2 ", w.closeParams);
    }
    {
        SkinWindow w("main.xml");
        ASSERT_NE(nullptr, w.Open());
        w.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(0u, w.ShowModal());
        EXPECT_EQ("0 ", w.closeParams);
    }
}

// Watches the messages no handler of its own takes, without taking them.
class WatchingWindow : public SkinWindow {
public:
    using SkinWindow::SkinWindow;
    LRESULT HandleOtherMessage(UINT message, WPARAM, LPARAM, bool&) override {
        if (message == WM_SETTEXT)
            ++renames;
        else if (message == WM_PAINT)
            ++paints;
        return 0;
    }
    int renames = 0;
    int paints = 0;
};

TEST_F(WindowBase, AnOtherMessageWatcherThatLeavesHandledAlonePassesItOn) {
    UseZipInMemory();
    WatchingWindow w("main.xml");
    // Creation itself needs the default procedure's answers.
    ASSERT_NE(nullptr, w.Open());
    // The default procedure still sees the message...
    SetWindowTextA(w, "renamed");
    EXPECT_EQ(1, w.renames);
    char text[32] = "";
    GetWindowTextA(w, text, sizeof text);
    EXPECT_STREQ("renamed", text);
    // ... and so does the manager: the first paint lays out and says
    // "windowinit".
    w.Paint();
    EXPECT_GE(w.paints, 1);
    EXPECT_EQ(1, w.inits);
    DestroyWindow(w);
}

TEST_F(WindowBase, MissingArchiveResourceLeavesAnEmptyWindow) {
    // Runs before any archive resource was read in this process.
    SkinWindow w("main.xml");
    ASSERT_NE(nullptr, w.Open());
    EXPECT_EQ(0, w.attached);
    EXPECT_EQ(nullptr, w.GetManager().GetRoot());
    EXPECT_NE("membuffer", std::string(CManagerUI::GetSkinArchive()));
    DestroyWindow(w);
}

TEST_F(WindowBase, SkinsFromResourcesFilesAndFolders) {
    winharness::ResourceModule resources;
    resources.Add("ZIPRES", 102, m_zip);
    resources.Add("xml", 5, kSquareSkin);
    HMODULE module = resources.Load();
    ASSERT_NE(nullptr, module);
    CManagerUI::SetResourceModule(module);

    // Two windows of the archive resource share one copy of it.
    SkinWindow first("main.xml");
    ASSERT_NE(nullptr, first.Open());
    EXPECT_EQ(1, first.attached);
    EXPECT_EQ("membuffer", std::string(CManagerUI::GetSkinArchive()));
    UIZipHandle* archive = CManagerUI::GetSkinArchiveHandle();
    SkinWindow second("square.xml");
    ASSERT_NE(nullptr, second.Open());
    EXPECT_EQ(1, second.attached);
    EXPECT_EQ(archive, CManagerUI::GetSkinArchiveHandle());
    DestroyWindow(first);
    DestroyWindow(second);

    // The layout as an "xml" resource.
    CManagerUI::SetSkinArchive("", false);
    SkinWindow layout("5", UISKIN_RESOURCE);
    ASSERT_NE(nullptr, layout.Open());
    EXPECT_NE(nullptr, layout.GetManager().FindControl("only"));
    DestroyWindow(layout);
    CManagerUI::SetResourceModule(NULL);

    // A folder below the module's, and a zip file in it.
    const std::string folder = std::string(CManagerUI::GetModuleFolder()) + "window-base-skin";
    CreateDirectoryA(folder.c_str(), NULL);
    ASSERT_TRUE(zipfix::WriteBytes(folder + "\\square.xml", kSquareSkin));
    ASSERT_TRUE(zipfix::WriteBytes(folder + "\\skin.zip", m_zip));
    SkinWindow files("square.xml", UISKIN_FILE);
    files.directory = "window-base-skin";
    ASSERT_NE(nullptr, files.Open());
    EXPECT_NE(nullptr, files.GetManager().FindControl("only"));
    DestroyWindow(files);
    SkinWindow zipped("main.xml", UISKIN_ZIP);
    zipped.directory = "window-base-skin";
    ASSERT_NE(nullptr, zipped.Open());
    EXPECT_NE(nullptr, zipped.GetManager().FindControl("closebtn"));
    DestroyWindow(zipped);
    CManagerUI::SetSkinArchive("", false);
    DeleteFileA((folder + "\\square.xml").c_str());
    DeleteFileA((folder + "\\skin.zip").c_str());
    RemoveDirectoryA(folder.c_str());
}

// ---- the fatal path, in a child process

const char kChildVariable[] = "RATEPROBE_WINDOW_BASE_CHILD";

BOOL CALLBACK CollectStaticText(HWND child, LPARAM out) {
    char cls[32] = "", text[256] = "";
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    if (_stricmp(cls, "Static") == 0 && text[0] != '\0')
        *reinterpret_cast<std::string*>(out) += std::string(text) + "|";
    return TRUE;
}

// The child's watcher: reports the message box's caption and texts on the
// standard output and presses its button.
void AnswerTheMessageBox() {
    HWND box = NULL;
    for (int i = 0; i < 1000 && box == NULL; ++i) {
        box = winharness::FindProcessWindow("#32770", "ProbeUI");
        Sleep(10);
    }
    if (box == NULL)
        return;
    std::string texts;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&texts));
    printf("BOX[%s]\n", texts.c_str());
    fflush(stdout);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// ------------------------------------------- the window modal over another

// Steps run one at a time from a thread timer, inside whichever modal loop
// runs meanwhile (ours or a message box's); a step answers true when done.
// Past its time the modal window is closed, so no loop waits for ever.
struct ModalSteps {
    std::vector<std::function<bool()>> steps;
    std::function<void()> giveUp;
    size_t next = 0;
    int ticks = 0;
    static ModalSteps*& Running() {
        static ModalSteps* running = nullptr;
        return running;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalSteps* s = Running();
        if (s == nullptr || s->next >= s->steps.size())
            return;
        if (++s->ticks > 200) {
            s->next = s->steps.size();
            s->giveUp();
            return;
        }
        if (s->steps[s->next]())
            ++s->next;
    }
};

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The main window, disabled under a modal window (our dialog in its modal
// loop, or a message box), is made active, as a second start or a switch of
// windows makes it: it hands the activation on to the modal window, and to
// no other window it owns that is open beside it, whatever its kind: each
// is shown on top, without taking the activation.
// It activates its windows: no other test's may take the activation meanwhile.
class WindowBaseModal : public WindowBase {};

TEST_F(WindowBaseModal, ActivatedWhileDisabledItHandsOnToTheModalWindowAlone) {
    UseZipInMemory();
    WNDCLASSA cls = {};
    cls.lpfnWndProc = PlainProc;
    cls.hInstance = GetModuleHandleA(NULL);
    cls.lpszClassName = "ProbeBeside";
    RegisterClassA(&cls);
    const struct {
        const char* name;
        DWORD exStyle;
        bool ownedByModal;
    } besides[] = {
        {"a pop-up that takes no activation", WS_EX_NOACTIVATE, false},
        {"a topmost tip of another class", WS_EX_TOOLWINDOW | WS_EX_TOPMOST, false},
        {"a list of the modal window", WS_EX_TOOLWINDOW, true},
    };
    for (bool messageBox : {false, true}) {
        for (const auto& beside : besides) {
            const std::string what =
                std::string(messageBox ? "message box, " : "dialog, ") + beside.name;
            SkinWindow owner("main.xml");
            ASSERT_NE(nullptr, owner.Open());
            owner.Paint();
            winharness::ActivateWindow(owner);
            SkinWindow dialog("square.xml");
            HWND modal = nullptr;
            HWND popup = nullptr;
            HWND inFront = nullptr;
            HWND active = nullptr;
            int waited = 0;
            ModalSteps steps;
            steps.steps = {
                [&] {
                    modal = messageBox ? FindWindowA("#32770", "modal") : dialog.GetHWND();
                    return modal != nullptr && IsWindowVisible(modal) &&
                           GetForegroundWindow() == modal;
                },
                [&] {
                    popup =
                        CreateWindowExA(beside.exStyle, "ProbeBeside", "beside", WS_POPUP, 40, 40,
                                        120, 60, beside.ownedByModal ? modal : owner.GetHWND(),
                                        NULL, GetModuleHandleA(NULL), NULL);
                    SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                    return true;
                },
                [&] {
                    SetForegroundWindow(owner);
                    return true;
                },
                [&] {
                    inFront = GetForegroundWindow();
                    active = GetActiveWindow();
                    return (++waited > 2 && inFront == modal) || waited == 20;
                },
                [&] {
                    DestroyWindow(popup);
                    PostMessageA(modal, WM_CLOSE, 1, 0);
                    return true;
                },
            };
            steps.giveUp = [&] {
                if (popup != nullptr)
                    DestroyWindow(popup);
                if (modal != nullptr)
                    PostMessageA(modal, WM_CLOSE, 1, 0);
            };
            ModalSteps::Running() = &steps;
            const UINT_PTR timer = SetTimer(NULL, 0, 50, ModalSteps::Tick);
            if (messageBox) {
                MessageBoxA(owner, "text", "modal", MB_OK);
            } else {
                dialog.Create(owner, "dialog", 0x96C80000, WS_EX_TOOLWINDOW);
                dialog.ShowModal();
            }
            KillTimer(NULL, timer);
            ModalSteps::Running() = nullptr;
            EXPECT_EQ(steps.steps.size(), steps.next) << what << ": the steps did not finish";
            EXPECT_EQ(modal, inFront) << what << ": "
                                      << (inFront == popup   ? "the pop-up"
                                          : inFront == owner ? "the main window"
                                                             : "another window")
                                      << " is in front";
            EXPECT_EQ(modal, active) << what;
            DestroyWindow(owner);
            winharness::PumpMessages();
        }
    }
}

TEST(WindowBaseFatal, ASkinWithoutATreeEndsTheProcessWithCodeOne) {
    const char* role = getenv(kChildVariable);
    if (role != nullptr) {
        // The child: a layout that is in no archive and no folder.
        CManagerUI::SetInstance(GetModuleHandleA(NULL));
        std::thread watcher(AnswerTheMessageBox);
        watcher.detach();
        SkinWindow w("no-such-layout.xml", UISKIN_FILE);
        w.Open();
        ADD_FAILURE() << "the process went on";
        return;
    }
    winharness::ChildResult child = winharness::RunSelf(
        "WindowBaseFatal.ASkinWithoutATreeEndsTheProcessWithCodeOne", kChildVariable, "1", 60000);
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(child.finished) << child.output;
    EXPECT_EQ(1u, child.exitCode) << child.output;
    EXPECT_NE(std::string::npos, child.output.find("BOX[")) << child.output;
    EXPECT_NE(std::string::npos, child.output.find("加载资源文件失败|")) << child.output;
}

}  // namespace
