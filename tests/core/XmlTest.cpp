// The XML parser: a table of documents and the tree or the error each gives,
// attributes, encodings (UTF-16 either order, GBK under code page 936),
// loading skin files from the resource folder and the skin archive, and the
// corruption sweep over a small skin.
#include "UICommon.h"

#include "UIResourceSettings.h"
#include "UIXml.h"

#include "CorruptionSweep.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ProbeUI;

namespace {

// UTF-8 of 汀岚 and its GBK bytes.
const char kNameUtf8[] = "\xE6\xB1\x80\xE5\xB2\x9A";
const char kNameGbk[] = "\xCD\xA1\xE1\xB0";

// Turns each newline into the two characters backslash and n, so expected strings in the case
// table stay on one line. Every other byte, tab included, is copied as it is. For example, "\n  "
// comes out as "\\n  ".
std::string Escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += "\\n";
        else
            out += *p;
    }
    return out;
}

// name a=v ... 'text' {children; ...}
std::string Dump(const CXmlNode& node) {
    // Attribute values are appended bare, without quotes. So a value holding a quote shows it
    // literally, as the &quot; case expects ("w=\"10\"").
    std::string out = node.GetName();
    for (int i = 0; i < node.GetAttributeCount(); ++i)
        out += std::string(" ") + node.GetAttributeName(i) + "=" + node.GetAttributeValue(i);
    // Relies on GetValue of a valid node giving a terminated string, never null. Text is shown
    // only when it is non-empty.
    if (*node.GetValue())
        out += " '" + Escaped(node.GetValue()) + "'";
    if (node.HasChildren()) {
        out += " {";
        // Children are reached through the first child and then sibling links, until an invalid
        // node ends the chain.
        for (CXmlNode c = node.GetChild(); c.IsValid(); c = c.GetSibling()) {
            // EXPECT_EQ on two const char* compares addresses. This passes only when the parent
            // link leads back to the very same name buffer, not merely to an equal name.
            EXPECT_EQ(node.GetName(), c.GetParent().GetName());
            // The separator goes in only when a sibling follows, so the last child has none. For
            // example, "<a>t<b>u</b><c/></a>" gives "a 't' {b 'u'; c}".
            out += Dump(c) + (c.HasSiblings() ? "; " : "");
        }
        out += "}";
    }
    return out;
}

// The tree (top-level elements joined by " | "), or the error and where.
std::string Outcome(CXmlDocument& doc, bool loaded) {
    // A failed load must leave both the document and its root invalid. Only then are the message
    // and the location read.
    if (!loaded) {
        EXPECT_FALSE(doc.IsValid());
        EXPECT_FALSE(doc.GetRoot().IsValid());
        // 50 bytes for the location matches the 49-byte cap (plus terminator) checked in
        // ErrorTextsFitTheirBuffers.
        char message[100], location[50];
        doc.GetLastErrorMessage(message, sizeof message);
        doc.GetLastErrorLocation(location, sizeof location);
        return std::string("error: ") + message + " @ " + location;
    }
    EXPECT_TRUE(doc.IsValid());
    std::string out;
    // Top-level elements are the root and its siblings, joined by " | ". For example, "<a/><b/>"
    // gives "a | b".
    for (CXmlNode n = doc.GetRoot(); n.IsValid(); n = n.GetSibling())
        out += (out.empty() ? "" : " | ") + Dump(n);
    // A successful load with no element (empty or whitespace-only input) yields "(no root)". This
    // keeps it apart from a real element dump.
    return out.empty() ? "(no root)" : out;
}

// The encoding is passed through unchanged. This file uses 0 (UTF-8, converted to GBK), 1 (UTF-16)
// and 2 (bytes taken as they are).
std::string Parse(const std::string& text, int encoding = 0) {
    CXmlDocument doc;
    // The length is given explicitly, so the text may hold any byte and needs no terminator.
    bool ok = doc.LoadFromMemory(text.data(), static_cast<unsigned>(text.size()), encoding);
    return Outcome(doc, ok);
}

// Builds depth opening tags, then the same number of closing tags if closed is true. For example,
// Nested(2, true) is "<e><e></e></e>" and Nested(2, false) is "<e><e>".
std::string Nested(int depth, bool closed) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; closed && i < depth; ++i) s += "</e>";
    return s;
}

std::string TempDir() {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // The directory name carries the process id, so concurrent test processes use separate
    // folders.
    std::string path = std::string(dir) + "rp-xml-" + std::to_string(GetCurrentProcessId());
    // A failure because the directory already exists is ignored; the folder is simply reused.
    CreateDirectoryA(path.c_str(), NULL);
    // Returned with a trailing backslash so callers can append file names directly.
    return path + "\\";
}

// Resource folder and skin archive as the test sets them, reset afterwards.
class SkinSettings : public ::testing::Test {
protected:
    // Both settings are set through static calls and would otherwise carry into later tests.
    // Clearing the archive first also drops any archive handle kept by a test.
    void TearDown() override {
        CUIResourceSettings::SetSkinArchive("", false);
        CUIResourceSettings::SetResourcePath("");
    }
    // The name is resolved through the current settings, under the resource folder or inside the
    // skin archive, as the tests below show.
    static std::string LoadFile(const char* name) {
        CXmlDocument doc;
        bool ok = doc.LoadFromFile(name);
        return Outcome(doc, ok);
    }
};

}  // namespace

// ------------------------------------------------------------ the documents

TEST(XmlParse, DocumentsGiveTreesOrErrors) {
    struct {
        std::string text;
        std::string expected;
    } cases[] = {
        // Declarations, comments and empty elements.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"1,2\"/>\n",
         "Window size=1,2"},
        {"<a/>", "a"},
        {"<a />", "a"},
        {"<Font name=\"Tahoma\" size=\"12\"/>", "Font name=Tahoma size=12"},
        {"<a><!-- a comment --><b/><?pi x?></a>", "a {b}"},
        {"<a x = \"1\"\ty=\"2\" />", "a x=1 y=2"},
        {"<a/><b/>", "a | b"},
        {" \r\n\t ", "(no root)"},
        {"", "(no root)"},
        // Text and entities.
        {"<a w=\"&quot;10&quot;\" h=\"5\"/>", "a w=\"10\" h=5"},
        {"<a>one &amp; two &lt;3&gt; &apos;q&apos; &bogus; &amp</a>",
         "a 'one & two <3> 'q' &bogus; &amp'"},
        {"<a>t<b>u</b><c/></a>", "a 't' {b 'u'; c}"},
        {"<a>\n  <b/>\n</a>\n", "a '\\n  ' {b}"},
        {"<a:b_1 c:d=\"\"></a:b_1  >", "a:b_1 c:d="},
        // Documents that end inside the root are accepted.
        {"<a>x", "a 'x'"},
        {"<a><b>y", "a {b 'y'}"},
        // Errors, with the text where they were found.
        {"<a w='1'/>", "error: Expected attribute value @ '1'/>"},
        {"<a><b/>text</a>", "error: Expected start tag @ text</a>"},
        {"<a></b>", "error: Unmatched closing tag @ b>"},
        {"<a><b></a>", "error: Unmatched closing tag @ a>"},
        {"<a></ab>", "error: Unmatched closing tag @ b>"},
        {"<ab></a>", "error: Unmatched closing tag @ a>"},
        {"<a>x</a>junk", "error: Expected start tag @ junk"},
        {"text", "error: Expected start tag @ text"},
        {"<a", "error: Error parsing element name @ "},
        {"<a x>", "error: Error while parsing attributes @ >"},
        {"<a x=\"1>", "error: Error while parsing attribute string @ "},
        {"<a x=\"1\"", "error: Expected start-tag closing @ "},
        {"<a x=\"1\" / >", "error: Expected start-tag closing @ / >"},
        {"<a><b><c>", "error: Expected end-tag start @ "},
    };
    // Only the first 60 characters of a failing input are printed, to keep the message short.
    for (const auto& c : cases) EXPECT_EQ(c.expected, Parse(c.text)) << c.text.substr(0, 60);

    // Nesting: the limit itself parses, one level more fails where it starts.
    const int limit = CXmlDocument::MAX_NESTING_DEPTH;
    // find returning 0 means the dump begins with three nested levels. So a document exactly at
    // the depth limit loads.
    EXPECT_EQ(0u, Parse(Nested(limit, true)).find("e {e {e {"));
    const std::string tooDeep = Nested(limit + 1, true);
    // Each "<e>" is 3 bytes, so the location starts at the first tag past the limit, at byte 3 *
    // limit, and is cut to the 49-byte location cap. With a limit of 3 it would begin at offset 9.
    EXPECT_EQ("error: Elements nested too deeply @ " + tooDeep.substr(3 * limit, 49),
              Parse(tooDeep));
    // Without closing tags nothing follows the offending tag, so the location is just "<e>".
    EXPECT_EQ("error: Elements nested too deeply @ <e>", Parse(Nested(limit + 1, false)));
}

TEST(XmlParse, WhitespaceFoldingWhenNotPreserved) {
    CXmlDocument doc;
    // Set before Load. With folding off, runs of spaces and tabs in attribute values and in text
    // become one space.
    doc.SetPreserveWhitespace(false);
    ASSERT_TRUE(doc.Load("<a t=\"x   y\">p  \t q</a>"));
    EXPECT_EQ("a t=x y 'p q'", Dump(doc.GetRoot()));
    CXmlDocument kept;
    // A fresh document keeps the default, and its expected dump keeps every space and the tab.
    ASSERT_TRUE(kept.Load("<a t=\"x   y\">p  \t q</a>"));
    EXPECT_EQ("a t=x   y 'p  \t q'", Dump(kept.GetRoot()));
}

TEST(XmlParse, ErrorTextsFitTheirBuffers) {
    CXmlDocument doc;
    // The location keeps at most 49 bytes and never half a GBK character.
    std::string tail;
    // 30 copies of the 4-byte kNameGbk make a 120-byte tail.
    for (int i = 0; i < 30; ++i) tail += kNameGbk;
    const std::string text = "<a>x</a>ab" + tail;
    // Content after the root is an "Expected start tag" error located at "ab". Encoding 2 keeps
    // the GBK bytes unconverted.
    ASSERT_FALSE(doc.LoadFromMemory(text.data(), static_cast<unsigned>(text.size()), 2));
    char location[50];
    doc.GetLastErrorLocation(location, sizeof location);
    // "ab" plus 46 bytes is 48 bytes. A 49th byte would be the first half of a two-byte character,
    // so the location stops one byte early.
    EXPECT_EQ("ab" + tail.substr(0, 46), location);
    char small[6];
    doc.GetLastErrorMessage(small, sizeof small);
    // A 6-byte buffer holds five characters and the terminator.
    EXPECT_STREQ("Expec", small);
    // A size of 1 leaves room only for the terminator, so the result is the empty string.
    doc.GetLastErrorLocation(small, 1);
    EXPECT_STREQ("", small);
}

// ------------------------------------------------------------- attributes

TEST(XmlNode, AttributesAndNavigation) {
    std::string text = "<Window><Control";
    // Builds attributes a1 to a65 on one element. Only the first 64 are expected to be kept.
    for (int i = 1; i <= 65; ++i)
        text += " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
    // The first Font repeats the name attribute; the second Font is empty and has no attributes.
    text += "/><Font name=\"first\" name=\"second\"/><Font/></Window>";
    // This constructor parses the text at once, so IsValid can be checked with no separate Load.
    CXmlDocument doc(text.c_str());
    ASSERT_TRUE(doc.IsValid());
    CXmlNode root = doc.GetRoot();
    EXPECT_FALSE(root.GetParent().IsValid());
    EXPECT_FALSE(root.HasSiblings());
    EXPECT_FALSE(root.HasAttributes());

    CXmlNode control = root.GetChildByName("Control");
    ASSERT_TRUE(control.IsValid());
    EXPECT_EQ(64, control.GetAttributeCount());
    // a64 is the last attribute kept. a65 is dropped, and looking it up gives "" rather than null.
    EXPECT_STREQ("v64", control.GetAttributeValueByName("a64"));
    EXPECT_FALSE(control.HasAttribute("a65"));
    EXPECT_STREQ("", control.GetAttributeValueByName("a65"));
    // Indexes outside 0..63, such as 64 and -1, also give "".
    EXPECT_STREQ("", control.GetAttributeName(64));
    EXPECT_STREQ("", control.GetAttributeValue(-1));

    char buf[3];
    // A 3-byte buffer truncates "v10" to "v1", and the copy still reports true, because the
    // attribute exists.
    EXPECT_TRUE(control.CopyAttributeValueByName("a10", buf, sizeof buf));
    EXPECT_STREQ("v1", buf);
    // A missing name returns false and leaves the buffer as an empty string.
    EXPECT_FALSE(control.CopyAttributeValueByName("zz", buf, sizeof buf));
    EXPECT_STREQ("", buf);
    EXPECT_TRUE(control.CopyAttributeValue(0, buf, sizeof buf));
    EXPECT_STREQ("v1", buf);
    EXPECT_FALSE(control.CopyAttributeValue(64, buf, sizeof buf));

    CXmlNode font = control.GetSibling();
    EXPECT_STREQ("Font", font.GetName());
    EXPECT_EQ(2, font.GetAttributeCount());
    // Both duplicate attributes are counted; lookup by name returns the first.
    EXPECT_STREQ("first", font.GetAttributeValueByName("name"));
    EXPECT_STREQ("Font", root.GetChildByName("Font").GetName());
    // Child lookup by name is case-sensitive: "font" does not match "Font".
    EXPECT_FALSE(root.GetChildByName("font").IsValid());
    EXPECT_FALSE(font.GetSibling().GetSibling().IsValid());
    // A valid empty element has the value "", unlike the null values of the invalid node below.
    EXPECT_STREQ("", font.GetSibling().GetValue());
    EXPECT_STREQ("Window", font.GetParent().GetName());

    CXmlNode invalid;
    // A default-constructed node is invalid. Its name and value are null, its attribute count is
    // 0, and every query on it fails.
    EXPECT_EQ(nullptr, invalid.GetName());
    EXPECT_EQ(nullptr, invalid.GetValue());
    EXPECT_EQ(0, invalid.GetAttributeCount());
    EXPECT_FALSE(invalid.GetChild().IsValid());
    EXPECT_FALSE(invalid.HasAttribute("a"));
}

// -------------------------------------------------------------- encodings

TEST(XmlEncoding, Utf16EitherOrderAndGbk) {
    // Conversions target the active code page, and the expected strings are GBK bytes, so code
    // page 936 is required.
    ASSERT_EQ(936u, GetACP()) << "tests expect code page 936 (run through cmake/wine-run)";
    const std::wstring text = L"<a t=\"\x6C40\x5C9A\">\x6C40\x5C9A</a>";
    std::string le = "\xFF\xFE", be = "\xFE\xFF", bare;
    // Each UTF-16 unit is split into two bytes: low byte first for le, high byte first for be. For
    // example, 0x6C40 becomes 0x40, 0x6C in le and 0x6C, 0x40 in be.
    for (wchar_t c : text) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    // The same little-endian bytes without the byte-order mark.
    bare = le.substr(2);
    const std::string expected = std::string("a t=") + kNameGbk + " '" + kNameGbk + "'";
    EXPECT_EQ(expected, Parse(le, 1));
    EXPECT_EQ(expected, Parse(bare, 1)) << "no byte-order mark: little-endian";
    EXPECT_EQ(expected, Parse(le + "x", 1)) << "an odd last byte is no character";

    // Big-endian input is read from read-only memory: swapping it in place
    // would crash here.
    sweep::GuardedBlock readOnly(be);
    CXmlDocument doc;
    // The guarded block supplies both the pointer and the size, so the parser sees exactly the
    // big-endian bytes.
    EXPECT_TRUE(doc.LoadFromMemory(readOnly.data(), readOnly.size(), 1));
    EXPECT_EQ(expected, Outcome(doc, true));

    // Zero bytes or one byte holds no complete UTF-16 unit, so both are expected to report an
    // empty file.
    EXPECT_EQ("error: File is empty @ ", Parse("\xFF", 1));
    EXPECT_EQ("error: File is empty @ ", Parse("", 1));
    // A byte-order mark alone loads successfully but has no element.
    EXPECT_EQ("(no root)", Parse("\xFF\xFE", 1));

    // UTF-8 is converted to GBK; raw bytes are taken as they are.
    EXPECT_EQ(expected, Parse(std::string("<a t=\"") + kNameUtf8 + "\">" + kNameUtf8 + "</a>", 0));
    EXPECT_EQ(expected, Parse(std::string("<a t=\"") + kNameGbk + "\">" + kNameGbk + "</a>", 2));
}

// ------------------------------------------------------------- skin files

TEST_F(SkinSettings, FilesFromTheResourceFolder) {
    const std::string dir = TempDir();
    // The folder is given without its trailing backslash. GetResourcePath is expected to return it
    // with the backslash added.
    CUIResourceSettings::SetResourcePath(dir.substr(0, dir.size() - 1).c_str());
    EXPECT_EQ(dir, CUIResourceSettings::GetResourcePath().GetData());
    // main.xml starts with a UTF-8 byte-order mark, which must not break the parse.
    ASSERT_TRUE(zipfix::WriteBytes(dir + "main.xml", "\xEF\xBB\xBF<Window><Label/></Window>"));
    ASSERT_TRUE(zipfix::WriteBytes(dir + "empty.xml", ""));
    std::string big(CXmlDocument::MAX_FILE_SIZE, ' ');
    // limit.xml is exactly MAX_FILE_SIZE bytes: "<a/>" followed by spaces. over.xml is one byte
    // longer.
    big.replace(0, 4, "<a/>");
    ASSERT_TRUE(zipfix::WriteBytes(dir + "limit.xml", big));
    ASSERT_TRUE(zipfix::WriteBytes(dir + "over.xml", big + " "));

    EXPECT_EQ("Window {Label}", LoadFile("main.xml"));
    EXPECT_EQ("error: File is empty @ ", LoadFile("empty.xml"));
    EXPECT_EQ("a", LoadFile("limit.xml"));
    EXPECT_EQ("error: File too large @ ", LoadFile("over.xml"));
    EXPECT_EQ("error: Error opening file @ ", LoadFile("missing.xml"));
}

TEST_F(SkinSettings, MembersOfTheSkinArchive) {
    zipfix::ZipArchive a;
    zipfix::ZipMember m;
    // The member sits under "skin/". Lookups below reach it by full path only.
    m.name = "skin/main.xml";
    m.data = std::string("<Window caption=\"") + kNameUtf8 + "\"><Button/></Window>";
    a.members.push_back(m);
    m.name = "empty.xml";
    m.data = "";
    a.members.push_back(m);
    m.name = "corrupt.xml";
    m.data = "<a/>";
    // A CRC of 7 does not match the data, so unpacking this member fails.
    m.crc = 7;
    a.members.push_back(m);
    const std::string bytes = zipfix::BuildZip(a);
    const std::string expected = std::string("Window caption=") + kNameGbk + " {Button}";

    // In memory, as the program holds its resource.
    CUIResourceSettings::SetSkinArchive(static_cast<const void*>(bytes.data()),
                                        static_cast<unsigned>(bytes.size()));
    EXPECT_STREQ("membuffer", CUIResourceSettings::GetSkinArchive());
    EXPECT_TRUE(CUIResourceSettings::IsSkinArchiveKept());
    ASSERT_NE(nullptr, CUIResourceSettings::GetSkinArchiveHandle());
    // "SKIN\\Main.xml" finds "skin/main.xml": backslashes and letter case are expected not to
    // matter.
    EXPECT_EQ(expected, LoadFile("SKIN\\Main.xml"));
    // The bare "main.xml" is not found, because lookup compares the whole member path.
    EXPECT_EQ("error: Could not find ziped file @ ", LoadFile("main.xml"));
    EXPECT_EQ("error: File is empty @ ", LoadFile("empty.xml"));
    EXPECT_EQ("error: Could not unzip file @ ", LoadFile("corrupt.xml"));
    // A second block does not replace the one in use.
    CUIResourceSettings::SetSkinArchive(static_cast<const void*>("x"), 1u);
    EXPECT_EQ(expected, LoadFile("skin/main.xml"));

    // By file name in the resource folder, opened for each load or kept.
    const std::string dir = TempDir();
    ASSERT_TRUE(zipfix::WriteBytes(dir + "skin.zip", bytes));
    // This time the folder is given with its trailing backslash.
    CUIResourceSettings::SetResourcePath(dir.c_str());
    // With false, the archive file is opened for each load and no handle is kept; with true, a
    // handle is kept.
    CUIResourceSettings::SetSkinArchive("skin.zip", false);
    EXPECT_EQ(nullptr, CUIResourceSettings::GetSkinArchiveHandle());
    EXPECT_EQ(expected, LoadFile("skin/main.xml"));
    CUIResourceSettings::SetSkinArchive("skin.zip", true);
    EXPECT_NE(nullptr, CUIResourceSettings::GetSkinArchiveHandle());
    EXPECT_EQ(expected, LoadFile("skin/main.xml"));
    // A missing archive fails at opening the zip, before any member is looked up.
    CUIResourceSettings::SetSkinArchive("absent.zip", false);
    EXPECT_EQ("error: Error opening zip file @ ", LoadFile("skin/main.xml"));
}

// ---------------------------------------------------------------- the sweep

TEST(XmlCorruption, EveryByteFlippedAndEveryCut) {
    const std::string skin = std::string(
                                 "<?xml version=\"1.0\"?>\n"
                                 "<Window size=\"480,320\" caption=\"0,0,0,30\">\n"
                                 " <Font name=\"") +
                             kNameGbk +
                             "\" size=\"12\" default=\"true\"/>\n"
                             " <!-- body -->\n"
                             " <VerticalLayout bkcolor=\"#FF102030\">\n"
                             "  <Label name=\"rate\" text=\"&lt;1 &amp; 2&gt;\"/>\n"
                             "  <Button text=\"go\">tip</Button>\n"
                             " </VerticalLayout>\n"
                             "</Window>\n";
    // The only parse errors a corrupted skin may give. Any other message, such as a file-level
    // one, fails the assertion below.
    static const char* const kMessages[] = {
        "Expected start tag",         "Error parsing element name",
        "Expected start-tag closing", "Expected end-tag start",
        "Unmatched closing tag",      "Error while parsing attributes",
        "Expected attribute value",   "Error while parsing attribute string",
    };
    int parsed = 0, failed = 0;
    sweep::ForEachCorruption(
        skin, {'<', '>', '"', '/', '&', '=', ' ', 0},
        [&](const sweep::GuardedBlock& v) {
            // Each variant goes through both the raw-bytes path (2) and the UTF-8 conversion path
            // (0).
            for (int encoding : {2, 0}) {
                CXmlDocument doc;
                if (!doc.LoadFromMemory(v.data(), v.size(), encoding)) {
                    ++failed;
                    char message[100], location[50];
                    doc.GetLastErrorMessage(message, sizeof message);
                    doc.GetLastErrorLocation(location, sizeof location);
                    bool known = false;
                    for (const char* m : kMessages) known = known || strcmp(m, message) == 0;
                    ASSERT_TRUE(known) << message;
                    ASSERT_FALSE(doc.IsValid());
                    continue;
                }
                ++parsed;
                // Walk every element once: names, texts and attributes are all
                // terminated strings inside the document, links stay consistent.
                int visited = 0;
                CXmlNode n = doc.GetRoot();
                while (n.IsValid()) {
                    ASSERT_LT(++visited, 100);
                    // The name and value are both read from a buffer of v.size() bytes, so their
                    // lengths together staying within the input size shows both end inside the
                    // document.
                    ASSERT_LT(strlen(n.GetName()) + strlen(n.GetValue()), v.size() + 1u);
                    for (int i = 0; i < n.GetAttributeCount(); ++i)
                        ASSERT_LT(strlen(n.GetAttributeValue(i)), v.size());
                    if (n.HasChildren()) {
                        // This is an address comparison, as in Dump: the first child's parent must
                        // give back this node's own name buffer.
                        ASSERT_EQ(n.GetName(), n.GetChild().GetParent().GetName());
                        n = n.GetChild();
                        continue;
                    }
                    while (n.IsValid() && !n.HasSiblings()) n = n.GetParent();
                    if (n.IsValid())
                        n = n.GetSibling();
                }
            }
        },
        240);
    // Both counts must pass 500, showing the sweep exercised both successful parses and
    // rejections.
    EXPECT_GT(parsed, 500);
    EXPECT_GT(failed, 500);
}
