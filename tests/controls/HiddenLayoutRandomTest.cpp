// Random sequences of changes to a random tree, hidden containers among
// them, each step compared with the same tree built afresh
// (HiddenLayoutModel.h).
#include "HiddenLayoutModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace ProbeUI;
using namespace hiddenlayout;

namespace {

// --------------------------------------------------- random sequences

// A small tree of a few containers (boxes, tile layouts, tabs, some with a
// bar), leaves, a line of text, a float control and a list, in a shape the
// seed chooses.
void BuildRandomTree(Model& m, std::mt19937& rng) {
    // Returns a value from 0 to n-1 as the generator's output modulo n, so n must be above zero;
    // pick(5) gives 0 to 4.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // With no parent the node becomes the top of the tree, and it seeds the list of boxes the
    // containers below may go in.
    Node* root = m.Child(nullptr, Node::VBox, 0, 0);
    std::vector<Node*> boxes = {root};
    // Two to five containers are made beyond the root.
    const int containers = 2 + pick(4);
    for (int i = 0; i < containers; ++i) {
        // The parent is drawn from the root and the containers made so far, so a new container may
        // nest in any earlier one and the depth varies with the seed.
        Node* parent = boxes[pick(static_cast<int>(boxes.size()))];
        // The vertical box is listed twice, so it comes up two times in five and each other kind
        // one time in five.
        static const Node::Kind kinds[] = {Node::VBox, Node::VBox, Node::HBox, Node::Tile,
                                           Node::Tab};
        const Node::Kind kind = kinds[pick(5)];
        // The last size argument is 0 half the time and 50 to 119 otherwise.
        Node* box = m.Child(parent, kind, 0, pick(2) ? 0 : 50 + pick(70));
        // One with a bar is short, and filled below so that it scrolls.
        box->vscroll = kind != Node::HBox && kind != Node::Tab && pick(3) == 0;
        // A fixed height of 40 to 79 keeps a container with a bar short, so the four to seven
        // leaves it gets below overflow it.
        if (box->vscroll)
            box->fixedHeight = 40 + pick(40);
        // A tile layout gets one to three columns.
        if (kind == Node::Tile)
            box->columns = 1 + pick(3);
        boxes.push_back(box);
    }
    // Every box, the root included, gets leaves here: four to seven when it has a bar, none to two
    // for a tab, one to three for the rest.
    for (Node* box : boxes) {
        // A tab may start with no page, to be given one later.
        const int leaves = box->vscroll             ? 4 + pick(4)
                           : box->kind == Node::Tab ? pick(3)
                                                    : 1 + pick(3);
        // Each leaf gets its first size one time in three (20 to 59) and its second two times in
        // three (10 to 29), 0 otherwise.
        for (int i = 0; i < leaves; ++i)
            m.Child(box, Node::Leaf, pick(3) == 0 ? 20 + pick(40) : 0, pick(3) ? 10 + pick(20) : 0);
    }
    // The text, the float control and the list each go into a box drawn from all boxes, the root
    // included.
    Node* text = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::Text, 0, 0);
    text->text = "some text";
    Node* floating = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::Leaf, 25, 12);
    floating->isFloat = true;
    // A float control is placed by xy, here at 0 to 39 on each axis.
    floating->xy = SIZE{pick(40), pick(40)};
    Node* list = m.Child(boxes[pick(static_cast<int>(boxes.size()))], Node::List, 0, 70);
    // The list gets its bar half the time.
    list->vscroll = pick(2) == 0;
    // None to two header columns, each 30 to 89 wide; with none, RandomListChange keeps to sorting
    // and the header.
    for (int i = 0, columns = pick(3); i < columns; ++i)
        m.HeaderColumn(list, 30 + pick(60), "column");
    list->headerVisible = pick(3) != 0;
    // Three to seven rows, each with a size of 16 half the time; the texts end in one of four
    // letters, so a sort usually reorders them.
    for (int i = 0, rows = 3 + pick(5); i < rows; ++i)
        m.Child(list, Node::Row, 0, pick(2) ? 16 : 0)->text = std::string("row ") + "dbca"[pick(4)];
    // Called once the tree is whole, before the test's first comparison.
    m.Show();
}

// Preorder: a node is pushed before its children, so out[0] is always the node passed in, which
// RandomChange relies on to skip the root.
void CollectNodes(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (auto& child : n->children) CollectNodes(child.get(), out);
}

// Those of nodes that have a bar.
std::vector<Node*> WithBars(const std::vector<Node*>& nodes) {
    std::vector<Node*> out;
    for (Node* node : nodes) {
        // A node counts as having a bar when vscroll is set.
        if (node->vscroll)
            out.push_back(node);
    }
    return out;
}

// Shows or hides a node; a tab's page shows only by being selected, so a
// page is selected instead (another one when it is current already).
void ToggleOrSelect(Model& m, Node* n, std::mt19937& rng, std::ostream& log) {
    Node* parent = m.ParentOf(n);
    // The root, or a node whose parent is not a tab, simply flips its own visibility.
    if (parent == nullptr || parent->kind != Node::Tab) {
        log << " " << n->Name() << (n->visible ? ".hide" : ".show");
        m.SetVisible(n, !n->visible);
        return;
    }
    const int count = static_cast<int>(parent->children.size());
    int index = IndexOf(parent, n);
    // For the current page, an offset of 1 to count-1 wraps round to another page: with three
    // pages and page 1 current, an offset of 2 gives (1 + 2) % 3 = 0; a tab with a single page
    // selects it again, and a page not current is selected itself.
    if (index == parent->curSel && count > 1)
        index = (index + 1 + static_cast<int>(rng() % static_cast<unsigned>(count - 1))) % count;
    log << " " << parent->Name() << ".select " << index;
    m.Select(parent, index);
}

// Scrolls a node with a bar, by one of the steps or to a place.
void RandomScroll(Model& m, Node* n, std::mt19937& rng, std::ostream& log) {
    // Step 0 to 4 and place 0 to 119 are both drawn and logged, as "scroll2@57", whichever the
    // model uses.
    const int step = static_cast<int>(rng() % 5);
    const int to = static_cast<int>(rng() % 120);
    log << " " << n->Name() << ".scroll" << step << "@" << to;
    m.Scroll(n, step, to);
}

// The default font, or a font put in or taken out of the list.
void RandomFontChange(Model& m, std::mt19937& rng, std::ostream& log) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Size 10 to 25, the last field true half the time.
    const FontSpec font{"Arial", 10 + pick(16), pick(2) == 0};
    switch (pick(3)) {
        case 0:
            log << " font.default " << font.size;
            m.SetDefaultFont(font);
            break;
        case 1: {
            // The place runs from 0 to FontCount inclusive, so a font may also go at the end.
            const int at = pick(m.FontCount() + 1);
            log << " font.add@" << at << " " << font.size;
            m.AddFontAt(at, font);
            break;
        }
        default:
            // With no font in the list this case changes and logs nothing.
            if (m.FontCount() > 0) {
                const int at = pick(m.FontCount());
                log << " font.remove@" << at;
                m.RemoveFontAt(at);
            }
            break;
    }
}

// Returns the first list met in preorder, or null when the tree has none.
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
    // Without columns only 0 or 1 is drawn, since pick(columns) below needs at least one column.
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
        // The column's visibility is flipped.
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
    // A tree of the root alone leaves nothing to change, since the root is never picked.
    if (nodes.size() < 2)
        return;
    // Drawing from index 1 skips the root, so parent is never null below.
    Node* n = nodes[1 + pick(static_cast<int>(nodes.size()) - 1)];
    Node* parent = m.ParentOf(n);
    const int index = IndexOf(parent, n);
    const std::vector<Node*> scrolled = WithBars(nodes);
    // Of the 20 values, 0 and 1 show or hide, 16 and 17 change the list, 9, 18 and 19 fall to the
    // hidden-container sequence (3 in 20), and each other value has one case.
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
            // A container gets a new child at 0 to its child count, a row for a list and a leaf
            // otherwise; any other node is removed from its parent.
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
            // inside holds n and everything below it; moving n into one of these would put it
            // inside itself.
            CollectNodes(n, inside);
            std::vector<Node*> boxes;
            for (Node* box : nodes) {
                // The current parent is left out here, since moving within it goes through Move
                // below.
                if ((box->IsBox() || box->kind == Node::Tab) && box != parent &&
                    std::find(inside.begin(), inside.end(), box) == inside.end())
                    boxes.push_back(box);
            }
            // Rows are only ever reordered within their list, never moved across.
            if (n->kind != Node::Row && !boxes.empty() && pick(2) == 0) {
                Node* to = boxes[pick(static_cast<int>(boxes.size()))];
                const int at = pick(static_cast<int>(to->children.size()) + 1);
                log << " " << n->Name() << ".into " << to->Name() << "@" << at;
                m.MoveAcross(parent, index, to, at);
            } else {
                // The new place may equal the old one.
                const int to = pick(static_cast<int>(parent->children.size()));
                log << " " << parent->Name() << ".move " << index << "->" << to;
                m.Move(parent, index, to);
            }
            break;
        }
        case 4: {
            // Two times in three a height of 5 to 44, otherwise 0.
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
            // Each side of the padding is 0 to 7.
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
            // Each row is the limit's index, a base and a span: a value is base plus pick(span),
            // so limit 1 with a draw of 10 gives 25; one time in three the value is 0 for limits 0
            // and 2 and 9999 for limits 1 and 3.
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
                // Only a node turning float gets a new position, 0 to 59 on each axis; one turning
                // back keeps its xy.
                if (!n->isFloat)
                    n->xy = SIZE{pick(60), pick(60)};
                m.SetFloat(n, !n->isFloat);
            }
            break;
        case 15:
            // A tile layout gets an item size of 20 to 79 by 10 to 39.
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
            // One time in three a text's font flips between -1 and 0 (any negative index goes to
            // 0); otherwise its text becomes one of four lengths; a float control is moved
            // instead, and other nodes are left as they are.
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
            // A page of a tab with fewer than two pages cannot be hidden by selecting another, so
            // the sequence is skipped.
            const bool inTab = parent->kind == Node::Tab;
            if (inTab && parent->children.size() < 2)
                break;
            log << " [";
            // The visibility before the sequence decides at its end whether the node is shown
            // again.
            const bool was = n->visible;
            if (!inTab) {
                log << " " << n->Name() << ".hide";
                m.SetVisible(n, false);
            } else if (n->visible) {
                ToggleOrSelect(m, n, rng, log);
            }
            // Settling here lays the tree out with the container hidden, so the changes below land
            // on a container already hidden.
            m.Settle();
            const std::vector<Node*> scrolledInside = WithBars(inside);
            // Half the time a container with a bar is scrolled and nothing
            // else changes: no other change then lays it out anew.
            const bool scrollAlone = !scrolledInside.empty() && pick(2) == 0;
            // One change when scrolling alone, one to three otherwise, each on a node drawn from
            // inside, n itself included.
            for (int i = 0, k = scrollAlone ? 1 : 1 + pick(3); i < k; ++i) {
                // inside was collected before the loop, so nodes added by it are never drawn.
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
                    // The child is shown or hidden, or for a tab another page is selected.
                    ToggleOrSelect(m, child, rng, log);
                } else {
                    const int h = 5 + pick(30);
                    log << " " << target->Name() << ".height=" << h;
                    m.SetFixedHeight(target, h);
                }
            }
            // n's index is looked up again; the changes above stay inside n, so its page is
            // reselected to show it.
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
    // HIDDEN_LAYOUT_FROM=500 with HIDDEN_LAYOUT_SEEDS=20 runs seeds 500 to 519; unset, seeds 1 to
    // 300 run.
    const char* count = std::getenv("HIDDEN_LAYOUT_SEEDS");
    const char* from = std::getenv("HIDDEN_LAYOUT_FROM");
    const unsigned first = from != nullptr ? static_cast<unsigned>(atoi(from)) : 1;
    const unsigned sequences = count != nullptr ? static_cast<unsigned>(atoi(count)) : 300;
    // One model serves every sequence; Reset clears it before each tree is built.
    Model m;
    for (unsigned seed = first; seed < first + sequences; ++seed) {
        // Seeding with the sequence's number makes each one repeatable, and the log holds every
        // change, so a failure's message names the seed and the changes that led to it.
        std::mt19937 rng(seed);
        m.Reset();
        BuildRandomTree(m, rng);
        std::ostringstream log;
        // An empty string means no difference was found.
        std::string differs = m.Differences(false);
        ASSERT_EQ("", differs) << "seed " << seed << ", as built";
        // Two to six steps, each one to three changes followed by Settle and a comparison; " |"
        // marks each step's end in the log.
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
