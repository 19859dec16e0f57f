// CRichEditUI: the text, the selection, character and paragraph formats,
// lines, undo and streams. Each is one message to the text services (Send);
// texts cross in the system code page, converted to and from UTF-16 here.
#include "UICommon.h"

#include "UIRichEdit.h"

#include <cstring>
#include <vector>

namespace ProbeUI {

// The result starts at 0, so callers read any part the text services leave unanswered as 0, which
// means false, empty or none. The const_cast lets const getters reach TxSendMessage, which is not
// const.
LRESULT CRichEditUI::Send(UINT msg, WPARAM wParam, LPARAM lParam) const {
    LRESULT result = 0;
    const_cast<CRichEditUI*>(this)->TxSendMessage(msg, wParam, lParam, &result);
    return result;
}

long CRichEditUI::GetTextLength(DWORD flags) const {
    // GTL_DEFAULT counts UTF-16 characters; the code page field is 0 (CP_ACP).
    GETTEXTLENGTHEX request = {flags, 0};
    return static_cast<long>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0));
}

CUIString CRichEditUI::GetText() const {
    // Before the host exists the text waits in the control.
    if (m_host == nullptr)
        return m_text;
    const long length = GetTextLength(GTL_DEFAULT);
    if (length <= 0)
        return CUIString();
    // The length counts UTF-16 characters, but a double-byte code page may need two bytes for
    // each, plus one for the terminator: 5 characters get 11 bytes.
    std::vector<char> buffer(static_cast<size_t>(length) * 2 + 1, 0);
    GETTEXTEX request = {};
    request.cb = static_cast<DWORD>(buffer.size());
    request.flags = GT_DEFAULT;
    request.codepage = CP_ACP;
    Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(buffer.data()));
    // Keeps the text terminated even when the text services fill the whole buffer.
    buffer.back() = 0;
    return CUIString(buffer.data());
}

void CRichEditUI::SetText(const char* text) {
    // m_text is kept even without a host, so GetText answers with it until the host exists.
    m_text = text;
    if (m_host == nullptr)
        return;
    // Selecting all and replacing without undo swaps the whole text. That replacement cannot be
    // undone.
    SetSel(0, -1);
    ReplaceSel(text, false);
}

// Here and below, a message answering a truth value may answer any
// non-zero value for true (Wine's text services answer -1 for a modified
// text), so only 0 means false.
bool CRichEditUI::GetModify() const {
    return m_host != nullptr && Send(EM_GETMODIFY) != 0;
}

void CRichEditUI::SetModify(bool modified) const {
    Send(EM_SETMODIFY, modified ? TRUE : FALSE);
}

void CRichEditUI::GetSel(CHARRANGE& range) const {
    // Zeroed first so an unanswered message leaves an empty range at 0.
    range.cpMin = range.cpMax = 0;
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void CRichEditUI::GetSel(long& start, long& end) const {
    CHARRANGE range;
    GetSel(range);
    start = range.cpMin;
    end = range.cpMax;
}

int CRichEditUI::SetSel(CHARRANGE& range) {
    return static_cast<int>(Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)));
}

int CRichEditUI::SetSel(long start, long end) {
    CHARRANGE range = {start, end};
    return SetSel(range);
}

// By the EM_EXSETSEL convention, (0, -1) selects the whole text.
int CRichEditUI::SetSelAll() {
    return SetSel(0, -1);
}

int CRichEditUI::SetSelNone() {
    // cpMin -1 removes the selection instead of selecting.
    return SetSel(-1, 0);
}

void CRichEditUI::ReplaceSel(const char* text, bool canUndo) {
    // A null text converts to an empty terminated text, so EM_REPLACESEL always receives a string.
    std::vector<WCHAR> wide = RichWideFromAnsi(text);
    Send(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(wide.data()));
}

void CRichEditUI::ReplaceSelW(const WCHAR* text, bool canUndo) {
    // A null pointer is replaced by this empty text so EM_REPLACESEL always gets a terminated
    // string.
    static const WCHAR kEmpty[1] = {0};
    Send(EM_REPLACESEL, canUndo ? TRUE : FALSE,
         reinterpret_cast<LPARAM>(text != nullptr ? text : kEmpty));
}

CUIString CRichEditUI::GetSelText() const {
    if (m_host == nullptr)
        return CUIString();
    CHARRANGE range;
    GetSel(range);
    // A negative start or an empty selection answers empty. This also keeps the buffer size below
    // from going negative.
    if (range.cpMin < 0 || range.cpMax <= range.cpMin)
        return CUIString();
    // Sized in characters from the selection, plus one for the terminator.
    std::vector<WCHAR> buffer(static_cast<size_t>(range.cpMax - range.cpMin) + 1, 0);
    Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
    buffer.back() = 0;
    return RichAnsiFromWide(buffer.data());
}

WORD CRichEditUI::GetSelectionType() const {
    return static_cast<WORD>(Send(EM_SELECTIONTYPE));
}

bool CRichEditUI::GetZoom(int& numerator, int& denominator) const {
    return Send(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator),
                reinterpret_cast<LPARAM>(&denominator)) != 0;
}

bool CRichEditUI::SetZoom(int numerator, int denominator) {
    // EM_SETZOOM accepts numerator and denominator from 0 to 64 each; (3, 2) shows the text at 150
    // percent. Values outside that range are refused here without a message.
    if (numerator < 0 || numerator > 64 || denominator < 0 || denominator > 64)
        return false;
    return Send(EM_SETZOOM, numerator, denominator) != 0;
}

bool CRichEditUI::SetZoomOff() {
    // Both values 0 turn zooming off.
    return Send(EM_SETZOOM, 0, 0) != 0;
}

bool CRichEditUI::GetAutoURLDetect() const {
    return Send(EM_GETAUTOURLDETECT) != 0;
}

bool CRichEditUI::SetAutoURLDetect(bool autoDetect) {
    // EM_AUTOURLDETECT answers 0 on success, so unlike the other setters, 0 means true here.
    return m_host != nullptr && Send(EM_AUTOURLDETECT, autoDetect ? TRUE : FALSE) == 0;
}

DWORD CRichEditUI::GetEventMask() const {
    return static_cast<DWORD>(Send(EM_GETEVENTMASK));
}

DWORD CRichEditUI::SetEventMask(DWORD mask) {
    // Answers the previous mask.
    return static_cast<DWORD>(Send(EM_SETEVENTMASK, 0, mask));
}

void CRichEditUI::EnableDropAndLinkEvents(bool enable) {
    // The flag switches the two events; the other events stay as they were.
    const DWORD events = ENM_DROPFILES | ENM_LINK;
    // Read, modify and write: with ENM_CHANGE set, enabling gives ENM_CHANGE | ENM_DROPFILES |
    // ENM_LINK.
    const DWORD mask = GetEventMask();
    SetEventMask(enable ? (mask | events) : (mask & ~events));
}

CUIString CRichEditUI::GetTextRange(long start, long end) const {
    if (m_host == nullptr)
        return CUIString();
    const long length = GetTextLength(GTL_DEFAULT);
    // An end of -1, or one past the text, is clamped to the length. With start 2, end -1 and a
    // length of 10, 8 characters are copied into a 9-character buffer.
    if (end == -1 || end > length)
        end = length;
    if (start < 0 || end <= start)
        return CUIString();
    std::vector<WCHAR> buffer(static_cast<size_t>(end - start) + 1, 0);
    TEXTRANGEW range;
    range.chrg.cpMin = start;
    range.chrg.cpMax = end;
    range.lpstrText = buffer.data();
    Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    buffer.back() = 0;
    return RichAnsiFromWide(buffer.data());
}

void CRichEditUI::HideSelection(bool hide, bool changeStyle) {
    Send(EM_HIDESELECTION, hide ? TRUE : FALSE, changeStyle ? TRUE : FALSE);
}

void CRichEditUI::ScrollCaret() {
    Send(EM_SCROLLCARET);
}

int CRichEditUI::InsertText(long start, const char* text, bool canUndo) {
    // An empty selection at start makes ReplaceSel insert rather than overwrite. The value
    // returned is what SetSel answered.
    const int result = SetSel(start, start);
    ReplaceSel(text, canUndo);
    return result;
}

int CRichEditUI::AppendText(const char* text, bool canUndo) {
    const int result = SetSel(-1, -1);
    ReplaceSel(text, canUndo);
    return result;
}

DWORD CRichEditUI::GetDefaultCharFormat(CHARFORMAT2& format) const {
    // cbSize tells the text services which structure they were given.
    format.cbSize = sizeof(CHARFORMAT2);
    return static_cast<DWORD>(
        Send(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
}

bool CRichEditUI::SetDefaultCharFormat(CHARFORMAT2& format) {
    if (m_host == nullptr)
        return false;
    format.cbSize = sizeof(CHARFORMAT2);
    // A failed set leaves the host's copy untouched.
    if (Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)) == 0)
        return false;
    // The host keeps the default format, so the default is what it copies
    // back (the selection may carry formats of its own).
    CHARFORMAT2W wide;
    // Zeroed so fields the text services do not fill read as 0 in the host's copy.
    memset(&wide, 0, sizeof(wide));
    wide.cbSize = sizeof(CHARFORMAT2W);
    Send(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&wide));
    m_host->SetCharFormat(wide);
    return true;
}

DWORD CRichEditUI::GetSelectionCharFormat(CHARFORMAT2& format) const {
    format.cbSize = sizeof(CHARFORMAT2);
    return static_cast<DWORD>(
        Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
}

bool CRichEditUI::SetSelectionCharFormat(CHARFORMAT2& format) {
    if (m_host == nullptr)
        return false;
    format.cbSize = sizeof(CHARFORMAT2);
    return Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)) != 0;
}

bool CRichEditUI::SetWordCharFormat(CHARFORMAT2& format) {
    if (m_host == nullptr)
        return false;
    format.cbSize = sizeof(CHARFORMAT2);
    return Send(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&format)) != 0;
}

DWORD CRichEditUI::GetParaFormat(PARAFORMAT2& format) const {
    format.cbSize = sizeof(PARAFORMAT2);
    return static_cast<DWORD>(Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)));
}

bool CRichEditUI::SetParaFormat(PARAFORMAT2& format) {
    if (m_host == nullptr)
        return false;
    format.cbSize = sizeof(PARAFORMAT2);
    if (Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)) == 0)
        return false;
    // The host keeps the same paragraph format that the text services accepted, and hands it back
    // through TxGetParaFormat.
    m_host->SetParaFormat(format);
    return true;
}

bool CRichEditUI::Redo() {
    return m_host != nullptr && Send(EM_REDO) != 0;
}

bool CRichEditUI::Undo() {
    return m_host != nullptr && Send(EM_UNDO) != 0;
}

void CRichEditUI::Clear() {
    Send(WM_CLEAR);
}

void CRichEditUI::Copy() {
    Send(WM_COPY);
}

void CRichEditUI::Cut() {
    Send(WM_CUT);
}

void CRichEditUI::Paste() {
    Send(WM_PASTE);
}

int CRichEditUI::GetLineCount() const {
    return m_host != nullptr ? static_cast<int>(Send(EM_GETLINECOUNT)) : 0;
}

CUIString CRichEditUI::GetLine(int line, int maxChars) const {
    if (m_host == nullptr || maxChars < 1)
        return CUIString();
    // No line is longer than the text, and the first WORD carries the size.
    const long length = GetTextLength(GTL_DEFAULT);
    // EM_GETLINE reads the room from the buffer's first WORD, so the count is capped by the text
    // length and by 0xFFFF. With maxChars 100 and a length of 40, the buffer holds 41 WCHARs and
    // its first WORD is 40.
    if (maxChars > length)
        maxChars = static_cast<int>(length);
    if (maxChars > 0xFFFF)
        maxChars = 0xFFFF;
    if (maxChars < 1)
        return CUIString();
    std::vector<WCHAR> buffer(static_cast<size_t>(maxChars) + 1, 0);
    buffer[0] = static_cast<WCHAR>(maxChars);
    // The buffer's first WORD is overwritten by the copied text.
    const LRESULT copied = Send(EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()));
    if (copied <= 0)
        return CUIString();
    // EM_GETLINE does not terminate what it copies, so the terminator goes after the copied count,
    // capped at the buffer's room.
    buffer[copied < maxChars ? copied : maxChars] = 0;
    return RichAnsiFromWide(buffer.data());
}

int CRichEditUI::LineIndex(int line) const {
    return static_cast<int>(Send(EM_LINEINDEX, line));
}

int CRichEditUI::LineLength(int line) const {
    return static_cast<int>(Send(EM_LINELENGTH, line));
}

bool CRichEditUI::LineScroll(int lines, int chars) {
    // EM_LINESCROLL takes characters in wParam and lines in lParam, the reverse of this method's
    // argument order.
    return Send(EM_LINESCROLL, chars, lines) != 0;
}

CUIPoint CRichEditUI::GetCharPos(long pos) const {
    POINTL pt = {0, 0};
    // The rich edit form of EM_POSFROMCHAR takes the point by pointer in wParam and the character
    // index in lParam. An unanswered message leaves (0, 0).
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt), pos);
    return CUIPoint(pt.x, pt.y);
}

CUIPoint CRichEditUI::PosFromChar(UINT pos) const {
    return GetCharPos(static_cast<long>(pos));
}

long CRichEditUI::LineFromChar(long pos) const {
    return m_host != nullptr ? static_cast<long>(Send(EM_EXLINEFROMCHAR, 0, pos)) : 0;
}

int CRichEditUI::CharFromPos(CUIPoint pt) const {
    if (m_host == nullptr)
        return 0;
    POINTL point = {pt.x, pt.y};
    // The rich edit form of EM_CHARFROMPOS takes a POINTL by pointer in lParam.
    return static_cast<int>(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point)));
}

void CRichEditUI::EmptyUndoBuffer() {
    Send(EM_EMPTYUNDOBUFFER);
}

UINT CRichEditUI::SetUndoLimit(UINT limit) {
    // Answers the limit now in force, or 0 without a host.
    return m_host != nullptr ? static_cast<UINT>(Send(EM_SETUNDOLIMIT, limit)) : 0;
}

long CRichEditUI::StreamIn(int format, EDITSTREAM& stream) {
    // The EDITSTREAM callback runs inside Send, and the answer is the count of characters read.
    return m_host != nullptr
               ? static_cast<long>(Send(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream)))
               : 0;
}

long CRichEditUI::StreamOut(int format, EDITSTREAM& stream) {
    return m_host != nullptr
               ? static_cast<long>(Send(EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&stream)))
               : 0;
}

IDropTarget* CRichEditUI::GetTxDropTarget() {
    if (m_host == nullptr || m_host->GetTextServices() == nullptr)
        return nullptr;
    IDropTarget* target = nullptr;
    // On success the caller receives the interface and, following the COM out-pointer convention,
    // must release it.
    if (FAILED(m_host->GetTextServices()->TxGetDropTarget(&target)))
        return nullptr;
    return target;
}

}  // namespace ProbeUI
