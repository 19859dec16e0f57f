// The program as the system sees it before and while it runs: the resources
// of the built rateprobe.exe (its icon group at every size the shell asks
// for, 32-bit with alpha; its manifest, read with the framework's own XML
// parser; its version strings), the manifest in force in a program that
// carries it (the common controls of version 6), and the icon that the main
// window and the settings dialog answer for WM_GETICON, drawn beside the
// exe's own icon at the same size.
#include "UICommon.h"

#include "UIManager.h"
#include "UIXml.h"

#include "ProgramIcon.h"
#include "UIFrame.h"
#include "UIUserInfo.h"

#include "DibCanvas.h"
#include "WindowHarness.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace ProbeUI;

namespace {

#pragma pack(push, 2)
// The layout of an icon group resource (the shell reads it to choose a size).
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// rateprobe.exe loaded for its resources only: nothing of it runs.
struct ProgramFile {
    HMODULE module = LoadLibraryExA(RATEPROBE_EXE, nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~ProgramFile() {
        if (module != nullptr)
            FreeLibrary(module);
    }
    // The bytes of one resource, empty when it is missing.
    std::string Resource(const char* type, const char* name) const {
        HRSRC found = FindResourceA(module, name, type);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
    }
};

std::string ResourceName(const char* name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return name;
}

// Every resource of the module as "type name bytes", in the order the
// system finds them (which is the order Explorer takes the first icon in).
std::vector<std::string> ResourceList(HMODULE module) {
    struct Walk {
        HMODULE module;
        std::vector<std::string> lines;
        static BOOL CALLBACK Name(HMODULE m, LPCSTR type, LPSTR name, LONG_PTR self) {
            Walk* walk = reinterpret_cast<Walk*>(self);
            HRSRC found = FindResourceA(m, name, type);
            walk->lines.push_back(ResourceName(type) + " " + ResourceName(name) + " " +
                                  std::to_string(found ? SizeofResource(m, found) : 0));
            return TRUE;
        }
        static BOOL CALLBACK Type(HMODULE m, LPSTR type, LONG_PTR self) {
            EnumResourceNamesA(m, type, Name, self);
            return TRUE;
        }
    } walk = {module, {}};
    EnumResourceTypesA(module, Walk::Type, reinterpret_cast<LONG_PTR>(&walk));
    return walk.lines;
}

BOOL CALLBACK AddName(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
    reinterpret_cast<std::vector<std::string>*>(list)->push_back(ResourceName(name));
    return TRUE;
}

std::vector<std::string> IconGroupNames(HMODULE module) {
    std::vector<std::string> names;
    EnumResourceNamesA(module, RT_GROUP_ICON, AddName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

uint32_t BigEndian(const std::string& bytes, size_t at) {
    return (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16) |
           (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
}

TEST(ProgramResources, TheFirstIconGroupHoldsEverySizeIn32BitsWithAlpha) {
    ProgramFile exe;
    ASSERT_NE(exe.module, nullptr) << RATEPROBE_EXE;
    for (const std::string& line : ResourceList(exe.module))
        printf("  resource %s\n", line.c_str());

    // One group, so whatever the shell takes first is the program's.
    std::vector<std::string> groups = IconGroupNames(exe.module);
    ASSERT_EQ(groups, std::vector<std::string>{"#" + std::to_string(PROGRAM_ICON_ID)});
    std::string group = exe.Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(PROGRAM_ICON_ID));
    ASSERT_GE(group.size(), 6u);
    const GroupIconHeader* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    ASSERT_EQ(header->type, 1);
    ASSERT_EQ(group.size(), 6 + header->count * sizeof(GroupIconEntry));

    std::vector<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        const GroupIconEntry& entry = header->entries[i];
        const int side = entry.width == 0 ? 256 : entry.width;
        sizes.push_back(side);
        SCOPED_TRACE("icon " + std::to_string(side));
        EXPECT_EQ(entry.height, entry.width);
        EXPECT_EQ(entry.bitCount, 32);
        EXPECT_EQ(entry.planes, 1);
        std::string image = exe.Resource(RT_ICON, MAKEINTRESOURCEA(entry.id));
        ASSERT_EQ(image.size(), entry.bytes);
        std::vector<uint8_t> alpha;
        if (side == 256) {
            // The largest as a PNG: 8-bit RGBA.
            ASSERT_GE(image.size(), 33u);
            EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            EXPECT_EQ(image.substr(12, 4), "IHDR");
            EXPECT_EQ(BigEndian(image, 16), 256u);
            EXPECT_EQ(BigEndian(image, 20), 256u);
            EXPECT_EQ(image[24], 8);
            EXPECT_EQ(image[25], 6);
        } else {
            // The others as 32-bit DIBs, whose alpha is read back: clear in
            // the corners round the dial, opaque in its middle.
            ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER) + side * side * 4u);
            BITMAPINFOHEADER info;
            memcpy(&info, image.data(), sizeof info);
            EXPECT_EQ(info.biWidth, side);
            EXPECT_EQ(info.biHeight, 2 * side);
            EXPECT_EQ(info.biBitCount, 32);
            EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
            const uint8_t* bgra = reinterpret_cast<const uint8_t*>(image.data()) + info.biSize;
            auto alphaAt = [&](int x, int y) { return bgra[((side - 1 - y) * side + x) * 4 + 3]; };
            EXPECT_EQ(alphaAt(0, 0), 0);
            EXPECT_EQ(alphaAt(side - 1, side - 1), 0);
            EXPECT_EQ(alphaAt(side / 2, side / 2), 255);
            bool partial = false;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) partial |= alphaAt(x, y) > 0 && alphaAt(x, y) < 255;
            EXPECT_TRUE(partial) << "no smooth edge";
        }
        // The system loads it at that size.
        HANDLE icon = LoadImageA(exe.module, MAKEINTRESOURCEA(PROGRAM_ICON_ID), IMAGE_ICON, side,
                                 side, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr);
        if (icon != nullptr)
            DestroyIcon(static_cast<HICON>(icon));
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
}

// The children of a manifest element by name, with one attribute each.
std::vector<std::string> Attributes(CXmlNode parent, const char* element, const char* attribute) {
    std::vector<std::string> values;
    for (CXmlNode node = parent.GetChild(); node.IsValid(); node = node.GetSibling())
        if (strcmp(node.GetName(), element) == 0)
            values.push_back(node.GetAttributeValueByName(attribute));
    return values;
}

CXmlNode Path(CXmlNode node, std::initializer_list<const char*> names) {
    for (const char* name : names) node = node.GetChildByName(name);
    return node;
}

TEST(ProgramResources, TheManifestAsksForCommonControls6AsInvokerWindows7To11AndNoDpiAwareness) {
    ProgramFile exe;
    ASSERT_NE(exe.module, nullptr);
    const std::string manifest = exe.Resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    CXmlDocument document;
    ASSERT_TRUE(document.LoadFromMemory(manifest.data(), static_cast<unsigned>(manifest.size())));
    CXmlNode root = document.GetRoot();
    ASSERT_STREQ(root.GetName(), "assembly");
    EXPECT_STREQ(root.GetAttributeValueByName("manifestVersion"), "1.0");
    EXPECT_STREQ(root.GetAttributeValueByName("xmlns"), "urn:schemas-microsoft-com:asm.v1");

    CXmlNode identity = root.GetChildByName("assemblyIdentity");
    EXPECT_STREQ(identity.GetAttributeValueByName("name"), "rateprobe");
    EXPECT_EQ(std::string(identity.GetAttributeValueByName("version")),
              RATEPROBE_VERSION_TEXT ".0");
    EXPECT_STREQ(identity.GetAttributeValueByName("processorArchitecture"), "x86");

    CXmlNode controls = Path(root, {"dependency", "dependentAssembly", "assemblyIdentity"});
    ASSERT_TRUE(controls.IsValid());
    const std::pair<const char*, const char*> wanted[] = {
        {"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "x86"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"},
    };
    for (const auto& attribute : wanted)
        EXPECT_STREQ(controls.GetAttributeValueByName(attribute.first), attribute.second)
            << attribute.first;

    CXmlNode level =
        Path(root, {"trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"});
    EXPECT_STREQ(level.GetAttributeValueByName("level"), "asInvoker");
    EXPECT_STREQ(level.GetAttributeValueByName("uiAccess"), "false");

    // Windows 7, 8, 8.1, and 10 with 11 (which share one id).
    std::vector<std::string> ids =
        Attributes(Path(root, {"compatibility", "application"}), "supportedOS", "Id");
    EXPECT_EQ(
        std::set<std::string>(ids.begin(), ids.end()),
        (std::set<std::string>{
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}));
    EXPECT_EQ(ids.size(), 4u);

    CXmlNode dpi = Path(root, {"application", "windowsSettings", "dpiAware"});
    ASSERT_TRUE(dpi.IsValid());
    EXPECT_STREQ(dpi.GetValue(), "false");
    EXPECT_FALSE(Path(root, {"application", "windowsSettings", "dpiAwareness"}).IsValid());

    // This test program carries the same manifest, and the system has put
    // it in force: the common controls loaded are the side-by-side assembly
    // of version 6 (asked for their version, Wine's answer 5 either way).
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC mine = FindResourceA(self, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(self, mine))),
                          SizeofResource(self, mine)),
              manifest);
    HMODULE comctl = LoadLibraryA("comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    char path[MAX_PATH] = "";
    GetModuleFileNameA(comctl, path, sizeof path);
    std::string folder = CharLowerA(path);
    EXPECT_NE(folder.find("\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::string::npos)
        << path;
    FreeLibrary(comctl);
}

TEST(ProgramResources, TheFileDetailsNameTheProgramAsItsWindowDoes) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(RATEPROBE_EXE, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(RATEPROBE_EXE, 0, size, block.data()));
    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0804);
    EXPECT_EQ(translation[1], 1200);
    const std::pair<const char*, const char*> strings[] = {
        {"FileDescription", "汀岚网探"},         {"ProductName", "汀岚网探"},
        {"InternalName", "rateprobe"},           {"OriginalFilename", "rateprobe.exe"},
        {"FileVersion", RATEPROBE_VERSION_TEXT}, {"ProductVersion", RATEPROBE_VERSION_TEXT},
    };
    for (const auto& entry : strings) {
        char* value = nullptr;
        std::string key = std::string("\\StringFileInfo\\080404b0\\") + entry.first;
        EXPECT_TRUE(
            VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
            << entry.first;
        EXPECT_STREQ(value ? value : "<none>", entry.second) << entry.first;
    }
}

// An icon drawn over a fixed ground, as the taskbar would draw it.
std::vector<uint32_t> Drawn(HICON icon, int side) {
    dibfix::DibCanvas canvas(side, side, 0xFF406080);
    DrawIconEx(canvas.dc(), 0, 0, icon, side, side, 0, nullptr, DI_NORMAL);
    GdiFlush();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) pixels.push_back(canvas.Rgb(x, y));
    return pixels;
}

// Both icons a window answers, each the exe's own at its size.
void ExpectTheProgramsIcon(HWND window, const char* which) {
    ProgramFile exe;
    ASSERT_NE(exe.module, nullptr);
    const struct {
        WPARAM kind;
        int side;
        const char* name;
    } icons[] = {
        {ICON_BIG, GetSystemMetrics(SM_CXICON), "big"},
        {ICON_SMALL, GetSystemMetrics(SM_CXSMICON), "small"},
    };
    for (const auto& icon : icons) {
        SCOPED_TRACE(std::string(which) + ", " + icon.name + " icon");
        HICON shown = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, icon.kind, 0));
        ASSERT_NE(shown, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(shown, &info));
        BITMAP bitmap = {};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_EQ(bitmap.bmWidth, icon.side);
        HICON own = static_cast<HICON>(LoadImageA(exe.module, MAKEINTRESOURCEA(PROGRAM_ICON_ID),
                                                  IMAGE_ICON, icon.side, icon.side, 0));
        ASSERT_NE(own, nullptr);
        std::vector<uint32_t> expected = Drawn(own, icon.side);
        DestroyIcon(own);
        std::vector<uint32_t> got = Drawn(shown, icon.side);
        EXPECT_TRUE(got == expected) << "the icon is not the program's";
        // The dial's orange face fills its middle.
        const uint32_t middle = got[(icon.side / 2 + 2) * icon.side + icon.side / 2 - 2];
        EXPECT_TRUE(dibfix::Near(middle, 0xF08028, 40)) << std::hex << middle;
    }
}

// The windows are opened here, as the program opens them, from this test
// program that carries the same resources: Wine does not pass WM_GETICON
// from one process to another, so a started rateprobe.exe cannot be asked.
TEST(ProgramIcon, TheMainWindowAndTheSettingsDialogAnswerWithTheProgramsIcon) {
    CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIFrame frame;
    ASSERT_NE(frame.Create(nullptr, "rateprobe icon test", 0x10CE0000, 0), nullptr);
    ExpectTheProgramsIcon(frame.GetHWND(), "main window");
    {
        UIUserInfo dialog(frame.GetHWND());
        ASSERT_NE(dialog.GetHWND(), nullptr);
        ExpectTheProgramsIcon(dialog.GetHWND(), "settings dialog");
        DestroyWindow(dialog.GetHWND());
    }
    DestroyWindow(frame.GetHWND());
    winharness::PumpMessages(50);
}

}  // namespace
