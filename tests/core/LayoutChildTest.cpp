// The child layout: the tree of another skin file, built once when the
// layout is bound under a manager; a file that cannot be built leaves it
// empty.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIChildLayout.h"
#include "UIManager.h"

#include "LayoutTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace ProbeUI;
using layouttest::HostWindow;
using layouttest::Rc;
using layouttest::RectIs;

namespace {

int g_initRuns = 0;

bool CountInit(void*) {
    ++g_initRuns;
    return true;
}

// Skin files in a scratch folder that serves as the resource folder.
class ChildLayoutFixture {
public:
    ChildLayoutFixture() : folder("childlayout"), host(200, 100) {
        savedPath = CManagerUI::GetResourcePath();
        CManagerUI::SetResourcePath(folder.path().c_str());
        folder.Write("row.xml",
                     "<Window><HorizontalLayout name=\"row\"><Control name=\"cell\" width=\"30\"/>"
                     "</HorizontalLayout></Window>");
        folder.Write("broken.xml", "<Window><HorizontalLayout");
    }
    ~ChildLayoutFixture() { CManagerUI::SetResourcePath(savedPath); }

    // A child layout naming file, bound under the host's root.
    CChildLayoutUI* Bind(const char* file) {
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        CChildLayoutUI* child = new CChildLayoutUI;
        child->SetAttribute("xmlfile", file);
        child->OnInit += &CountInit;
        root->Add(child);
        host.Manager().SetRootControl(root);
        return child;
    }

    tempfix::TempFolder folder;
    HostWindow host;
    CUIString savedPath;
};

}  // namespace

TEST(LayoutChild, BuildsTheFilesTreeOnceBound) {
    ChildLayoutFixture f;
    g_initRuns = 0;
    CChildLayoutUI* child = f.Bind("row.xml");
    EXPECT_STREQ("row.xml", child->GetChildLayoutXML().GetData());
    ASSERT_EQ(1, child->GetCount());
    CControlUI* row = f.host.Manager().FindControl("row");
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(row, child->GetItemAt(0));
    EXPECT_EQ(child, row->GetParent());
    EXPECT_NE(nullptr, f.host.Manager().FindControl("cell"));
    // Its own Init replaces the base's: no OnInit delegates.
    EXPECT_EQ(0, g_initRuns);

    child->SetPos(Rc(0, 0, 200, 40));
    EXPECT_TRUE(RectIs(row->GetPos(), Rc(0, 0, 200, 40)));
    EXPECT_STREQ("ChildLayoutUI", child->GetClassName());
    EXPECT_EQ(child, child->GetInterface("ChildLayout"));
    EXPECT_EQ(nullptr, child->GetInterface("IContainer"));
    EXPECT_EQ(nullptr, child->GetInterface("Container"));
}

TEST(LayoutChild, UnbuildableOrEmptyFileLeavesNoChildren) {
    const char* files[] = {"broken.xml", "missing.xml", ""};
    for (const char* file : files) {
        ChildLayoutFixture f;
        CChildLayoutUI* child = f.Bind(file);
        EXPECT_EQ(0, child->GetCount()) << file;
    }
}
