// What changes inside a hidden container shows when it shows again. Every
// change is made twice over: to a window's live tree, as a handler would,
// and to a plain description of that tree. After the window settles, the
// description builds the same final tree afresh in a second window, laid
// out once and given the live tree's scroll positions; each control that
// shows must stand where its fresh twin stands, each scroll bar and tab
// must read as its twin does, and the two windows must show the same
// pixels.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UICombo.h"
#include "UIContainer.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIListHeader.h"
#include "UIScrollBar.h"
#include "UITabLayout.h"
#include "UIText.h"
#include "UITileLayout.h"

#include "ControlTestSupport.h"
#include "HostWindow.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
    enum Kind {
        Leaf,
        Label,
        Text,
        Button,
        Combo,
        VBox,
        HBox,
        List,
        Row,
        TextRow,
        Column,
        Tab,
        Tile
    };
    Kind kind = Leaf;
    int id = 0;
    bool visible = true;
    int fixedWidth = 0;
    int fixedHeight = 0;
    int minWidth = 0;
    int maxWidth = 9999;
    int minHeight = 0;
    int maxHeight = 9999;
    RECT padding = {0, 0, 0, 0};
    RECT inset = {0, 0, 0, 0};
    int childPadding = 0;
    bool isFloat = false;
    SIZE xy = {0, 0};
    std::string text;
    int font = -1;                   // the manager's default
    bool vscroll = false;            // a container with a vertical bar
    int barWidth = 0;                // the bar's own, when set
    int curSel = -1;                 // a tab's current page
    int columns = 1;                 // a tile layout's
    SIZE itemSize = {0, 0};          // a tile layout's
    std::vector<std::string> cells;  // a text row's column texts
    bool headerVisible = true;       // a list's
    // Skin attributes set after the rest, in this order.
    std::vector<std::pair<std::string, std::string>> attrs;
    // A list's header columns.
    std::vector<std::unique_ptr<Node>> headerColumns;
    std::vector<std::unique_ptr<Node>> children;
    CControlUI* live = nullptr;
    CControlUI* fresh = nullptr;

    bool IsContainer() const {
        return kind == VBox || kind == HBox || kind == List || kind == Tab || kind == Tile;
    }
    // Holds controls of any kind (a list holds rows, a tab pages).
    bool IsBox() const { return kind == VBox || kind == HBox || kind == Tile; }
    std::string Name() const { return "n" + std::to_string(id); }
};

CContainerUI* AsContainer(CControlUI* control) {
    return static_cast<CContainerUI*>(control->GetInterface("Container"));
}

int IndexOf(const Node* parent, const Node* n) {
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == n)
            return static_cast<int>(i);
    }
    return -1;
}

CTabLayoutUI* AsTab(CControlUI* control) {
    return static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout"));
}

// Through the child list every caller uses, so a container's own Remove
// and AddAt (the tab's, the list's) answer.
IContainerUI* ChildList(CControlUI* control) {
    return static_cast<IContainerUI*>(control->GetInterface("IContainer"));
}

CListUI* AsList(CControlUI* control) {
    return static_cast<CListUI*>(control->GetInterface("List"));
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
        case Node::Button:
            c = new CButtonUI;
            break;
        case Node::Combo:
            c = new CComboUI;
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
        case Node::TextRow:
            c = new CListTextElementUI;
            break;
        case Node::Column:
            c = new CListHeaderItemUI;
            break;
        case Node::Tab:
            c = new CTabLayoutUI;
            break;
        case Node::Tile:
            c = new CTileLayoutUI;
            break;
    }
    c->SetName(node.Name().c_str());
    // A colour of its own, so a control out of place shows in the pixels.
    const int id = node.id;
    c->SetBkColor(0xFF000000u | RGB(40 + id * 67 % 200, 40 + id * 131 % 200, 40 + id * 29 % 200));
    c->SetFixedWidth(node.fixedWidth);
    c->SetFixedHeight(node.fixedHeight);
    c->SetMinWidth(node.minWidth);
    c->SetMaxWidth(node.maxWidth);
    c->SetMinHeight(node.minHeight);
    c->SetMaxHeight(node.maxHeight);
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
        if (node.vscroll)
            box->EnableScrollBar(true, false);
        if (node.vscroll && node.barWidth > 0)
            box->GetVerticalScrollBar()->SetFixedWidth(node.barWidth);
        if (node.kind == Node::Tile) {
            static_cast<CTileLayoutUI*>(c)->SetColumns(node.columns);
            static_cast<CTileLayoutUI*>(c)->SetItemSize(node.itemSize);
        }
        if (node.kind == Node::List) {
            for (auto& column : node.headerColumns) ChildList(c)->Add(Make(*column, live));
            if (!node.headerVisible)
                AsList(c)->GetHeader()->SetVisible(false);
        }
        // A tab makes current the first page that is visible by its own
        // flag, the one page of the description that is.
        for (auto& child : node.children) {
            CControlUI* made = Make(*child, live);
            ChildList(c)->Add(made);
            // A row takes column texts once it knows its list's columns.
            for (size_t i = 0; i < child->cells.size(); ++i)
                static_cast<CListTextElementUI*>(made)->SetText(static_cast<int>(i),
                                                                child->cells[i].c_str());
        }
    }
    for (const auto& attr : node.attrs) c->SetAttribute(attr.first.c_str(), attr.second.c_str());
    if (!node.visible)
        c->SetVisible(false);
    (live ? node.live : node.fresh) = c;
    return c;
}

// A font as the manager makes it.
struct FontSpec {
    std::string face;
    int size = 0;
    bool bold = false;
};

// The manager's fonts: its numbered list and its default font.
struct Fonts {
    std::vector<FontSpec> list;
    FontSpec byDefault;
};

// Font 0 of both windows is larger than the default; the default is the
// manager's own.
Fonts StartingFonts(CManagerUI& manager) {
    Fonts fonts;
    fonts.list.push_back(FontSpec{"Arial", 26, true});
    const TUIFont* record = manager.GetDefaultFontRecord();
    fonts.byDefault = FontSpec{record->faceName.GetData(), record->size, record->bold};
    return fonts;
}

void ApplyFonts(CManagerUI& manager, const Fonts& fonts) {
    manager.RemoveAllFonts();
    for (const FontSpec& f : fonts.list)
        manager.AddFont(f.face.c_str(), f.size, f.bold, false, false, false);
    manager.SetDefaultFont(fonts.byDefault.face.c_str(), fonts.byDefault.size, fonts.byDefault.bold,
                           false, false, false);
}

// The live tree and its description; every change goes to both.
class Model {
public:
    Model() : m_host(kWidth, kHeight), m_startFonts(StartingFonts(m_host.Manager())) {
        m_fonts = m_startFonts;
        ApplyFonts(m_host.Manager(), m_fonts);
    }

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
        if (parent == nullptr) {
            m_root = std::move(m_spare);
        } else {
            parent->children.push_back(std::move(m_spare));
            Added(parent, n, static_cast<int>(parent->children.size()) - 1);
        }
        return n;
    }
    Node* Child(Node* parent, Node::Kind kind, int width, int height) {
        NewNode(kind, width, height);
        return Adopt(parent);
    }
    // A header column of a list, described only.
    Node* HeaderColumn(Node* list, int width, const std::string& caption) {
        NewNode(Node::Column, width, 0);
        m_spare->text = caption;
        list->headerColumns.push_back(std::move(m_spare));
        return list->headerColumns.back().get();
    }
    // A new tree in the same windows (their fonts are made once).
    void Reset() {
        if (m_fontsChanged) {
            m_fonts = m_startFonts;
            ApplyFonts(m_host.Manager(), m_fonts);
            m_fontsChanged = false;
        }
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
    // A tab's pages show and hide only through its selection.
    void SetVisible(Node* n, bool visible) {
        n->visible = visible;
        n->live->SetVisible(visible);
    }
    void Select(Node* tab, int index) {
        tab->curSel = index;
        for (size_t i = 0; i < tab->children.size(); ++i)
            tab->children[i]->visible = static_cast<int>(i) == index;
        ASSERT_TRUE(AsTab(tab->live)->SelectItem(index));
    }
    void AddAt(Node* parent, int index, Node::Kind kind, int width, int height) {
        NewNode(kind, width, height);
        CControlUI* c = Make(*m_spare, true);
        Node* added = m_spare.get();
        parent->children.insert(parent->children.begin() + index, std::move(m_spare));
        Added(parent, added, index);
        ASSERT_TRUE(ChildList(parent->live)->AddAt(c, index));
    }
    void RemoveAt(Node* parent, int index) {
        CControlUI* c = parent->children[index]->live;
        parent->children.erase(parent->children.begin() + index);
        Removed(parent, index);
        ASSERT_TRUE(ChildList(parent->live)->Remove(c));
    }
    void Move(Node* parent, int from, int to) {
        auto& list = parent->children;
        const Node* current = parent->curSel >= 0 ? list[parent->curSel].get() : nullptr;
        std::unique_ptr<Node> moved = std::move(list[from]);
        list.erase(list.begin() + from);
        CControlUI* c = moved->live;
        list.insert(list.begin() + to, std::move(moved));
        // A tab's current page stays current.
        if (current != nullptr)
            parent->curSel = IndexOf(parent, current);
        ASSERT_TRUE(ChildList(parent->live)->SetItemIndex(c, to));
    }
    // Scrolled as a user or a handler scrolls it; the fresh tree takes the
    // position the live one ends at.
    void Scroll(Node* n, int step, int to) {
        CContainerUI* box = AsContainer(n->live);
        switch (step) {
            case 0:
                box->SetScrollPos(SIZE{0, to});
                break;
            case 1:
                box->ScrollLineDown();
                break;
            case 2:
                box->ScrollPageUp();
                break;
            case 3:
                box->ScrollToBottom();
                break;
            default:
                box->ScrollToTop();
                break;
        }
    }
    void SetColumns(Node* n, int columns) {
        n->columns = columns;
        static_cast<CTileLayoutUI*>(n->live)->SetColumns(columns);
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
        Removed(from, index);
        ASSERT_TRUE(ChildList(from->live)->Remove(c));
        source->SetAutoDestroy(true);
        Added(to, to->children[at].get(), at);
        ASSERT_TRUE(ChildList(to->live)->AddAt(c, at));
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
    void SetFloat(Node* n, bool on) {
        n->isFloat = on;
        n->live->SetFloat(on);
        if (on)
            SetFixedXY(n, n->xy);
    }
    // which: 0 minimum width, 1 maximum width, 2 minimum height, 3 maximum
    // height.
    void SetLimit(Node* n, int which, int value) {
        int* fields[] = {&n->minWidth, &n->maxWidth, &n->minHeight, &n->maxHeight};
        *fields[which] = value;
        switch (which) {
            case 0:
                n->live->SetMinWidth(value);
                break;
            case 1:
                n->live->SetMaxWidth(value);
                break;
            case 2:
                n->live->SetMinHeight(value);
                break;
            default:
                n->live->SetMaxHeight(value);
                break;
        }
    }
    // A skin attribute set at run time; the fresh tree takes it last.
    void SetAttribute(Node* n, const char* name, const char* value) {
        n->attrs.emplace_back(name, value);
        n->live->SetAttribute(name, value);
    }
    void EnableBar(Node* n, bool on) {
        n->vscroll = on;
        AsContainer(n->live)->EnableScrollBar(on, false);
    }
    void SetBarWidth(Node* n, int width) {
        n->barWidth = width;
        AsContainer(n->live)->GetVerticalScrollBar()->SetFixedWidth(width);
    }
    void SetItemSize(Node* n, SIZE size) {
        n->itemSize = size;
        static_cast<CTileLayoutUI*>(n->live)->SetItemSize(size);
    }
    // The rows in the order of their texts, by the list's own sort.
    void Sort(Node* list) {
        // Equal texts go by name, so both orders are the same.
        std::sort(list->children.begin(), list->children.end(),
                  [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                      const int byText = strcmp(a->text.c_str(), b->text.c_str());
                      return byText != 0 ? byText < 0 : a->Name() < b->Name();
                  });
        ASSERT_TRUE(AsList(list->live)
                        ->SortItems(
                            [](UINT_PTR a, UINT_PTR b, UINT_PTR) {
                                const CControlUI* first = reinterpret_cast<CControlUI*>(a);
                                const CControlUI* second = reinterpret_cast<CControlUI*>(b);
                                const int byText =
                                    strcmp(first->GetText().GetData(), second->GetText().GetData());
                                return byText != 0 ? byText
                                                   : strcmp(first->GetName().GetData(),
                                                            second->GetName().GetData());
                            },
                            0));
    }
    void SetHeaderVisible(Node* list, bool visible) {
        list->headerVisible = visible;
        AsList(list->live)->GetHeader()->SetVisible(visible);
    }
    void SetColumnWidth(Node* list, int column, int width) {
        SetFixedWidth(list->headerColumns[column].get(), width);
    }
    void SetColumnVisible(Node* list, int column, bool visible) {
        SetVisible(list->headerColumns[column].get(), visible);
    }
    // The manager's fonts, as a handler changes them.
    void SetDefaultFont(const FontSpec& f) {
        m_fontsChanged = true;
        m_fonts.byDefault = f;
        m_host.Manager().SetDefaultFont(f.face.c_str(), f.size, f.bold, false, false, false);
    }
    void AddFontAt(int index, const FontSpec& f) {
        m_fontsChanged = true;
        m_fonts.list.insert(m_fonts.list.begin() + index, f);
        ASSERT_NE(nullptr, m_host.Manager().AddFontAt(index, f.face.c_str(), f.size, f.bold, false,
                                                      false, false));
    }
    void RemoveFontAt(int index) {
        m_fontsChanged = true;
        m_fonts.list.erase(m_fonts.list.begin() + index);
        ASSERT_TRUE(m_host.Manager().RemoveFontAt(index));
    }
    int FontCount() const { return static_cast<int>(m_fonts.list.size()); }

    // Where the live tree differs from the same tree built afresh, laid
    // out once and scrolled where the live one is, one line a control (""
    // when nowhere); the pixels too when asked.
    std::string Differences(bool pixels) {
        if (!m_fresh) {
            m_fresh = std::make_unique<HostWindow>(kWidth, kHeight);
            ::SetWindowPos(m_fresh->Hwnd(), nullptr, kWidth + 20, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ApplyFonts(m_fresh->Manager(), m_fonts);
        CControlUI* fresh = Make(*m_root, false);
        m_fresh->Manager().SetRootControl(fresh);
        m_fresh->Pump();
        m_fresh->Paint();
        ScrollAsLive(*m_root);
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
    // A tab's description follows its rules for a page that came or went.
    static void Added(Node* parent, Node* page, int index) {
        if (parent->kind != Node::Tab)
            return;
        if (parent->curSel == -1 && page->visible) {
            parent->curSel = index;
            return;
        }
        page->visible = false;
        if (parent->curSel != -1 && index <= parent->curSel)
            parent->curSel += 1;
    }
    static void Removed(Node* parent, int index) {
        if (parent->kind != Node::Tab)
            return;
        if (index == parent->curSel && parent->children.empty()) {
            parent->curSel = -1;
        } else if (index == parent->curSel) {
            parent->curSel = 0;
            parent->children[0]->visible = true;
        } else if (index < parent->curSel) {
            parent->curSel -= 1;
        }
    }
    // Outer containers first: scrolling one moves what is inside it. A
    // bar can show or not for the same content, where the children fit
    // only without it, or overflow only with its room taken; which it does
    // depends on the layouts before. The fresh bar is given the live one's
    // state; a state that the content contradicts is undone by the layout
    // that follows, and shows as a difference.
    static void ScrollAsLive(const Node& n) {
        CScrollBarUI* liveBar = n.vscroll ? AsContainer(n.live)->GetVerticalScrollBar() : nullptr;
        CScrollBarUI* bar = n.vscroll ? AsContainer(n.fresh)->GetVerticalScrollBar() : nullptr;
        if (liveBar != nullptr && bar != nullptr) {
            CContainerUI* owner = bar->GetOwner();
            if (bar->IsVisible() != liveBar->IsVisible()) {
                bar->SetVisible(liveBar->IsVisible());
                bar->SetScrollPos(0);
                if (!bar->IsVisible())
                    bar->SetScrollRange(0);
                owner->SetPos(owner->GetPos());
            }
            owner->SetScrollPos(AsContainer(n.live)->GetScrollPos());
        }
        for (auto& child : n.children) ScrollAsLive(*child);
    }
    static void CompareBar(const Node& n, CScrollBarUI* live, CScrollBarUI* fresh,
                           std::ostringstream& out) {
        if (live == nullptr || fresh == nullptr) {
            if ((live == nullptr) != (fresh == nullptr))
                out << n.Name() << " bar missing\n";
            return;
        }
        if (live->IsVisible() != fresh->IsVisible()) {
            out << n.Name() << " bar" << (fresh->IsVisible() ? " hidden" : " shown") << "\n";
            return;
        }
        if (!live->IsVisible())
            return;
        if (live->GetScrollRange() != fresh->GetScrollRange() ||
            live->GetScrollPos() != fresh->GetScrollPos())
            out << n.Name() << " bar at " << live->GetScrollPos() << " of "
                << live->GetScrollRange() << ", afresh " << fresh->GetScrollPos() << " of "
                << fresh->GetScrollRange() << "\n";
        const ::testing::AssertionResult same = layouttest::RectIs(live->GetPos(), fresh->GetPos());
        if (!same)
            out << n.Name() << " bar " << same.message() << "\n";
    }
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
        CompareBar(n, AsContainer(n.live)->GetVerticalScrollBar(), box->GetVerticalScrollBar(),
                   out);
        if (n.kind == Node::List)
            CompareColumns(n, AsList(n.live), AsList(fresh), out);
        if (n.kind == Node::Tab) {
            const int live = AsTab(n.live)->GetCurSel();
            if (live != n.curSel || AsTab(fresh)->GetCurSel() != n.curSel)
                out << n.Name() << " current page " << live << ", afresh "
                    << AsTab(fresh)->GetCurSel() << ", described " << n.curSel << "\n";
        }
        for (size_t i = 0; i < n.children.size(); ++i)
            Compare(*n.children[i], box->GetItemAt(static_cast<int>(i)), out);
    }
    // The header and its columns, and the column table the rows draw by.
    static void CompareColumns(const Node& n, CListUI* live, CListUI* fresh,
                               std::ostringstream& out) {
        CListHeaderUI* header = fresh->GetHeader();
        if (live->GetHeader()->IsVisible() != header->IsVisible())
            out << n.Name() << " header" << (header->IsVisible() ? " hidden" : " shown") << "\n";
        else if (header->IsVisible())
            ComparePlace(n.Name() + " header", live->GetHeader()->GetPos(), header->GetPos(), out);
        for (size_t i = 0; i < n.headerColumns.size(); ++i) {
            if (header->IsVisible())
                Compare(*n.headerColumns[i], header->GetItemAt(static_cast<int>(i)), out);
        }
        const TUIListInfo* a = live->GetListInfo();
        const TUIListInfo* b = fresh->GetListInfo();
        if (a->columnCount != b->columnCount) {
            out << n.Name() << " " << a->columnCount << " columns, afresh " << b->columnCount
                << "\n";
            return;
        }
        for (int i = 0; i < a->columnCount; ++i)
            ComparePlace(n.Name() + " column " + std::to_string(i), a->columns[i], b->columns[i],
                         out);
    }
    static void ComparePlace(const std::string& what, const RECT& live, const RECT& fresh,
                             std::ostringstream& out) {
        const ::testing::AssertionResult same = layouttest::RectIs(live, fresh);
        if (!same)
            out << what << " " << same.message() << "\n";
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
    Fonts m_startFonts;
    Fonts m_fonts;
    bool m_fontsChanged = false;
};

// ------------------------------------------------- one change at a time

// root: G (a vertical layout) above a 20 px control; G holds the panel P
// above a 20 px control; P holds one vertical layout of four 20 px rows,
// or a list of two columns and four rows as high as their font needs. The
// rows' layout also holds a label, a text, a button and a combo as high as
// their fonts and their text need, and a float control.
// Below G, a shown container holds one more control.
struct Tree {
    Node* g = nullptr;
    Node* p = nullptr;
    Node* rows = nullptr;  // the rows' layout, or the list
    Node* label = nullptr;
    Node* text = nullptr;
    Node* floating = nullptr;
    Node* button = nullptr;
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
    if (list) {
        // Two columns; rows as high as their font needs, out of the order
        // of their texts, drawing a wide dark text in the first column.
        m.HeaderColumn(t.rows, 80, "first");
        m.HeaderColumn(t.rows, 60, "second");
        const char* keys[] = {"b", "d", "a", "c"};
        for (const char* key : keys) {
            Node* row = m.Child(t.rows, Node::TextRow, 0, 0);
            row->text = key;
            row->cells = {std::string("WWWW") + key, key};
        }
    } else {
        for (int i = 0; i < 4; ++i) m.Child(t.rows, Node::Leaf, 0, 20);
    }
    if (!list) {
        t.label = m.Child(t.rows, Node::Label, 0, 0);
        t.label->text = "label";
        t.text = m.Child(t.rows, Node::Text, 0, 0);
        t.text->text = "short";
        t.floating = m.Child(t.rows, Node::Leaf, 30, 10);
        t.floating->isFloat = true;
        t.floating->xy = SIZE{120, 4};
        t.button = m.Child(t.rows, Node::Button, 0, 0);
        t.button->text = "button";
        m.Child(t.rows, Node::Combo, 0, 0);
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
    // Sizes, limits and float placement.
    {"a row's minimum height", false, nullptr,
     [](Model& m, Tree& t) { m.SetLimit(Row(t, 1), 2, 32); }},
    {"a row's maximum height", false, nullptr,
     [](Model& m, Tree& t) { m.SetLimit(Row(t, 1), 3, 12); }},
    {"a row's maximum width", false, nullptr,
     [](Model& m, Tree& t) { m.SetLimit(Row(t, 2), 1, 50); }},
    {"a narrow row's minimum width", false,
     [](Model& m, Tree& t) { m.SetFixedWidth(Row(t, 2), 40); },
     [](Model& m, Tree& t) { m.SetLimit(Row(t, 2), 0, 90); }},
    {"a row made float", false, nullptr, [](Model& m, Tree& t) { m.SetFloat(Row(t, 1), true); }},
    {"the float control laid out with the rows", false, nullptr,
     [](Model& m, Tree& t) { m.SetFloat(t.floating, false); }},
    {"a row's size by its skin attribute", false, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(Row(t, 0), "height", "33"); }},
    {"the rows' bar switched on", false, nullptr,
     [](Model& m, Tree& t) { m.EnableBar(t.rows, true); }},
    {"the rows' bar switched off", false, [](Model& m, Tree& t) { m.EnableBar(t.rows, true); },
     [](Model& m, Tree& t) { m.EnableBar(t.rows, false); }},
    // Fonts and the attributes that change what a text measures.
    {"the manager's default font", false, nullptr,
     [](Model& m, Tree&) {
         m.SetDefaultFont(FontSpec{"Arial", 22, true});
     }},
    {"a font put in before the one a label names", false,
     [](Model& m, Tree& t) { m.SetFont(t.label, 0); },
     [](Model& m, Tree&) {
         m.AddFontAt(0, FontSpec{"Arial", 11, false});
     }},
    {"a font added where a label's index pointed past the list", false,
     [](Model& m, Tree& t) { m.SetFont(t.label, 1); },
     [](Model& m, Tree&) {
         m.AddFontAt(1, FontSpec{"Arial", 30, true});
     }},
    {"the font a text names removed", false, [](Model& m, Tree& t) { m.SetFont(t.text, 0); },
     [](Model& m, Tree&) { m.RemoveFontAt(0); }},
    {"a button's font by its skin attribute", false, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.button, "font", "0"); }},
    {"a wrapping text aligned to the top", false,
     [](Model& m, Tree& t) {
         m.SetText(t.text, "a text long enough to wrap over more than one line here");
     },
     [](Model& m, Tree& t) { m.SetAttribute(t.text, "align", "top"); }},
    {"a wrapping text's end ellipsis", false,
     [](Model& m, Tree& t) {
         m.SetText(t.text, "a text long enough to wrap over more than one line here");
     },
     [](Model& m, Tree& t) { m.SetAttribute(t.text, "endellipsis", "true"); }},
    {"a text's padding by its skin attribute", false, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.text, "textpadding", "2,9,2,9"); }},
    // The same changes through their skin attributes, set at run time.
    {"a row's padding by its attribute", false, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(Row(t, 1), "padding", "6,4,0,2"); }},
    {"a row's limits by their attributes", false, nullptr,
     [](Model& m, Tree& t) {
         m.SetAttribute(Row(t, 1), "minheight", "30");
         m.SetAttribute(Row(t, 2), "maxwidth", "70");
     }},
    {"the rows' inset and child padding by their attributes", false, nullptr,
     [](Model& m, Tree& t) {
         m.SetAttribute(t.rows, "inset", "3,5,3,5");
         m.SetAttribute(t.rows, "childpadding", "4");
     }},
    {"a row made float by its attribute and placed by \"pos\"", false, nullptr,
     [](Model& m, Tree& t) {
         m.SetAttribute(Row(t, 1), "float", "true");
         m.SetAttribute(Row(t, 1), "pos", "10,10,60,40");
     }},
    {"a row hidden by its attribute", false, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(Row(t, 0), "visible", "false"); }},
    {"the rows' bar by its attribute", false, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.rows, "vscrollbar", "true"); }},
    {"a text's text and markup by their attributes", false, nullptr,
     [](Model& m, Tree& t) {
         m.SetAttribute(t.text, "showhtml", "true");
         m.SetAttribute(t.text, "text", "a <b>marked</b> text that is long enough to wrap here");
     }},
    {"a label's font by its attribute", false, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.label, "font", "0"); }},
    // A list's rows, fonts and columns.
    {"a list sorted", true, nullptr, [](Model& m, Tree& t) { m.Sort(t.rows); }},
    {"a list hidden by its own flag, sorted and shown again before the next paint", true, nullptr,
     [](Model& m, Tree& t) {
         m.SetVisible(t.rows, false);
         m.Sort(t.rows);
         m.SetVisible(t.rows, true);
     }},
    {"a list's item font by its skin attribute", true, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.rows, "itemfont", "0"); }},
    {"a list's item alignment by its skin attribute", true, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.rows, "itemalign", "right"); }},
    {"a list's item text padding by its skin attribute", true, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.rows, "itemtextpadding", "4,6,4,6"); }},
    {"a list's default font", true, nullptr,
     [](Model& m, Tree&) { m.SetDefaultFont(FontSpec{"Arial", 22, true}); }},
    {"a list's row given a minimum height", true, nullptr,
     [](Model& m, Tree& t) { m.SetLimit(Row(t, 1), 2, 40); }},
    {"a list's column made narrower", true, nullptr,
     [](Model& m, Tree& t) { m.SetColumnWidth(t.rows, 0, 60); }},
    {"a list's column hidden", true, nullptr,
     [](Model& m, Tree& t) { m.SetColumnVisible(t.rows, 0, false); }},
    {"a list's hidden column shown again", true,
     [](Model& m, Tree& t) { m.SetColumnVisible(t.rows, 0, false); },
     [](Model& m, Tree& t) { m.SetColumnVisible(t.rows, 0, true); }},
    {"a list's header hidden", true, nullptr,
     [](Model& m, Tree& t) { m.SetHeaderVisible(t.rows, false); }},
    {"a list's hidden header shown again", true,
     [](Model& m, Tree& t) { m.SetHeaderVisible(t.rows, false); },
     [](Model& m, Tree& t) { m.SetHeaderVisible(t.rows, true); }},
    {"a list's header hidden by its attribute", true, nullptr,
     [](Model& m, Tree& t) { m.SetAttribute(t.rows, "header", "hidden"); }},
    {"a column's width and a list's end ellipsis and markup by their attributes", true, nullptr,
     [](Model& m, Tree& t) {
         m.SetAttribute(t.rows->headerColumns[1].get(), "width", "110");
         m.SetAttribute(t.rows, "itemendellipsis", "true");
         m.SetAttribute(t.rows, "itemshowhtml", "true");
     }},
    {"a column of a hidden header made wider", true,
     [](Model& m, Tree& t) { m.SetHeaderVisible(t.rows, false); },
     [](Model& m, Tree& t) { m.SetColumnWidth(t.rows, 1, 100); }},
    {"a column of a hidden header hidden", true,
     [](Model& m, Tree& t) { m.SetHeaderVisible(t.rows, false); },
     [](Model& m, Tree& t) { m.SetColumnVisible(t.rows, 0, false); }},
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

// ------------------------------------- scrolled containers and tab pages

// root: a 20 px control above an outer tab whose first page (current) is a
// layout holding G; G holds a 20 px control above the panel P, 100 px
// high. The tab's second page is a plain control. P is what the case
// fills.
struct Frame {
    Node* outer = nullptr;
    Node* g = nullptr;
    Node* p = nullptr;
};

Frame BuildFrame(Model& m, Node::Kind kind, bool bar, void (*fill)(Model&, Node*)) {
    Frame f;
    Node* root = m.Child(nullptr, Node::VBox, 0, 0);
    m.Child(root, Node::Leaf, 0, 20);
    f.outer = m.Child(root, Node::Tab, 0, 160);
    Node* page = m.Child(f.outer, Node::VBox, 0, 0);
    m.Child(f.outer, Node::Leaf, 0, 0);
    f.g = m.Child(page, Node::VBox, 0, 0);
    m.Child(f.g, Node::Leaf, 0, 20);
    f.p = m.Child(f.g, kind, 0, 100);
    f.p->vscroll = bar;
    if (fill != nullptr)
        fill(m, f.p);
    m.Show();
    return f;
}

// Rows 20 px high; in a tile layout two columns of cells 30 px high. Either
// way more than the panel holds.
void TenRows(Model& m, Node* p) {
    for (int i = 0; i < 10; ++i) {
        Node* row = m.Child(p, p->kind == Node::List ? Node::Row : Node::Leaf, 0,
                            p->kind == Node::Tile ? 30 : 20);
        // Out of order, for a sort.
        if (p->kind == Node::List)
            row->text = "row " + std::to_string(i * 7 % 10);
    }
    if (p->kind == Node::Tile)
        p->columns = 2;
}

void TwoPages(Model& m, Node* p) {
    m.Child(p, Node::Leaf, 0, 0);
    m.Child(p, Node::Leaf, 0, 0);
}

struct PanelCase {
    const char* name;
    Node::Kind kind;
    bool bar;
    void (*fill)(Model&, Node*);
    // Made while everything shows (or null), then the change.
    void (*before)(Model&, Node*);
    void (*change)(Model&, Node*);
};

const PanelCase kPanelCases[] = {
    {"a layout with a bar scrolled to 40", Node::VBox, true, TenRows, nullptr,
     [](Model& m, Node* p) { m.Scroll(p, 0, 40); }},
    {"a layout with a bar scrolled a line down", Node::VBox, true, TenRows, nullptr,
     [](Model& m, Node* p) { m.Scroll(p, 1, 0); }},
    {"a list scrolled back to the top", Node::List, true, TenRows,
     [](Model& m, Node* p) { m.Scroll(p, 0, 120); }, [](Model& m, Node* p) { m.Scroll(p, 4, 0); }},
    {"a tile layout with a bar scrolled to the bottom", Node::Tile, true, TenRows, nullptr,
     [](Model& m, Node* p) { m.Scroll(p, 3, 0); }},
    {"a layout with a bar placed where it stands by a handler", Node::VBox, true, TenRows, nullptr,
     [](Model&, Node* p) { p->live->SetPos(p->live->GetPos()); }},
    {"a bar made wider, given to a layout at run time", Node::VBox, true, TenRows,
     [](Model& m, Node* p) {
         m.EnableBar(p, false);
         m.Settle();
         m.EnableBar(p, true);
     },
     [](Model& m, Node* p) { m.SetBarWidth(p, 30); }},
    {"a list with a bar sorted", Node::List, true, TenRows, nullptr,
     [](Model& m, Node* p) { m.Sort(p); }},
    {"a list with a bar scrolled, then sorted", Node::List, true, TenRows,
     [](Model& m, Node* p) { m.Scroll(p, 0, 60); }, [](Model& m, Node* p) { m.Sort(p); }},
    {"a page added to an empty tab", Node::Tab, false, nullptr, nullptr,
     [](Model& m, Node* p) { m.AddAt(p, 0, Node::Leaf, 0, 0); }},
    {"the current page of a tab moved, the tab made shorter", Node::Tab, false, TwoPages, nullptr,
     [](Model& m, Node* p) {
         m.Move(p, 0, 1);
         m.SetFixedHeight(p, 60);
     }},
};

// How the panel does not show while it changes: not at all (everything
// shows), hidden itself, inside its hidden parent, or on a page of the
// outer tab that is not current.
enum class PanelHiding { None, Panel, Parent, OuterPage };

TEST(HiddenLayout, AScrolledContainerAndTabPagesShowAsAFreshTreeDoes) {
    const struct {
        PanelHiding hiding;
        const char* name;
    } hidings[] = {{PanelHiding::None, "with everything shown"},
                   {PanelHiding::Panel, "with the panel hidden"},
                   {PanelHiding::Parent, "with the panel's parent hidden"},
                   {PanelHiding::OuterPage, "on an outer tab's page that does not show"}};
    Model m;
    for (const PanelCase& c : kPanelCases) {
        for (const auto& h : hidings) {
            SCOPED_TRACE(std::string(c.name) + " " + h.name);
            m.Reset();
            Frame f = BuildFrame(m, c.kind, c.bar, c.fill);
            if (c.before != nullptr) {
                c.before(m, f.p);
                m.Settle();
            }
            // Each step is a handler of its own.
            auto show = [&m, &f, &h](bool shown) {
                if (h.hiding == PanelHiding::Panel)
                    m.SetVisible(f.p, shown);
                else if (h.hiding == PanelHiding::Parent)
                    m.SetVisible(f.g, shown);
                else if (h.hiding == PanelHiding::OuterPage)
                    m.Select(f.outer, shown ? 0 : 1);
                m.Settle();
            };
            show(false);
            c.change(m, f.p);
            m.Settle();
            show(true);
            EXPECT_EQ("", m.Differences(true));
        }
    }
}

// ------------------------------------------------------ as a user meets it

// A "details" button (x 0 to 80) hides and shows a 100 px panel holding a
// list of rows 20 px high; a second button (x 80 to 160) runs a handler on
// the list, hidden or not.
class DetailsWindow {
public:
    DetailsWindow(int rows, std::function<void(CListUI*)> act) : host(200, 260) {
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        CHorizontalLayoutUI* bar = new CHorizontalLayoutUI;
        bar->SetFixedHeight(24);
        CButtonUI* details = new CButtonUI;
        CButtonUI* action = new CButtonUI;
        details->SetFixedWidth(80);
        action->SetFixedWidth(80);
        bar->Add(details);
        bar->Add(action);
        panel = new CVerticalLayoutUI;
        panel->SetFixedHeight(100);
        list = new CListUI;
        list->EnableScrollBar(true, false);
        panel->Add(list);
        for (int i = 0; i < rows; ++i) {
            CListLabelElementUI* row = new CListLabelElementUI;
            row->SetText(std::to_string(i).c_str());
            row->SetFixedHeight(20);
            list->Add(row);
        }
        root->Add(bar);
        root->Add(panel);
        root->Add(new CControlUI);
        host.Manager().SetRootControl(root);
        CVerticalLayoutUI* shown = panel;
        CListUI* target = list;
        m_toggle = std::make_unique<controltest::NotifyHook>(
            "click", details, [shown] { shown->SetVisible(!shown->IsVisible()); });
        m_act = std::make_unique<controltest::NotifyHook>("click", action,
                                                          [target, act] { act(target); });
        host.Manager().AddNotifyListener(m_toggle.get());
        host.Manager().AddNotifyListener(m_act.get());
        host.Paint();
    }
    ~DetailsWindow() {
        host.Manager().RemoveNotifyListener(m_toggle.get());
        host.Manager().RemoveNotifyListener(m_act.get());
    }
    void ClickDetails() {
        host.Click(40, 12);
        host.Paint();
    }
    void ClickAction() {
        host.Click(120, 12);
        host.Pump();
        host.Paint();
    }
    // The row stands at first: the pointer there finds it and lights it,
    // and a click selects it (the pixels read back), not the row below.
    void ExpectFoundLitAndSelected(CControlUI* row, int index, const RECT& first) {
        const int x = 150;  // beside the short texts
        const int y = first.top + 10;
        EXPECT_TRUE(controltest::RectIs(row->GetPos(), first));
        host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        host.Paint();
        EXPECT_EQ(row, host.Manager().FindControl(POINT{x, y}));
        EXPECT_EQ(RGB(0xE9, 0xF5, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y));
        host.Click(x, y);
        host.Paint();
        EXPECT_EQ(index, list->GetCurSel());
        EXPECT_EQ(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y));
        EXPECT_NE(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y + 20));
    }

    HostWindow host;
    CVerticalLayoutUI* panel = nullptr;
    CListUI* list = nullptr;

private:
    std::unique_ptr<controltest::NotifyHook> m_toggle;
    std::unique_ptr<controltest::NotifyHook> m_act;
};

// The details button hides the panel, a "remove" button's handler takes
// the list's first row out while it is hidden, the details button shows
// it again. The row that is now first stands at the top, where the pointer
// finds it, lights it and selects it by a click.
TEST(HiddenLayout, ARowRemovedByAButtonWhileTheListIsHiddenIsGoneWhenItShows) {
    DetailsWindow w(4, [](CListUI* list) { list->RemoveAt(0); });
    const RECT first = w.list->GetItemAt(0)->GetPos();
    w.ClickDetails();  // hidden
    EXPECT_FALSE(w.list->IsVisible());
    w.ClickAction();  // remove, while hidden
    ASSERT_EQ(3, w.list->GetCount());
    w.ClickDetails();  // shown
    ASSERT_TRUE(w.list->IsVisible());
    CControlUI* row = w.list->GetItemAt(0);
    EXPECT_STREQ("1", row->GetText().GetData());
    w.ExpectFoundLitAndSelected(row, 0, first);
}

// The wheel scrolls ten rows down, the details button hides the panel, a
// "back to the top" button's handler scrolls the hidden list to its top,
// the details button shows it again: row 0 stands at the top, where the
// pointer finds it, lights it and selects it by a click.
TEST(HiddenLayout, AListScrolledToTheTopWhileHiddenShowsItsFirstRowAtTheTop) {
    DetailsWindow w(10, [](CListUI* list) { list->ScrollToTop(); });
    CControlUI* row = w.list->GetItemAt(0);
    const RECT first = row->GetPos();
    POINT over = {100, first.top + 30};
    ::ClientToScreen(w.host.Hwnd(), &over);
    for (int i = 0; i < 2; ++i) {
        w.host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                    MAKELPARAM(over.x, over.y));
        w.host.Paint();
    }
    ASSERT_GT(w.list->GetScrollPos().cy, 0);
    ASSERT_LT(row->GetPos().top, first.top);
    w.ClickDetails();  // hidden
    EXPECT_FALSE(w.list->IsVisible());
    w.ClickAction();  // back to the top, while hidden
    EXPECT_EQ(0, w.list->GetScrollPos().cy);
    w.ClickDetails();  // shown
    ASSERT_TRUE(w.list->IsVisible());
    w.ExpectFoundLitAndSelected(row, 0, first);
}

// ------------------------------------------------------ a list's columns

// A list of two columns 80 px wide whose rows draw a wide red text in the
// first column and nothing in the second. A handler hides the first
// column: the second moves to the left edge, and no row draws the hidden
// column's text there. Then a handler narrows the second column: the
// column table the rows draw by follows at once, as after a drag.
TEST(HiddenLayout, AColumnHiddenOrNarrowedInCodeIsWhereTheRowsDraw) {
    HostWindow host(200, 160);
    CListUI* list = new CListUI;
    list->SetItemTextColor(0xFFFF0000);
    CListHeaderItemUI* columns[2];
    for (CListHeaderItemUI*& column : columns) {
        column = new CListHeaderItemUI;
        column->SetFixedWidth(80);
        list->Add(column);
    }
    for (int i = 0; i < 3; ++i) {
        CListTextElementUI* row = new CListTextElementUI;
        row->SetFixedHeight(24);
        list->Add(row);
        row->SetText(0, "WWWWWWWW");
    }
    host.Manager().SetRootControl(list);
    host.Paint();
    const RECT firstRow = list->GetItemAt(0)->GetPos();
    // Red text pixels over the rows, where a header column shows.
    auto redUnder = [&](CControlUI* column) {
        dibfix::DibCanvas seen(200, 160);
        winread::CopyClient(host.Hwnd(), seen);
        const RECT& cell = column->GetPos();
        int red = 0;
        for (int y = firstRow.top; y < firstRow.top + 72; ++y) {
            for (int x = cell.left; x < cell.right; ++x)
                red += controltest::Reddish(seen.Rgb(x, y));
        }
        return red;
    };
    ASSERT_GT(redUnder(columns[0]), 0);
    ASSERT_EQ(0, redUnder(columns[1]));

    columns[0]->SetVisible(false);
    host.Paint();
    ASSERT_EQ(0, columns[1]->GetPos().left);
    EXPECT_EQ(0, redUnder(columns[1]));
    EXPECT_TRUE(controltest::RectIs(list->GetListInfo()->columns[1], columns[1]->GetPos()));
    EXPECT_TRUE(::IsRectEmpty(&list->GetListInfo()->columns[0]));

    columns[1]->SetFixedWidth(50);
    host.Paint();
    EXPECT_TRUE(controltest::RectIs(list->GetListInfo()->columns[1],
                                    Rc(0, 0, 50, 0 + columns[1]->GetHeight())));
}

// -------------------------------------------------------------- fonts

// A second window whose manager leans on the first for its fonts: a label
// there as high as the default font follows a new default font of the
// first window's manager, hidden or shown when it changes.
TEST(HiddenLayout, ALabelFollowsTheDefaultFontOfTheManagerItsManagerLeansOn) {
    HostWindow owner(100, 100);
    HostWindow leaning(200, 100);
    ASSERT_TRUE(leaning.Manager().SetResourceParent(&owner.Manager()));
    owner.Manager().SetDefaultFont("Arial", 12, false, false, false, false);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CVerticalLayoutUI* panel = new CVerticalLayoutUI;
    CLabelUI* shown = new CLabelUI;
    CLabelUI* inside = new CLabelUI;
    shown->SetText("shown");
    inside->SetText("inside");
    root->Add(shown);
    root->Add(panel);
    panel->Add(inside);
    leaning.Manager().SetRootControl(root);
    leaning.Paint();
    panel->SetVisible(false);
    leaning.Paint();

    owner.Manager().SetDefaultFont("Arial", 30, true, false, false, false);
    leaning.Paint();
    const int line = owner.Manager().GetDefaultFontRecord()->metrics.tmHeight + 4;
    EXPECT_EQ(line, shown->GetHeight());
    panel->SetVisible(true);
    leaning.Paint();
    EXPECT_EQ(line, inside->GetHeight());
}

// --------------------------------------------------- random sequences

// A small tree of a few containers (boxes, tile layouts, tabs, some with a
// bar), leaves, a line of text, a float control and a list, in a shape the
// seed chooses.
void BuildRandomTree(Model& m, std::mt19937& rng) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Node* root = m.Child(nullptr, Node::VBox, 0, 0);
    std::vector<Node*> boxes = {root};
    const int containers = 2 + pick(4);
    for (int i = 0; i < containers; ++i) {
        Node* parent = boxes[pick(static_cast<int>(boxes.size()))];
        static const Node::Kind kinds[] = {Node::VBox, Node::VBox, Node::HBox, Node::Tile,
                                           Node::Tab};
        const Node::Kind kind = kinds[pick(5)];
        Node* box = m.Child(parent, kind, 0, pick(2) ? 0 : 50 + pick(70));
        // One with a bar is short, and filled below so that it scrolls.
        box->vscroll = kind != Node::HBox && kind != Node::Tab && pick(3) == 0;
        if (box->vscroll)
            box->fixedHeight = 40 + pick(40);
        if (kind == Node::Tile)
            box->columns = 1 + pick(3);
        boxes.push_back(box);
    }
    for (Node* box : boxes) {
        // A tab may start with no page, to be given one later.
        const int leaves = box->vscroll             ? 4 + pick(4)
                           : box->kind == Node::Tab ? pick(3)
                                                    : 1 + pick(3);
        for (int i = 0; i < leaves; ++i)
            m.Child(box, Node::Leaf, pick(3) == 0 ? 20 + pick(40) : 0, pick(3) ? 10 + pick(20) : 0);
    }
    Node* text = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::Text, 0, 0);
    text->text = "some text";
    Node* floating = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::Leaf, 25, 12);
    floating->isFloat = true;
    floating->xy = SIZE{pick(40), pick(40)};
    Node* list = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::List, 0, 70);
    list->vscroll = pick(2) == 0;
    for (int i = 0, columns = pick(3); i < columns; ++i)
        m.HeaderColumn(list, 30 + pick(60), "column");
    list->headerVisible = pick(3) != 0;
    for (int i = 0, rows = 3 + pick(5); i < rows; ++i)
        m.Child(list, Node::Row, 0, pick(2) ? 16 : 0)->text = std::string("row ") + "dbca"[pick(4)];
    m.Show();
}

void CollectNodes(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (auto& child : n->children) CollectNodes(child.get(), out);
}

// Those of nodes that have a bar.
std::vector<Node*> WithBars(const std::vector<Node*>& nodes) {
    std::vector<Node*> out;
    for (Node* node : nodes) {
        if (node->vscroll)
            out.push_back(node);
    }
    return out;
}

// Shows or hides a node; a tab's page shows only by being selected, so a
// page is selected instead (another one when it is current already).
void ToggleOrSelect(Model& m, Node* n, std::mt19937& rng, std::ostream& log) {
    Node* parent = m.ParentOf(n);
    if (parent == nullptr || parent->kind != Node::Tab) {
        log << " " << n->Name() << (n->visible ? ".hide" : ".show");
        m.SetVisible(n, !n->visible);
        return;
    }
    const int count = static_cast<int>(parent->children.size());
    int index = IndexOf(parent, n);
    if (index == parent->curSel && count > 1)
        index = (index + 1 + static_cast<int>(rng() % static_cast<unsigned>(count - 1))) % count;
    log << " " << parent->Name() << ".select " << index;
    m.Select(parent, index);
}

// Scrolls a node with a bar, by one of the steps or to a place.
void RandomScroll(Model& m, Node* n, std::mt19937& rng, std::ostream& log) {
    const int step = static_cast<int>(rng() % 5);
    const int to = static_cast<int>(rng() % 120);
    log << " " << n->Name() << ".scroll" << step << "@" << to;
    m.Scroll(n, step, to);
}

// The default font, or a font put in or taken out of the list.
void RandomFontChange(Model& m, std::mt19937& rng, std::ostream& log) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const FontSpec font{"Arial", 10 + pick(16), pick(2) == 0};
    switch (pick(3)) {
        case 0:
            log << " font.default " << font.size;
            m.SetDefaultFont(font);
            break;
        case 1: {
            const int at = pick(m.FontCount() + 1);
            log << " font.add@" << at << " " << font.size;
            m.AddFontAt(at, font);
            break;
        }
        default:
            if (m.FontCount() > 0) {
                const int at = pick(m.FontCount());
                log << " font.remove@" << at;
                m.RemoveFontAt(at);
            }
            break;
    }
}

Node* FindList(const std::vector<Node*>& nodes) {
    for (Node* n : nodes) {
        if (n->kind == Node::List)
            return n;
    }
    return nullptr;
}

// A list sorted, its header shown or hidden, a column made wider or
// narrower, shown or hidden.
void RandomListChange(Model& m, Node* list, std::mt19937& rng, std::ostream& log) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int columns = static_cast<int>(list->headerColumns.size());
    const int what = columns > 0 ? pick(4) : pick(2);
    if (what == 0) {
        log << " " << list->Name() << ".sort";
        m.Sort(list);
    } else if (what == 1) {
        log << " " << list->Name() << (list->headerVisible ? ".noheader" : ".header");
        m.SetHeaderVisible(list, !list->headerVisible);
    } else if (what == 2) {
        const int column = pick(columns);
        const int width = 20 + pick(80);
        log << " " << list->Name() << ".column" << column << ".width=" << width;
        m.SetColumnWidth(list, column, width);
    } else {
        const int column = pick(columns);
        const bool visible = !list->headerColumns[column]->visible;
        log << " " << list->Name() << ".column" << column << (visible ? ".show" : ".hide");
        m.SetColumnVisible(list, column, visible);
    }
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
    const int index = IndexOf(parent, n);
    const std::vector<Node*> scrolled = WithBars(nodes);
    switch (pick(20)) {
        case 0:
        case 1:
            ToggleOrSelect(m, n, rng, log);
            break;
        case 10:
            if (!scrolled.empty())
                RandomScroll(m, scrolled[pick(static_cast<int>(scrolled.size()))], rng, log);
            break;
        case 11:
            if (n->kind == Node::Tile) {
                log << " " << n->Name() << ".columns";
                m.SetColumns(n, 1 + pick(3));
            } else if (n->kind == Node::Tab && !n->children.empty()) {
                const int page = pick(static_cast<int>(n->children.size()));
                log << " " << n->Name() << ".select " << page;
                m.Select(n, page);
            }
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
                if ((box->IsBox() || box->kind == Node::Tab) && box != parent &&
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
            } else if (parent->IsBox()) {
                log << " " << parent->Name() << ".childpadding";
                m.SetChildPadding(parent, pick(6));
            }
            break;
        case 12:
            RandomFontChange(m, rng, log);
            break;
        case 13: {
            const int which = pick(4);
            const int limits[][3] = {{0, 20, 90}, {1, 15, 80}, {2, 8, 40}, {3, 5, 30}};
            const int value = pick(3) == 0 ? (which % 2 == 0 ? 0 : 9999)
                                           : limits[which][1] + pick(limits[which][2]);
            log << " " << n->Name() << ".limit" << which << "=" << value;
            m.SetLimit(n, which, value);
            break;
        }
        case 14:
            // Not a tab's page (a float page stays where the tab would not
            // put it) nor a list's row.
            if (parent->kind != Node::Tab && n->kind != Node::Row) {
                log << " " << n->Name() << (n->isFloat ? ".unfloat" : ".float");
                if (!n->isFloat)
                    n->xy = SIZE{pick(60), pick(60)};
                m.SetFloat(n, !n->isFloat);
            }
            break;
        case 15:
            if (n->kind == Node::Tile) {
                // Never back to none: the columns a tile last had stay then.
                const SIZE size = {20 + pick(60), 10 + pick(30)};
                log << " " << n->Name() << ".itemsize " << size.cx << "x" << size.cy;
                m.SetItemSize(n, size);
            } else if (n->kind == Node::VBox || n->kind == Node::Tile || n->kind == Node::List) {
                log << " " << n->Name() << (n->vscroll ? ".nobar" : ".bar");
                m.EnableBar(n, !n->vscroll);
            }
            break;
        case 16:
        case 17: {
            Node* list = FindList(nodes);
            if (list == nullptr)
                break;
            RandomListChange(m, list, rng, log);
            break;
        }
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
            // skip once missed. A tab's page is hidden by selecting another.
            std::vector<Node*> inside;
            CollectNodes(n, inside);
            const bool inTab = parent->kind == Node::Tab;
            if (inTab && parent->children.size() < 2)
                break;
            log << " [";
            const bool was = n->visible;
            if (!inTab) {
                log << " " << n->Name() << ".hide";
                m.SetVisible(n, false);
            } else if (n->visible) {
                ToggleOrSelect(m, n, rng, log);
            }
            m.Settle();
            const std::vector<Node*> scrolledInside = WithBars(inside);
            // Half the time a container with a bar is scrolled and nothing
            // else changes: no other change then lays it out anew.
            const bool scrollAlone = !scrolledInside.empty() && pick(2) == 0;
            for (int i = 0, k = scrollAlone ? 1 : 1 + pick(3); i < k; ++i) {
                Node* target = inside[pick(static_cast<int>(inside.size()))];
                if (scrollAlone || (!scrolledInside.empty() && pick(2) == 0)) {
                    RandomScroll(m, scrolledInside[pick(static_cast<int>(scrolledInside.size()))],
                                 rng, log);
                } else if (target->kind == Node::List && pick(2) == 0) {
                    RandomListChange(m, target, rng, log);
                } else if (pick(6) == 0) {
                    RandomFontChange(m, rng, log);
                } else if (target->IsContainer() && (target->children.empty() || pick(3) == 0)) {
                    const int at = pick(static_cast<int>(target->children.size()) + 1);
                    log << " " << target->Name() << ".add@" << at;
                    m.AddAt(target, at, target->kind == Node::List ? Node::Row : Node::Leaf, 0,
                            10 + pick(20));
                } else if (target->IsContainer()) {
                    Node* child =
                        target->children[pick(static_cast<int>(target->children.size()))].get();
                    ToggleOrSelect(m, child, rng, log);
                } else {
                    const int h = 5 + pick(30);
                    log << " " << target->Name() << ".height=" << h;
                    m.SetFixedHeight(target, h);
                }
            }
            if (inTab) {
                log << " " << parent->Name() << ".select " << IndexOf(parent, n) << "]";
                m.Select(parent, IndexOf(parent, n));
            } else if (!was) {
                log << " ]";
            } else {
                log << " " << n->Name() << ".show]";
                m.SetVisible(n, true);
            }
            break;
        }
    }
}

// HIDDEN_LAYOUT_SEEDS runs more sequences than the suite keeps, from the
// seed HIDDEN_LAYOUT_FROM on.
TEST(HiddenLayout, RandomChangesLayOutAsAFreshTreeDoes) {
    const char* count = std::getenv("HIDDEN_LAYOUT_SEEDS");
    const char* from = std::getenv("HIDDEN_LAYOUT_FROM");
    const unsigned first = from != nullptr ? static_cast<unsigned>(atoi(from)) : 1;
    const unsigned sequences = count != nullptr ? static_cast<unsigned>(atoi(count)) : 300;
    Model m;
    for (unsigned seed = first; seed < first + sequences; ++seed) {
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
