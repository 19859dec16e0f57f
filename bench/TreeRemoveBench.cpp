// tree-remove-bench: what a tree view with many rows costs a user's window.
// A node gets n children one by one, as an application fills a tree, and is
// then removed again; each phase is timed until its result is on screen,
// the removal's delayed clean-up (the rows' deletion) included. Printed per
// n: the add and the remove time in seconds, and whether every removed row
// was deleted. The exit status is 1 when the removal of the largest n took
// longer than adding its children did, or left rows undeleted.
//
// Run it under Wine on a display (an Xvfb of its own, as bench/startup
// does): wine tree-remove-bench.exe [n ...] (default 2500 10000).
#include "UICommon.h"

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

// Rows that say they were deleted: the clean-up is timed only when it ran.
int g_deleted = 0;

class CountedNode : public CTreeNodeUI {
public:
    ~CountedNode() override { ++g_deleted; }
};

// Lays out and paints what is pending, and handles every queued message
// (the clean-up message among them).
void Settle(HWND hwnd) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
}

struct Timing {
    double add;
    double remove;
    bool complete;  // every row gone and deleted
};

Timing Run(HWND hwnd, CManagerUI& manager, int children) {
    CTreeViewUI* view = nullptr;
    CTreeNodeUI* top = benchwin::OpenTree(hwnd, manager, &view);
    Settle(hwnd);

    Timing timing;
    Clock::time_point start = Clock::now();
    benchwin::AddChildren<CountedNode>(top, children);
    Settle(hwnd);
    timing.add = Since(start);

    g_deleted = 0;
    start = Clock::now();
    view->Remove(top);
    Settle(hwnd);
    timing.remove = Since(start);
    timing.complete = view->GetCount() == 0 && g_deleted == children;
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {2500, 10000};

    CManagerUI manager;
    HWND hwnd = benchwin::OpenHostWindow("tree-remove-bench", 400, 600, manager);

    printf("%8s %10s %10s %8s\n", "children", "add s", "remove s", "deleted");
    Timing last = {0, 0, false};
    for (int n : sizes) {
        last = Run(hwnd, manager, n);
        printf("%8d %10.3f %10.3f %8s\n", n, last.add, last.remove, last.complete ? "all" : "NOT");
    }
    benchwin::CloseHostWindow(hwnd);
    return last.complete && last.remove <= last.add ? 0 : 1;
}
