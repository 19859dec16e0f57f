// CXmlDocument and CXmlNode: loading, the in-place parse and the element
// table (see UIXml.h for the dialect).
//
// OVERALL DESIGN
// Loading turns whatever came in (UTF-8, UTF-16 in either byte order, or
// bytes taken as they are) into one NUL-terminated buffer of system code page
// text owned by the document; the caller's bytes are only read, since they
// may be a read-only resource. The parse then walks that buffer once,
// writing NULs over the '<', '=' and quote characters and over the separator
// after each name, so names, values and texts become C strings where they
// stand, and decoding entities by moving the text left and filling the gap
// with blanks. Each level of elements is one call of ParseElements, which
// recurses for a child level; MAX_NESTING_DEPTH bounds that recursion.
//
// The scan steps by whole characters of the system code page, so the trail
// byte of a double-byte character (GBK under code page 936) is never taken
// for markup.
//
// A node finds its attributes again from the parsed text on first use: the
// bytes between its name and its text hold "name NUL ... \"value NUL" pairs.
#include "UICommon.h"

#include "UIXml.h"

#include "UICodePage.h"

#include "UIResourceSettings.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':';
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32;
}

// Copies at most size - 1 bytes of text and terminates.
void CopyTerminated(char* buffer, unsigned size, const char* text) {
    if (buffer == nullptr || size == 0)
        return;
    size_t n = strlen(text);
    if (n > size - 1)
        n = size - 1;
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

char* Utf8ToAnsi(const unsigned char* bytes, unsigned size) {
    if (size == 0)
        return UIWideToAnsi(nullptr, 0);
    int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes),
                                static_cast<int>(size), nullptr, 0);
    if (n <= 0)
        return nullptr;
    wchar_t* wide = static_cast<wchar_t*>(malloc(static_cast<size_t>(n) * sizeof(wchar_t)));
    if (wide == nullptr)
        return nullptr;
    MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(size),
                        wide, n);
    char* text = UIWideToAnsi(wide, n);
    free(wide);
    return text;
}

// The characters are assembled in a copy: the caller's bytes may be
// unaligned and read-only, and a big-endian text must not be swapped in them.
char* Utf16ToAnsi(const unsigned char* bytes, unsigned size, bool bigEndian) {
    unsigned count = size / 2;
    wchar_t* wide =
        static_cast<wchar_t*>(malloc((static_cast<size_t>(count) + 1) * sizeof(wchar_t)));
    if (wide == nullptr)
        return nullptr;
    for (unsigned i = 0; i < count; ++i) {
        unsigned hi = bigEndian ? bytes[2 * i] : bytes[2 * i + 1];
        unsigned lo = bigEndian ? bytes[2 * i + 1] : bytes[2 * i];
        wide[i] = static_cast<wchar_t>((hi << 8) | lo);
    }
    char* text = UIWideToAnsi(wide, static_cast<int>(count));
    free(wide);
    return text;
}

}  // namespace

// ------------------------------------------------------------- CXmlDocument

CXmlDocument::CXmlDocument(const char* text)
    : m_text(nullptr), m_elements(nullptr), m_count(0), m_capacity(0), m_preserveWhitespace(true) {
    m_errorMessage[0] = 0;
    m_errorLocation[0] = 0;
    if (text != nullptr)
        Load(text);
}

CXmlDocument::~CXmlDocument() {
    Release();
}

void CXmlDocument::Release() {
    free(m_text);
    m_text = nullptr;
    free(m_elements);
    m_elements = nullptr;
    m_count = 0;
    m_capacity = 0;
}

bool CXmlDocument::IsValid() const {
    return m_elements != nullptr;
}

void CXmlDocument::SetPreserveWhitespace(bool preserve) {
    m_preserveWhitespace = preserve;
}

void CXmlDocument::GetLastErrorMessage(char* buffer, unsigned size) const {
    CopyTerminated(buffer, size, m_errorMessage);
}

void CXmlDocument::GetLastErrorLocation(char* buffer, unsigned size) const {
    CopyTerminated(buffer, size, m_errorLocation);
}

CXmlNode CXmlDocument::GetRoot() const {
    if (m_elements != nullptr && m_count > 1)
        return CXmlNode(this, 1);
    return CXmlNode();
}

bool CXmlDocument::Fail(const char* message, const char* location) {
    CopyTerminated(m_errorMessage, sizeof(m_errorMessage), message);
    unsigned n = 0;
    // Whole characters only, so the location never ends in half of one.
    if (location != nullptr) {
        const char* p = location;
        while (*p) {
            const char* next = NextChar(const_cast<char*>(p));
            if (n + (next - p) > sizeof(m_errorLocation) - 1)
                break;
            while (p < next) m_errorLocation[n++] = *p++;
        }
    }
    m_errorLocation[n] = 0;
    return false;
}

bool CXmlDocument::FailLoad(const char* message) {
    Fail(message, nullptr);
    Release();
    return false;
}

bool CXmlDocument::Load(const char* text) {
    Release();
    m_errorMessage[0] = 0;
    m_errorLocation[0] = 0;
    if (text == nullptr)
        return false;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(malloc(n + 1));
    if (copy == nullptr)
        return FailLoad("Out of memory");
    memcpy(copy, text, n + 1);
    return ParseOwnedText(copy);
}

bool CXmlDocument::LoadFromMemory(const void* bytes, unsigned size, int encoding) {
    Release();
    if (bytes == nullptr)
        size = 0;
    if (size > MAX_MEMORY_SIZE)
        return FailLoad("File too large");
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    char* text = nullptr;
    if (encoding == 0) {
        if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            b += 3;
            size -= 3;
        }
        text = Utf8ToAnsi(b, size);
    } else if (encoding == 1) {
        // Not even one character, and no byte-order mark to read.
        if (size < 2)
            return FailLoad("File is empty");
        bool bigEndian = b[0] == 0xFE && b[1] == 0xFF;
        if (bigEndian || (b[0] == 0xFF && b[1] == 0xFE)) {
            b += 2;
            size -= 2;
        }
        text = Utf16ToAnsi(b, size, bigEndian);
    } else {
        text = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
        if (text != nullptr) {
            if (size > 0)
                memcpy(text, b, size);
            text[size] = 0;
        }
    }
    if (text == nullptr)
        return FailLoad("Out of memory");
    return ParseOwnedText(text);
}

bool CXmlDocument::LoadFromFile(const char* name, int encoding) {
    Release();
    unsigned char* bytes = nullptr;
    unsigned size = 0;
    static const struct {
        CUIResourceSettings::ReadResult result;
        const char* message;
    } kMessages[] = {
        {CUIResourceSettings::READ_OPEN_FAILED, "Error opening file"},
        {CUIResourceSettings::READ_EMPTY, "File is empty"},
        {CUIResourceSettings::READ_TOO_LARGE, "File too large"},
        {CUIResourceSettings::READ_SHORT, "Could not read file"},
        {CUIResourceSettings::READ_ARCHIVE_OPEN_FAILED, "Error opening zip file"},
        {CUIResourceSettings::READ_NOT_IN_ARCHIVE, "Could not find ziped file"},
        {CUIResourceSettings::READ_UNZIP_FAILED, "Could not unzip file"},
        {CUIResourceSettings::READ_NO_MEMORY, "Out of memory"},
    };
    CUIResourceSettings::ReadResult r =
        CUIResourceSettings::ReadSkinFile(name, MAX_FILE_SIZE, &bytes, &size);
    if (r != CUIResourceSettings::READ_OK) {
        for (const auto& m : kMessages) {
            if (m.result == r)
                return FailLoad(m.message);
        }
        return FailLoad("Out of memory");
    }
    bool ok = LoadFromMemory(bytes, size, encoding);
    free(bytes);
    return ok;
}

bool CXmlDocument::ParseOwnedText(char* text) {
    m_text = text;
    if (!Parse()) {
        Release();
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ parsing

char* CXmlDocument::NextChar(char* p) const {
    if (*p == 0)
        return p;
    return p + (UIIsDoubleByteAt(p) ? 2 : 1);
}

char* CXmlDocument::SkipWhitespace(char* p) const {
    while (IsBlank(*p)) ++p;
    return p;
}

char* CXmlDocument::SkipIdentifier(char* p) const {
    while (IsIdentifierChar(*p)) ++p;
    return p;
}

bool CXmlDocument::AddElement(unsigned start, unsigned parent, unsigned* index) {
    if (m_count == m_capacity) {
        if (m_count >= MAX_ELEMENTS)
            return false;
        unsigned capacity = m_capacity + m_capacity / 2 + 500;
        TXmlElement* grown = static_cast<TXmlElement*>(
            realloc(m_elements, static_cast<size_t>(capacity) * sizeof(TXmlElement)));
        if (grown == nullptr)
            return false;
        m_elements = grown;
        m_capacity = capacity;
    }
    TXmlElement& e = m_elements[m_count];
    e.start = start;
    e.child = 0;
    e.next = 0;
    e.parent = parent;
    e.data = 0;
    *index = m_count++;
    return true;
}

bool CXmlDocument::Parse() {
    free(m_elements);
    m_elements = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_errorMessage[0] = 0;
    m_errorLocation[0] = 0;
    unsigned reserved;
    if (!AddElement(0, 0, &reserved))
        return Fail("Too many elements", nullptr);
    return ParseElements(m_text, 0, 0) != nullptr;
}

char* CXmlDocument::ParseEntity(char* p, char** dst) {
    static const struct {
        const char* name;  // after the '&'
        size_t length;
        char ch;
    } kEntities[] = {
        {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''},
    };
    for (const auto& e : kEntities) {
        if (strncmp(p + 1, e.name, e.length) == 0) {
            *(*dst)++ = e.ch;
            return p + 1 + e.length;
        }
    }
    *(*dst)++ = '&';
    return p + 1;
}

// Gathers text up to endChar (or the end of the text) in place; the gap that
// decoding left between the gathered end and the stop is blanked. The caller
// terminates at *gatheredEnd.
char* CXmlDocument::ParseData(char* p, char** gatheredEnd, char endChar) {
    char* dst = p;
    while (*p != 0 && *p != endChar) {
        if (*p == '&') {
            p = ParseEntity(p, &dst);
        } else if (*p == ' ') {
            *dst++ = *p++;
            if (!m_preserveWhitespace)
                p = SkipWhitespace(p);
        } else {
            char* next = NextChar(p);
            while (p < next) *dst++ = *p++;
        }
    }
    *gatheredEnd = dst;
    for (char* q = dst; q < p; ++q) *q = ' ';
    return p;
}

char* CXmlDocument::ParseAttributes(char* p) {
    if (*p == '>')
        return p;
    if (*p != '/')
        *p++ = 0;
    p = SkipWhitespace(p);
    while (*p != 0 && *p != '>' && *p != '/') {
        char* nameEnd = SkipIdentifier(p);
        p = SkipWhitespace(nameEnd);
        if (*p != '=') {
            Fail("Error while parsing attributes", p);
            return nullptr;
        }
        *p++ = 0;
        *nameEnd = 0;
        p = SkipWhitespace(p);
        if (*p != '"') {
            Fail("Expected attribute value", p);
            return nullptr;
        }
        char* valueEnd;
        p = ParseData(p + 1, &valueEnd, '"');
        if (*p == 0) {
            Fail("Error while parsing attribute string", p);
            return nullptr;
        }
        *valueEnd = 0;
        // When decoding shortened the value its terminator lies before the
        // quote; the quote then becomes one more blank of the gap.
        if (valueEnd != p)
            *p = ' ';
        p = SkipWhitespace(p + 1);
    }
    return p;
}

char* CXmlDocument::ParseElements(char* p, unsigned parent, int depth) {
    if (depth >= MAX_NESTING_DEPTH) {
        Fail("Elements nested too deeply", p);
        return nullptr;
    }
    unsigned previous = 0;
    for (;;) {
        p = SkipWhitespace(p);
        if (*p == 0 && parent <= 1)
            return p;
        if (*p != '<') {
            Fail("Expected start tag", p);
            return nullptr;
        }
        if (p[1] == '/')
            return p;  // the caller's end tag
        *p++ = 0;
        p = SkipWhitespace(p);

        if (*p == '!' || *p == '?') {
            // A comment or processing instruction runs to "->" or "?>".
            char last = *p == '!' ? '-' : '?';
            while (*p != 0 && !(p[0] == last && p[1] == '>')) p = NextChar(p);
            if (*p != 0)
                p += 2;
            continue;
        }

        unsigned index;
        if (!AddElement(static_cast<unsigned>(p - m_text), parent, &index)) {
            Fail("Too many elements", p);
            return nullptr;
        }
        if (previous == 0)
            m_elements[parent].child = index;
        else
            m_elements[previous].next = index;
        previous = index;

        char* name = p;
        char* nameEnd = SkipIdentifier(p);
        p = nameEnd;
        if (*p == 0) {
            Fail("Error parsing element name", p);
            return nullptr;
        }
        p = ParseAttributes(p);
        if (p == nullptr)
            return nullptr;
        p = SkipWhitespace(p);
        if (p[0] == '/' && p[1] == '>') {
            m_elements[index].data = static_cast<unsigned>(p - m_text);
            *p = 0;
            *nameEnd = 0;
            p += 2;
            continue;
        }
        if (*p != '>') {
            Fail("Expected start-tag closing", p);
            return nullptr;
        }
        m_elements[index].data = static_cast<unsigned>(p + 1 - m_text);
        // Terminated now, not at the end tag: an element left open at the
        // end of the document still has just its name.
        *nameEnd = 0;

        char* textEnd;
        p = ParseData(p + 1, &textEnd, '<');
        if (*p == 0 && parent <= 1) {
            *textEnd = 0;
            return p;
        }
        if (*p != '<') {
            Fail("Expected end-tag start", p);
            return nullptr;
        }
        if (p[1] != '/') {
            p = ParseElements(p, index, depth + 1);
            if (p == nullptr)
                return nullptr;
            // Only the root's children may end with the document.
            if (*p == 0) {
                *textEnd = 0;
                return p;
            }
        }
        *textEnd = 0;
        *p = 0;
        p = SkipWhitespace(p + 2);
        size_t nameLength = static_cast<size_t>(nameEnd - name);
        if (strncmp(p, name, nameLength) != 0) {
            Fail("Unmatched closing tag", p);
            return nullptr;
        }
        p = SkipWhitespace(p + nameLength);
        if (*p != '>') {
            Fail("Unmatched closing tag", p);
            return nullptr;
        }
        ++p;
    }
}

// ----------------------------------------------------------------- CXmlNode

CXmlNode::CXmlNode() : m_document(nullptr), m_index(0), m_attributeCount(0) {}

CXmlNode::CXmlNode(const CXmlDocument* document, unsigned index)
    : m_document(document), m_index(index), m_attributeCount(0) {}

bool CXmlNode::IsValid() const {
    return m_document != nullptr && m_document->m_elements != nullptr && m_index > 0 &&
           m_index < m_document->m_count;
}

const TXmlElement& CXmlNode::Element() const {
    return m_document->m_elements[m_index];
}

CXmlNode CXmlNode::GetSibling() const {
    if (!IsValid() || Element().next == 0)
        return CXmlNode();
    return CXmlNode(m_document, Element().next);
}

CXmlNode CXmlNode::GetChild() const {
    if (!IsValid() || Element().child == 0)
        return CXmlNode();
    return CXmlNode(m_document, Element().child);
}

CXmlNode CXmlNode::GetParent() const {
    if (!IsValid() || Element().parent == 0)
        return CXmlNode();
    return CXmlNode(m_document, Element().parent);
}

CXmlNode CXmlNode::GetChildByName(const char* name) const {
    if (name == nullptr)
        return CXmlNode();
    for (CXmlNode child = GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (strcmp(child.GetName(), name) == 0)
            return child;
    }
    return CXmlNode();
}

bool CXmlNode::HasSiblings() const {
    return IsValid() && Element().next != 0;
}

bool CXmlNode::HasChildren() const {
    return IsValid() && Element().child != 0;
}

const char* CXmlNode::GetName() const {
    return IsValid() ? m_document->m_text + Element().start : nullptr;
}

const char* CXmlNode::GetValue() const {
    return IsValid() ? m_document->m_text + Element().data : nullptr;
}

void CXmlNode::MapAttributes() const {
    m_attributeCount = 0;
    const char* text = m_document->m_text;
    const TXmlElement& e = Element();
    unsigned pos = e.start + static_cast<unsigned>(strlen(text + e.start)) + 1;
    unsigned end = e.data;
    while (m_attributeCount < MAX_ATTRIBUTES) {
        while (pos < end && IsBlank(text[pos])) ++pos;
        if (pos >= end)
            break;
        unsigned name = pos;
        pos += static_cast<unsigned>(strlen(text + pos)) + 1;
        // Between name and value: blanks, and the NULs that were '=' and the
        // blanks around it.
        while (pos < end && static_cast<unsigned char>(text[pos]) <= 32) ++pos;
        if (pos >= end || text[pos] != '"')
            break;
        unsigned value = pos + 1;
        m_attributes[m_attributeCount][0] = name;
        m_attributes[m_attributeCount][1] = value;
        ++m_attributeCount;
        pos = value + static_cast<unsigned>(strlen(text + value)) + 1;
    }
}

int CXmlNode::GetAttributeCount() const {
    if (!IsValid())
        return 0;
    if (m_attributeCount == 0)
        MapAttributes();
    return m_attributeCount;
}

bool CXmlNode::HasAttributes() const {
    return GetAttributeCount() > 0;
}

const char* CXmlNode::GetAttributeName(int index) const {
    if (index < 0 || index >= GetAttributeCount())
        return "";
    return m_document->m_text + m_attributes[index][0];
}

const char* CXmlNode::GetAttributeValue(int index) const {
    if (index < 0 || index >= GetAttributeCount())
        return "";
    return m_document->m_text + m_attributes[index][1];
}

int CXmlNode::FindAttribute(const char* name) const {
    if (name == nullptr)
        return -1;
    int count = GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (strcmp(m_document->m_text + m_attributes[i][0], name) == 0)
            return i;
    }
    return -1;
}

const char* CXmlNode::GetAttributeValueByName(const char* name) const {
    return GetAttributeValue(FindAttribute(name));
}

bool CXmlNode::HasAttribute(const char* name) const {
    return FindAttribute(name) >= 0;
}

bool CXmlNode::CopyAttributeValue(int index, char* buffer, unsigned size) const {
    CopyTerminated(buffer, size, GetAttributeValue(index));
    return index >= 0 && index < GetAttributeCount();
}

bool CXmlNode::CopyAttributeValueByName(const char* name, char* buffer, unsigned size) const {
    CopyTerminated(buffer, size, GetAttributeValueByName(name));
    return HasAttribute(name);
}

}  // namespace ProbeUI
