// What changes inside a hidden container shows when it shows again. Every
// change is made twice over: to a window's live tree, as a handler would,
// and to a plain description of that tree. After the window settles, the
// description builds the same final tree afresh in a second window, laid
// out once and given the live tree's scroll positions; each control that
// shows must stand where its fresh twin stands, each scroll bar and tab
// must read as its twin does, and the two windows must show the same
// pixels.
//
// This is that description and the two windows (Model); the tables of
// changes and the random sequences drive it.
#pragma once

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
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hiddenlayout {

using namespace ProbeUI;
using controltest::HostWindow;
using controltest::Rc;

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

inline CContainerUI* AsContainer(CControlUI* control) {
    return static_cast<CContainerUI*>(control->GetInterface("Container"));
}

inline int IndexOf(const Node* parent, const Node* n) {
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == n)
            return static_cast<int>(i);
    }
    return -1;
}

inline CTabLayoutUI* AsTab(CControlUI* control) {
    return static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout"));
}

// Through the child list every caller uses, so a container's own Remove
// and AddAt (the tab's, the list's) answer.
inline IContainerUI* ChildList(CControlUI* control) {
    return static_cast<IContainerUI*>(control->GetInterface("IContainer"));
}

inline CListUI* AsList(CControlUI* control) {
    return static_cast<CListUI*>(control->GetInterface("List"));
}

// Builds the control a node describes, children and all; the live build
// remembers each control in its node.
inline CControlUI* Make(Node& node, bool live) {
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
inline Fonts StartingFonts(CManagerUI& manager) {
    Fonts fonts;
    fonts.list.push_back(FontSpec{"Arial", 26, true});
    const TUIFont* record = manager.GetDefaultFontRecord();
    fonts.byDefault = FontSpec{record->faceName.GetData(), record->size, record->bold};
    return fonts;
}

inline void ApplyFonts(CManagerUI& manager, const Fonts& fonts) {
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

}  // namespace hiddenlayout
