// Helpers shared by the drawing and GIF tests: images made from pixels,
// their pixels read back, the msimg32 switch as a test parameter, and a
// scratch resource folder.
#pragma once

#include "UICommon.h"

#include "UIRender.h"
#include "UIResourceSettings.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

struct ImageDeleter {
    void operator()(ProbeUI::TUIImage* image) const { ProbeUI::CUIRender::FreeImage(image); }
};
typedef std::unique_ptr<ProbeUI::TUIImage, ImageDeleter> ImagePtr;

// A premultiplied image made from 0xAARRGGBB pixels, as the loader makes it.
inline ImagePtr MakeImage(int width, int height, const std::vector<uint32_t>& argb,
                          DWORD mask = 0) {
    std::vector<unsigned char> rgba;
    for (uint32_t p : argb) {
        rgba.push_back(static_cast<unsigned char>(p >> 16));
        rgba.push_back(static_cast<unsigned char>(p >> 8));
        rgba.push_back(static_cast<unsigned char>(p));
        rgba.push_back(static_cast<unsigned char>(p >> 24));
    }
    return ImagePtr(ProbeUI::CUIRender::CreateImageFromRgba(rgba.data(), width, height, mask));
}

// A pixel of an image's DIB section as stored (premultiplied 0xAARRGGBB).
inline uint32_t ImagePixel(const ProbeUI::TUIImage* image, int x, int y) {
    DIBSECTION section = {};
    if (GetObjectA(image->bitmap, sizeof section, &section) != sizeof section)
        return 0xDEADBEEF;
    GdiFlush();
    return static_cast<const uint32_t*>(section.dsBm.bmBits)[y * image->width + x];
}

inline RECT Rect(int l, int t, int r, int b) {
    RECT rc = {l, t, r, b};
    return rc;
}

// The parameter: msimg32's functions (true) or our replacements (false).
class WithSystemBlending : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ProbeUI::CUIRender::UseSystemBlending(GetParam()); }
    void TearDown() override { ProbeUI::CUIRender::UseSystemBlending(true); }
};

inline std::string BlendingName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "msimg32" : "replacement";
}

// A scratch folder, the process's resource folder while a test runs.
class WithResourceFolder : public ::testing::Test {
protected:
    WithResourceFolder() : m_folder("render") {}
    void SetUp() override {
        ProbeUI::CUIResourceSettings::SetSkinArchive("", false);
        ProbeUI::CUIResourceSettings::SetResourcePath(m_folder.path().c_str());
    }
    void TearDown() override {
        ProbeUI::CUIResourceSettings::SetSkinArchive("", false);
        ProbeUI::CUIResourceSettings::SetResourcePath("");
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = m_folder.Write(name, bytes);
        EXPECT_FALSE(path.empty()) << name;
        return path;
    }

    tempfix::TempFolder m_folder;
};

}  // namespace rendertest
