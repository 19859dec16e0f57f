// The container: its child list and who deletes removed children, visibility
// handed down, lookups and hit tests, keys and scrolling, the scroll bars it
// owns, float placement and its attributes.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIContainer.h"
#include "UIManager.h"
#include "UIScrollBar.h"

#include "DibCanvas.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::Event;
using layouttest::HostWindow;
using layouttest::NotifyHook;
using layouttest::Rc;
using layouttest::RectIs;
using layouttest::Shown;
using layouttest::Sized;
using layouttest::TrackedControl;

namespace {

// Counts its deletions and, while being deleted, asks its container to
// remove another child (or itself).
class RemovingChild : public CControlUI {
public:
    RemovingChild(IContainerUI* container, int* deletions)
        : m_container(container), m_deletions(deletions) {}
    ~RemovingChild() override {
        ++*m_deletions;
        if (m_container != nullptr && m_target != nullptr)
            m_container->Remove(m_target);
    }
    IContainerUI* m_container;
    int* m_deletions;
    CControlUI* m_target = nullptr;
};

// Records the events that reach it as a parent.
class RecordingParent : public CContainerUI {
public:
    void HandleEvent(TUIEvent& event) override {
        m_events.push_back(event);
        CContainerUI::HandleEvent(event);
    }
    std::vector<TUIEvent> m_events;
};

CControlUI* CollectAll(CControlUI* control, void* data) {
    static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

CControlUI* AnyHit(CControlUI* control, void*) {
    return control;
}

}  // namespace

TEST(ContainerChildren, ListOperationsAndRanges) {
    CContainerUI c;
    bool a = false, b = false, d = false, foreignAlive = false;
    TrackedControl* ca = new TrackedControl(&a);
    TrackedControl* cb = new TrackedControl(&b);
    TrackedControl* cd = new TrackedControl(&d);
    TrackedControl foreign(&foreignAlive);

    EXPECT_FALSE(c.Add(nullptr));
    EXPECT_TRUE(c.Add(ca));
    EXPECT_TRUE(c.Add(cb));
    EXPECT_FALSE(c.AddAt(cd, 3));
    EXPECT_FALSE(c.AddAt(cd, -1));
    EXPECT_EQ(nullptr, cd->GetParent());
    EXPECT_TRUE(c.AddAt(cd, 0));
    ASSERT_EQ(3, c.GetCount());
    EXPECT_EQ(cd, c.GetItemAt(0));
    EXPECT_EQ(nullptr, c.GetItemAt(-1));
    EXPECT_EQ(nullptr, c.GetItemAt(3));
    EXPECT_EQ(-1, c.GetItemIndex(&foreign));
    EXPECT_EQ(&c, c.GetInterface("Container"));
    EXPECT_EQ(static_cast<IContainerUI*>(&c), c.GetInterface("IContainer"));

    // Moves count the index after the child has left its place; an index
    // outside that range is refused and the child stays where it was.
    EXPECT_TRUE(c.SetItemIndex(cd, 2));
    EXPECT_EQ(ca, c.GetItemAt(0));
    EXPECT_EQ(cd, c.GetItemAt(2));
    EXPECT_FALSE(c.SetItemIndex(cd, 3));
    EXPECT_FALSE(c.SetItemIndex(cd, -1));
    EXPECT_FALSE(c.SetItemIndex(&foreign, 0));
    ASSERT_EQ(3, c.GetCount());
    EXPECT_EQ(cd, c.GetItemAt(2));

    // Without a manager a removed child is deleted at once.
    EXPECT_FALSE(c.RemoveAt(3));
    EXPECT_FALSE(c.Remove(&foreign));
    EXPECT_FALSE(c.Remove(nullptr));
    EXPECT_TRUE(c.RemoveAt(0));
    EXPECT_FALSE(a);
    EXPECT_TRUE(c.Remove(cb));
    EXPECT_FALSE(b);
    EXPECT_TRUE(foreignAlive);
    EXPECT_EQ(1, c.GetCount());
}

TEST(ContainerChildren, RemovedChildrenGoThroughTheDelayedCleanUp) {
    HostWindow host(200, 200);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    host.Manager().SetRootControl(root);
    bool first = false, second = false;
    TrackedControl* c1 = new TrackedControl(&first);
    TrackedControl* c2 = new TrackedControl(&second);
    ASSERT_TRUE(root->Add(c1));
    ASSERT_TRUE(root->Add(c2));
    EXPECT_EQ(&host.Manager(), c1->GetManager());
    EXPECT_EQ(root, c1->GetParent());

    EXPECT_TRUE(root->Remove(c1));
    EXPECT_TRUE(first);
    EXPECT_EQ(nullptr, c1->GetParent());
    host.Pump();
    EXPECT_FALSE(first);

    root->SetDelayedDestroy(false);
    EXPECT_TRUE(root->Remove(c2));
    EXPECT_FALSE(second);
}

TEST(ContainerChildren, WithoutAutoDestroyChildrenSurvive) {
    bool a = false, b = false;
    TrackedControl* ca = new TrackedControl(&a);
    TrackedControl* cb = new TrackedControl(&b);
    {
        CContainerUI c;
        c.SetAutoDestroy(false);
        c.Add(ca);
        c.Add(cb);
        c.RemoveAll();
        EXPECT_EQ(0, c.GetCount());
        EXPECT_TRUE(a);
        c.Add(ca);
    }
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    delete ca;
    delete cb;
}

TEST(ContainerChildren, ChildRemovingItsSiblingWhileDeletedIsDeletedOnce) {
    int deletions = 0;
    {
        CContainerUI c;
        RemovingChild* first = new RemovingChild(&c, &deletions);
        RemovingChild* second = new RemovingChild(&c, &deletions);
        first->m_target = second;
        c.Add(first);
        c.Add(second);
    }
    EXPECT_EQ(2, deletions);

    deletions = 0;
    CContainerUI c;
    RemovingChild* first = new RemovingChild(&c, &deletions);
    RemovingChild* second = new RemovingChild(&c, &deletions);
    RemovingChild* third = new RemovingChild(&c, &deletions);
    first->m_target = second;
    third->m_target = third;  // removes itself again
    c.Add(first);
    c.Add(second);
    c.Add(third);
    EXPECT_TRUE(c.Remove(third));
    EXPECT_EQ(1, deletions);
    c.RemoveAll();
    EXPECT_EQ(3, deletions);
    EXPECT_EQ(0, c.GetCount());
}

TEST(ContainerVisibility, HiddenContainerHandsItsStateDown) {
    CContainerUI outer;
    CContainerUI* inner = new CContainerUI;
    outer.Add(inner);
    outer.SetVisible(false);
    CControlUI* child = new CControlUI;
    inner->Add(child);
    EXPECT_FALSE(child->IsVisible());
    outer.SetVisible(true);
    EXPECT_TRUE(inner->IsVisible());
    EXPECT_TRUE(child->IsVisible());

    // A child hidden by its own flag stays hidden.
    child->SetVisible(false);
    outer.SetVisible(false);
    outer.SetVisible(true);
    EXPECT_FALSE(child->IsVisible());
}

TEST(ContainerLookup, WalkOrderFollowsTheFlags) {
    CContainerUI c;
    CControlUI* a = new CControlUI;
    CControlUI* b = new CControlUI;
    c.Add(a);
    c.Add(b);
    c.EnableScrollBar(true, false);
    CControlUI* bar = c.GetVerticalScrollBar();
    const struct {
        UINT flags;
        std::vector<CControlUI*> order;
    } cases[] = {
        {0, {bar, a, b, &c}},
        {FindTopFirst, {bar, b, a, &c}},
        {FindMeFirst, {bar, &c, a, b}},
        {FindMeFirst | FindTopFirst, {bar, &c, b, a}},
    };
    for (const auto& k : cases) {
        std::vector<CControlUI*> seen;
        EXPECT_EQ(nullptr, c.FindControl(&CollectAll, &seen, k.flags));
        EXPECT_EQ(k.order, seen) << "flags " << k.flags;
    }
    // Hidden children are skipped by a walk for visible controls.
    b->SetVisible(false);
    std::vector<CControlUI*> seen;
    c.GetVerticalScrollBar()->SetVisible(false);
    c.FindControl(&CollectAll, &seen, FindVisible);
    EXPECT_EQ((std::vector<CControlUI*>{a, &c}), seen);
}

TEST(ContainerLookup, HitTests) {
    CContainerUI c;
    c.SetInset(Rc(10, 10, 10, 10));
    CControlUI* child = new CControlUI;
    CControlUI* over = Sized(30, 30);
    over->SetFloat(true);
    over->SetFixedXY(SIZE{0, 0});
    c.Add(child);
    c.Add(over);
    c.SetPos(Rc(0, 0, 100, 100));
    EXPECT_TRUE(RectIs(child->GetPos(), Rc(10, 10, 90, 90)));
    EXPECT_TRUE(RectIs(over->GetPos(), Rc(0, 0, 30, 30)));

    const UINT flags = FindVisible | FindHitTest | FindTopFirst;
    POINT pt = {50, 50};
    EXPECT_EQ(child, c.FindControl(&AnyHit, &pt, flags));
    // The float child covers the inset; the other one is not found there.
    pt = POINT{5, 5};
    EXPECT_EQ(over, c.FindControl(&AnyHit, &pt, flags));
    pt = POINT{95, 50};
    EXPECT_EQ(&c, c.FindControl(&AnyHit, &pt, flags));
    pt = POINT{150, 50};
    EXPECT_EQ(nullptr, c.FindControl(&AnyHit, &pt, flags));

    // With mousechild off the container answers for its children.
    c.SetAttribute("mousechild", "false");
    pt = POINT{50, 50};
    EXPECT_EQ(&c, c.FindControl(&AnyHit, &pt, flags));
    pt = POINT{5, 5};
    EXPECT_EQ(&c, c.FindControl(&AnyHit, &pt, flags));
}

TEST(ContainerLookup, SelectableItems) {
    CContainerUI c;
    bool alive[3];
    TrackedControl* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = new TrackedControl(&alive[i], true);
        c.Add(items[i]);
    }
    EXPECT_EQ(2, c.FindSelectableItem(5, true));
    EXPECT_EQ(0, c.FindSelectableItem(-3, false));
    items[2]->SetEnabled(false);
    EXPECT_EQ(-1, c.FindSelectableItem(5, true));
    EXPECT_EQ(1, c.FindSelectableItem(5, false));
    items[0]->SetVisible(false);
    items[1]->SetVisible(false);
    items[2]->SetEnabled(true);
    // Backward finds nothing before 1: forward from 0 instead.
    EXPECT_EQ(2, c.FindSelectableItem(1, false));
    c.Add(new CControlUI);
    EXPECT_EQ(-1, c.FindSelectableItem(3, true));

    CContainerUI empty;
    EXPECT_EQ(-1, empty.FindSelectableItem(0, true));
}

TEST(ContainerScrolling, KeysAndWheelScrollTheShownBar) {
    RecordingParent parent;
    CVerticalLayoutUI* layout = new CVerticalLayoutUI;
    parent.Add(layout);
    // Without a manager only SetManager gives a child its parent.
    layout->SetManager(nullptr, &parent, false);
    layout->EnableScrollBar(true, true);
    layout->Add(Sized(150, 300));
    layout->SetPos(Rc(0, 0, 100, 100));
    CScrollBarUI* vbar = layout->GetVerticalScrollBar();
    ASSERT_TRUE(vbar->IsVisible());
    EXPECT_EQ(216, vbar->GetScrollRange());  // 300 less 100 less the 16 of the bottom bar

    TUIEvent down = Event(EventKeyDown);
    down.key = VK_DOWN;
    layout->HandleEvent(down);
    EXPECT_EQ(8, layout->GetScrollPos().cy);
    TUIEvent wheel = Event(EventScrollWheel, 0, 0, 1);
    layout->HandleEvent(wheel);
    EXPECT_EQ(16, layout->GetScrollPos().cy);
    EXPECT_EQ(-16, layout->GetItemAt(0)->GetPos().top);
    TUIEvent end = Event(EventKeyDown);
    end.key = VK_END;
    layout->HandleEvent(end);
    EXPECT_EQ(216, layout->GetScrollPos().cy);
    TUIEvent next = Event(EventKeyDown);
    next.key = VK_PRIOR;
    layout->HandleEvent(next);
    EXPECT_EQ(216 - (100 - 16), layout->GetScrollPos().cy);
    EXPECT_TRUE(parent.m_events.empty());

    // Left and right are not the vertical bar's: they go on to the parent
    // even though a horizontal bar exists.
    TUIEvent left = Event(EventKeyDown);
    left.key = VK_LEFT;
    layout->HandleEvent(left);
    ASSERT_EQ(1u, parent.m_events.size());
    EXPECT_EQ(VK_LEFT, parent.m_events[0].key);

    // With only a horizontal bar the same keys and the wheel go across.
    CHorizontalLayoutUI row;
    row.EnableScrollBar(false, true);
    row.Add(Sized(150, 0));
    row.SetPos(Rc(0, 0, 100, 40));
    row.HandleEvent(down);
    EXPECT_EQ(8, row.GetScrollPos().cx);
    TUIEvent away = Event(EventScrollWheel, 0, 0, 0);
    row.HandleEvent(away);
    EXPECT_EQ(0, row.GetScrollPos().cx);

    // Without a shown bar nothing scrolls.
    CContainerUI plain;
    plain.ScrollToBottom();
    plain.ScrollLineDown();
    EXPECT_EQ(0, plain.GetScrollPos().cy);
}

TEST(ContainerScrolling, LineStepFollowsTheDefaultFont) {
    HostWindow host(200, 100);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    host.Manager().SetRootControl(root);
    root->EnableScrollBar(true, false);
    root->Add(Sized(0, 1000));
    root->SetPos(Rc(0, 0, 200, 100));
    root->ScrollLineDown();
    const TUIFont* font = host.Manager().GetDefaultFontRecord();
    ASSERT_GT(font->metrics.tmHeight, 0);
    EXPECT_EQ(font->metrics.tmHeight + 8, root->GetScrollPos().cy);
}

TEST(ContainerScrolling, VerticalBarFollowsTheContent) {
    CVerticalLayoutUI layout;
    layout.EnableScrollBar(true, false);
    CControlUI* child = Sized(0, 101);
    layout.Add(child);
    layout.SetPos(Rc(0, 0, 100, 100));
    CScrollBarUI* bar = layout.GetVerticalScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(1, bar->GetScrollRange());
    EXPECT_TRUE(RectIs(bar->GetPos(), Rc(84, 0, 100, 100)));
    EXPECT_EQ(84, child->GetWidth());

    layout.SetScrollPos(SIZE{0, 1});
    EXPECT_EQ(-1, child->GetPos().top);
    // Taller content keeps the position; shorter content clamps it and the
    // children are laid out again where it now is.
    child->SetFixedHeight(150);
    layout.SetPos(layout.GetPos());
    EXPECT_EQ(50, bar->GetScrollRange());
    EXPECT_EQ(1, bar->GetScrollPos());

    child->SetFixedHeight(60);
    layout.SetPos(layout.GetPos());
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, bar->GetScrollPos());
    EXPECT_EQ(100, child->GetWidth());
    EXPECT_EQ(0, child->GetPos().top);
}

namespace {

// Tall while it has the whole width, short once a bar narrows it.
class NarrowingChild : public CControlUI {
public:
    SIZE MeasureSize(SIZE available) override { return SIZE{0, available.cx >= 100 ? 120 : 90}; }
};

}  // namespace

TEST(ContainerScrolling, BarShownForTheNestedLayoutStaysShown) {
    CVerticalLayoutUI layout;
    layout.EnableScrollBar(true, false);
    layout.Add(new NarrowingChild);
    layout.SetPos(Rc(0, 0, 100, 100));
    // The nested pass fits, but may not hide the bar it was run for.
    EXPECT_TRUE(layout.GetVerticalScrollBar()->IsVisible());
}

TEST(ContainerPlacement, FloatChildrenByFixedPosition) {
    CContainerUI c;
    CControlUI* corner = Sized(20, 20);
    corner->SetFloat(true);
    corner->SetFixedXY(SIZE{-10, -10});
    CControlUI* fill = new CControlUI;
    c.Add(corner);
    c.Add(fill);
    c.SetInset(Rc(1, 2, 3, 4));
    c.SetPos(Rc(100, 50, 300, 150));
    EXPECT_TRUE(RectIs(corner->GetPos(), Rc(270, 120, 290, 140)));
    EXPECT_TRUE(RectIs(fill->GetPos(), Rc(101, 52, 297, 146)));

    // Relative: moves with half the parent's growth.
    CControlUI* mover = Sized(10, 10);
    mover->SetFloat(true);
    mover->SetFixedXY(SIZE{0, 0});
    mover->SetRelativePos(SIZE{50, 0}, SIZE{0, 0});
    c.Add(mover);
    c.SetPos(Rc(0, 0, 200, 100));
    EXPECT_TRUE(RectIs(mover->GetPos(), Rc(0, 0, 10, 10)));
    c.SetPos(Rc(0, 0, 300, 100));
    EXPECT_TRUE(RectIs(mover->GetPos(), Rc(50, 0, 60, 10)));
}

TEST(ContainerAttributes, InsetPaddingAndBars) {
    HostWindow host(100, 100);
    host.Manager().AddDefaultAttributeList("VScrollBar", "width=\"10\"");
    CContainerUI* c = new CContainerUI;
    host.Manager().SetRootControl(c);
    const struct {
        const char* value;
        RECT inset;
    } insets[] = {
        {"1,2,3,4", Rc(1, 2, 3, 4)},
        {"5,6", Rc(5, 6, 0, 0)},
        {"", Rc(0, 0, 0, 0)},
        {"7,", Rc(7, 0, 0, 0)},
    };
    for (const auto& k : insets) {
        c->SetAttribute("inset", k.value);
        EXPECT_TRUE(RectIs(c->GetInset(), k.inset)) << k.value;
    }
    c->SetAttribute("childpadding", "6");
    EXPECT_EQ(6, c->GetChildPadding());

    c->SetAttribute("vscrollbar", "true");
    ASSERT_NE(nullptr, c->GetVerticalScrollBar());
    EXPECT_EQ(10, c->GetVerticalScrollBar()->GetFixedWidth());
    EXPECT_EQ(c, c->GetVerticalScrollBar()->GetOwner());
    c->SetAttribute("hscrollbarstyle", "height=\"12\" linesize=\"3\"");
    ASSERT_NE(nullptr, c->GetHorizontalScrollBar());
    EXPECT_TRUE(c->GetHorizontalScrollBar()->IsHorizontal());
    EXPECT_EQ(12, c->GetHorizontalScrollBar()->GetFixedHeight());
    EXPECT_EQ(3, c->GetHorizontalScrollBar()->GetLineSize());
    EXPECT_NE(nullptr, c->GetVerticalScrollBar());
    c->SetAttribute("vscrollbar", "false");
    EXPECT_EQ(nullptr, c->GetVerticalScrollBar());
    EXPECT_NE(nullptr, c->GetHorizontalScrollBar());
    c->SetAttribute("hscrollbar", "no");
    EXPECT_EQ(nullptr, c->GetHorizontalScrollBar());
    // Unknown names reach the base control.
    c->SetAttribute("width", "40");
    EXPECT_EQ(40, c->GetFixedWidth());
}

TEST(ContainerAttributes, DescendantsByName) {
    HostWindow host(100, 100);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CHorizontalLayoutUI* row = new CHorizontalLayoutUI;
    CControlUI* leaf = new CControlUI;
    leaf->SetName("Leaf");
    row->Add(leaf);
    root->Add(row);
    host.Manager().SetRootControl(root);
    EXPECT_EQ(leaf, root->FindDescendant("leaf"));
    EXPECT_TRUE(root->SetDescendantText("leaf", "rate"));
    EXPECT_STREQ("rate", root->GetDescendantText("LEAF").GetData());
    EXPECT_TRUE(root->SetDescendantFixedHeight("leaf", 12));
    EXPECT_EQ(12, root->GetDescendantFixedHeight("leaf"));
    EXPECT_TRUE(root->SetDescendantFixedWidth("leaf", 13));
    EXPECT_EQ(13, root->GetDescendantFixedWidth("leaf"));
    EXPECT_TRUE(root->SetDescendantUserData("leaf", "u"));
    EXPECT_STREQ("u", root->GetDescendantUserData("leaf").GetData());
    EXPECT_FALSE(root->SetDescendantText("missing", "x"));
    EXPECT_EQ(-1, root->GetDescendantFixedWidth("missing"));
    EXPECT_STREQ("", root->GetDescendantUserData("missing").GetData());
}

TEST(ContainerPaint, ChildrenAreClippedToTheInnerRectangle) {
    const DWORD kGrey = 0xFF808080, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
    CContainerUI c;
    c.SetBkColor(kGrey);
    c.SetInset(Rc(10, 10, 10, 10));
    // Wider than the inner rectangle: it must not spill over the inset.
    CControlUI* wide = new CControlUI;
    wide->SetBkColor(kRed);
    CControlUI* corner = new CControlUI;
    corner->SetBkColor(kGreen);
    corner->SetFloat(true);
    corner->SetFixedXY(SIZE{0, 0});
    corner->SetFixedWidth(5);
    corner->SetFixedHeight(5);
    c.Add(wide);
    c.Add(corner);
    c.SetPos(Rc(0, 0, 60, 60));
    wide->SetPos(Rc(0, 20, 60, 40));

    dibfix::DibCanvas canvas(80, 80);
    c.Paint(canvas.dc(), Rc(0, 0, canvas.width(), canvas.height()));
    EXPECT_EQ(0xFF0000u, canvas.Rgb(30, 30));
    EXPECT_EQ(0x808080u, canvas.Rgb(5, 30));  // the inset keeps the background
    EXPECT_EQ(0x808080u, canvas.Rgb(55, 30));
    EXPECT_EQ(0x00FF00u, canvas.Rgb(2, 2));    // a float child may cover the inset
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(70, 30));  // nothing outside the container

    // Painting only the inset: the float child alone.
    dibfix::DibCanvas part(80, 80);
    c.Paint(part.dc(), Rc(0, 0, 8, 8));
    EXPECT_EQ(0x00FF00u, part.Rgb(2, 2));
    EXPECT_EQ(0xFFFFFFu, part.Rgb(30, 30));
}

namespace {

CContainerUI* g_resizeParent = nullptr;
CControlUI* g_resizeVictim = nullptr;

// An OnSize handler that deletes a sibling while the layout is running.
bool RemoveVictimOnSize(void*) {
    if (g_resizeParent != nullptr && g_resizeVictim != nullptr) {
        CControlUI* victim = g_resizeVictim;
        g_resizeVictim = nullptr;
        g_resizeParent->Remove(victim);
    }
    return true;
}

}  // namespace

TEST(ContainerChildren, SiblingDeletedDuringLayoutIsSurvived) {
    HostWindow host(100, 100);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    host.Manager().SetRootControl(root);
    root->SetDelayedDestroy(false);
    CControlUI* first = Sized(0, 10);
    bool victimAlive = false;
    TrackedControl* victim = new TrackedControl(&victimAlive);
    CControlUI* last = Sized(0, 10);
    root->Add(first);
    root->Add(victim);
    root->Add(last);
    first->OnSize += &RemoveVictimOnSize;
    g_resizeParent = root;
    g_resizeVictim = victim;
    root->SetPos(Rc(0, 0, 100, 100));
    g_resizeParent = nullptr;
    EXPECT_FALSE(victimAlive);
    EXPECT_EQ(2, root->GetCount());
    // The next pass places what is left.
    root->SetPos(Rc(0, 0, 100, 100));
    EXPECT_EQ(10, last->GetPos().top);
}

// ------------------------------------------- walks whose handlers meddle

namespace {

// What a handler does to its container's children while a walk is at the
// child "a" (x a b c d): removes "a" itself, the earlier "x" or the later
// "c", or puts a new child "n" in front of them all.
enum class Meddle { RemoveCurrent, RemoveEarlier, RemoveLater, InsertInFront };

const char* MeddleName(Meddle m) {
    switch (m) {
        case Meddle::RemoveCurrent:
            return "remove current";
        case Meddle::RemoveEarlier:
            return "remove earlier";
        case Meddle::RemoveLater:
            return "remove later";
        case Meddle::InsertInFront:
            return "insert in front";
    }
    return "?";
}

// A child that writes its name into a journal each time its container hands
// its visibility down to it.
class VisitedChild : public CControlUI {
public:
    VisitedChild(const char* name, std::string* journal) : m_journal(journal) {
        SetName(name);
        SetFixedHeight(20);
    }
    void SetInternalVisible(bool visible) override {
        if (!m_journal->empty())
            *m_journal += ' ';
        *m_journal += GetName().GetData();
        CControlUI::SetInternalVisible(visible);
    }

private:
    std::string* m_journal;
};

}  // namespace

TEST(ContainerWalk, HidingVisitsEveryChildStillThereOnceWhateverAHandlerMoves) {
    const struct {
        Meddle meddle;
        const char* visits;
        const char* shown;
    } cases[] = {
        {Meddle::RemoveCurrent, "x a b c d", "x- b- c- d-"},
        {Meddle::RemoveEarlier, "x a b c d", "a- b- c- d-"},
        {Meddle::RemoveLater, "x a b d", "x- a- b- d-"},
        // The child put in is hidden as it joins the hidden container; the
        // walk does not visit it, nor "a" a second time.
        {Meddle::InsertInFront, "x a b c d", "n- x- a- b- c- d-"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(MeddleName(k.meddle));
        HostWindow host(200, 200);
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        CVerticalLayoutUI* box = new CVerticalLayoutUI;
        root->Add(box);
        host.Manager().SetRootControl(root);
        std::string visits;
        std::map<std::string, CControlUI*> child;
        for (const char* name : {"x", "a", "b", "c", "d"}) {
            child[name] = new VisitedChild(name, &visits);
            box->Add(child[name]);
        }
        host.Paint();
        host.Manager().SetFocus(child["a"]);
        ASSERT_EQ(child["a"], host.Manager().GetFocus());
        // "a" loses the focus as the walk hides it.
        NotifyHook hook("killfocus", child["a"], [&] {
            switch (k.meddle) {
                case Meddle::RemoveCurrent:
                    box->Remove(child["a"]);
                    break;
                case Meddle::RemoveEarlier:
                    box->Remove(child["x"]);
                    break;
                case Meddle::RemoveLater:
                    box->Remove(child["c"]);
                    break;
                case Meddle::InsertInFront: {
                    CControlUI* front = new CControlUI;
                    front->SetName("n");
                    box->AddAt(front, 0);
                    break;
                }
            }
        });
        host.Manager().AddNotifyListener(&hook);
        visits.clear();
        box->SetVisible(false);
        host.Manager().RemoveNotifyListener(&hook);
        EXPECT_EQ(k.visits, visits);
        EXPECT_EQ(k.shown, Shown(box));
        EXPECT_EQ(nullptr, host.Manager().GetFocus());
        host.Pump();
    }
}

TEST(ContainerWalk, AWalkGivesEachChildItsIndexAtItsTurn) {
    // The index handed to the visit is where the child stands when it is
    // visited; the layout places each child by the place it had when the
    // layout began.
    CContainerUI c;
    CControlUI* kids[4];
    for (CControlUI*& kid : kids) {
        kid = new CControlUI;
        c.Add(kid);
    }
    std::vector<int> indexes;
    std::vector<CControlUI*> seen;
    c.WalkChildren([&](CControlUI* child, int index) {
        seen.push_back(child);
        indexes.push_back(index);
        // Once: a walk by index would meet this child again, and again.
        if (child == kids[1] && seen.size() == 2) {
            c.Remove(kids[0]);  // without a manager: deleted at once
            c.AddAt(new CControlUI, 0);
            c.AddAt(new CControlUI, 0);
        }
        return true;
    });
    EXPECT_EQ((std::vector<CControlUI*>{kids[0], kids[1], kids[2], kids[3]}), seen);
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), indexes);

    // Backwards, a child removed behind the walk's turn is passed by.
    seen.clear();
    indexes.clear();
    c.WalkChildren(
        [&](CControlUI* child, int index) {
            seen.push_back(child);
            indexes.push_back(index);
            if (child == kids[3])
                c.Remove(kids[2]);
            return seen.size() < 10;
        },
        true);
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(kids[3], seen[0]);
    EXPECT_EQ(kids[1], seen[1]);
    EXPECT_EQ((std::vector<int>{4, 2, 1, 0}), indexes);
}
