// The skin XML parser: CXmlDocument reads a document into one buffer of
// system code page text and parses it in place; CXmlNode is a light handle
// on one of its elements.
//
// Parsing cuts the text into NUL-terminated pieces (tag names, attribute
// names and values, element texts) and records the tree in a flat table of
// five words per element, all offsets into the text; nothing else is
// allocated per element. Attributes are found again from the text when a
// node first asks for them.
//
// The dialect: elements, attributes in double quotes, element text, the five
// named entities, comments and processing instructions. No DTD, namespaces,
// CDATA sections or numeric character references. Text may follow a start tag
// but not a child element.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

class CXmlNode;

// One element: offsets into the text and indexes into the table.
struct TXmlElement {
    unsigned start;   // the tag name
    unsigned child;   // first child, 0 = none
    unsigned next;    // next sibling, 0 = none
    unsigned parent;  // 0 = top level
    unsigned data;    // the element's text; for "/>" the position of the '/'
};

class CXmlDocument {
public:
    // Elements nested deeper than this (the root is level 1) fail the parse.
    enum { MAX_NESTING_DEPTH = 256 };
    // More elements than this fail the parse.
    enum { MAX_ELEMENTS = 0x1000000 };
    // Files and archive members larger than this are refused.
    enum { MAX_FILE_SIZE = 0x400000 };
    // Larger blocks given to LoadFromMemory are refused.
    enum { MAX_MEMORY_SIZE = 0x4000000 };
    enum { ERROR_MESSAGE_SIZE = 100, ERROR_LOCATION_SIZE = 50 };

    explicit CXmlDocument(const char* text = nullptr);
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // The text must already be in the system code page.
    bool Load(const char* text);
    // encoding 0: UTF-8 (a byte-order mark is skipped); 1: UTF-16 with a
    // byte-order mark (FF FE little-endian, FE FF big-endian; without one,
    // little-endian); anything else: the bytes as they are. The caller's
    // bytes are never written to.
    bool LoadFromMemory(const void* bytes, unsigned size, int encoding = 0);
    // A skin file: a member of the skin archive when one is named, else a
    // file in the resource folder.
    bool LoadFromFile(const char* name, int encoding = 0);
    void Release();

    bool IsValid() const;
    void SetPreserveWhitespace(bool preserve = true);

    // Copy at most size - 1 characters and terminate.
    void GetLastErrorMessage(char* buffer, unsigned size) const;
    void GetLastErrorLocation(char* buffer, unsigned size) const;

    CXmlNode GetRoot() const;

private:
    friend class CXmlNode;

    bool Parse();
    char* ParseElements(char* p, unsigned parent, int depth);
    char* ParseAttributes(char* p);
    char* ParseData(char* p, char** gatheredEnd, char endChar);
    char* ParseEntity(char* p, char** dst);
    char* SkipWhitespace(char* p) const;
    char* SkipIdentifier(char* p) const;
    char* NextChar(char* p) const;
    bool AddElement(unsigned start, unsigned parent, unsigned* index);
    bool Fail(const char* message, const char* location);
    bool FailLoad(const char* message);
    bool ParseOwnedText(char* text);

    char* m_text;
    TXmlElement* m_elements;
    unsigned m_count;
    unsigned m_capacity;
    char m_errorMessage[ERROR_MESSAGE_SIZE];
    char m_errorLocation[ERROR_LOCATION_SIZE];
    bool m_preserveWhitespace;
};

class CXmlNode {
public:
    // Attributes past this many are not visible.
    enum { MAX_ATTRIBUTES = 64 };

    CXmlNode();
    CXmlNode(const CXmlDocument* document, unsigned index);

    CXmlNode GetSibling() const;
    CXmlNode GetChild() const;
    CXmlNode GetChildByName(const char* name) const;
    CXmlNode GetParent() const;
    bool HasSiblings() const;
    bool HasChildren() const;
    bool IsValid() const;

    // Null on an invalid node.
    const char* GetName() const;
    const char* GetValue() const;

    int GetAttributeCount() const;
    bool HasAttributes() const;
    bool HasAttribute(const char* name) const;
    // The empty text for an index out of range or a name not present.
    const char* GetAttributeName(int index) const;
    const char* GetAttributeValue(int index) const;
    const char* GetAttributeValueByName(const char* name) const;
    // Copy at most size - 1 characters and terminate; answer whether the
    // attribute exists.
    bool CopyAttributeValue(int index, char* buffer, unsigned size) const;
    bool CopyAttributeValueByName(const char* name, char* buffer, unsigned size) const;

private:
    void MapAttributes() const;
    // The first mapped attribute of that name, -1 for none.
    int FindAttribute(const char* name) const;
    const TXmlElement& Element() const;

    const CXmlDocument* m_document;
    unsigned m_index;
    mutable int m_attributeCount;                      // 0 = not mapped yet
    mutable unsigned m_attributes[MAX_ATTRIBUTES][2];  // name and value offsets
};

}  // namespace ProbeUI
