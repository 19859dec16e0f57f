// What a manager shares with its controls: fonts, default attribute lists,
// the resource parent, the table of named controls and the searches through
// the tree, option groups and the process-wide settings.
#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include "PngWriter.h"
#include "ResourceModule.h"
#include "UITestControls.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ProbeUI;
using namespace uitest;

// The font list is indexed from zero, so inserting at 0 moves the bold font to index 1. Any index
// outside 0..count-1 gives the default font, or its record, instead of null.
TEST(ManagerFonts, IndexesOutOfRangeGiveTheDefaultFont) {
    CManagerUI manager;
    HFONT bold = manager.AddFont("Arial", 14, true, false, false, false);
    ASSERT_NE(nullptr, bold);
    HFONT first = manager.AddFontAt(0, "Arial", 12, false, false, false, true);
    ASSERT_NE(nullptr, first);
    // With two fonts in the list, index 3 lies beyond the end, so nothing is inserted and the
    // count stays at 2.
    EXPECT_EQ(nullptr, manager.AddFontAt(3, "Arial", 10, false, false, false, false));
    EXPECT_EQ(2, manager.GetFontCount());
    EXPECT_EQ(first, manager.GetFont(0));
    EXPECT_EQ(bold, manager.GetFont(1));

    // The only valid indexes are 0 and 1, so -1, 2 and 7 all resolve to the default font record.
    HFONT fallback = manager.GetDefaultFontRecord()->handle;
    EXPECT_EQ(fallback, manager.GetFont(-1));
    EXPECT_EQ(fallback, manager.GetFont(2));
    EXPECT_EQ(manager.GetDefaultFontRecord(), manager.GetFontRecord(7));

    // Metrics are measured on first use, in the font's own size.
    EXPECT_GT(manager.GetFontRecord(1)->metrics.tmHeight, 0);
    // The size-14 bold font at index 1 measures taller than the size-12 font at index 0.
    EXPECT_GT(manager.GetFontRecord(1)->metrics.tmHeight,
              manager.GetFontRecord(0)->metrics.tmHeight);
    LOGFONTA lf = {};
    ::GetObjectA(bold, sizeof(lf), &lf);
    // In a LOGFONT a negative height asks GDI for the character height, so size 14 is stored as
    // -14.
    EXPECT_EQ(-14, lf.lfHeight);
    EXPECT_GE(lf.lfWeight, FW_BOLD);

    // The face name is compared case-sensitively, so "arial" finds nothing even though "Arial"
    // sits at index 1.
    EXPECT_EQ(1, manager.GetFontIndex("Arial", 14, true, false, false));
    EXPECT_EQ(-1, manager.GetFontIndex("arial", 14, true, false, false));
    // Removing the font at index 0 shifts bold down to index 0. That leaves one font, so index 1
    // is out of range and RemoveFontAt fails.
    EXPECT_TRUE(manager.RemoveFont(first));
    EXPECT_FALSE(manager.RemoveFontAt(1));
    EXPECT_EQ(bold, manager.GetFont(0));
}

TEST(ManagerFonts, ResourceParentAnswersWhatTheManagerLacks) {
    CManagerUI parent;
    CManagerUI child;
    HFONT shared = parent.AddFont("Tahoma", 16, false, true, false, false);
    parent.SetDefaultFont("Tahoma", 18, false, false, true, false);
    parent.AddDefaultAttributeList("ButtonUI", "height=\"30\"");
    parent.SetDefaultFontColor(0xFF123456);
    ASSERT_TRUE(child.SetResourceParent(&parent));

    // The child has no fonts of its own, so name and handle lookups fall through to the parent and
    // return the parent's handle and record.
    EXPECT_EQ(shared, child.GetFont("Tahoma", 16, false, true, false));
    EXPECT_TRUE(child.FindFont(shared));
    EXPECT_EQ(-1, child.GetFontIndex(shared));  // the own list only
    EXPECT_EQ(parent.GetDefaultFontRecord(), child.GetDefaultFontRecord());
    EXPECT_EQ(parent.GetFontRecord(shared), child.GetFontRecord(shared));
    EXPECT_STREQ("height=\"30\"", child.GetDefaultAttributeList("ButtonUI"));
    // The child holds no color of its own here, so it reports the parent's default font color.
    EXPECT_EQ(0xFF123456u, child.GetDefaultFontColor());

    // A chain that would come back to the child is refused.
    EXPECT_FALSE(parent.SetResourceParent(&child));
    // A manager cannot be its own resource parent, while nullptr is accepted and detaches the
    // child.
    EXPECT_FALSE(child.SetResourceParent(&child));
    EXPECT_TRUE(child.SetResourceParent(nullptr));
    // Once detached, the child reports its own default color, 0xFF000000, not the parent's.
    EXPECT_EQ(0xFF000000u, child.GetDefaultFontColor());
}

TEST(ManagerFonts, ManagerOutlivingItsResourceParentStandsAlone) {
    CManagerUI child;
    {
        CManagerUI parent;
        parent.Init(::GetDesktopWindow());  // joins the list of managers
        child.Init(NULL);
        ASSERT_TRUE(child.SetResourceParent(&parent));
    }
    // When the parent was destroyed, the child's link to it was cleared, so the child answers from
    // its own values.
    EXPECT_EQ(nullptr, child.GetResourceParent());
    EXPECT_EQ(0xFF000000u, child.GetDefaultFontColor());
}

// A second list for the same class name is ignored rather than replacing the first. Class names
// are matched case-sensitively, and removing a list twice fails the second time.
TEST(ManagerDefaults, FirstDefaultAttributeListOfAClassStays) {
    CManagerUI manager;
    manager.AddDefaultAttributeList("VScrollBar", "width=\"8\"");
    manager.AddDefaultAttributeList("VScrollBar", "width=\"20\"");
    EXPECT_STREQ("width=\"8\"", manager.GetDefaultAttributeList("VScrollBar"));
    EXPECT_EQ(nullptr, manager.GetDefaultAttributeList("vscrollbar"));
    EXPECT_EQ(1, manager.GetDefaultAttributeLists().GetSize());
    EXPECT_TRUE(manager.RemoveDefaultAttributeList("VScrollBar"));
    EXPECT_FALSE(manager.RemoveDefaultAttributeList("VScrollBar"));
}

namespace {

// root: a (0,0)-(100,100), b (50,50)-(150,150), a second "a" (200,0)-(250,50)
struct TreeFixture : ::testing::Test {
    void SetUp() override {
        root = new CPanelUI("root");
        a = new CProbeUI("a", nullptr, RECT{0, 0, 100, 100});
        b = new CProbeUI("b", nullptr, RECT{50, 50, 150, 150});
        again = new CProbeUI("a", nullptr, RECT{200, 0, 250, 50});
        // Giving b another class leaves a and again as the only ProbeUI controls, so class
        // searches can tell them apart from b.
        b->className = "OtherUI";
        root->Add(a);
        root->Add(b);
        root->Add(again);
        manager.SetRootControl(root);
        root->SetPos(RECT{0, 0, 300, 200});
    }
    CManagerUI manager;
    CPanelUI* root = nullptr;
    CProbeUI* a = nullptr;
    CProbeUI* b = nullptr;
    CProbeUI* again = nullptr;
};

typedef TreeFixture ManagerLookup;

}  // namespace

// The name table keeps the last control registered under each name and is case-sensitive.
// FindChildByName instead walks the tree, ignores case and returns the first match; an empty name
// matches nothing.
TEST_F(ManagerLookup, NamesMapToTheLastControlRegistered) {
    EXPECT_EQ(again, manager.FindControl("a"));
    EXPECT_EQ(nullptr, manager.FindControl("A"));
    EXPECT_EQ(a, manager.FindChildByName(nullptr, "A"));  // the walk's first, any case
    EXPECT_EQ(nullptr, manager.FindChildByName(nullptr, ""));
    // Forgetting the first "a" leaves the entry of the second alone.
    manager.ForgetControl(a);
    EXPECT_EQ(again, manager.FindControl("a"));
    manager.ForgetControl(again);
    EXPECT_EQ(nullptr, manager.FindControl("a"));
}

TEST_F(ManagerLookup, PointFindsTheTopmostVisibleMouseEnabledControl) {
    EXPECT_EQ(b, manager.FindControl(POINT{75, 75}));  // b lies over a
    b->SetVisible(false);
    EXPECT_EQ(a, manager.FindControl(POINT{75, 75}));
    a->SetMouseEnabled(false);
    // With b hidden and a not taking the mouse, only root, at (0,0)-(300,200), still covers
    // (75,75).
    EXPECT_EQ(root, manager.FindControl(POINT{75, 75}));
    EXPECT_EQ(nullptr, manager.FindControl(POINT{400, 75}));
    // A search under a finds nothing at the point, even though a's own rectangle covers it.
    EXPECT_EQ(nullptr, manager.FindChildAt(a, POINT{75, 75}));
}

// For "*" the walk yields a, b, again, root at indexes 0 to 3, so index 4 is past the end and -1
// matches nothing. For "ProbeUI", index 1 is again, because b no longer counts.
TEST_F(ManagerLookup, ClassSearchesCountMatchesInWalkOrder) {
    // The walk of a panel: children first, the panel itself last.
    EXPECT_EQ(again, manager.FindChildByClass(nullptr, "*", 2));
    EXPECT_EQ(root, manager.FindChildByClass(nullptr, "*", 3));
    EXPECT_EQ(nullptr, manager.FindChildByClass(nullptr, "*", 4));
    EXPECT_EQ(nullptr, manager.FindChildByClass(nullptr, "*", -1));
    EXPECT_EQ(again, manager.FindChildByClass(nullptr, "ProbeUI", 1));
    CUIPtrArray* found = manager.FindChildrenByClass(nullptr, "ProbeUI");
    ASSERT_EQ(2, found->GetSize());
    EXPECT_EQ(a, found->GetAt(0));
    // The array returned is the manager's own found-controls store, not a fresh one.
    EXPECT_EQ(found, manager.GetFoundControls());
}

// Adding the same control to a group twice fails. A group disappears once its last member is
// removed, and removing from a group that does not exist is accepted without effect.
TEST(ManagerOptionGroups, GroupsHoldEachControlOnceAndVanishWhenEmpty) {
    CManagerUI manager;
    CControlUI first, second;
    EXPECT_TRUE(manager.AddOptionGroup("speed", &first));
    EXPECT_TRUE(manager.AddOptionGroup("speed", &second));
    EXPECT_FALSE(manager.AddOptionGroup("speed", &first));
    ASSERT_NE(nullptr, manager.GetOptionGroup("speed"));
    EXPECT_EQ(2, manager.GetOptionGroup("speed")->GetSize());
    manager.RemoveOptionGroup("speed", &first);
    manager.RemoveOptionGroup("speed", &second);
    EXPECT_EQ(nullptr, manager.GetOptionGroup("speed"));
    manager.RemoveOptionGroup("none", &first);
}

TEST(ManagerImages, ImagesHandedInAsBitmapsAreKeptOncePerName) {
    CManagerUI manager;
    HBITMAP one = ::CreateBitmap(4, 2, 1, 32, nullptr);
    HBITMAP two = ::CreateBitmap(4, 2, 1, 32, nullptr);
    TUIImage* image = manager.AddImage("dot", one, 4, 2, true);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(4, image->width);
    EXPECT_TRUE(image->resourceType.IsEmpty());
    // A second image under an existing name is refused, and the bitmap handed in is deleted, so
    // its handle is no longer a GDI object.
    EXPECT_EQ(nullptr, manager.AddImage("dot", two, 4, 2, false));
    EXPECT_EQ(0u, ::GetObjectType(two));  // freed with its record
    // A zero width is refused.
    EXPECT_EQ(nullptr, manager.AddImage("flat", ::CreateBitmap(1, 1, 1, 32, nullptr), 0, 1, false));
    EXPECT_EQ(image, manager.GetImage("dot"));
    // GetOrLoadImage returns the existing record for a known name.
    EXPECT_EQ(image, manager.GetOrLoadImage("dot", nullptr, 0));
    EXPECT_TRUE(manager.RemoveImage("dot"));
    EXPECT_FALSE(manager.RemoveImage("dot"));
    // With a resource type only numbered names load; a name is never tried.
    EXPECT_EQ(nullptr, manager.AddImage("logo.png", "PNG", 0));
}

TEST(ManagerImages, WithAResourceTypeOnlyNumberedNamesLoad) {
    winharness::ResourceModule resources;
    // A PNG resource with id 7 and size 6x3 is built in a module, which the manager then loads
    // images from.
    resources.Add("PNG", 7, pngfix::SolidPng(6, 3, 0x80FF0000));
    HMODULE module = resources.Load();
    ASSERT_NE(nullptr, module);
    // The resource module is process-wide, so it is reset to NULL at the end to keep it from
    // leaking into other tests.
    CManagerUI::SetResourceModule(module);
    CManagerUI manager;
    TUIImage* image = manager.AddImage("7", "PNG", 0);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(6, image->width);
    EXPECT_TRUE(image->hasAlpha);
    EXPECT_STREQ("PNG", image->resourceType);
    // "x7" is not a number and there is no resource 8, so both fail.
    EXPECT_EQ(nullptr, manager.AddImage("x7", "PNG", 0));
    EXPECT_EQ(nullptr, manager.AddImage("8", "PNG", 0));  // no such resource
    // Reloading takes the numbered resource again, in place.
    const HBITMAP before = image->bitmap;
    // Reloading keeps the same record and replaces only its bitmap.
    manager.ReloadImages();
    EXPECT_EQ(image, manager.GetImage("7"));
    EXPECT_NE(before, image->bitmap);
    EXPECT_EQ(3, image->height);
    CManagerUI::SetResourceModule(NULL);
}

TEST(ManagerSettings, ProcessWideValues) {
    const HINSTANCE previous = CManagerUI::GetInstance();
    CManagerUI::SetInstance(NULL);
    // Without an instance handle there is no module folder to report.
    EXPECT_TRUE(CManagerUI::GetModuleFolder().IsEmpty());
    CManagerUI::SetInstance(::GetModuleHandleA(NULL));
    const CUIString folder = CManagerUI::GetModuleFolder();
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(NULL, path, MAX_PATH);
    ASSERT_FALSE(folder.IsEmpty());
    // The folder is the executable's path up to and including its last backslash, so the rest of
    // the path holds no further backslash.
    EXPECT_EQ('\\', folder.GetAt(folder.GetLength() - 1));
    EXPECT_EQ(0, strncmp(path, folder, folder.GetLength()));
    EXPECT_EQ(nullptr, strchr(path + folder.GetLength(), '\\'));

    short h, s, l;
    // Each value is clamped to its range: hue 400 becomes 360, saturation -5 becomes 0 and
    // lightness 300 becomes 200.
    CManagerUI::SetHSL(true, 400, -5, 300);
    CManagerUI::GetHSL(&h, &s, &l);
    EXPECT_EQ(360, h);
    EXPECT_EQ(0, s);
    EXPECT_EQ(200, l);
    // The values are set to 180, 100, 100 afterwards so later tests see those rather than the
    // clamped ones.
    CManagerUI::SetHSL(true, 180, 100, 100);

    // Loading fails for a null name, for a module that cannot be found, and for a module without a
    // "CreateControl" export. No failed load is recorded as a plugin.
    EXPECT_FALSE(CManagerUI::LoadPlugin(nullptr));
    EXPECT_FALSE(CManagerUI::LoadPlugin("no-such-module.dll"));
    EXPECT_FALSE(CManagerUI::LoadPlugin("kernel32.dll"));  // no "CreateControl"
    EXPECT_EQ(0, CManagerUI::GetPlugins().GetSize());

    HINSTANCE instance = CManagerUI::GetInstance();
    // With no resource module set, the manager answers with the instance handle.
    EXPECT_EQ(instance, CManagerUI::GetResourceModule());
    CManagerUI::SetResourceModule(::GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(::GetModuleHandleA("kernel32.dll"), CManagerUI::GetResourceModule());
    CManagerUI::SetResourceModule(NULL);
    // The instance handle read at the start is restored.
    CManagerUI::SetInstance(previous);
}
