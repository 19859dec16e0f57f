// Markup text: plain text with inline tags for fonts, colours, links,
// images and layout, e.g. "see <a home>{b}our page{/b}</a><n>next line".
//
// Tags open with '<' or '{' and close with '>' or '}' (either closer ends
// either opener): an opener, a lowercase letter, then a blank or the closer
// ("<b>", "<c #FF0000>"); a closing tag has '/' before the letter. "<{>",
// "<}>", "{<}" and "{>}" stand for the bracket in the middle. Between "<r>"
// and "</r>" everything is text. An opener that forms no tag is text.
//
// The painter keeps stacks of fonts, colours and paragraph spacings, and
// lays out one line at a time. In drawing mode each line runs twice: a
// measuring pass finds its height (the tallest font or image on it) and its
// width, then the state is put back to the line's start and a drawing pass
// draws it with that height, text bottom-aligned. DT_CALCRECT runs only the
// measuring pass and reports the size.
//
// Robustness: text is walked one character of the system code page at a
// time (a GBK trail byte may look like '{' or '}'), never past the
// terminator; every line either consumes text or ends the layout, so no
// input can loop; the stacks have a cap.
#include "UICommon.h"

#include "UICodePage.h"
#include "UIPtrArray.h"
#include "UIRender.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ProbeUI {

namespace {

// Pushes beyond this depth are dropped (their closing tags then pop outer
// entries, as unbalanced markup would anyway).
const int kMaxMarkupDepth = 256;
// Numbers in tags (x, y, p, font sizes) are cut to this magnitude, so
// positions cannot overflow.
const long kMaxMarkupNumber = 32767;

bool IsOpener(char c) {
    return c == '<' || c == '{';
}

bool IsCloser(char c) {
    return c == '>' || c == '}';
}

// The next character; the terminator stays where it is.
const char* NextChar(const char* p) {
    return *p == '\0' ? p : UICharNext(p);
}

long ReadMarkupNumber(const char* text, int base = 10) {
    long value = strtol(text, nullptr, base);
    return std::max(-kMaxMarkupNumber, std::min(kMaxMarkupNumber, value));
}

// One tag at an opener, or an escape.
struct TMarkupTag {
    bool escape;
    char escaped;  // the character an escape stands for
    bool closing;
    char letter;
    CUIString args;
    const char* next;  // just after the tag
};

bool ReadMarkupTag(const char* p, TMarkupTag& tag) {
    if (!IsOpener(p[0]) || p[1] == '\0')
        return false;
    if ((p[0] == '<' && (p[1] == '{' || p[1] == '}') && p[2] == '>') ||
        (p[0] == '{' && (p[1] == '<' || p[1] == '>') && p[2] == '}')) {
        tag.escape = true;
        tag.escaped = p[1];
        tag.next = p + 3;
        return true;
    }
    tag.escape = false;
    const char* args;
    if (p[1] == '/' && p[2] >= 'a' && p[2] <= 'z') {
        tag.closing = true;
        tag.letter = p[2];
        args = p + 3;
    } else if (p[1] >= 'a' && p[1] <= 'z' && (p[2] == ' ' || IsCloser(p[2]))) {
        tag.closing = false;
        tag.letter = p[1];
        args = p[2] == ' ' ? p + 3 : p + 2;
    } else {
        return false;
    }
    const char* end = args;
    while (*end != '\0' && !IsCloser(*end)) end = NextChar(end);
    if (*end == '\0')
        return false;
    tag.args.Assign(args, static_cast<int>(end - args));
    tag.next = end + 1;
    return true;
}

// "</r>", "{/r}" (or mixed brackets): the only tag inside raw text.
bool IsRawEnd(const char* p) {
    return IsOpener(p[0]) && p[1] == '/' && p[2] == 'r' && IsCloser(p[3]);
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// A stack of values kept in a CUIPtrArray.
class CValueStack {
public:
    CValueStack() : m_items(10) {}
    void Push(void* value) {
        if (m_items.GetSize() < kMaxMarkupDepth)
            m_items.Add(value);
    }
    void Pop() {
        if (!m_items.IsEmpty())
            m_items.Remove(m_items.GetSize() - 1);
    }
    bool IsEmpty() const { return m_items.IsEmpty(); }
    void* Top() const { return m_items.GetAt(m_items.GetSize() - 1); }

private:
    CUIPtrArray m_items;
};

class CMarkupPainter {
public:
    CMarkupPainter(HDC hdc, CManagerUI* manager, const RECT& rc, DWORD color, RECT* links,
                   CUIString* names, int capacity, UINT style)
        : m_hdc(hdc),
          m_manager(manager),
          m_rc(rc),
          m_color(color),
          m_links(links),
          m_names(names),
          m_capacity(capacity),
          m_style(style),
          m_drawMode((style & DT_CALCRECT) == 0) {
        m_default = manager->GetDefaultFontRecord();
        // The link under the mouse, by the rectangles of the previous paint.
        POINT mouse = manager->GetLastMousePos();
        for (int i = 0; i < m_capacity; ++i) {
            if (PtInRect(&m_links[i], mouse)) {
                m_hoverName = m_names[i];
                break;
            }
        }
    }

    // Lays out (and in drawing mode draws) the text.
    void Run(const char* text);
    // What DT_CALCRECT reports: the lowest point reached and the widest x.

    int LinksWritten() const { return m_flow.linkIndex; }
    int Bottom() const { return std::max<int>(m_pt.y + m_cyLine, m_imageBottom); }
    int WidestX() const { return m_maxX; }

private:
    // EndNewLine: an "n" tag; EndBreak: a paragraph or a wrapped image.
    enum LineEnd { EndNone, EndOfText, EndFeed, EndWidth, EndBreak, EndNewLine };

    // Where the layout stands in the text: what the drawing pass of a line
    // must find as the measuring pass found it at the line's start.
    struct TFlow {
        const char* p = nullptr;
        CValueStack fonts, colors, spacings;
        bool raw = false;
        bool selected = false;
        bool inLink = false;
        POINT linkStart = {0, 0};
        CUIString linkName;
        int linkIndex = 0;
    };

    bool DrawingPass() const { return m_drawMode && !m_measuring; }

    TUIFont* CurrentFont() const {
        return m_flow.fonts.IsEmpty() ? m_default : static_cast<TUIFont*>(m_flow.fonts.Top());
    }
    const TEXTMETRICA& Metrics(TUIFont* font) {
        // Measured here when the manager had no DC to measure it in.
        if (font != nullptr && font->metrics.tmHeight == 0 && font->handle != nullptr) {
            HGDIOBJ old = SelectObject(m_hdc, font->handle);
            GetTextMetricsA(m_hdc, &font->metrics);
            SelectObject(m_hdc, old);
        }
        static const TEXTMETRICA none = {};
        return font ? font->metrics : none;
    }
    int Spacing() const {
        return m_flow.spacings.IsEmpty()
                   ? 0
                   : static_cast<int>(reinterpret_cast<INT_PTR>(m_flow.spacings.Top()));
    }
    int FontLineHeight() {
        const TEXTMETRICA& tm = Metrics(CurrentFont());
        return static_cast<int>(tm.tmHeight + tm.tmExternalLeading) + Spacing();
    }
    // Text sits on the line's bottom.
    int TextTop() {
        const TEXTMETRICA& tm = Metrics(CurrentFont());
        return m_pt.y + m_cyLine - static_cast<int>(tm.tmHeight + tm.tmExternalLeading);
    }
    void RaiseLine(int height) {
        if (!DrawingPass())
            m_cyLine = std::max(m_cyLine, height);
    }
    void Advance(int dx) {
        m_pt.x += dx;
        m_maxX = std::max<int>(m_maxX, m_pt.x);
    }

    void SelectCurrentFont() {
        TUIFont* font = CurrentFont();
        if (font != nullptr && font->handle != nullptr)
            SelectObject(m_hdc, font->handle);
    }
    void FontChanged() {
        SelectCurrentFont();
        RaiseLine(FontLineHeight());
    }
    void ApplyColor() {
        DWORD color = m_flow.colors.IsEmpty()
                          ? m_color
                          : static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_flow.colors.Top()));
        SetTextColor(m_hdc, CUIRender::ToColorRef(color));
    }

    void PushFont(TUIFont* font) {
        m_flow.fonts.Push(font);
        FontChanged();
    }
    void PushVariant(bool bold, bool underline, bool italic);
    void PushFontSpec(const CUIString& args);
    void PopFont();
    void PushColor(DWORD color) {
        m_flow.colors.Push(reinterpret_cast<void*>(static_cast<UINT_PTR>(color)));
        ApplyColor();
    }
    void PopColor() {
        m_flow.colors.Pop();
        ApplyColor();
    }

    void SaveLineStart();
    void RestoreLineStart();
    bool FinishLine();
    void Step();
    void HandleTag(const TMarkupTag& tag);
    void InlineImage(const TMarkupTag& tag);
    void RecordLink();
    void BreakLine() { m_lineEnd = EndBreak; }
    bool LineIsEmpty() const { return m_pt.x == m_rc.left; }

    int Extent(const char* text, int length) {
        SIZE size = {0, 0};
        if (length > 0)
            GetTextExtentPoint32A(m_hdc, text, length, &size);
        return size.cx;
    }
    int FitLength(const char* text, int length, int room);
    int DrawRun(const char* text, int length);
    void Output(const char* text, int length, int x, int y);

    HDC m_hdc;
    CManagerUI* m_manager;
    RECT m_rc;
    DWORD m_color;
    RECT* m_links;
    CUIString* m_names;
    int m_capacity;
    UINT m_style;
    bool m_drawMode;
    TUIFont* m_default = nullptr;
    CUIString m_hoverName;

    TFlow m_flow;
    TFlow m_line;  // m_flow at the start of the line
    POINT m_pt = {0, 0};
    int m_cyLine = 0;
    int m_maxX = 0;
    int m_imageBottom = 0;
    int m_xOffset = 0;  // centring or right alignment of the line being drawn
    LineEnd m_lineEnd = EndNone;
    bool m_measuring = false;
};

void CMarkupPainter::Run(const char* text) {
    m_flow.p = text;
    m_pt.x = m_rc.left;
    m_pt.y = m_rc.top;
    m_maxX = m_rc.left;
    SelectCurrentFont();
    m_cyLine = FontLineHeight();
    SaveLineStart();
    m_measuring = m_drawMode;
    for (;;) {
        if (m_lineEnd == EndNone) {
            if (*m_flow.p == '\0')
                m_lineEnd = EndOfText;
            else if (*m_flow.p == '\n')
                m_lineEnd = EndFeed;
            else if (m_pt.x >= m_rc.right)
                m_lineEnd = EndWidth;
        }
        if (m_lineEnd != EndNone) {
            if (!FinishLine())
                return;
            continue;
        }
        Step();
    }
}

void CMarkupPainter::SaveLineStart() {
    m_line = m_flow;
}

void CMarkupPainter::RestoreLineStart() {
    m_flow = m_line;
    m_pt.x = m_rc.left;
    m_lineEnd = EndNone;
    SelectCurrentFont();
    ApplyColor();
}

// False when the layout is over.
bool CMarkupPainter::FinishLine() {
    // A feed ends its line; one right after a full line ends that line too,
    // rather than leaving an empty one.
    const bool feed = m_lineEnd == EndFeed || (m_lineEnd == EndWidth && *m_flow.p == '\n');
    if (feed)
        ++m_flow.p;
    // A line break that ends the text still opens the (empty) line after
    // it, so "abc\n" and "abc<n>" are two lines high. A paragraph's end is
    // no line of its own.
    const bool broken = feed || m_lineEnd == EndNewLine;
    if (m_measuring) {
        int width = m_pt.x - m_rc.left;
        RestoreLineStart();
        m_measuring = false;
        // The line as a whole is aligned, so runs in several fonts or
        // colours stay side by side.
        int room = (m_rc.right - m_rc.left) - width;
        if (!(m_style & DT_SINGLELINE) && room > 0) {
            if (m_style & DT_CENTER)
                m_xOffset = room / 2;
            else if (m_style & DT_RIGHT)
                m_xOffset = room;
        }
        return true;
    }
    if (m_flow.inLink)
        RecordLink();
    for (int i = m_line.linkIndex; i < m_flow.linkIndex; ++i) {
        m_links[i].top = m_pt.y;
        m_links[i].bottom = m_pt.y + m_cyLine;
    }
    if ((m_style & DT_SINGLELINE) || (*m_flow.p == '\0' && !broken) || m_flow.p == m_line.p)
        return false;
    m_pt.x = m_rc.left;
    m_pt.y += m_cyLine;
    m_cyLine = FontLineHeight();
    m_xOffset = 0;
    m_lineEnd = EndNone;
    if (m_drawMode && m_pt.y >= m_rc.bottom)
        return false;
    if (m_flow.inLink) {
        // A link broken over lines gives one entry per line, all one name.
        m_flow.linkStart = m_pt;
        if (m_flow.linkIndex < m_capacity)
            m_names[m_flow.linkIndex] = m_flow.linkName;
    }
    SaveLineStart();
    m_measuring = m_drawMode;
    return true;
}

void CMarkupPainter::RecordLink() {
    if (m_flow.linkIndex >= m_capacity)
        return;
    RECT& r = m_links[m_flow.linkIndex++];
    r.left = m_flow.linkStart.x + m_xOffset;
    r.top = m_pt.y;
    r.right = std::min<LONG>(m_pt.x, m_rc.right) + m_xOffset;
    r.bottom = m_pt.y + m_cyLine;
}

void CMarkupPainter::Step() {
    const char c = *m_flow.p;
    if (IsOpener(c)) {
        if (m_flow.raw) {
            if (IsRawEnd(m_flow.p)) {
                m_flow.raw = false;
                m_flow.p += 4;
                return;
            }
        } else {
            TMarkupTag tag;
            if (ReadMarkupTag(m_flow.p, tag)) {
                if (!tag.escape)
                    HandleTag(tag);
                else if (DrawRun(&tag.escaped, 1) > 0)
                    m_flow.p = tag.next;
                return;
            }
        }
    }
    if (c == ' ') {
        int width = Extent(" ", 1);
        if (m_pt.x + width > m_rc.right && !LineIsEmpty()) {
            // A blank that does not fit is where the line wraps.
            ++m_flow.p;
            m_lineEnd = EndWidth;
            return;
        }
        if (DrawingPass())
            Output(" ", 1, m_pt.x, TextTop());
        Advance(width);
        ++m_flow.p;
        return;
    }
    // A run: this character (an opener that formed no tag included) and the
    // rest up to the next opener, line feed or end.
    const char* end = NextChar(m_flow.p);
    while (*end != '\0' && *end != '\n' && !IsOpener(*end)) end = NextChar(end);
    m_flow.p += DrawRun(m_flow.p, static_cast<int>(end - m_flow.p));
}

// The longest prefix of whole characters (in bytes) no wider than room.
// Each character is at least a pixel wide, so only the first room + 1 can
// fit; the search never looks further, however long the run.
int CMarkupPainter::FitLength(const char* text, int length, int room) {
    std::vector<int> ends;
    for (const char* p = text; p < text + length && static_cast<int>(ends.size()) <= room + 1;) {
        p = NextChar(p);
        ends.push_back(std::min<int>(static_cast<int>(p - text), length));
    }
    int lo = 0, hi = static_cast<int>(ends.size());  // answer: ends[lo - 1], 0 when lo == 0
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (Extent(text, ends[mid - 1]) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? 0 : ends[lo - 1];
}

// Draws as much of the run as the line takes; answers the bytes consumed.
int CMarkupPainter::DrawRun(const char* text, int length) {
    const int room = m_rc.right - m_pt.x;
    const TEXTMETRICA& tm = Metrics(CurrentFont());
    int width = -1;
    // Cheap bound first: a run that cannot reach the edge needs no search.
    if (static_cast<long long>(length) * std::max<LONG>(1, tm.tmMaxCharWidth) < room)
        width = Extent(text, length);
    int drawn = length, consumed = length;
    bool overflow = width < 0 || width > room;
    if (overflow) {
        drawn = FitLength(text, length, room);
        if (drawn >= length) {
            overflow = false;
            drawn = length;
        }
    }
    if (overflow) {
        // A line always takes at least one character, so a character wider
        // than the whole line cannot stall the layout.
        if (drawn == 0 && LineIsEmpty())
            drawn = static_cast<int>(NextChar(text) - text);
        if (m_style & DT_WORDBREAK) {
            int cut = 0;
            for (const char* p = text; p < text + drawn; p = NextChar(p)) {
                unsigned char ch = static_cast<unsigned char>(*p);
                if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')))
                    cut = static_cast<int>(NextChar(p) - text);
            }
            if (cut > 0)
                drawn = std::min(cut, drawn);
        }
        consumed = drawn;
        if (m_style & DT_END_ELLIPSIS) {
            // Room for the dots: the last one or two characters go.
            std::vector<int> starts;
            for (const char* p = text; p < text + drawn; p = NextChar(p))
                starts.push_back(static_cast<int>(p - text));
            int drop = starts.size() >= 2 ? 2 : static_cast<int>(starts.size());
            if (drop > 0)
                drawn = starts[starts.size() - drop];
        }
    }
    width = Extent(text, drawn);
    if (DrawingPass() && drawn > 0)
        Output(text, drawn, m_pt.x, TextTop());
    Advance(width);
    if (overflow) {
        if (m_style & DT_END_ELLIPSIS) {
            if (DrawingPass())
                Output("...", 3, m_pt.x, m_pt.y);
            Advance(m_rc.right - m_pt.x);
        }
        m_lineEnd = EndWidth;
    }
    return consumed;
}

void CMarkupPainter::Output(const char* text, int length, int x, int y) {
    if (m_flow.selected)
        SetBkMode(m_hdc, OPAQUE);
    TextOutA(m_hdc, x + m_xOffset, y, text, length);
    if (m_flow.selected)
        SetBkMode(m_hdc, TRANSPARENT);
}

void CMarkupPainter::PushVariant(bool bold, bool underline, bool italic) {
    TUIFont* current = CurrentFont();
    if (current == nullptr)
        return;
    bold = bold || current->bold;
    underline = underline || current->underline;
    italic = italic || current->italic;
    TUIFont* font = current;
    // A style already in force pushes the current font again, so the
    // closing tag pops back to it rather than past it.
    if (bold != current->bold || underline != current->underline || italic != current->italic) {
        HFONT handle =
            m_manager->GetFont(current->faceName, current->size, bold, underline, italic);
        if (handle == nullptr)
            handle = m_manager->AddFont(current->faceName, current->size, bold, underline, italic,
                                        current->antialias);
        if (handle != nullptr)
            font = m_manager->GetFontRecord(handle);
    }
    PushFont(font);
}

// "3" (a font index) or "face [size] [bold underline italic quality]".
void CMarkupPainter::PushFontSpec(const CUIString& args) {
    const char* p = SkipBlanks(args);
    if (*p >= '0' && *p <= '9') {
        PushFont(m_manager->GetFontRecord(static_cast<int>(ReadMarkupNumber(p))));
        return;
    }
    const char* faceEnd = p;
    while (*faceEnd != '\0' && *faceEnd != ' ') faceEnd = NextChar(faceEnd);
    CUIString face(p, static_cast<int>(faceEnd - p));
    p = SkipBlanks(faceEnd);
    int size = 10;
    if (*p >= '0' && *p <= '9') {
        size = static_cast<int>(std::max(1L, ReadMarkupNumber(p)));
        while (*p >= '0' && *p <= '9') ++p;
    }
    CUIString flags(p);
    flags.MakeLower();
    bool bold = flags.Find("bold") >= 0, underline = flags.Find("underline") >= 0;
    bool italic = flags.Find("italic") >= 0, quality = flags.Find("quality") >= 0;
    HFONT handle = m_manager->GetFont(face, size, bold, underline, italic);
    if (handle == nullptr)
        handle = m_manager->AddFont(face, size, bold, underline, italic, quality);
    PushFont(handle != nullptr ? m_manager->GetFontRecord(handle) : CurrentFont());
}

void CMarkupPainter::PopFont() {
    TUIFont* ending = CurrentFont();
    m_flow.fonts.Pop();
    TUIFont* now = CurrentFont();
    // Italic glyphs lean past their advance; leave them some room.
    if (ending != nullptr && now != nullptr && ending->italic && !now->italic) {
        ABC abc;
        if (GetCharABCWidthsA(m_hdc, ' ', ' ', &abc))
            Advance(abc.abcC / 2);
    }
    FontChanged();
}

void CMarkupPainter::HandleTag(const TMarkupTag& tag) {
    const char* args = tag.args;
    if (tag.closing) {
        switch (tag.letter) {
            case 'a':
                if (m_flow.inLink)
                    RecordLink();
                m_flow.inLink = false;
                PopColor();
                PopFont();
                break;
            case 'b':
            case 'f':
            case 'i':
            case 'u':
                PopFont();
                break;
            case 'c':
                PopColor();
                break;
            case 'p':
                if (!LineIsEmpty())
                    BreakLine();
                m_flow.spacings.Pop();
                break;
            case 's':
                m_flow.selected = !m_flow.selected;
                break;
            default:
                break;
        }
        m_flow.p = tag.next;
        return;
    }
    switch (tag.letter) {
        case 'a': {
            m_flow.linkName = tag.args;
            if (m_flow.linkIndex < m_capacity)
                m_names[m_flow.linkIndex] = m_flow.linkName;
            m_flow.inLink = true;
            m_flow.linkStart = m_pt;
            bool hover = !m_hoverName.IsEmpty() && m_hoverName == m_flow.linkName;
            PushColor(hover ? m_manager->GetLinkHoverFontColor() : m_manager->GetLinkFontColor());
            PushVariant(false, true, false);
            break;
        }
        case 'b':
            PushVariant(true, false, false);
            break;
        case 'c': {
            const char* digits = SkipBlanks(args);
            if (*digits == '#')
                ++digits;
            // strtol: values past 0x7FFFFFFF read as 0x7FFFFFFF.
            PushColor(static_cast<DWORD>(strtol(digits, nullptr, 16)));
            break;
        }
        case 'f':
            PushFontSpec(tag.args);
            break;
        case 'i':
            if (*SkipBlanks(args) == '\0') {
                PushVariant(false, false, true);
            } else {
                InlineImage(tag);
                return;  // may leave the tag to be read again on the next line
            }
            break;
        case 'n':
            if (!(m_style & DT_SINGLELINE))
                m_lineEnd = EndNewLine;
            break;
        case 'p':
            if (!LineIsEmpty())
                BreakLine();
            m_flow.spacings.Push(
                reinterpret_cast<void*>(static_cast<INT_PTR>(ReadMarkupNumber(args))));
            break;
        case 'r':
            m_flow.raw = true;
            break;
        case 's':
            m_flow.selected = !m_flow.selected;
            break;
        case 'u':
            PushVariant(false, true, false);
            break;
        case 'x':
            Advance(static_cast<int>(ReadMarkupNumber(args)));
            break;
        case 'y':
            if (!DrawingPass())
                m_cyLine = static_cast<int>(ReadMarkupNumber(args));
            break;
        default:
            break;
    }
    m_flow.p = tag.next;
}

// "<i name [frames] [index]>", the name also as "file='…' restype='…'".
void CMarkupPainter::InlineImage(const TMarkupTag& tag) {
    const char* p = SkipBlanks(tag.args);
    CUIString name, type;
    if (strstr(p, "file='") != nullptr || strstr(p, "res='") != nullptr) {
        // Read as an image attribute string; the numbers follow its pairs.
        TUIImageAttributes pairs;
        CUIRender::InitImageAttributes(pairs, "", m_rc);
        p = CUIRender::ParseImageAttributes(p, m_rc, pairs, nullptr, nullptr);
        name = pairs.name;
        type = pairs.type;
    } else {
        const char* end = p;
        while (*end != '\0' && *end != ' ') end = NextChar(end);
        name.Assign(p, static_cast<int>(end - p));
        p = end;
    }
    char* rest = nullptr;
    long frames = strtol(p, &rest, 10);
    long index = strtol(rest, nullptr, 10);
    if (frames < 1)
        frames = 1;
    if (index < 0 || index >= frames)
        index = 0;
    TUIImage* image = name.IsEmpty() ? nullptr
                                     : m_manager->GetOrLoadImage(
                                           name, type.IsEmpty() ? nullptr : type.GetData(), 0);
    if (image == nullptr) {
        m_flow.p = tag.next;
        return;
    }
    const int column = image->width / static_cast<int>(std::min<long>(frames, INT_MAX));
    const int height = image->height;
    if (m_pt.x + column > m_rc.right && !LineIsEmpty() && !(m_style & DT_SINGLELINE)) {
        BreakLine();
        return;
    }
    RaiseLine(height);
    if (DrawingPass()) {
        int y = m_pt.y + m_cyLine - height;
        if (height < m_cyLine)
            y -= (m_cyLine - height) / 2;
        RECT dest = {m_pt.x + m_xOffset, y, m_pt.x + m_xOffset + column, y + height};
        RECT source = {column * static_cast<int>(index), 0, column * (static_cast<int>(index) + 1),
                       height};
        RECT noCorners = {0, 0, 0, 0};
        CUIRender::DrawImage(m_hdc, image->bitmap, dest, m_rc, source, noCorners, image->hasAlpha,
                             255);
    }
    m_imageBottom = std::max<int>(m_imageBottom, m_pt.y + height);
    Advance(column);
    m_flow.p = tag.next;
}

}  // namespace

void CUIRender::DrawHtmlText(HDC hdc, CManagerUI* manager, RECT& rc, const char* text, DWORD color,
                             RECT* links, CUIString* linkNames, int& linkCount, UINT style) {
    const int capacity = (links != nullptr && linkNames != nullptr) ? std::max(0, linkCount) : 0;
    linkCount = 0;
    if (hdc == nullptr || manager == nullptr || text == nullptr || IsRectEmpty(&rc))
        return;
    const bool drawMode = (style & DT_CALCRECT) == 0;
    CUIClip clip;
    if (drawMode)
        CUIClip::CreateClip(hdc, rc, clip);
    HGDIOBJ oldFont = GetCurrentObject(hdc, OBJ_FONT);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ToColorRef(color));
    SetBkColor(hdc, ToColorRef(manager->GetSelectedColor()));

    if (drawMode && (style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM))) {
        RECT measured = {0, 0, 9999, 100};
        int none = 0;
        DrawHtmlText(hdc, manager, measured, text, color, nullptr, nullptr, none,
                     style | DT_CALCRECT);
        const LONG width = measured.right - measured.left;
        const LONG height = measured.bottom - measured.top;
        if (style & DT_SINGLELINE) {
            if (style & DT_CENTER) {
                rc.left = rc.left + ((rc.right - rc.left) - width) / 2;
                rc.right = rc.left + width;
            }
            if (style & DT_RIGHT)
                rc.left = rc.right - width;
        }
        if (style & DT_VCENTER) {
            rc.top = rc.top + ((rc.bottom - rc.top) - height) / 2;
            rc.bottom = rc.top + height;
        }
        if (style & DT_BOTTOM)
            rc.top = rc.bottom - height;
    }

    CMarkupPainter painter(hdc, manager, rc, color, links, linkNames, capacity, style);
    painter.Run(text);
    linkCount = painter.LinksWritten();
    if (!drawMode) {
        rc.bottom = painter.Bottom();
        rc.right = std::min<LONG>(rc.right, painter.WidestX());
    }
    SelectObject(hdc, oldFont);
}

}  // namespace ProbeUI
