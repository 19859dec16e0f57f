// CUIString: storage boundary, pieces and search, replacement,
// formatting, aliasing sources, code page 936 texts.
#include "UICommon.h"

#include "UIString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

using ProbeUI::CUIString;

namespace {

// Copies exactly GetLength() bytes from GetData(), so comparisons with std::string also check the
// stored length, not just the text up to the first terminator.
std::string Bytes(const CUIString& s) {
    return std::string(s.GetData(), s.GetLength());
}

}  // namespace

// The tests below that hold GBK bytes need the code page that the launcher
// sets up (LC_ALL=zh_CN.UTF-8 under Wine).
TEST(CodePage, IsGbk) {
    // The GBK tests further down compare raw code page 936 bytes, so they only hold when the
    // active code page is 936.
    ASSERT_EQ(936u, GetACP()) << "tests expect code page 936 (run through cmake/wine-run)";
}

// ------------------------------------------------------------ inline storage

struct StorageCase {
    const char* name;
    int length;
    // Whether a string of this length is expected in the inline buffer rather than on the heap.
    bool inlineExpected;
};

class UIStringStorage : public ::testing::TestWithParam<StorageCase> {};

// Every way of building the same text (constructor, assignment from a char pointer, appending one
// char at a time, copying) must choose the same storage for the same length.
TEST_P(UIStringStorage, LengthDecidesInlineOrHeap) {
    const StorageCase& c = GetParam();
    const std::string text(c.length, 'x');
    CUIString s(text.c_str());
    EXPECT_EQ(c.length, s.GetLength());
    EXPECT_EQ(c.inlineExpected, s.IsInline());
    EXPECT_EQ(text, Bytes(s));

    CUIString assigned;
    assigned = text.c_str();
    EXPECT_EQ(c.inlineExpected, assigned.IsInline());

    CUIString built;
    // Appending one char at a time crosses the boundary during growth, so the move from the inline
    // buffer to the heap is checked too.
    for (int i = 0; i < c.length; ++i) built += 'x';
    EXPECT_EQ(c.inlineExpected, built.IsInline());
    EXPECT_EQ(text, Bytes(built));

    CUIString copy(s);
    EXPECT_EQ(c.inlineExpected, copy.IsInline());
    EXPECT_EQ(text, Bytes(copy));
}

// The cases sit on both sides of the boundary: 62 characters still fit inline, 63 and more go to
// the heap.
INSTANTIATE_TEST_SUITE_P(
    Boundary, UIStringStorage,
    ::testing::Values(StorageCase{"empty", 0, true}, StorageCase{"one", 1, true},
                      StorageCase{"sixty_one", 61, true}, StorageCase{"sixty_two", 62, true},
                      StorageCase{"sixty_three", 63, false}, StorageCase{"sixty_four", 64, false},
                      StorageCase{"long", 1000, false}),
    [](const ::testing::TestParamInfo<StorageCase>& info) { return info.param.name; });

// Each step starts from a 63-character heap string and must leave the string inline again once its
// text fits.
TEST(UIString, ReturnsInlineWhenShortened) {
    const std::string longText(63, 'y');
    struct Step {
        const char* what;
        void (*apply)(CUIString&);
        const char* expected;
    };
    const Step steps[] = {
        {"Empty", [](CUIString& s) { s.Empty(); }, ""},
        {"assign short", [](CUIString& s) { s = "short"; }, "short"},
        {"Assign len 62", [](CUIString& s) { s.Assign(std::string(80, 'z').c_str(), 62); },
         nullptr},
        {"assign char", [](CUIString& s) { s = 'c'; }, "c"},
        {"assign null", [](CUIString& s) { s = static_cast<const char*>(nullptr); }, ""},
        {"assign wide null", [](CUIString& s) { s = static_cast<const wchar_t*>(nullptr); }, ""},
    };
    for (const Step& step : steps) {
        CUIString s(longText.c_str());
        ASSERT_FALSE(s.IsInline()) << step.what;
        step.apply(s);
        EXPECT_TRUE(s.IsInline()) << step.what;
        if (step.expected)
            EXPECT_STREQ(step.expected, s.GetData()) << step.what;
        else
            EXPECT_EQ(std::string(62, 'z'), Bytes(s)) << step.what;
    }
}

TEST(UIString, AppendToShortenedHeapTextComesBackInline) {
    CUIString s(std::string(70, 'h').c_str());
    ASSERT_FALSE(s.IsInline());
    // Writing a terminator at index 5 cuts the text for Append, which counts the length up to that
    // terminator, so the result is the 9-byte "hhhhhtail" and fits inline.
    s.SetAt(5, '\0');
    s.Append("tail");
    EXPECT_TRUE(s.IsInline());
    EXPECT_STREQ("hhhhhtail", s.GetData());
}

// Assign copies at most len bytes and stops earlier at a terminator; a negative len means the
// whole text, and a null text gives the empty string.
TEST(UIString, AssignCopiesUpToLenAndTerminator) {
    const struct {
        const char* text;
        int len;
        const char* expected;
    } cases[] = {
        {"ab", 3, "ab"}, {"abcdef", 3, "abc"}, {"abc", 0, ""}, {"abc", -1, "abc"}, {nullptr, 5, ""},
    };
    for (const auto& c : cases) {
        CUIString s("previous");
        s.Assign(c.text, c.len);
        EXPECT_STREQ(c.expected, s.GetData()) << (c.text ? c.text : "(null)") << " len " << c.len;
        EXPECT_TRUE(s.IsInline());
    }
    // Far more len than text: still kept inline, as the text is short.
    CUIString s;
    // The storage follows the bytes actually copied, two here, not the requested len of 1000.
    s.Assign("ab", 1000);
    EXPECT_TRUE(s.IsInline());
    EXPECT_STREQ("ab", s.GetData());
}

// ---------------------------------------------------------- pieces and search

TEST(UIString, LeftMidRightEdges) {
    const CUIString s("abcde");
    // Counts are clamped to the text: Left and Right with a negative count give the empty string,
    // Mid with a negative start starts at 0 (Mid(-2,3) is "abc"), a negative Mid count means up to
    // the end, and Mid(3,99) gives "de" because only two characters follow index 3.
    const struct {
        const char* what;
        CUIString got;
        const char* expected;
    } cases[] = {
        {"Left(0)", s.Left(0), ""},
        {"Left(2)", s.Left(2), "ab"},
        {"Left(5)", s.Left(5), "abcde"},
        {"Left(9)", s.Left(9), "abcde"},
        {"Left(-3)", s.Left(-3), ""},
        {"Mid(2,-1)", s.Mid(2, -1), "cde"},
        {"Mid(2)", s.Mid(2), "cde"},
        {"Mid(5)", s.Mid(5), ""},
        {"Mid(9)", s.Mid(9), ""},
        {"Mid(1,2)", s.Mid(1, 2), "bc"},
        {"Mid(3,99)", s.Mid(3, 99), "de"},
        {"Mid(0,0)", s.Mid(0, 0), ""},
        {"Mid(-2,3)", s.Mid(-2, 3), "abc"},
        {"Mid(-2,-1)", s.Mid(-2, -1), "abcde"},
        {"Mid(-100,-5)", s.Mid(-100, -5), "abcde"},
        {"Right(2)", s.Right(2), "de"},
        {"Right(0)", s.Right(0), ""},
        {"Right(5)", s.Right(5), "abcde"},
        {"Right(9)", s.Right(9), "abcde"},
        {"Right(-1)", s.Right(-1), ""},
        {"Right(-100)", s.Right(-100), ""},
        {"empty Mid(0)", CUIString().Mid(0), ""},
        {"empty Right(3)", CUIString().Right(3), ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.expected, c.got.GetData()) << c.what;
}

TEST(UIString, FindAndReverseFindEdges) {
    const CUIString s("abcabc");
    const CUIString empty;
    // A character search with a start outside 0 to length - 1 fails, while a substring search may
    // start at the length itself, where only the empty needle matches (returning 6); the
    // terminator is never found as a character.
    const struct {
        const char* what;
        int got;
        int expected;
    } cases[] = {
        {"Find('b')", s.Find('b'), 1},
        {"Find('b',2)", s.Find('b', 2), 4},
        {"Find('a',5)", s.Find('a', 5), -1},
        {"Find('c',5)", s.Find('c', 5), 5},
        {"Find('a',6) at length", s.Find('a', 6), -1},
        {"Find('a',-1)", s.Find('a', -1), -1},
        {"Find('z')", s.Find('z'), -1},
        {"Find('\\0')", s.Find('\0'), -1},
        {"empty Find('a',0)", empty.Find('a', 0), -1},
        {"Find(\"bc\")", s.Find("bc"), 1},
        {"Find(\"bc\",2)", s.Find("bc", 2), 4},
        {"Find(\"bc\",6) at length", s.Find("bc", 6), -1},
        {"Find(\"\",6) at length", s.Find("", 6), 6},
        {"Find(\"bc\",7) past length", s.Find("bc", 7), -1},
        {"Find(\"bc\",-1)", s.Find("bc", -1), -1},
        {"Find(\"abcabcabc\")", s.Find("abcabcabc"), -1},
        {"Find(null)", s.Find(static_cast<const char*>(nullptr)), -1},
        {"empty Find(\"\",0)", empty.Find("", 0), 0},
        {"empty Find(\"a\",0)", empty.Find("a", 0), -1},
        {"ReverseFind('a')", s.ReverseFind('a'), 3},
        {"ReverseFind('c')", s.ReverseFind('c'), 5},
        {"ReverseFind('z')", s.ReverseFind('z'), -1},
        {"empty ReverseFind('a')", empty.ReverseFind('a'), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
}

TEST(UIString, Replace) {
    // Matches are counted left to right without overlap and replacement text is not searched
    // again, so "aaa" with "a" to "aa" stops at six a's, and "aaaa" with "aa" matches at 0 and 2
    // only; an empty or null from replaces nothing, and a null to deletes.
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
        int count;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3},  {"aaa", "a", "", "", 3},
        {"abcabc", "bc", "X", "aXaX", 2}, {"abc", "", "X", "abc", 0},
        {"abc", nullptr, "X", "abc", 0},  {"abc", "z", "X", "abc", 0},
        {"abc", "b", nullptr, "ac", 1},   {"aaaa", "aa", "a", "aa", 2},
    };
    for (const auto& c : cases) {
        CUIString s(c.text);
        EXPECT_EQ(c.count, s.Replace(c.from, c.to)) << c.text;
        EXPECT_STREQ(c.expected, s.GetData()) << c.text;
    }
    // Growing across the inline boundary.
    CUIString s(std::string(40, 'a').c_str());
    // 40 replacements of one byte by two give 80 bytes, past the 62 that fit inline, so the text
    // must move to the heap.
    EXPECT_EQ(40, s.Replace("a", "bb"));
    EXPECT_EQ(std::string(80, 'b'), Bytes(s));
    // from and to taken from the string's own text.
    CUIString self("xyzxyz");
    // The temporary from Left lives until the end of this statement, so its text stays valid while
    // Replace rewrites "xyzxyz" to "--".
    EXPECT_EQ(2, self.Replace(self.Left(3).GetData(), "-"));
    EXPECT_STREQ("--", self.GetData());
    CUIString own("abab");
    // from points at the last "b" of the string and to at the whole "abab", both inside the buffer
    // being rewritten; each of the two b's becomes "abab", giving a + abab + a + abab, ten bytes.
    EXPECT_EQ(2, own.Replace(own.GetData() + 3, own.GetData()));
    EXPECT_STREQ("aababaabab", own.GetData());
}

// ------------------------------------------------------------------ aliasing

TEST(UIString, SelfAppendOfLongText) {
    const std::string text(100, 'q');
    CUIString s(text.c_str());
    // The source is the destination's own buffer, so the append must read all 100 bytes before it
    // grows or moves that buffer; Append of GetData() then doubles 200 to 400.
    s += s;
    EXPECT_EQ(text + text, Bytes(s));
    s.Append(s.GetData());
    EXPECT_EQ(400, s.GetLength());
}

TEST(UIString, AssignAndAppendFromOwnText) {
    std::string hundred;
    // The repeating alphabet gives different text at different offsets, so a copy from a wrong
    // offset shows in the result.
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('a' + i % 26);
    const std::string forty = hundred.substr(0, 40);
    // Every case passes a pointer into the string's own storage, inline or heap, as the source of
    // an assign or append.
    const struct {
        const char* what;
        std::string start;
        void (*apply)(CUIString&);
        std::string expected;
    } cases[] = {
        {"heap assign heap suffix", hundred, [](CUIString& s) { s.Assign(s.GetData() + 10); },
         hundred.substr(10)},
        {"heap assign suffix short enough for inline", hundred,
         [](CUIString& s) { s = s.GetData() + 50; }, hundred.substr(50)},
        {"heap assign own prefix", hundred, [](CUIString& s) { s.Assign(s.GetData(), 30); },
         hundred.substr(0, 30)},
        {"inline assign suffix", forty, [](CUIString& s) { s.Assign(s.GetData() + 6); },
         forty.substr(6)},
        {"self assignment", hundred, [](CUIString& s) { s = *&s; }, hundred},
        {"inline self append to heap", forty, [](CUIString& s) { s += s; }, forty + forty},
        {"inline append own suffix", forty, [](CUIString& s) { s.Append(s.GetData() + 10); },
         forty + forty.substr(10)},
        {"heap append own suffix", hundred, [](CUIString& s) { s.Append(s.GetData() + 90); },
         hundred + hundred.substr(90)},
        {"shortened heap appends own text back inline", hundred,
         [](CUIString& s) {
             // Cuts the text to 10 bytes; the Append then reads from offset 5 up to that
             // terminator, adding five bytes for 15 in all, which fits inline.
             s.SetAt(10, '\0');
             s.Append(s.GetData() + 5);
         },
         hundred.substr(0, 10) + hundred.substr(5, 5)},
        {"plus with itself", forty, [](CUIString& s) { s = s + s; }, forty + forty},
    };
    for (const auto& c : cases) {
        CUIString s(c.start.c_str());
        c.apply(s);
        EXPECT_EQ(c.expected, Bytes(s)) << c.what;
        // The storage must follow the final length alone: inline up to 62 bytes, heap above.
        EXPECT_EQ(c.expected.size() <= 62, s.IsInline()) << c.what;
    }
}

// ---------------------------------------------------------------- comparison

TEST(UIString, Comparisons) {
    const CUIString abc("abc");
    EXPECT_EQ(0, CUIString("ABC").CompareNoCase("abc"));
    EXPECT_EQ(0, abc.Compare("abc"));
    EXPECT_LT(abc.Compare("abd"), 0);
    EXPECT_GT(abc.Compare("ab"), 0);
    // A null argument compares like the empty string, so any text is greater and the empty string
    // is equal.
    EXPECT_GT(abc.Compare(nullptr), 0);
    EXPECT_EQ(0, CUIString().Compare(nullptr));
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc == CUIString("abc"));
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc < "abd");
    EXPECT_TRUE(abc <= "abc");
    EXPECT_TRUE(abc > "ab");
    EXPECT_TRUE(abc >= "abc");
    EXPECT_TRUE("abb" < abc);
    EXPECT_TRUE(CUIString("abb") < abc);
    // Ordering without case follows lower-case folding, like _stricmp.
    EXPECT_LT(CUIString("_").CompareNoCase("A"), 0);  // 0x5F < 0x61
    EXPECT_LT(CUIString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CUIString("abcd").CompareNoCase("ABC"), 0);
}

TEST(UIString, ConcatenationOperators) {
    const CUIString a("ab");
    EXPECT_STREQ("abcd", (a + "cd").GetData());
    EXPECT_STREQ("abab", (a + a).GetData());
    EXPECT_STREQ("ab", (a + static_cast<const char*>(nullptr)).GetData());
    EXPECT_STREQ("xyab", ("xy" + a).GetData());
    CUIString s;
    s += "x";
    s += 'y';
    s += CUIString("z");
    s += static_cast<const char*>(nullptr);
    EXPECT_STREQ("xyz", s.GetData());
    EXPECT_STREQ("c", CUIString('c').GetData());
}

// ---------------------------------------------------------------- formatting

TEST(UIString, FormatHasNoLengthLimit) {
    CUIString s;
    // Format returns the number of bytes written; the 5000-byte argument plus two brackets gives
    // 5002, so there is no fixed cap.
    EXPECT_EQ(7, s.Format("%d-%s", 12345, "x"));
    EXPECT_STREQ("12345-x", s.GetData());
    EXPECT_EQ(4, s.Format("%.2f", 1.5));
    EXPECT_STREQ("1.50", s.GetData());
    const std::string big(5000, 'b');
    EXPECT_EQ(5002, s.Format("<%s>", big.c_str()));
    EXPECT_EQ("<" + big + ">", Bytes(s));
    // Its own text as an argument.
    s = "me";
    // Both arguments point into the string being formatted, so the text must be read before the
    // result overwrites it.
    s.Format("%s%s", s.GetData(), s.GetData());
    EXPECT_STREQ("meme", s.GetData());
}

TEST(UIString, FormatShortIsBounded) {
    // Guard bytes on both sides of the string: an overrun of the inline
    // buffer would land in them (or beyond).
    struct Guarded {
        unsigned char before[32];
        CUIString s;
        unsigned char after[1100];
    };
    const std::string text200(200, 'w');
    const struct {
        const char* what;
        const char* format;
        const char* arg;
        std::string expected;
    } cases[] = {
        {"200 characters", "%s", text200.c_str(), std::string(63, 'w')},
        {"63 characters exactly", "%s", text200.c_str() + 137, std::string(63, 'w')},
        {"short", "[%s]", "ok", "[ok]"},
    };
    for (const auto& c : cases) {
        // The guard arrays sit directly before and after the string inside one struct, so a write
        // past the inline buffer changes a guard byte.
        Guarded* g = new Guarded;
        memset(g->before, 0xA5, sizeof(g->before));
        memset(g->after, 0x5A, sizeof(g->after));
        // FormatShort keeps at most 63 characters and returns the stored length, so the
        // 200-character argument gives 63, not 200.
        const int n = g->s.FormatShort(c.format, c.arg);
        EXPECT_EQ(static_cast<int>(c.expected.size()), n) << c.what;
        EXPECT_EQ(c.expected, Bytes(g->s)) << c.what;
        for (unsigned char b : g->before) ASSERT_EQ(0xA5, b) << c.what;
        for (unsigned char b : g->after) ASSERT_EQ(0x5A, b) << c.what;
        delete g;
    }
    CUIString s;
    // -12, 7 and 255 in hex give "-12,7,ff", eight bytes.
    EXPECT_EQ(8, s.FormatShort("%d,%u,%x", -12, 7u, 255u));
    EXPECT_STREQ("-12,7,ff", s.GetData());
}

// ----------------------------------------------------- code page 936 texts

TEST(UIString, CaseChangesLeaveGbkCharactersAlone) {
    // "abc你好xyz" in GBK; 你 is C4 E3, which Wine's _strupr turns into blanks.
    const char gbk[] = "abc\xC4\xE3\xBA\xC3xyz";
    // Case changes must step over each two-byte character as a whole, so a trail byte in the ASCII
    // letter range is not changed, and a lead byte as the last byte is left as it is.
    const struct {
        const char* what;
        const char* text;
        bool upper;
        const char* expected;
    } cases[] = {
        {"upper", gbk, true, "ABC\xC4\xE3\xBA\xC3XYZ"},
        {"lower", "ABC\xC4\xE3\xBA\xC3XYZ", false, gbk},
        // Trail bytes that look like ASCII letters: 丄 is 81 41, 乤 is 81 61.
        {"upper trail a", "a\x81\x61z", true, "A\x81\x61Z"},
        {"lower trail A", "A\x81\x41Z", false, "a\x81\x41z"},
        // A lead byte right before the end stands alone.
        {"lone lead byte", "ab\x81", true, "AB\x81"},
    };
    // Under the C locale and under the user's locale, which WinMain installs
    // (the runtime's own case functions differ between the two).
    for (const char* locale : {"C", ""}) {
        // An empty locale name selects the user's locale from the environment; the same cases must
        // give the same bytes under both locales.
        ASSERT_NE(nullptr, setlocale(LC_ALL, locale));
        for (const auto& c : cases) {
            CUIString s(c.text);
            if (c.upper)
                s.MakeUpper();
            else
                s.MakeLower();
            EXPECT_EQ(std::string(c.expected), Bytes(s))
                << c.what << " in locale \"" << locale << '"';
        }
    }
    // Goes back to the C locale so the comparisons below, and later tests, do not run under the
    // user's locale.
    setlocale(LC_ALL, "C");
    // Different characters whose trail bytes differ only by case.
    EXPECT_NE(0, CUIString("\x81\x41").CompareNoCase("\x81\x61"));
    EXPECT_EQ(0, CUIString("x\xC4\xE3Y").CompareNoCase("X\xC4\xE3y"));
}

TEST(UIString, WideTextBecomesGbk) {
    const struct {
        const wchar_t* wide;
        const char* gbk;
    } cases[] = {
        {L"\u4F60\u597D", "\xC4\xE3\xBA\xC3"},                              // 你好
        {L"\u6C40\u5C9A\u7F51\u63A2", "\xCD\xA1\xE1\xB0\xCD\xF8\xCC\xBD"},  // 汀岚网探
        {L"\u4E2D\u6587ABC",
         "\xD6\xD0\xCE\xC4"
         "ABC"},  // 中文ABC
        {L"", ""},
    };
    for (const auto& c : cases) {
        CUIString s("old");
        // Wide text is converted to code page 936 bytes on assignment and on append, replacing
        // "old" or following "<".
        s = c.wide;
        EXPECT_EQ(std::string(c.gbk), Bytes(s));
        CUIString appended("<");
        appended += c.wide;
        EXPECT_EQ("<" + std::string(c.gbk), Bytes(appended));
    }
    // 40 CJK characters are 80 bytes: heap storage.
    std::wstring many(40, L'\u4F60');
    CUIString s;
    s = many.c_str();
    // 40 two-byte characters make 80 bytes, past the inline limit.
    EXPECT_EQ(80, s.GetLength());
    EXPECT_FALSE(s.IsInline());
    CUIString unchanged("keep");
    // Appending a null wide pointer leaves the text as it was.
    unchanged += static_cast<const wchar_t*>(nullptr);
    EXPECT_STREQ("keep", unchanged.GetData());
}
