// Changes made inside a hidden container, from tables, each compared with
// the same tree built afresh (HiddenLayoutModel.h): one change at a time
// around the panel of a fixed tree, and a scrolled container or a tab's
// pages changed while they do not show.
#include "HiddenLayoutModel.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProbeUI;
using namespace hiddenlayout;

namespace {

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

}  // namespace
