// The shared helpers for system code page text (code page 936 here): the
// character step over GBK pairs, including a trail byte that looks like a
// backslash or a letter and a lead byte before the terminator, ASCII-only
// case folding, and the wide-to-ANSI conversion with and without a count.
#include "UICommon.h"

#include "UICodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace ProbeUI;

namespace {

// The characters of text, one string each.
std::string Steps(const char* text) {
    std::string out;
    for (const char* p = text; *p; p = UICharNext(p)) out += std::to_string(UICharNext(p) - p);
    return out;
}

}  // namespace

TEST(CodePageText, StepsByWholeCharacters) {
    ASSERT_EQ(936u, GetACP());
    const struct {
        const char* text;
        const char* steps;
    } cases[] = {
        {"ab", "11"},
        {"\xCD\xA1\xE1\xB0", "22"},  // two GBK characters
        {"a\x81\x5C"
         "b",
         "121"},  // a trail byte that looks like '\'
        {"\x81"
         "A",
         "2"},            // one that looks like a letter
        {"a\x81", "11"},  // a lead byte before the terminator stands alone
    };
    for (const auto& c : cases) EXPECT_EQ(c.steps, Steps(c.text)) << c.text;
    EXPECT_TRUE(UIIsLeadByte(0x81));
    EXPECT_FALSE(UIIsLeadByte('A'));
    EXPECT_FALSE(UIIsLeadByte(0x80));
}

TEST(CodePageText, FoldsAsciiLettersOnly) {
    EXPECT_EQ('a', UIAsciiLower('A'));
    EXPECT_EQ('Z', UIAsciiUpper('z'));
    EXPECT_EQ('[', UIAsciiLower('['));
    EXPECT_EQ('@', UIAsciiUpper('@'));
    EXPECT_EQ('\xC1', UIAsciiLower('\xC1'));
    EXPECT_EQ('\xE1', UIAsciiUpper('\xE1'));
}

TEST(CodePageText, WideToAnsi) {
    int length = -1;
    char* text = UIWideToAnsi(L"汀岚 ok", -1, &length);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::string("汀岚 ok"), text);
    EXPECT_EQ(7, length);
    free(text);

    // A count converts that many units, terminator or not.
    text = UIWideToAnsi(L"汀岚 ok", 2, &length);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::string("汀岚"), text);
    EXPECT_EQ(4, length);
    free(text);

    text = UIWideToAnsi(nullptr, 0, &length);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(0, length);
    EXPECT_EQ('\0', text[0]);
    free(text);

    EXPECT_EQ(nullptr, UIWideToAnsi(nullptr, -1));
    EXPECT_EQ(nullptr, UIWideToAnsi(nullptr, 3));
}
