// ui-scale-bench: what a big list and a big tree cost a user's window.
//
// A list gets n rows one by one (each a list container element holding one
// control), then: 20 layout passes (the window a pixel wider or narrower
// each time), 5 changes of the manager's default font (the header's height
// follows it, so every row moves), 20 hide/show pairs of the list, 500
// pointer moves over its rows, and the removal of all its rows at once. A tree node gets n children
// one by one, is folded and unfolded 5 times by its folder button, as a click does, and is removed.
// Every phase that changes what shows is timed until its result is on screen (a removal's delayed
// clean-up included); the hide/show pairs and the pointer moves are timed by themselves, their one
// repaint after.
//
// Printed per n: the times in seconds (hover in ms per move), then the
// ratios the framework promises at the largest n: 20 hide/show pairs at
// most a quarter of 20 layout passes, a fold/unfold pair at most a fifth of
// adding the children; and every phase's cost per row growing by at most
// half again from the smallest n to the largest (the font changes are
// measured, promised nothing). The exit status is 1 when a promise is
// broken.
//
// Run it under Wine on a display (an Xvfb of its own, as bench/startup
// does): wine ui-scale-bench.exe [n ...] (default 2500 10000). With
// BENCH_CLOCK=cpu every figure is the processor time of the window's thread
// (benchwin::Clock), not the time on the wall.
#include "UICommon.h"

#include "UIList.h"
#include "UIListElements.h"
#include "UIManager.h"
#include "UITreeView.h"

#include "BenchWindow.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace ProbeUI;

namespace {

using benchwin::Clock;
using benchwin::Since;

const int kRowHeight = 20;
const int kPasses = 20;
const int kMoves = 500;
const int kFolds = 5;
const int kFontChanges = 5;
const int kWindowWidth = 400;
const int kWindowHeight = 600;

// Handles every queued message (the clean-up message among them), then lays
// out and paints what is pending.
void Settle(HWND hwnd) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::UpdateWindow(hwnd);
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

struct ListTimes {
    double add, layout, fonts, hideShow, hoverMs, remove;
};

struct TreeTimes {
    double add, foldPair, remove;
};

CControlUI* MakeRow(int i) {
    CListContainerElementUI* row = new CListContainerElementUI;
    row->SetFixedHeight(kRowHeight);
    CControlUI* cell = new CControlUI;
    char text[32];
    snprintf(text, sizeof text, "row %d", i);
    cell->SetText(text);
    row->Add(cell);
    return row;
}

ListTimes RunList(HWND hwnd, CManagerUI& manager, int rows) {
    CListUI* list = new CListUI;
    list->SetAttribute("vscrollbar", "true");
    manager.SetRootControl(list);
    ::InvalidateRect(hwnd, nullptr, FALSE);
    Settle(hwnd);

    ListTimes t;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rows; ++i) list->Add(MakeRow(i));
    Settle(hwnd);
    t.add = Since(start);

    // A layout pass that places every row anew: the window's width changes
    // by a pixel, as when the user drags its edge.
    start = Clock::now();
    for (int i = 0; i < kPasses; ++i) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, kWindowWidth + (i % 2 == 0 ? 1 : 0), kWindowHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Settle(hwnd);
    }
    t.layout = Since(start);

    // A handler changes the window's default font, back and forth, each
    // change until it is on screen.
    const TUIFont* font = manager.GetDefaultFontRecord();
    const CUIString face = font->faceName;
    const int size = font->size;
    start = Clock::now();
    for (int i = 0; i < kFontChanges; ++i) {
        manager.SetDefaultFont(face, i % 2 == 0 ? size + 6 : size, false, false, false, false);
        ::InvalidateRect(hwnd, nullptr, FALSE);
        Settle(hwnd);
    }
    t.fonts = Since(start);
    manager.SetDefaultFont(face, size, false, false, false, false);
    Settle(hwnd);

    start = Clock::now();
    for (int i = 0; i < kPasses; ++i) {
        list->SetVisible(false);
        list->SetVisible(true);
    }
    t.hideShow = Since(start);
    Settle(hwnd);

    RECT client;
    ::GetClientRect(hwnd, &client);
    start = Clock::now();
    for (int i = 0; i < kMoves; ++i) {
        const int y = (i * 7 * kRowHeight / 3) % (client.bottom - 2 * kRowHeight) + kRowHeight;
        ::SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(40 + i % 50, y));
    }
    t.hoverMs = Since(start) * 1000.0 / kMoves;
    Settle(hwnd);

    // Cleared as an application clears it; every row goes through the
    // delayed clean-up.
    start = Clock::now();
    list->RemoveAll();
    Settle(hwnd);
    t.remove = Since(start);
    return t;
}

TreeTimes RunTree(HWND hwnd, CManagerUI& manager, int children) {
    CTreeViewUI* view = nullptr;
    CTreeNodeUI* top = benchwin::OpenTree(hwnd, manager, &view);
    Settle(hwnd);

    TreeTimes t;
    Clock::time_point start = Clock::now();
    benchwin::AddChildren<CTreeNodeUI>(top, children);
    Settle(hwnd);
    t.add = Since(start);

    // The folder button's "selectchanged" folds and unfolds, as a click on
    // it does.
    start = Clock::now();
    for (int i = 0; i < kFolds; ++i) {
        top->GetFolderButton()->Selected(true);
        Settle(hwnd);
        top->GetFolderButton()->Selected(false);
        Settle(hwnd);
    }
    t.foldPair = Since(start) / kFolds;

    start = Clock::now();
    view->Remove(top);
    Settle(hwnd);
    t.remove = Since(start);
    return t;
}

// Cost per row at the largest n over that at the smallest.
double Growth(double small, int smallN, double large, int largeN) {
    if (small <= 0)
        return 0;
    return (large / largeN) / (small / smallN);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {2500, 10000};

    CManagerUI manager;
    HWND hwnd = benchwin::OpenHostWindow("ui-scale-bench", kWindowWidth, kWindowHeight, manager);

    if (Clock::ProcessorTime())
        printf("(processor time of the thread, BENCH_CLOCK=cpu)\n");
    printf("%7s | %8s %9s %8s %9s %8s %8s | %8s %9s %8s | %9s %9s\n", "rows", "list add",
           "20 layouts", "5 fonts", "20 hide/sh", "hover ms", "remove", "tree add", "fold pair",
           "remove", "hs/layout", "fold/add");
    std::vector<ListTimes> lists;
    std::vector<TreeTimes> trees;
    bool kept = true;
    for (int n : sizes) {
        const ListTimes l = RunList(hwnd, manager, n);
        const TreeTimes t = RunTree(hwnd, manager, n);
        lists.push_back(l);
        trees.push_back(t);
        const double hsRatio = l.hideShow / l.layout;
        const double foldRatio = t.foldPair / t.add;
        printf("%7d | %8.3f %9.3f %8.3f %9.4f %8.3f %8.3f | %8.3f %9.4f %8.3f | %9.3f %9.3f\n", n,
               l.add, l.layout, l.fonts, l.hideShow, l.hoverMs, l.remove, t.add, t.foldPair,
               t.remove, hsRatio, foldRatio);
        if (n == sizes.back())
            kept = kept && hsRatio <= 0.25 && foldRatio <= 0.2;
    }
    if (sizes.size() >= 2) {
        const int a = sizes.front(), b = sizes.back();
        const ListTimes& la = lists.front();
        const ListTimes& lb = lists.back();
        const TreeTimes& ta = trees.front();
        const TreeTimes& tb = trees.back();
        // Hover walks every row's rectangle: its cost per move is per row.
        const double growth[] = {
            Growth(la.add, a, lb.add, b),           Growth(la.layout, a, lb.layout, b),
            Growth(la.hideShow, a, lb.hideShow, b), Growth(la.hoverMs, a, lb.hoverMs, b),
            Growth(la.remove, a, lb.remove, b),     Growth(ta.add, a, tb.add, b),
            Growth(ta.foldPair, a, tb.foldPair, b), Growth(ta.remove, a, tb.remove, b)};
        const double fontGrowth = Growth(la.fonts, a, lb.fonts, b);
        printf(
            "%7s | %8.2f %9.2f %8.2f %9.2f %8.2f %8.2f | %8.2f %9.2f %8.2f |  (cost per row, %d "
            "over %d)\n",
            "growth", growth[0], growth[1], fontGrowth, growth[2], growth[3], growth[4], growth[5],
            growth[6], growth[7], b, a);
        for (double g : growth) kept = kept && g <= 1.5;
    }
    benchwin::CloseHostWindow(hwnd);
    return kept ? 0 : 1;
}
