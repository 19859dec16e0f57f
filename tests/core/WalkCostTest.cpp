// What the walks over a container's children cost a window of many rows:
// hiding and showing them, finding the row under the pointer and moving the
// pointer over them take nothing from the heap, whatever the number of rows.
// The heap is watched by this executable's own operator new.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIContainer.h"
#include "UIManager.h"

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_countNews{false};
std::atomic<long> g_news{0};

}  // namespace

// Every C++ allocation of the test program, counted while a test asks.
void* operator new(size_t size) {
    if (g_countNews.load(std::memory_order_relaxed))
        g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Kept out of line: inlined beside a new of this file, the compiler would
// take the free for a mismatch.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

using namespace ProbeUI;
using layouttest::HostWindow;

namespace {

// The C++ allocations made while work runs.
template <class Work>
long NewsDuring(Work work) {
    g_news = 0;
    g_countNews = true;
    work();
    g_countNews = false;
    return g_news;
}

}  // namespace

TEST(WalkCost, HidingShowingAndPointingAtManyRowsTakesNothingFromTheHeap) {
    HostWindow host(300, 400);
    CVerticalLayoutUI* list = new CVerticalLayoutUI;
    for (int i = 0; i < 1000; ++i) {
        // A row with its one cell, as a list's rows are.
        CVerticalLayoutUI* row = new CVerticalLayoutUI;
        row->SetFixedHeight(20);
        row->Add(new CControlUI);
        list->Add(row);
    }
    host.Manager().SetRootControl(list);
    host.Paint();
    ASSERT_TRUE(list->GetItemAt(3)->IsVisible());

    EXPECT_EQ(0, NewsDuring([&] {
                  for (int i = 0; i < 20; ++i) {
                      list->SetVisible(false);
                      list->SetVisible(true);
                  }
              }));
    EXPECT_TRUE(list->GetItemAt(999)->IsVisible());

    CControlUI* found = nullptr;
    EXPECT_EQ(0, NewsDuring([&] { found = host.Manager().FindControl(POINT{50, 65}); }));
    EXPECT_EQ(static_cast<CContainerUI*>(list->GetItemAt(3))->GetItemAt(0), found);

    EXPECT_EQ(0, NewsDuring([&] {
                  for (int y = 5; y < 400; y += 7) host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(50, y));
              }));
}
