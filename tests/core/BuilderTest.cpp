// The skin builder: trees from skin texts, the order in which a control is
// built, attached and given its attributes, declarations (fonts, defaults),
// the window settings, unknown tags, includes (from the skin archive, from
// text, from resources, and one that includes itself), refused children,
// and the clear failures of bad skins, with a corruption sweep over a skin
// as text and inside a zip.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIBuilder.h"
#include "UIContainer.h"
#include "UIControl.h"
#include "UIManager.h"
#include "UITabLayout.h"

#include "CorruptionSweep.h"
#include "ResourceModule.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ProbeUI;

namespace {

// One member of a fixture archive.
zipfix::ZipMember Member(const char* name, const char* data) {
    zipfix::ZipMember m;
    m.name = name;
    m.data = data;
    return m;
}

std::string g_log;
int g_probes = 0;
int g_deleted = 0;

// A container that writes down what the builder does to it.
class CProbeUI : public CContainerUI {
public:
    explicit CProbeUI(bool refuse = false) : m_id(++g_probes), m_refuse(refuse) {
        g_log += "new" + Id() + " ";
    }
    ~CProbeUI() override { ++g_deleted; }
    const char* GetClassName() const override { return "ProbeUI"; }
    bool Add(CControlUI* control) override {
        CProbeUI* probe = dynamic_cast<CProbeUI*>(control);
        g_log += "add" + (probe ? probe->Id() : std::string("?")) + "to" + Id() + " ";
        return m_refuse ? false : CContainerUI::Add(control);
    }
    void SetAttribute(const char* name, const char* value) override {
        g_log += Id() + ":" + name + "=" + value + (GetManager() ? "+m " : " ");
        CContainerUI::SetAttribute(name, value);
    }
    std::string Id() const { return std::to_string(m_id); }

private:
    int m_id;
    bool m_refuse;
};

class Callback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(const char* tag) override {
        asked.push_back(tag);
        if (strcmp(tag, "Refuser") == 0)
            return new CProbeUI(true);
        return strcmp(tag, "Probe") == 0 ? new CProbeUI : nullptr;
    }
    std::vector<std::string> asked;
};

class Builder : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_probes = 0;
        g_deleted = 0;
        CManagerUI::SetInstance(GetModuleHandleA(NULL));
    }
    void TearDown() override {
        if (m_host != NULL)
            DestroyWindow(m_host);
    }
    // A manager with a host window, as the window settings want.
    void AttachHost(CManagerUI& manager) {
        m_host = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 100, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
        ASSERT_NE(nullptr, m_host);
        manager.Init(m_host);
    }
    static IContainerUI* Children(CControlUI* c) {
        return static_cast<IContainerUI*>(c->GetInterface("IContainer"));
    }
    static std::string Names(CControlUI* c) {
        std::string out;
        IContainerUI* list = Children(c);
        for (int i = 0; list && i < list->GetCount(); ++i)
            out += (i ? "," : "") + std::string(list->GetItemAt(i)->GetName());
        return out;
    }

    HWND m_host = NULL;
};

TEST_F(Builder, BuildsTheTreeOfTheCoreTags) {
    CManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window size=\"300,200\">"
        "<VerticalLayout name=\"root\" width=\"120\">"
        "  <Control name=\"a\" height=\"30\"/>"
        "  <HorizontalLayout name=\"row\"><Control name=\"b\"/><Container name=\"c\"/>"
        "  </HorizontalLayout>"
        "  <TabLayout name=\"tabs\"><Control name=\"t0\"/><Control name=\"t1\"/></TabLayout>"
        "  <TileLayout name=\"tiles\"/><ScrollBar name=\"bar\"/><ChildLayout name=\"sub\"/>"
        "</VerticalLayout></Window>",
        NULL, NULL, &manager);
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("VerticalLayoutUI", root->GetClassName());
    EXPECT_EQ("root", std::string(root->GetName()));
    EXPECT_EQ(120, root->GetFixedWidth());
    EXPECT_EQ("a,row,tabs,tiles,bar,sub", Names(root));
    IContainerUI* top = Children(root);
    EXPECT_EQ(30, top->GetItemAt(0)->GetFixedHeight());
    EXPECT_STREQ("HorizontalLayoutUI", top->GetItemAt(1)->GetClassName());
    EXPECT_EQ("b,c", Names(top->GetItemAt(1)));
    EXPECT_STREQ("ContainerUI", Children(top->GetItemAt(1))->GetItemAt(1)->GetClassName());
    EXPECT_STREQ("TabLayoutUI", top->GetItemAt(2)->GetClassName());
    EXPECT_STREQ("TileLayoutUI", top->GetItemAt(3)->GetClassName());
    EXPECT_STREQ("ScrollBarUI", top->GetItemAt(4)->GetClassName());
    EXPECT_STREQ("ChildLayoutUI", top->GetItemAt(5)->GetClassName());
    // Built, not yet bound: the whole tree is handed to the manager later.
    EXPECT_EQ(nullptr, root->GetManager());
    EXPECT_EQ(nullptr, top->GetItemAt(0)->GetManager());
    // No host window: the window settings are not applied.
    EXPECT_EQ(0, manager.GetInitialSize().cx);
    delete root;
}

TEST_F(Builder, ChildrenFirstThenAttachThenDefaultsThenOwnAttributes) {
    CManagerUI manager;
    Callback callback;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><Probe name=\"outer\"><Probe name=\"inner\" text=\"t\"/></Probe>"
        "<Default name=\"Probe\" value=\"tooltip=&quot;d&quot; text=&quot;x&quot;\"/>"
        "<Default name=\"Probe\" value=\"tooltip=&quot;second&quot;\"/></Window>",
        NULL, &callback, &manager);
    ASSERT_NE(nullptr, root);
    // The Default after the controls applies (declarations come first), the
    // second Default of a tag is dropped, and own attributes follow.
    EXPECT_EQ(
        "new1 new2 add2to1 2:tooltip=d+m 2:text=x+m 2:name=inner+m 2:text=t+m "
        "1:tooltip=d+m 1:text=x+m 1:name=outer+m ",
        g_log);
    EXPECT_EQ(nullptr, root->GetManager());
    EXPECT_EQ(std::vector<std::string>({"Probe", "Probe"}), callback.asked);
    delete root;
    EXPECT_EQ(2, g_deleted);
}

TEST_F(Builder, UnknownTagsAreSkippedWithTheirSubtrees) {
    Callback callback;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><VerticalLayout>"
        "<Unknown><Control name=\"hidden\"/></Unknown>"
        "<Gauge name=\"waiting\"/>"
        "<control name=\"lower\"/>"
        "<Control name=\"next\"/>"
        "</VerticalLayout></Window>",
        NULL, &callback);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("next", Names(root));
    // Tags are exact; what the table does not know goes to the callback.
    EXPECT_EQ(std::vector<std::string>({"Unknown", "Gauge", "control"}), callback.asked);
    delete root;

    // Without a callback the unknown tags are skipped alike.
    CDialogBuilder plain;
    root = plain.Create("<W><Unknown/><Control name=\"x\"/></W>");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("x", std::string(root->GetName()));
    delete root;
}

TEST_F(Builder, FontsAndImagesAreDeclaredBeforeAnyControl) {
    CManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><Control/>"
        "<Font name=\"Arial\" size=\"13\" bold=\"TRUE\"/>"
        "<Font size=\"99\"/>"
        "<Font name=\"Courier\" size=\"9\" size=\"17\" bold=\"true\" italic=\"true\" "
        "default=\"true\"/>"
        "<Image restype=\"png\"/>"
        "</Window>",
        NULL, NULL, &manager);
    ASSERT_NE(nullptr, root);
    delete root;
    // A Font without a name is no font; a later attribute replaces an
    // earlier one of the same name; "TRUE" is not true.
    ASSERT_EQ(2, manager.GetFontCount());
    TUIFont* first = manager.GetFontRecord(0);
    EXPECT_EQ("Arial", std::string(first->faceName));
    EXPECT_EQ(13, first->size);
    EXPECT_FALSE(first->bold);
    TUIFont* second = manager.GetFontRecord(1);
    EXPECT_EQ(17, second->size);
    TUIFont* def = manager.GetDefaultFontRecord();
    EXPECT_EQ("Courier", std::string(def->faceName));
    EXPECT_EQ(17, def->size);
    EXPECT_TRUE(def->bold);
    EXPECT_TRUE(def->italic);
    EXPECT_FALSE(def->underline);
}

TEST_F(Builder, WindowSettingsNeedAWindowRootAndAHostWindow) {
    const char* skin =
        "<Window size=\"750,530\" sizebox=\"4,5,6,7\" caption=\"0,0,0,32\" "
        "roundcorner=\"5,6\" mininfo=\"400\" maxinfo=\"900,800\" showdirty=\"true\" "
        "defaultfontcolor=\"#FF112233\" disabledfontcolor=\"FF445566\" "
        "linkfontcolor=\"#FF0000AA\" linkhoverfontcolor=\"#FF0000BB\" "
        "selectedcolor=\"#FF0000CC\" alpha=\"200\" unknown=\"1\">"
        "<Control/></Window>";
    {
        CManagerUI manager;
        AttachHost(manager);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(skin, NULL, NULL, &manager);
        ASSERT_NE(nullptr, root);
        delete root;
        EXPECT_EQ(750, manager.GetInitialSize().cx);
        EXPECT_EQ(530, manager.GetInitialSize().cy);
        RECT box = manager.GetSizeBox();
        EXPECT_EQ(4, box.left);
        EXPECT_EQ(7, box.bottom);
        EXPECT_EQ(32, manager.GetCaptionRect().bottom);
        EXPECT_EQ(5, manager.GetRoundCorner().cx);
        EXPECT_EQ(6, manager.GetRoundCorner().cy);
        // A list with fewer numbers than wanted: the rest are 0.
        EXPECT_EQ(400, manager.GetMinInfo().cx);
        EXPECT_EQ(0, manager.GetMinInfo().cy);
        EXPECT_EQ(800, manager.GetMaxInfo().cy);
        EXPECT_TRUE(manager.IsShowDirty());
        EXPECT_EQ(0xFF112233u, manager.GetDefaultFontColor());
        EXPECT_EQ(0xFF445566u, manager.GetDisabledFontColor());
        EXPECT_EQ(0xFF0000AAu, manager.GetLinkFontColor());
        EXPECT_EQ(0xFF0000BBu, manager.GetLinkHoverFontColor());
        EXPECT_EQ(0xFF0000CCu, manager.GetSelectedColor());
        EXPECT_EQ(200, manager.GetAlpha());
        RECT rc;
        GetWindowRect(m_host, &rc);
        EXPECT_EQ(750, rc.right - rc.left);  // the initial size resizes the host
    }
    {
        // The same settings on another root, or without a host: not applied.
        CManagerUI manager;
        CDialogBuilder builder;
        CControlUI* root = builder.Create(skin, NULL, NULL, &manager);
        ASSERT_NE(nullptr, root);
        delete root;
        EXPECT_EQ(0, manager.GetInitialSize().cx);
        EXPECT_FALSE(manager.IsShowDirty());
    }
    {
        CManagerUI manager;
        manager.Init(m_host);
        std::string other = skin;
        other.replace(1, 6, "Windoq");
        other.replace(other.size() - 7, 6, "Windoq");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(other.c_str(), NULL, NULL, &manager);
        ASSERT_NE(nullptr, root);
        delete root;
        EXPECT_EQ(0, manager.GetInitialSize().cx);
    }
}

TEST_F(Builder, IncludesBuildOtherSkinsInPlace) {
    zipfix::ZipArchive zip;
    zip.members.push_back(
        Member("part.xml", "<Part><Control name=\"i\"/><Control name=\"j\"/></Part>"));
    // Includes itself: the build must still end.
    zip.members.push_back(Member("loop.xml",
                                 "<Loop><Control name=\"l\"/>"
                                 "<VerticalLayout><Include source=\"loop.xml\" count=\"2\"/>"
                                 "</VerticalLayout></Loop>"));
    std::string bytes = zipfix::BuildZip(zip);
    CManagerUI::SetSkinArchive("", false);
    CManagerUI::SetSkinArchive(static_cast<const void*>(bytes.data()),
                               static_cast<unsigned>(bytes.size()));

    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><VerticalLayout>"
        "<Control name=\"first\"/>"
        "<Include source=\"part.xml\" count=\"3\"/>"
        "<Include source=\"&lt;P&gt;&lt;Control name=&quot;t&quot;/&gt;&lt;/P&gt;\"/>"
        "<Include count=\"2\"/><Include/>"
        "<Include source=\"missing.xml\"/>"
        "</VerticalLayout></Window>");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("first,i,j,i,j,i,j,t", Names(root));
    delete root;

    CDialogBuilder loop;
    root = loop.Create("loop.xml");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("l", std::string(root->GetName()));
    delete root;
    CManagerUI::SetSkinArchive("", false);
}

TEST_F(Builder, SkinsAndTheirIncludesFromResources) {
    winharness::ResourceModule resources;
    resources.Add("xml", 7,
                  "<Window><HorizontalLayout name=\"res\"><Include source=\"8\" count=\"2\"/>"
                  "</HorizontalLayout></Window>");
    resources.Add("xml", 8, "<P><Control name=\"r8\"/></P>");
    HMODULE module = resources.Load();
    ASSERT_NE(nullptr, module);
    CManagerUI::SetResourceModule(module);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(7u, "xml");
    CDialogBuilder missing;
    EXPECT_EQ(nullptr, missing.Create(9u, "xml"));
    CManagerUI::SetResourceModule(NULL);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("r8,r8", Names(root));
    delete root;
}

TEST_F(Builder, RefusedChildrenAreDeletedAndTheRestGoesOn) {
    Callback callback;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<W><Probe name=\"box\"><Refuser><Probe/><Probe/></Refuser></Probe></W>", NULL, &callback);
    ASSERT_NE(nullptr, root);
    // Probe 2 refuses probes 3 and 4: both deleted, probe 2 is kept.
    EXPECT_EQ(2, g_deleted);
    EXPECT_EQ(1, Children(root)->GetCount());
    delete root;
    EXPECT_EQ(4, g_deleted);
}

// A control family registered from outside the core, as the controls
// library registers its own: a plain tag, and an element with its own step
// whose nested plain controls go into an inner box ("Bundle", like a tree
// node and its row).
class CBundleUI : public CContainerUI {
public:
    CBundleUI() {
        m_inner->SetName("inner");
        Add(m_inner);
    }
    void* GetInterface(const char* name) override {
        return strcmp(name, "Bundle") == 0 ? this : CContainerUI::GetInterface(name);
    }
    CContainerUI* m_inner = new CContainerUI;
};

CControlUI* MakeProbe() {
    return new CProbeUI;
}
CControlUI* MakeRefuser() {
    return new CProbeUI(true);
}

bool BuildBundle(CDialogBuilder& builder, const CXmlNode& node, CControlUI* parent,
                 CManagerUI* manager, int level) {
    IContainerUI* into = parent != nullptr
                             ? static_cast<IContainerUI*>(parent->GetInterface("IContainer"))
                             : nullptr;
    if (into == nullptr)
        return false;
    CBundleUI* bundle = new CBundleUI;
    into->Add(bundle);
    CDialogBuilder::ApplyAttributes(bundle, node, "Bundle", manager, false);
    builder.ParseLevel(node, bundle, manager, level + 1);
    return true;
}

IContainerUI* BundleInner(CControlUI* parent) {
    return static_cast<CBundleUI*>(parent->GetInterface("Bundle"))->m_inner;
}

TEST_F(Builder, RegisteredTagsAndElementsJoinTheTable) {
    // The core's own tags stay the core's; empty registrations are refused.
    EXPECT_FALSE(CDialogBuilder::RegisterControl("Control", MakeProbe));
    EXPECT_FALSE(CDialogBuilder::RegisterControl(nullptr, MakeProbe));
    EXPECT_FALSE(CDialogBuilder::RegisterControl("Registered", nullptr));
    EXPECT_FALSE(CDialogBuilder::RegisterElement("Bundle", TBuilderElement{nullptr, nullptr}));
    // Nor can an element step take a tag that the builder answers itself.
    for (const char* own : {"Control", "TabLayout", "Include", "Font"}) {
        SCOPED_TRACE(own);
        EXPECT_FALSE(
            CDialogBuilder::RegisterElement(own, TBuilderElement{BuildBundle, BundleInner}));
        EXPECT_FALSE(CDialogBuilder::RegisterControl(own, MakeProbe));
    }
    ASSERT_TRUE(CDialogBuilder::RegisterControl("Registered", MakeRefuser));
    // A later registration of a tag replaces the earlier one.
    ASSERT_TRUE(CDialogBuilder::RegisterControl("Registered", MakeProbe));
    ASSERT_TRUE(
        CDialogBuilder::RegisterElement("Bundle", TBuilderElement{BuildBundle, BundleInner}));

    Callback callback;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<W><VerticalLayout name=\"root\">"
        "<Registered name=\"r\"/>"
        "<Bundle name=\"b\"><Control name=\"x\"/><Bundle name=\"nested\"/></Bundle>"
        "<Control name=\"control\"/>"
        "</VerticalLayout></W>",
        NULL, &callback);
    ASSERT_NE(nullptr, root);
    // The table answered before the callback was asked.
    EXPECT_TRUE(callback.asked.empty());
    EXPECT_EQ("r,b,control", Names(root));
    CControlUI* registered = Children(root)->GetItemAt(0);
    EXPECT_STREQ("ProbeUI", registered->GetClassName());
    // Nothing refused: the replaced factory made a probe that accepts.
    EXPECT_EQ(0, g_deleted);
    // The plain control nested in the element went to its inner box; the
    // nested element ran its own step into the bundle itself.
    CControlUI* bundle = Children(root)->GetItemAt(1);
    EXPECT_EQ("inner,nested", Names(bundle));
    EXPECT_EQ("x", Names(Children(bundle)->GetItemAt(0)));
    EXPECT_STREQ("ControlUI", Children(root)->GetItemAt(2)->GetClassName());
    delete root;

    // A step that finds no place ends its level with null.
    CDialogBuilder alone;
    EXPECT_EQ(nullptr, alone.Create("<W><Bundle/><Control/></W>"));
}

TEST_F(Builder, AParentThatIsNoContainerEndsTheLevel) {
    CControlUI plain;
    CDialogBuilder builder;
    EXPECT_EQ(nullptr, builder.Create("<W><Control/></W>", NULL, NULL, NULL, &plain));

    // Into a container given by the caller.
    CVerticalLayoutUI box;
    CDialogBuilder into;
    CControlUI* first =
        into.Create("<W><Control name=\"p\"/><Control name=\"q\"/></W>", NULL, NULL, NULL, &box);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("p", std::string(first->GetName()));
    EXPECT_EQ("p,q", Names(&box));
}

TEST_F(Builder, BadSkinsGiveNullAndSayWhy) {
    const char* bad[] = {
        "<Window><Control></Window>",  // mismatched tags
        "<",
        "<Window/>",  // no controls at all
        "",           // the empty file name
        "nosuchfile.xml",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        CDialogBuilder builder;
        EXPECT_EQ(nullptr, builder.Create(text));
    }
    CDialogBuilder builder;
    ASSERT_EQ(nullptr, builder.Create("<Window><Control></Window>"));
    char message[100] = "";
    builder.GetLastErrorMessage(message, sizeof message);
    EXPECT_NE('\0', message[0]);
    EXPECT_FALSE(builder.GetDocument()->IsValid());
}

const char kSweepSkin[] =
    "<Window size=\"10,20\" caption=\"0,0,0,9\" mininfo=\"5,5\">"
    "<Font name=\"A\" size=\"9\" default=\"true\"/>"
    "<Default name=\"Control\" value=\"width=&quot;5&quot; name=&quot;d&quot;\"/>"
    "<VerticalLayout inset=\"1,2,3,4\"><Control pos=\"1,2,3,4\" text=\"x\"/>"
    "<Include source=\"&lt;a&gt;&lt;Control/&gt;&lt;/a&gt;\" count=\"2\"/>"
    "<TabLayout><Container/></TabLayout></VerticalLayout></Window>";

TEST_F(Builder, CorruptedSkinTextNeverCrashes) {
    CManagerUI first;
    AttachHost(first);
    sweep::ForEachCorruption(
        kSweepSkin, {'<', '>', '"', '/', '=', ',', 0},
        [&](const sweep::GuardedBlock& variant) {
            CDialogBuilder builder;
            if (!builder.GetDocument()->LoadFromMemory(variant.data(), variant.size()))
                return;
            // A manager per variant: each skin adds its fonts.
            CManagerUI manager;
            manager.Init(m_host);
            delete builder.CreateFromDocument(NULL, &manager);
        },
        120);
}

TEST_F(Builder, CorruptedSkinArchiveNeverCrashes) {
    zipfix::ZipArchive zip;
    zip.members.push_back(Member("s.xml", kSweepSkin));
    std::string bytes = zipfix::BuildZip(zip);
    sweep::ForEachCorruption(
        bytes, {0, 0x80},
        [&](const sweep::GuardedBlock& variant) {
            CManagerUI::SetSkinArchive("", false);
            CManagerUI::SetSkinArchive(variant.data(), variant.size());
            CDialogBuilder builder;
            delete builder.Create("s.xml");
        },
        120);
    CManagerUI::SetSkinArchive("", false);
}

}  // namespace
