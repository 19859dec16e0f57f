// A control removed from a container that destroys what it removes belongs
// to the delayed clean-up: adding it back, to the same container or to
// another, before the clean-up has run is refused by every container and by
// the tree, and the clean-up deletes it once. Tried from the test's own code
// and from a button's click handler reached by mouse messages through the
// window, then the window is painted and closed. The removed controls'
// memory is poisoned, not freed, so a container that still listed one would
// crash the paint or the window's end instead of passing.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UICombo.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UITabLayout.h"
#include "UITreeView.h"

#include "ControlTestSupport.h"
#include "HostWindow.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ProbeUI;
using namespace controltest;

namespace {

const DWORD kPageColor = 0xFFFF0000;

// Counts its deletions; its memory is filled with 0xDD and never handed
// back, so any later use of it reads garbage.
template <class T>
class Counted : public T {
public:
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    ~Counted() override { ++*m_deletions; }
    static void operator delete(void* p, size_t size) {
        volatile unsigned char* bytes = static_cast<unsigned char*>(p);
        for (size_t i = 0; i < size; ++i) bytes[i] = 0xDD;
    }

private:
    int* m_deletions;
};

// The removed control ("the page"), the containers it leaves and is added
// back to, and the button whose click handler may do both.
struct Scene {
    Scene() : host(300, 300), root(new CVerticalLayoutUI) {
        root->SetBkColor(0xFFFFFFFF);
        host.Manager().SetRootControl(root);
    }
    ~Scene() { delete outsideParent; }

    CButtonUI* Button(CContainerUI* into) {
        button = new CButtonUI;
        button->SetFixedWidth(40);
        button->SetFixedHeight(18);
        into->Add(button);
        return button;
    }
    template <class T>
    T* Page(int* deletions, int height) {
        T* made = new Counted<T>(deletions);
        made->SetFixedHeight(height);
        made->SetBkColor(kPageColor);
        page = made;
        return made;
    }
    CContainerUI* Box() {
        CContainerUI* box = new CVerticalLayoutUI;
        box->SetFixedHeight(100);
        root->Add(box);
        return box;
    }
    CTreeNodeUI* NodeIn(CContainerUI* box, int* deletions) {
        CTreeNodeUI* node = Page<CTreeNodeUI>(deletions, 18);
        Button(node->GetNodeLayout());
        box->Add(node);
        return node;
    }

    HostWindow host;
    CContainerUI* root;
    CControlUI* page = nullptr;
    CButtonUI* button = nullptr;
    CTreeNodeUI* outsideParent = nullptr;  // owned, in no view and no container
    std::function<bool()> remove;
    std::function<bool()> addBack;
    // Some container or child list still holds the page.
    std::function<bool()> listed;
};

using BuildScene = void (*)(Scene&, int* deletions);

void SameContainer(Scene& s, int* deletions) {
    CContainerUI* box = s.Box();
    s.Button(s.Page<CVerticalLayoutUI>(deletions, 60));
    box->Add(s.page);
    s.remove = [=, &s] { return box->Remove(s.page); };
    s.addBack = [=, &s] { return box->Add(s.page); };
    s.listed = [=, &s] { return box->GetItemIndex(s.page) >= 0; };
}

void AnotherContainer(Scene& s, int* deletions) {
    CContainerUI* from = s.Box();
    CContainerUI* to = s.Box();
    s.Button(s.Page<CVerticalLayoutUI>(deletions, 60));
    from->Add(s.page);
    s.remove = [=, &s] { return from->Remove(s.page); };
    s.addBack = [=, &s] { return to->AddAt(s.page, 0); };
    s.listed = [=, &s] { return from->GetItemIndex(s.page) >= 0 || to->GetItemIndex(s.page) >= 0; };
}

void List(Scene& s, int* deletions) {
    CListUI* list = new CListUI;
    s.root->Add(list);
    s.Button(s.Page<CListContainerElementUI>(deletions, 40));
    list->Add(s.page);
    s.remove = [=, &s] { return list->Remove(s.page); };
    s.addBack = [=, &s] { return list->Add(s.page); };
    s.listed = [=, &s] { return list->GetItemIndex(s.page) >= 0; };
}

void Combo(Scene& s, int* deletions) {
    CComboUI* combo = new CComboUI;
    combo->SetFixedHeight(24);
    s.root->Add(combo);
    combo->Add(s.Page<CListLabelElementUI>(deletions, 20));
    // The items show only in the drop-down: the button is beside the combo.
    s.Button(s.root);
    s.remove = [=, &s] { return combo->Remove(s.page); };
    s.addBack = [=, &s] { return combo->Add(s.page); };
    s.listed = [=, &s] { return combo->GetItemIndex(s.page) >= 0; };
}

void Tab(Scene& s, int* deletions) {
    CTabLayoutUI* tab = new CTabLayoutUI;
    s.root->Add(tab);
    s.Button(s.Page<CVerticalLayoutUI>(deletions, 0));
    tab->Add(s.page);
    CControlUI* other = new CControlUI;
    other->SetBkColor(0xFF0000FF);
    tab->Add(other);
    s.remove = [=, &s] { return tab->Remove(s.page); };
    s.addBack = [=, &s] { return tab->Add(s.page); };
    s.listed = [=, &s] { return tab->GetItemIndex(s.page) >= 0; };
}

void NodeBackIntoItsView(Scene& s, int* deletions) {
    CTreeViewUI* view = new CTreeViewUI;
    s.root->Add(view);
    CTreeNodeUI* node = s.Page<CTreeNodeUI>(deletions, 18);
    s.Button(node->GetNodeLayout());
    view->Add(node);
    s.remove = [=] { return view->Remove(node); };
    s.addBack = [=] { return view->Add(node); };
    s.listed = [=] { return view->GetItemIndex(node) >= 0; };
}

void NodeFromABoxIntoAView(Scene& s, int* deletions) {
    CContainerUI* box = s.Box();
    CTreeViewUI* view = new CTreeViewUI;
    s.root->Add(view);
    CTreeNodeUI* node = s.NodeIn(box, deletions);
    s.remove = [=] { return box->Remove(node); };
    s.addBack = [=] { return view->Add(node); };
    s.listed = [=] { return box->GetItemIndex(node) >= 0 || view->GetItemIndex(node) >= 0; };
}

void NodeFromABoxUnderANodeOutsideAView(Scene& s, int* deletions) {
    CContainerUI* box = s.Box();
    CTreeNodeUI* node = s.NodeIn(box, deletions);
    CTreeNodeUI* parent = new CTreeNodeUI;
    s.outsideParent = parent;
    s.remove = [=] { return box->Remove(node); };
    // Through the node's container slot, which takes a node as a child node.
    s.addBack = [=] { return static_cast<IContainerUI*>(parent)->Add(node); };
    s.listed = [=] { return box->GetItemIndex(node) >= 0 || parent->GetChildCount() != 0; };
}

POINT Centre(const RECT& rc) {
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

}  // namespace

TEST(AddBack, AControlWaitingForItsCleanUpIsRefusedEverywhereAndDeletedOnce) {
    const struct {
        const char* name;
        BuildScene build;
        bool shown;  // the page is painted in the window before it goes
    } cases[] = {
        {"container", &SameContainer, true},
        {"another container", &AnotherContainer, true},
        {"list", &List, true},
        {"combo", &Combo, false},
        {"tab", &Tab, true},
        {"node back into its view", &NodeBackIntoItsView, true},
        {"node from a box into a view", &NodeFromABoxIntoAView, true},
        {"node from a box under a node outside a view", &NodeFromABoxUnderANodeOutsideAView, true},
    };
    for (const auto& k : cases) {
        for (const bool inHandler : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (inHandler ? ", in a click handler" : ""));
            int deletions = 0;
            auto s = std::make_unique<Scene>();
            k.build(*s, &deletions);
            s->host.Paint();
            ASSERT_TRUE(s->listed());
            const POINT pagePoint = Centre(s->page->GetPos());
            bool removed = false;
            bool added = true;
            auto removeAndAddBack = [&] {
                removed = s->remove();
                added = s->addBack();
            };
            if (inHandler) {
                NotifyHook hook("click", s->button, removeAndAddBack);
                s->host.Manager().AddNotifyListener(&hook);
                const POINT at = Centre(s->button->GetPos());
                winharness::SendClick(s->host.Hwnd(), at.x, at.y, true);
                s->host.Manager().RemoveNotifyListener(&hook);
            } else {
                removeAndAddBack();
            }
            EXPECT_TRUE(removed);
            EXPECT_FALSE(added);
            EXPECT_FALSE(s->listed());
            // Left as the removal left it: not bound anew under a parent.
            EXPECT_EQ(nullptr, s->page->GetParent());
            // The clean-up message is still to come.
            EXPECT_EQ(0, deletions);
            winharness::PumpMessages(50);
            EXPECT_EQ(1, deletions);
            s->host.Paint();
            if (k.shown) {
                EXPECT_NE(RGB(255, 0, 0),
                          hostwin::WindowPixel(s->host.Hwnd(), pagePoint.x, pagePoint.y));
            }
            s.reset();
            EXPECT_EQ(1, deletions);
        }
    }
}
