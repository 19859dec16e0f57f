// What changes inside a hidden container shows when it shows again. Every
// change is made twice over: to a window's live tree, as a handler would,
// and to a plain description of that tree. After the window settles, the
// description builds the same final tree afresh in a second window, laid
// out once; each control that shows must stand where its fresh twin
// stands, and the two windows must show the same pixels.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UIContainer.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIText.h"

#include "ControlTestSupport.h"
#include "HostWindow.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace ProbeUI;
using controltest::HostWindow;
using controltest::Rc;

namespace {

const int kWidth = 200;
const int kHeight = 320;

// One control of the description: what it is and every value the changes
// below touch.
struct Node {
    enum Kind { Leaf, Label, Text, VBox, HBox, List, Row };
    Kind kind = Leaf;
    int id = 0;
    bool visible = true;
    int fixedWidth = 0;
    int fixedHeight = 0;
    RECT padding = {0, 0, 0, 0};
    RECT inset = {0, 0, 0, 0};
    int childPadding = 0;
    bool isFloat = false;
    SIZE xy = {0, 0};
    std::string text;
    int font = -1;  // the manager's default
    std::vector<std::unique_ptr<Node>> children;
    CControlUI* live = nullptr;

    bool IsContainer() const { return kind == VBox || kind == HBox || kind == List; }
    std::string Name() const { return "n" + std::to_string(id); }
};

CContainerUI* AsContainer(CControlUI* control) {
    return static_cast<CContainerUI*>(control->GetInterface("Container"));
}

// Builds the control a node describes, children and all; the live build
// remembers each control in its node.
CControlUI* Make(Node& node, bool live) {
    CControlUI* c = nullptr;
    switch (node.kind) {
        case Node::Leaf:
            c = new CControlUI;
            break;
        case Node::Label:
            c = new CLabelUI;
            break;
        case Node::Text:
            c = new CTextUI;
            break;
        case Node::VBox:
            c = new CVerticalLayoutUI;
            break;
        case Node::HBox:
            c = new CHorizontalLayoutUI;
            break;
        case Node::List:
            c = new CListUI;
            break;
        case Node::Row:
            c = new CListLabelElementUI;
            break;
    }
    c->SetName(node.Name().c_str());
    // A colour of its own, so a control out of place shows in the pixels.
    const int id = node.id;
    c->SetBkColor(0xFF000000u | RGB(40 + id * 67 % 200, 40 + id * 131 % 200, 40 + id * 29 % 200));
    c->SetFixedWidth(node.fixedWidth);
    c->SetFixedHeight(node.fixedHeight);
    c->SetPadding(node.padding);
    if (node.isFloat) {
        c->SetFloat(true);
        c->SetFixedXY(node.xy);
    }
    if (!node.text.empty())
        c->SetText(node.text.c_str());
    if (node.font >= 0)
        static_cast<CLabelUI*>(c)->SetFont(node.font);
    if (node.IsContainer()) {
        CContainerUI* box = AsContainer(c);
        box->SetInset(node.inset);
        box->SetChildPadding(node.childPadding);
        for (auto& child : node.children) box->Add(Make(*child, live));
    }
    if (!node.visible)
        c->SetVisible(false);
    if (live)
        node.live = c;
    return c;
}

// Font 0 of both windows: larger than the default.
void AddFonts(CManagerUI& manager) {
    manager.AddFont("Arial", 26, true, false, false, false);
}

// The live tree and its description; every change goes to both.
class Model {
public:
    Model() : m_host(kWidth, kHeight) { AddFonts(m_host.Manager()); }

    Node* NewNode(Node::Kind kind, int width, int height) {
        m_spare = std::make_unique<Node>();
        m_spare->kind = kind;
        m_spare->id = ++m_lastId;
        m_spare->fixedWidth = width;
        m_spare->fixedHeight = height;
        return m_spare.get();
    }
    // Takes the node made last by NewNode as a child of parent (null: the
    // root), described only; Show builds the window's tree.
    Node* Adopt(Node* parent) {
        Node* n = m_spare.get();
        if (parent == nullptr)
            m_root = std::move(m_spare);
        else
            parent->children.push_back(std::move(m_spare));
        return n;
    }
    Node* Child(Node* parent, Node::Kind kind, int width, int height) {
        NewNode(kind, width, height);
        return Adopt(parent);
    }
    // A new tree in the same windows (their fonts are made once).
    void Reset() {
        m_root.reset();
        m_lastId = 0;
    }
    void Show() {
        m_host.Manager().SetRootControl(Make(*m_root, true));
        Settle();
    }
    // What a message loop does between two handlers: the clean-up of what
    // was removed, and a paint.
    void Settle() {
        m_host.Pump();
        m_host.Paint();
        m_host.Pump();
    }
    Node* Root() { return m_root.get(); }
    Node* ParentOf(Node* child) { return FindParent(m_root.get(), child); }

    // ---- the changes
    void SetVisible(Node* n, bool visible) {
        n->visible = visible;
        n->live->SetVisible(visible);
    }
    void AddAt(Node* parent, int index, Node::Kind kind, int width, int height) {
        NewNode(kind, width, height);
        CControlUI* c = Make(*m_spare, true);
        parent->children.insert(parent->children.begin() + index, std::move(m_spare));
        ASSERT_TRUE(AsContainer(parent->live)->AddAt(c, index));
    }
    void RemoveAt(Node* parent, int index) {
        parent->children.erase(parent->children.begin() + index);
        ASSERT_TRUE(AsContainer(parent->live)->RemoveAt(index));
    }
    void Move(Node* parent, int from, int to) {
        auto& list = parent->children;
        std::unique_ptr<Node> moved = std::move(list[from]);
        list.erase(list.begin() + from);
        CControlUI* c = moved->live;
        list.insert(list.begin() + to, std::move(moved));
        ASSERT_TRUE(AsContainer(parent->live)->SetItemIndex(c, to));
    }
    // Out of one container into another, as a handler moves a control
    // it keeps.
    void MoveAcross(Node* from, int index, Node* to, int at) {
        std::unique_ptr<Node> moved = std::move(from->children[index]);
        from->children.erase(from->children.begin() + index);
        CControlUI* c = moved->live;
        to->children.insert(to->children.begin() + at, std::move(moved));
        CContainerUI* source = AsContainer(from->live);
        source->SetAutoDestroy(false);
        ASSERT_TRUE(source->Remove(c));
        source->SetAutoDestroy(true);
        ASSERT_TRUE(AsContainer(to->live)->AddAt(c, at));
    }
    void SetFixedHeight(Node* n, int height) {
        n->fixedHeight = height;
        n->live->SetFixedHeight(height);
    }
    void SetFixedWidth(Node* n, int width) {
        n->fixedWidth = width;
        n->live->SetFixedWidth(width);
    }
    void SetPadding(Node* n, RECT padding) {
        n->padding = padding;
        n->live->SetPadding(padding);
    }
    void SetInset(Node* n, RECT inset) {
        n->inset = inset;
        AsContainer(n->live)->SetInset(inset);
    }
    void SetChildPadding(Node* n, int padding) {
        n->childPadding = padding;
        AsContainer(n->live)->SetChildPadding(padding);
    }
    void SetText(Node* n, const std::string& text) {
        n->text = text;
        n->live->SetText(text.c_str());
    }
    void SetFont(Node* n, int font) {
        n->font = font;
        static_cast<CLabelUI*>(n->live)->SetFont(font);
    }
    void SetFixedXY(Node* n, SIZE xy) {
        n->xy = xy;
        n->live->SetFixedXY(xy);
    }

    // Where the live tree differs from the same tree built afresh and laid
    // out once, one line a control ("" when nowhere); the pixels too when
    // asked.
    std::string Differences(bool pixels) {
        if (!m_fresh) {
            m_fresh = std::make_unique<HostWindow>(kWidth, kHeight);
            ::SetWindowPos(m_fresh->Hwnd(), nullptr, kWidth + 20, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            AddFonts(m_fresh->Manager());
        }
        CControlUI* fresh = Make(*m_root, false);
        m_fresh->Manager().SetRootControl(fresh);
        m_fresh->Pump();
        m_fresh->Paint();
        std::ostringstream out;
        Compare(*m_root, fresh, out);
        if (pixels && out.str().empty()) {
            dibfix::DibCanvas seen(kWidth, kHeight);
            dibfix::DibCanvas wanted(kWidth, kHeight);
            winread::CopyClient(m_host.Hwnd(), seen);
            winread::CopyClient(m_fresh->Hwnd(), wanted);
            for (int y = 0; y < kHeight && out.str().empty(); ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    if (seen.Rgb(x, y) != wanted.Rgb(x, y)) {
                        out << "pixel (" << x << "," << y << ") differs\n";
                        break;
                    }
                }
            }
        }
        return out.str();
    }

private:
    static void Compare(const Node& n, CControlUI* fresh, std::ostringstream& out) {
        const bool shows = fresh->IsVisible();
        if (n.live->IsVisible() != shows) {
            out << n.Name() << (shows ? " hidden" : " shown") << "\n";
            return;
        }
        if (!shows)
            return;
        // Where it stands != where it stands afresh.
        const ::testing::AssertionResult same =
            layouttest::RectIs(n.live->GetPos(), fresh->GetPos());
        if (!same)
            out << n.Name() << " " << same.message() << "\n";
        if (!n.IsContainer())
            return;
        CContainerUI* box = AsContainer(fresh);
        for (size_t i = 0; i < n.children.size(); ++i)
            Compare(*n.children[i], box->GetItemAt(static_cast<int>(i)), out);
    }
    static Node* FindParent(Node* n, Node* child) {
        for (auto& c : n->children) {
            if (c.get() == child)
                return n;
            if (Node* found = FindParent(c.get(), child))
                return found;
        }
        return nullptr;
    }

    HostWindow m_host;
    std::unique_ptr<HostWindow> m_fresh;
    std::unique_ptr<Node> m_root;
    std::unique_ptr<Node> m_spare;
    int m_lastId = 0;
};

// ------------------------------------------------- one change at a time

// root: G (a vertical layout) above a 20 px control; G holds the panel P
// above a 20 px control; P holds one vertical layout of four 20 px rows,
// or a list of four 20 px rows. The rows' layout also holds a label and a
// text as high as their fonts and their text need, and a float control.
// Below G, a shown container holds one more control.
struct Tree {
    Node* g = nullptr;
    Node* p = nullptr;
    Node* rows = nullptr;  // the rows' layout, or the list
    Node* label = nullptr;
    Node* text = nullptr;
    Node* floating = nullptr;
    Node* spare = nullptr;
};

Tree BuildTree(Model& m, bool list) {
    Tree t;
    Node* root = m.Child(nullptr, Node::VBox, 0, 0);
    t.g = m.Child(root, Node::VBox, 0, list ? 160 : 240);
    m.Child(root, Node::Leaf, 0, 20);
    t.spare = m.Child(root, Node::VBox, 0, 40);
    m.Child(t.spare, Node::Leaf, 0, 20);
    t.p = m.Child(t.g, Node::VBox, 0, list ? 100 : 180);
    m.Child(t.g, Node::Leaf, 0, 20);
    t.rows = m.Child(t.p, list ? Node::List : Node::VBox, 0, 0);
    for (int i = 0; i < 4; ++i) {
        Node* row = m.Child(t.rows, list ? Node::Row : Node::Leaf, 0, 20);
        if (list)
            row->text = "row " + std::to_string(i);
    }
    if (!list) {
        t.label = m.Child(t.rows, Node::Label, 0, 0);
        t.label->text = "label";
        t.text = m.Child(t.rows, Node::Text, 0, 0);
        t.text->text = "short";
        t.floating = m.Child(t.rows, Node::Leaf, 30, 10);
        t.floating->isFloat = true;
        t.floating->xy = SIZE{120, 4};
    }
    m.Show();
    return t;
}

struct Change {
    const char* name;
    bool list;
    // Made while everything shows, before the container hides (or null).
    void (*before)(Model&, Tree&);
    void (*change)(Model&, Tree&);
};

Node* Row(Tree& t, int i) {
    return t.rows->children[i].get();
}

const Change kChanges[] = {
    {"a row hidden", false, nullptr, [](Model& m, Tree& t) { m.SetVisible(Row(t, 1), false); }},
    {"a hidden row shown again", false, [](Model& m, Tree& t) { m.SetVisible(Row(t, 1), false); },
     [](Model& m, Tree& t) { m.SetVisible(Row(t, 1), true); }},
    {"the first row removed", false, nullptr, [](Model& m, Tree& t) { m.RemoveAt(t.rows, 0); }},
    {"a row added", false, nullptr,
     [](Model& m, Tree& t) { m.AddAt(t.rows, 1, Node::Leaf, 0, 20); }},
    {"a row moved", false, nullptr, [](Model& m, Tree& t) { m.Move(t.rows, 3, 0); }},
    {"a control moved in from a shown container", false, nullptr,
     [](Model& m, Tree& t) { m.MoveAcross(t.spare, 0, t.rows, 1); }},
    {"a row moved out to a shown container", false, nullptr,
     [](Model& m, Tree& t) { m.MoveAcross(t.rows, 1, t.spare, 0); }},
    {"a row made taller", false, nullptr,
     [](Model& m, Tree& t) { m.SetFixedHeight(Row(t, 1), 35); }},
    {"a row made narrower", false, nullptr,
     [](Model& m, Tree& t) { m.SetFixedWidth(Row(t, 2), 50); }},
    {"a row's padding", false, nullptr,
     [](Model& m, Tree& t) { m.SetPadding(Row(t, 1), Rc(10, 6, 0, 0)); }},
    {"the rows' inset", false, nullptr,
     [](Model& m, Tree& t) { m.SetInset(t.rows, Rc(4, 4, 4, 4)); }},
    {"the rows' child padding", false, nullptr,
     [](Model& m, Tree& t) { m.SetChildPadding(t.rows, 3); }},
    {"a text that wraps", false, nullptr,
     [](Model& m, Tree& t) {
         m.SetText(t.text, "a text long enough to wrap over more than one line here");
     }},
    {"the panel's inset, and the hidden panel placed where it stands by a handler", false, nullptr,
     [](Model& m, Tree& t) {
         m.SetInset(t.p, Rc(0, 10, 0, 0));
         t.p->live->SetPos(t.p->live->GetPos());
     }},
    {"a text's font", false, nullptr, [](Model& m, Tree& t) { m.SetFont(t.text, 0); }},
    {"a label's font", false, nullptr, [](Model& m, Tree& t) { m.SetFont(t.label, 0); }},
    {"a float control moved", false, nullptr,
     [](Model& m, Tree& t) {
         m.SetFixedXY(t.floating, SIZE{20, 30});
     }},
    {"a float control resized", false, nullptr,
     [](Model& m, Tree& t) { m.SetFixedHeight(t.floating, 40); }},
    {"a list's first row removed", true, nullptr, [](Model& m, Tree& t) { m.RemoveAt(t.rows, 0); }},
    {"a list's row hidden", true, nullptr,
     [](Model& m, Tree& t) { m.SetVisible(Row(t, 2), false); }},
    {"a list's row added", true, nullptr,
     [](Model& m, Tree& t) { m.AddAt(t.rows, 0, Node::Row, 0, 20); }},
};

// Which containers hide around the change, and the order they show again.
enum class Hiding { Container, Grandparent, BothShowPanelFirst, BothShowOuterFirst };

const char* HidingName(Hiding h) {
    switch (h) {
        case Hiding::Container:
            return "with the panel hidden";
        case Hiding::Grandparent:
            return "with the panel's parent hidden";
        case Hiding::BothShowPanelFirst:
            return "with both hidden, the panel shown first";
        case Hiding::BothShowOuterFirst:
            return "with both hidden, the parent shown first";
    }
    return "";
}

TEST(HiddenLayout, AChangeInsideAHiddenContainerShowsWhenItShows) {
    const Hiding hidings[] = {Hiding::Container, Hiding::Grandparent, Hiding::BothShowPanelFirst,
                              Hiding::BothShowOuterFirst};
    Model m;
    for (const Change& c : kChanges) {
        for (Hiding h : hidings) {
            SCOPED_TRACE(std::string(c.name) + " " + HidingName(h));
            m.Reset();
            Tree t = BuildTree(m, c.list);
            if (c.before != nullptr) {
                c.before(m, t);
                m.Settle();
            }
            // Each step is a handler of its own, with the window painting
            // (and laying out) between them.
            if (h != Hiding::Grandparent)
                m.SetVisible(t.p, false);
            m.Settle();
            if (h != Hiding::Container)
                m.SetVisible(t.g, false);
            m.Settle();
            c.change(m, t);
            m.Settle();
            if (h == Hiding::BothShowOuterFirst) {
                m.SetVisible(t.g, true);
                m.Settle();
            }
            if (h != Hiding::Grandparent) {
                m.SetVisible(t.p, true);
                m.Settle();
            }
            if (h != Hiding::Container)
                m.SetVisible(t.g, true);
            m.Settle();
            EXPECT_EQ("", m.Differences(true));
        }
    }
}

// The same changes with everything shown are laid out at once: the table's
// changes themselves are sound.
TEST(HiddenLayout, TheSameChangesWhileShownAreLaidOutAtOnce) {
    Model m;
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        m.Reset();
        Tree t = BuildTree(m, c.list);
        if (c.before != nullptr) {
            c.before(m, t);
            m.Settle();
        }
        c.change(m, t);
        m.Settle();
        EXPECT_EQ("", m.Differences(true));
    }
}

// As a user meets it: a "details" button hides the panel, a "remove"
// button's handler takes the list's first row out while it is hidden, the
// details button shows it again. The row that is now first stands at the
// top, where the pointer finds it, lights it and selects it by a click.
TEST(HiddenLayout, ARowRemovedByAButtonWhileTheListIsHiddenIsGoneWhenItShows) {
    HostWindow host(200, 260);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CHorizontalLayoutUI* bar = new CHorizontalLayoutUI;
    bar->SetFixedHeight(24);
    CButtonUI* details = new CButtonUI;
    CButtonUI* remove = new CButtonUI;
    details->SetFixedWidth(80);
    remove->SetFixedWidth(80);
    bar->Add(details);
    bar->Add(remove);
    CVerticalLayoutUI* panel = new CVerticalLayoutUI;
    panel->SetFixedHeight(100);
    CListUI* list = new CListUI;
    panel->Add(list);
    for (int i = 0; i < 4; ++i) {
        CListLabelElementUI* row = new CListLabelElementUI;
        row->SetText(std::to_string(i).c_str());
        row->SetFixedHeight(20);
        list->Add(row);
    }
    root->Add(bar);
    root->Add(panel);
    root->Add(new CControlUI);
    ASSERT_TRUE(host.Manager().SetRootControl(root));
    controltest::NotifyHook toggle("click", details,
                                   [panel] { panel->SetVisible(!panel->IsVisible()); });
    controltest::NotifyHook take("click", remove, [list] { list->RemoveAt(0); });
    host.Manager().AddNotifyListener(&toggle);
    host.Manager().AddNotifyListener(&take);
    host.Paint();
    const RECT first = list->GetItemAt(0)->GetPos();
    const int x = 150;  // beside the short texts
    const int y = first.top + 10;

    host.Click(40, 12);  // details: hidden
    host.Paint();
    EXPECT_FALSE(list->IsVisible());
    host.Click(120, 12);  // remove, while hidden
    host.Pump();
    host.Paint();
    ASSERT_EQ(3, list->GetCount());
    host.Click(40, 12);  // details: shown
    host.Paint();
    ASSERT_TRUE(list->IsVisible());

    CControlUI* row = list->GetItemAt(0);
    EXPECT_STREQ("1", row->GetText().GetData());
    EXPECT_TRUE(controltest::RectIs(row->GetPos(), first));
    host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    host.Paint();
    EXPECT_EQ(row, host.Manager().FindControl(POINT{x, y}));
    EXPECT_EQ(RGB(0xE9, 0xF5, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y));
    host.Click(x, y);
    host.Paint();
    EXPECT_EQ(0, list->GetCurSel());
    EXPECT_EQ(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y));
    EXPECT_NE(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y + 20));
    host.Manager().RemoveNotifyListener(&toggle);
    host.Manager().RemoveNotifyListener(&take);
}

// --------------------------------------------------- random sequences

// A small tree of a few containers, leaves, a line of text, a float control
// and a list, in a shape the seed chooses.
void BuildRandomTree(Model& m, std::mt19937& rng) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Node* root = m.Child(nullptr, Node::VBox, 0, 0);
    std::vector<Node*> boxes = {root};
    const int containers = 2 + pick(3);
    for (int i = 0; i < containers; ++i) {
        Node* parent = boxes[pick(static_cast<int>(boxes.size()))];
        Node* box =
            m.Child(parent, pick(3) == 0 ? Node::HBox : Node::VBox, 0, pick(2) ? 0 : 60 + pick(60));
        boxes.push_back(box);
    }
    for (Node* box : boxes) {
        const int leaves = 1 + pick(3);
        for (int i = 0; i < leaves; ++i)
            m.Child(box, Node::Leaf, pick(3) == 0 ? 20 + pick(40) : 0, pick(3) ? 10 + pick(20) : 0);
    }
    Node* text = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::Text, 0, 0);
    text->text = "some text";
    Node* floating = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::Leaf, 25, 12);
    floating->isFloat = true;
    floating->xy = SIZE{pick(40), pick(40)};
    Node* list = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::List, 0, 70);
    for (int i = 0; i < 3; ++i) m.Child(list, Node::Row, 0, 16)->text = "row";
    m.Show();
}

void CollectNodes(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (auto& child : n->children) CollectNodes(child.get(), out);
}

// One random change somewhere below the root; its description goes to log.
void RandomChange(Model& m, std::mt19937& rng, std::ostream& log) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<Node*> nodes;
    CollectNodes(m.Root(), nodes);
    if (nodes.size() < 2)
        return;
    Node* n = nodes[1 + pick(static_cast<int>(nodes.size()) - 1)];
    Node* parent = m.ParentOf(n);
    const int index = static_cast<int>(
        std::find_if(parent->children.begin(), parent->children.end(),
                     [n](const std::unique_ptr<Node>& c) { return c.get() == n; }) -
        parent->children.begin());
    switch (pick(10)) {
        case 0:
        case 1:
            log << " " << n->Name() << (n->visible ? ".hide" : ".show");
            m.SetVisible(n, !n->visible);
            break;
        case 2:
            if (n->IsContainer()) {
                const int at = pick(static_cast<int>(n->children.size()) + 1);
                log << " " << n->Name() << ".add@" << at;
                m.AddAt(n, at, n->kind == Node::List ? Node::Row : Node::Leaf, 0, 10 + pick(20));
            } else {
                log << " " << parent->Name() << ".remove@" << index;
                m.RemoveAt(parent, index);
            }
            break;
        case 3: {
            // Into another box (never into itself), or to another place
            // among its siblings.
            std::vector<Node*> inside;
            CollectNodes(n, inside);
            std::vector<Node*> boxes;
            for (Node* box : nodes) {
                if ((box->kind == Node::VBox || box->kind == Node::HBox) && box != parent &&
                    std::find(inside.begin(), inside.end(), box) == inside.end())
                    boxes.push_back(box);
            }
            if (n->kind != Node::Row && !boxes.empty() && pick(2) == 0) {
                Node* to = boxes[pick(static_cast<int>(boxes.size()))];
                const int at = pick(static_cast<int>(to->children.size()) + 1);
                log << " " << n->Name() << ".into " << to->Name() << "@" << at;
                m.MoveAcross(parent, index, to, at);
            } else {
                const int to = pick(static_cast<int>(parent->children.size()));
                log << " " << parent->Name() << ".move " << index << "->" << to;
                m.Move(parent, index, to);
            }
            break;
        }
        case 4: {
            const int h = pick(3) ? 5 + pick(40) : 0;
            log << " " << n->Name() << ".height=" << h;
            m.SetFixedHeight(n, h);
            break;
        }
        case 5: {
            const int w = pick(2) ? 10 + pick(80) : 0;
            log << " " << n->Name() << ".width=" << w;
            m.SetFixedWidth(n, w);
            break;
        }
        case 6: {
            const RECT pad = Rc(pick(8), pick(8), pick(8), pick(8));
            log << " " << n->Name() << ".padding";
            m.SetPadding(n, pad);
            break;
        }
        case 7:
            if (n->IsContainer()) {
                log << " " << n->Name() << ".inset";
                m.SetInset(n, Rc(pick(6), pick(6), pick(6), pick(6)));
            } else if (parent->kind != Node::List) {
                log << " " << parent->Name() << ".childpadding";
                m.SetChildPadding(parent, pick(6));
            }
            break;
        case 8:
            if (n->kind == Node::Text && pick(3) == 0) {
                log << " " << n->Name() << ".font";
                m.SetFont(n, n->font < 0 ? 0 : -1);
            } else if (n->kind == Node::Text) {
                const char* texts[] = {"x", "some text", "a longer text that wraps over lines",
                                       "a longer text that wraps over even more lines than that"};
                log << " " << n->Name() << ".text";
                m.SetText(n, texts[pick(4)]);
            } else if (n->isFloat) {
                log << " " << n->Name() << ".xy";
                m.SetFixedXY(n, SIZE{pick(60), pick(60)});
            }
            break;
        default: {
            // A container hidden, changed inside and shown, the case the
            // skip once missed.
            std::vector<Node*> inside;
            CollectNodes(n, inside);
            log << " [" << n->Name() << ".hide";
            const bool was = n->visible;
            m.SetVisible(n, false);
            m.Settle();
            for (int i = 0, k = 1 + pick(3); i < k; ++i) {
                Node* target = inside[pick(static_cast<int>(inside.size()))];
                if (target->IsContainer() && !target->children.empty()) {
                    Node* child =
                        target->children[pick(static_cast<int>(target->children.size()))].get();
                    log << " " << child->Name() << (child->visible ? ".hide" : ".show");
                    m.SetVisible(child, !child->visible);
                } else {
                    const int h = 5 + pick(30);
                    log << " " << target->Name() << ".height=" << h;
                    m.SetFixedHeight(target, h);
                }
            }
            log << " " << n->Name() << (was ? ".show]" : ".stays]");
            if (was)
                m.SetVisible(n, true);
            break;
        }
    }
}

TEST(HiddenLayout, RandomChangesLayOutAsAFreshTreeDoes) {
    const unsigned kSequences = 300;
    Model m;
    for (unsigned seed = 1; seed <= kSequences; ++seed) {
        std::mt19937 rng(seed);
        m.Reset();
        BuildRandomTree(m, rng);
        std::ostringstream log;
        std::string differs = m.Differences(false);
        ASSERT_EQ("", differs) << "seed " << seed << ", as built";
        const int steps = 2 + static_cast<int>(rng() % 5);
        for (int step = 0; step < steps; ++step) {
            const int changes = 1 + static_cast<int>(rng() % 3);
            for (int i = 0; i < changes; ++i) RandomChange(m, rng, log);
            m.Settle();
            log << " |";
            differs = m.Differences(false);
            ASSERT_EQ("", differs) << "seed " << seed << ":" << log.str();
        }
    }
}

}  // namespace
