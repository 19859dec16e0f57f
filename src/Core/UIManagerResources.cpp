// CManagerUI: what a window's controls share (colours, fonts, images,
// default attribute lists), the table of named controls, the searches
// through the tree, the option groups, and the process-wide settings.
//
// A manager may lean on a resource parent: its fonts, images, colours and
// default attribute lists answer where this manager has none. Fonts are
// numbered by their place in the manager's own list; images are kept by the
// names the image attributes use and decoded once.
//
// The skin-archive, instance and resource-path settings are kept by
// CUIResourceSettings, which the file loaders read directly; the manager's
// statics of those names only forward to it.
#include "UICommon.h"

#include "UIManager.h"

#include "UICodePage.h"
#include "UIControl.h"
#include "UIManagerInternal.h"
#include "UIRender.h"
#include "UIResourceSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ProbeUI {

namespace {

// Only the first character is tested, so "12px" passes here and the strtol in LoadNamedImage then
// reads 12; a null name gives false.
bool StartsWithDigit(const char* name) {
    return name && name[0] >= '0' && name[0] <= '9';
}

// The record of a new font; its metrics wait for the first use.
void FillFontRecord(TUIFont& font, HFONT handle, const char* face, int size, bool bold,
                    bool underline, bool italic, bool antialias) {
    font.handle = handle;
    font.faceName = face;
    font.size = size;
    font.bold = bold;
    font.underline = underline;
    font.italic = italic;
    font.antialias = antialias;
    // Zeroed metrics leave tmHeight at 0, which EnsureFontMetrics reads as "not measured yet", so
    // a refilled record is measured again on its next use.
    font.metrics = TEXTMETRICA();
}

// State carried through one walk: ch is compared with each control's upper-cased shortcut, so 'n'
// and 'N' match alike, and takeNext stays set once a visible control with that shortcut has been
// met.
struct TShortcutSearch {
    char ch;  // upper-cased
    bool takeNext;
};

// A label's shortcut hands the focus to the control the walk reaches after it.
CControlUI* FindShortcutProc(CControlUI* control, void* data) {
    TShortcutSearch* search = static_cast<TShortcutSearch*>(data);
    // A hidden control never arms the search, and a ch of 0 never arms it at all.
    if (control->IsVisible() && search->ch != 0 &&
        UIAsciiUpper(control->GetShortcut()) == search->ch)
        search->takeNext = true;
    // A label is never returned, even when it carries the shortcut: with takeNext set, the walk
    // goes on and the next visible non-label is returned. For example, a label with shortcut 'N'
    // followed by an edit returns null, then the edit returns itself. A non-label that carries the
    // shortcut itself is returned at once.
    if (strstr(control->GetClassName(), "LabelUI") != nullptr)
        return nullptr;
    return (search->takeNext && control->IsVisible()) ? control : nullptr;
}

// Only the control's own rectangle is tested; which controls are visited, and in which order,
// rests on the flags FindChildAt passes.
CControlUI* HitTestProc(CControlUI* control, void* data) {
    const RECT& rc = control->GetPos();
    return ::PtInRect(&rc, *static_cast<const POINT*>(data)) ? control : nullptr;
}

CControlUI* FindNameNoCaseProc(CControlUI* control, void* data) {
    const CUIString name = control->GetName();
    // An unnamed control never matches; all other names are compared without regard to case.
    return (!name.IsEmpty() && name.CompareNoCase(static_cast<const char*>(data)) == 0) ? control
                                                                                        : nullptr;
}

// In indexed mode, found is sized to index+1 before the walk and filled from slot 0. With filled
// at -1, every match is appended.
struct TClassSearch {
    const char* className;  // "*" matches every class
    CUIPtrArray* found;
    int filled;  // slots of found filled so far; -1: append without end
};

CControlUI* FindClassProc(CControlUI* control, void* data) {
    TClassSearch* search = static_cast<TClassSearch*>(data);
    if (strcmp(search->className, "*") != 0 &&
        strcmp(control->GetClassName(), search->className) != 0)
        return nullptr;
    // Append mode returns null for every control, so the walk covers the whole tree.
    if (search->filled < 0) {
        search->found->Add(control);
        return nullptr;
    }
    // For example, index 2 sizes found to 3. The third match fills slot 2, filled becomes 3, which
    // equals the size, and returning the control ends the walk. With fewer matches, the last slot
    // is left unset by the walk.
    search->found->SetAt(search->filled++, control);
    // Stops the walk once the wanted match is there.
    return search->filled == search->found->GetSize() ? control : nullptr;
}

}  // namespace

// One instance per process, shared by every manager: the resource module, the plugin factories,
// the HSL values and the list of registered managers.
TManagerGlobals& ManagerGlobals() {
    // Function-local, so managers made by static objects of other files
    // still find it ready.
    static TManagerGlobals globals;
    return globals;
}

// --------------------------------------------------- process-wide settings

void CManagerUI::SetInstance(HINSTANCE instance) {
    CUIResourceSettings::SetInstance(instance);
}

HINSTANCE CManagerUI::GetInstance() {
    return CUIResourceSettings::GetInstance();
}

void CManagerUI::SetResourceModule(HINSTANCE module) {
    ManagerGlobals().resourceModule = module;
}

HINSTANCE CManagerUI::GetResourceModule() {
    HINSTANCE module = ManagerGlobals().resourceModule;
    // With no separate resource module set, resources come from the instance module.
    return module ? module : GetInstance();
}

CUIString CManagerUI::GetModuleFolder() {
    if (!GetInstance())
        return CUIString();
    // The buffer is one longer than MAX_PATH and the terminator is written at min(length,
    // MAX_PATH). GetModuleFileNameA may fill the whole buffer without a terminator when it
    // truncates, and it returns 0 on failure, which leaves an empty string.
    char path[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameA(GetInstance(), path, MAX_PATH);
    path[std::min<DWORD>(length, MAX_PATH)] = '\0';
    const int cut = UILastSeparator(path, false);
    return CUIString(path, cut + 1);
}

CUIString CManagerUI::GetCurrentPath() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, path);
    // GetCurrentDirectoryA returns 0 on failure and, when the buffer is too small, the size it
    // needs, which is more than MAX_PATH. Both give an empty string rather than a cut path.
    if (length == 0 || length > MAX_PATH)
        return CUIString();
    return CUIString(path);
}

void CManagerUI::SetCurrentPath(const char* path) {
    // A failure of SetCurrentDirectoryA is not reported to the caller.
    if (path)
        ::SetCurrentDirectoryA(path);
}

void CManagerUI::SetResourcePath(const char* path) {
    CUIResourceSettings::SetResourcePath(path);
}

CUIString CManagerUI::GetResourcePath() {
    return CUIResourceSettings::GetResourcePath();
}

void CManagerUI::SetSkinArchive(const char* file, bool keepOpen) {
    CUIResourceSettings::SetSkinArchive(file, keepOpen);
}

void CManagerUI::SetSkinArchive(const void* data, unsigned length) {
    CUIResourceSettings::SetSkinArchive(data, length);
}

CUIString CManagerUI::GetSkinArchive() {
    return CUIResourceSettings::GetSkinArchive();
}

bool CManagerUI::IsSkinArchiveKept() {
    return CUIResourceSettings::IsSkinArchiveKept();
}

UIZipHandle* CManagerUI::GetSkinArchiveHandle() {
    return CUIResourceSettings::GetSkinArchiveHandle();
}

void CManagerUI::CloseSkinArchive() {
    CUIResourceSettings::CloseSkinArchive();
}

bool CManagerUI::LoadPlugin(const char* file) {
    if (!file)
        return false;
    HMODULE module = ::LoadLibraryA(file);
    if (!module)
        return false;
    // A DLL without a CreateControl export is freed again and refused; one that has it stays
    // loaded for the life of the process.
    UICreateControlProc factory = GetModuleProc<UICreateControlProc>(module, "CreateControl");
    if (!factory) {
        ::FreeLibrary(module);
        return false;
    }
    CUIPtrArray& plugins = ManagerGlobals().plugins;
    void* entry = reinterpret_cast<void*>(factory);
    // The same DLL loaded twice yields the same factory address, so it is listed only once,
    // although each LoadLibraryA call adds to the module's reference count.
    if (plugins.Find(entry) < 0)
        plugins.Add(entry);
    return true;
}

const CUIPtrArray& CManagerUI::GetPlugins() {
    return ManagerGlobals().plugins;
}

void CManagerUI::GetHSL(short* h, short* s, short* l) {
    const TManagerGlobals& g = ManagerGlobals();
    if (h)
        *h = g.hue;
    if (s)
        *s = g.saturation;
    if (l)
        *l = g.lightness;
}

// Values are clamped: hue to 0..360, saturation and lightness to 0..200. For example, h=400 stores
// 360 and s=-5 stores 0. The early return compares the unclamped arguments with the stored values.
// Afterwards the root of every registered manager is invalidated so that all of them repaint.
void CManagerUI::SetHSL(bool /*on*/, short h, short s, short l) {
    TManagerGlobals& g = ManagerGlobals();
    if (g.hue == h && g.saturation == s && g.lightness == l)
        return;
    g.hue = std::min<short>(360, std::max<short>(0, h));
    g.saturation = std::min<short>(200, std::max<short>(0, s));
    g.lightness = std::min<short>(200, std::max<short>(0, l));
    for (int i = 0; i < g.managers.GetSize(); ++i) {
        CManagerUI* manager = static_cast<CManagerUI*>(g.managers.GetAt(i));
        if (manager->GetRoot())
            manager->GetRoot()->Invalidate();
    }
}

void CManagerUI::ReloadAllImages() {
    const CUIPtrArray& managers = ManagerGlobals().managers;
    // Only registered managers are reached; each one decodes its own images again.
    for (int i = 0; i < managers.GetSize(); ++i)
        static_cast<CManagerUI*>(managers.GetAt(i))->ReloadImages();
}

// ------------------------------------------------------------- colours

DWORD CManagerUI::GetDisabledFontColor() const {
    // With a resource parent, the value comes from the top of the chain. A colour set on this
    // manager is stored but not returned, because the setters below always write locally.
    return m_resourceParent ? m_resourceParent->GetDisabledFontColor() : m_disabledFontColor;
}

void CManagerUI::SetDisabledFontColor(DWORD color) {
    m_disabledFontColor = color;
}

DWORD CManagerUI::GetDefaultFontColor() const {
    return m_resourceParent ? m_resourceParent->GetDefaultFontColor() : m_defaultFontColor;
}

void CManagerUI::SetDefaultFontColor(DWORD color) {
    m_defaultFontColor = color;
}

DWORD CManagerUI::GetLinkFontColor() const {
    return m_resourceParent ? m_resourceParent->GetLinkFontColor() : m_linkFontColor;
}

void CManagerUI::SetLinkFontColor(DWORD color) {
    m_linkFontColor = color;
}

DWORD CManagerUI::GetLinkHoverFontColor() const {
    return m_resourceParent ? m_resourceParent->GetLinkHoverFontColor() : m_linkHoverFontColor;
}

void CManagerUI::SetLinkHoverFontColor(DWORD color) {
    m_linkHoverFontColor = color;
}

DWORD CManagerUI::GetSelectedColor() const {
    return m_resourceParent ? m_resourceParent->GetSelectedColor() : m_selectedColor;
}

void CManagerUI::SetSelectedColor(DWORD color) {
    m_selectedColor = color;
}

bool CManagerUI::SetResourceParent(CManagerUI* parent) {
    // Walks up from the proposed parent. Reaching this manager would close a cycle, and every
    // getter that recurses up the chain would then never return. For example, with A's parent B,
    // B.SetResourceParent(A) meets B at A's parent and is refused, as is passing this. A null
    // parent clears the link.
    for (CManagerUI* p = parent; p; p = p->m_resourceParent) {
        if (p == this)
            return false;
    }
    m_resourceParent = parent;
    return true;
}

CManagerUI* CManagerUI::GetResourceParent() const {
    return m_resourceParent;
}

// --------------------------------------------------------------- fonts

HFONT CManagerUI::CreateUIFont(const char* face, int size, bool bold, bool underline, bool italic,
                               bool antialias) {
    // Starting from the stock GUI font's LOGFONT makes every field not set below follow that font.
    // A negative height asks GDI for a character height, so size 12 gives -12. Bold adds FW_BOLD
    // (700) to the stock weight, so a stock weight of 400 gives 1100. A face longer than
    // LF_FACESIZE-1 characters is cut, and a null face gives an empty name.
    LOGFONTA lf = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lstrcpynA(lf.lfFaceName, face ? face : "", LF_FACESIZE);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -size;
    if (bold)
        lf.lfWeight += FW_BOLD;
    if (underline)
        lf.lfUnderline = TRUE;
    if (italic)
        lf.lfItalic = TRUE;
    if (antialias)
        lf.lfQuality = ANTIALIASED_QUALITY;
    return ::CreateFontIndirectA(&lf);
}

void CManagerUI::EnsureFontMetrics(TUIFont* font) const {
    // A nonzero tmHeight means the font is already measured, and a record without a handle is
    // never measured. If GetTextMetricsA fails, tmHeight stays 0 and the next call tries again.
    if (!font || font->metrics.tmHeight != 0 || !font->handle)
        return;
    // Before Init there is no host DC; the screen measures the same font.
    HDC hdc = m_hdcHost ? m_hdcHost : ::GetDC(nullptr);
    if (!hdc)
        return;
    HGDIOBJ old = ::SelectObject(hdc, font->handle);
    ::GetTextMetricsA(hdc, &font->metrics);
    ::SelectObject(hdc, old);
    if (hdc != m_hdcHost)
        ::ReleaseDC(nullptr, hdc);
}

TUIFont* CManagerUI::NewFontRecord(const char* face, int size, bool bold, bool underline,
                                   bool italic, bool antialias) {
    // The handle is made first and deleted if the record cannot be allocated. The record returned
    // belongs to the caller. Without a host DC it is measured on first use through GetFontRecord.
    HFONT handle = CreateUIFont(face, size, bold, underline, italic, antialias);
    if (!handle)
        return nullptr;
    TUIFont* font = new (std::nothrow) TUIFont();
    if (!font) {
        ::DeleteObject(handle);
        return nullptr;
    }
    FillFontRecord(*font, handle, face, size, bold, underline, italic, antialias);
    if (m_hdcHost)
        EnsureFontMetrics(font);
    return font;
}

// A control that names a font by its index, or the default font, measures
// by it: a label's line, a list's rows, a header's height, a combo. The
// manager does not know which controls do and which index each names, so
// after any change of the default font or of the list every control asks
// its parent to place it again. One walk of each tree, hidden controls
// included: a request that meets a container that does not show marks it,
// to be laid out when it shows. Where a control keeps its size, the layout
// passes it by (CContainerUI::PlaceChildren).
void CManagerUI::FontsChanged() {
    // The root has no parent and is skipped. Returning null for every control keeps the walk going
    // over the whole tree.
    const FINDCONTROLPROC askForPlace = [](CControlUI* control, void*) -> CControlUI* {
        if (control->GetParent() != nullptr)
            control->RequestParentPlacement();
        return nullptr;
    };
    // Managers that lean on this one for fonts draw with them too.
    const CUIPtrArray& managers = ManagerGlobals().managers;
    // Index -1 stands for this manager, which is visited first whether it is registered or not,
    // and is skipped when the list reaches it. Every other manager whose resource-parent chain
    // reaches this one is walked too. For example, with C leaning on B and B on A, A's change
    // relays out A, B and C.
    for (int i = -1; i < managers.GetSize(); ++i) {
        CManagerUI* manager = i < 0 ? this : static_cast<CManagerUI*>(managers.GetAt(i));
        if (i >= 0 && manager == this)
            continue;
        bool uses = false;
        for (const CManagerUI* m = manager; m != nullptr && !uses; m = m->m_resourceParent)
            uses = m == this;
        if (uses && manager->m_root != nullptr)
            manager->m_root->FindControl(askForPlace, nullptr, 0);
    }
}

void CManagerUI::SetDefaultFont(const char* face, int size, bool bold, bool underline, bool italic,
                                bool antialias) {
    // The new handle is made first, so if CreateUIFont fails the old default stays in place. The
    // old handle is deleted only after that. With a resource parent set, GetDefaultFontRecord
    // returns the parent's default rather than this record.
    HFONT handle = CreateUIFont(face, size, bold, underline, italic, antialias);
    if (!handle)
        return;
    if (m_defaultFont.handle)
        ::DeleteObject(m_defaultFont.handle);
    FillFontRecord(m_defaultFont, handle, face, size, bold, underline, italic, antialias);
    if (m_hdcHost)
        EnsureFontMetrics(&m_defaultFont);
    FontsChanged();
}

TUIFont* CManagerUI::GetDefaultFontRecord() {
    if (m_resourceParent)
        return m_resourceParent->GetDefaultFontRecord();
    EnsureFontMetrics(&m_defaultFont);
    return &m_defaultFont;
}

HFONT CManagerUI::AddFont(const char* face, int size, bool bold, bool underline, bool italic,
                          bool antialias) {
    // Appending at index GetSize() shifts no existing font, but AddFontAt still runs FontsChanged,
    // because an index that used to fall back to the default now names the new font.
    return AddFontAt(m_fonts.GetSize(), face, size, bold, underline, italic, antialias);
}

HFONT CManagerUI::AddFontAt(int index, const char* face, int size, bool bold, bool underline,
                            bool italic, bool antialias) {
    // The index may equal the count, which appends, but may not go beyond it: with 3 fonts, 0..3
    // are taken and 4 is refused. Inserting at 1 into [a,b,c] gives [a,new,b,c], so a control
    // naming index 2 now gets b.
    if (index < 0 || index > m_fonts.GetSize())
        return nullptr;
    TUIFont* font = NewFontRecord(face, size, bold, underline, italic, antialias);
    if (!font)
        return nullptr;
    // If the list cannot grow, the handle and record just made are freed, the list is unchanged
    // and no relayout runs.
    if (!m_fonts.InsertAt(index, font)) {
        ::DeleteObject(font->handle);
        delete font;
        return nullptr;
    }
    // Each index from here on names another font, or a font where it
    // named the default one.
    FontsChanged();
    return font->handle;
}

int CManagerUI::GetFontCount() const {
    return m_fonts.GetSize();
}

HFONT CManagerUI::GetFont(int index) {
    // Numbering is local. Any other index, -1 included, gives the default font (the parent's, with
    // a resource parent), and a parent's listed fonts are never reached by index.
    if (index >= 0 && index < m_fonts.GetSize())
        return static_cast<TUIFont*>(m_fonts.GetAt(index))->handle;
    return GetDefaultFontRecord()->handle;
}

// Antialiasing is not compared, so two fonts that differ only in it match at the lower index. Only
// this manager's list is searched, and -1 means not found.
int CManagerUI::GetFontIndex(const char* face, int size, bool bold, bool underline, bool italic) {
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        const TUIFont* font = static_cast<const TUIFont*>(m_fonts.GetAt(i));
        if (font->faceName == face && font->size == size && font->bold == bold &&
            font->underline == underline && font->italic == italic)
            return i;
    }
    return -1;
}

int CManagerUI::GetFontIndex(HFONT handle) {
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        if (static_cast<const TUIFont*>(m_fonts.GetAt(i))->handle == handle)
            return i;
    }
    return -1;
}

HFONT CManagerUI::GetFont(const char* face, int size, bool bold, bool underline, bool italic) {
    const int index = GetFontIndex(face, size, bold, underline, italic);
    if (index >= 0)
        return static_cast<TUIFont*>(m_fonts.GetAt(index))->handle;
    // Unlike GetFont(int), there is no fallback to the default: null comes back when no manager in
    // the chain lists such a font.
    return m_resourceParent ? m_resourceParent->GetFont(face, size, bold, underline, italic)
                            : nullptr;
}

bool CManagerUI::FindFont(const char* face, int size, bool bold, bool underline, bool italic) {
    return GetFont(face, size, bold, underline, italic) != nullptr;
}

bool CManagerUI::FindFont(HFONT handle) {
    if (GetFontIndex(handle) >= 0)
        return true;
    // True if the handle is in this list or in any ancestor's; a default font's handle is not
    // counted.
    return m_resourceParent && m_resourceParent->FindFont(handle);
}

TUIFont* CManagerUI::GetFontRecord(int index) {
    if (index < 0 || index >= m_fonts.GetSize())
        return GetDefaultFontRecord();
    TUIFont* font = static_cast<TUIFont*>(m_fonts.GetAt(index));
    // Measured before it is returned, so callers can read the metrics straight away.
    EnsureFontMetrics(font);
    return font;
}

TUIFont* CManagerUI::GetFontRecord(HFONT handle) {
    const int index = GetFontIndex(handle);
    // Searched locally first, then up the chain. An unknown handle ends at the topmost manager's
    // default record, measured.
    if (index >= 0)
        return GetFontRecord(index);
    if (m_resourceParent)
        return m_resourceParent->GetFontRecord(handle);
    EnsureFontMetrics(&m_defaultFont);
    return &m_defaultFont;
}

bool CManagerUI::RemoveFont(HFONT handle) {
    return RemoveFontAt(GetFontIndex(handle));
}

bool CManagerUI::RemoveFontAt(int index) {
    // Later fonts shift down one place, so each later index names the next font and the old last
    // index falls back to the default; FontsChanged lets every control measure again.
    if (index < 0 || index >= m_fonts.GetSize())
        return false;
    TUIFont* font = static_cast<TUIFont*>(m_fonts.GetAt(index));
    ::DeleteObject(font->handle);
    delete font;
    const bool removed = m_fonts.Remove(index);
    FontsChanged();
    return removed;
}

void CManagerUI::RemoveAllFonts() {
    // An empty list returns early and spares every tree a relayout.
    if (m_fonts.GetSize() == 0)
        return;
    FreeFonts();
    FontsChanged();
}

// Frees every handle and record without FontsChanged; RemoveAllFonts is the variant that also
// relays out.
void CManagerUI::FreeFonts() {
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        TUIFont* font = static_cast<TUIFont*>(m_fonts.GetAt(i));
        ::DeleteObject(font->handle);
        delete font;
    }
    m_fonts.Empty();
}

// -------------------------------------------------------------- images

TUIImage* CManagerUI::LoadNamedImage(const char* name, const char* type, DWORD mask) {
    // A null or empty type loads by name through CUIRender. With a type, the name must be a
    // decimal resource number: "130" loads id 130 of that type, and "logo" gives null.
    if (!type || !*type)
        return CUIRender::LoadImage(name, nullptr, mask);
    // From the resources only by number.
    if (!StartsWithDigit(name))
        return nullptr;
    const UINT id = static_cast<UINT>(strtol(name, nullptr, 10));
    return CUIRender::LoadImage(CUIStringOrId(id), type, mask);
}

TUIImage* CManagerUI::GetImage(const char* name) {
    if (!name)
        return nullptr;
    // Lookup only, never a load: this manager's table first, then the resource parents in turn.
    TUIImage* image = static_cast<TUIImage*>(m_images.Find(name));
    if (!image && m_resourceParent)
        image = m_resourceParent->GetImage(name);
    return image;
}

TUIImage* CManagerUI::GetOrLoadImage(const char* name, const char* type, DWORD mask) {
    if (!name)
        return nullptr;
    // Only this manager's own table is checked, so an image that only a parent holds is decoded
    // again into this one.
    TUIImage* image = static_cast<TUIImage*>(m_images.Find(name));
    return image ? image : AddImage(name, type, mask);
}

TUIImage* CManagerUI::AddImage(const char* name, const char* type, DWORD mask) {
    // A name already present gives null, as an insertion after the load would.
    if (!name || !*name || m_images.Find(name))
        return nullptr;
    TUIImage* image = LoadNamedImage(name, type, mask);
    if (!image)
        return nullptr;
    // The type and mask are kept so that ReloadImages can decode the same source again.
    image->resourceType = type;
    image->maskColor = mask;
    if (!m_images.Insert(name, image)) {
        CUIRender::FreeImage(image);
        return nullptr;
    }
    return image;
}

TUIImage* CManagerUI::AddImage(const char* name, HBITMAP bitmap, int width, int height,
                               bool alpha) {
    // The manager takes the bitmap only once a record exists. If the arguments are refused, the
    // caller still owns it; if insertion fails, it is deleted here.
    if (!name || !bitmap || width < 1 || height <= 0)
        return nullptr;
    TUIImage* image = new (std::nothrow) TUIImage();
    if (!image)
        return nullptr;
    image->bitmap = bitmap;
    image->width = width;
    image->height = height;
    image->hasAlpha = alpha;
    if (!m_images.Insert(name, image)) {
        ::DeleteObject(bitmap);
        delete image;
        return nullptr;
    }
    return image;
}

bool CManagerUI::RemoveImage(const char* name) {
    TUIImage* image = name ? static_cast<TUIImage*>(m_images.Find(name, false)) : nullptr;
    if (!image)
        return false;
    // The decoded image is freed before its key is dropped; only this manager's table is touched.
    CUIRender::FreeImage(image);
    return m_images.Remove(name);
}

void CManagerUI::RemoveAllImages() {
    for (int i = 0; i < m_images.GetSize(); ++i) {
        // Each stored image is freed by walking the keys by position, then the table is cleared in
        // one step.
        TUIImage* image = static_cast<TUIImage*>(m_images.Find(m_images.GetAt(i), false));
        if (image)
            CUIRender::FreeImage(image);
    }
    m_images.RemoveAll();
}

void CManagerUI::ReloadImages() {
    bool changed = false;
    for (int i = 0; i < m_images.GetSize(); ++i) {
        const char* name = m_images.GetAt(i);
        TUIImage* image = static_cast<TUIImage*>(m_images.Find(name, false));
        if (!image)
            continue;
        // Each image is decoded again from its recorded name, type and mask. On success the
        // existing record keeps its address and only its bitmap and size are swapped, so pointers
        // held to the record stay valid.
        TUIImage* fresh = LoadNamedImage(name, image->resourceType, image->maskColor);
        if (!fresh)
            continue;  // keeps the bitmap it has
        ::DeleteObject(image->bitmap);
        image->bitmap = fresh->bitmap;
        image->width = fresh->width;
        image->height = fresh->height;
        image->hasAlpha = fresh->hasAlpha;
        // Detached so that FreeImage does not delete the bitmap the kept record now owns.
        fresh->bitmap = nullptr;
        CUIRender::FreeImage(fresh);
        changed = true;
    }
    // One invalidation of the whole tree, and only if at least one image changed.
    if (changed && m_root)
        m_root->Invalidate();
}

// ------------------------------------------------- default attribute lists

void CManagerUI::AddDefaultAttributeList(const char* className, const char* list) {
    // The first list for a class wins: a later call for the same class is ignored, so replacing a
    // list means removing it first. The map owns a heap copy of each list.
    if (!className || m_defaultAttributes.Find(className))
        return;
    CUIString* copy = new (std::nothrow) CUIString(list);
    if (copy && !m_defaultAttributes.Insert(className, copy))
        delete copy;
}

const char* CManagerUI::GetDefaultAttributeList(const char* className) const {
    if (!className)
        return nullptr;
    // Unlike the colours, a list held locally overrides the parent's. The pointer returned lives
    // inside the stored string until that list is removed.
    const CUIString* list = static_cast<const CUIString*>(m_defaultAttributes.Find(className));
    if (list)
        return list->GetData();
    return m_resourceParent ? m_resourceParent->GetDefaultAttributeList(className) : nullptr;
}

bool CManagerUI::RemoveDefaultAttributeList(const char* className) {
    CUIString* list =
        className ? static_cast<CUIString*>(m_defaultAttributes.Find(className, false)) : nullptr;
    if (!list)
        return false;
    // The string is freed, then its key removed; a parent's list is never touched.
    delete list;
    return m_defaultAttributes.Remove(className);
}

const CUIStringMap& CManagerUI::GetDefaultAttributeLists() const {
    return m_defaultAttributes;
}

void CManagerUI::RemoveAllDefaultAttributeLists() {
    for (int i = 0; i < m_defaultAttributes.GetSize(); ++i)
        delete static_cast<CUIString*>(
            m_defaultAttributes.Find(m_defaultAttributes.GetAt(i), false));
    m_defaultAttributes.RemoveAll();
}

// ------------------------------------------------- control table and searches

CControlUI* CManagerUI::BindNameProc(CControlUI* control, void* data) {
    const CUIString name = control->GetName();
    // A later control with the same name overwrites the earlier entry. Returning null lets the
    // walk cover the whole subtree.
    if (!name.IsEmpty())
        static_cast<CManagerUI*>(data)->m_nameTable.Set(name, control);
    return nullptr;
}

bool CManagerUI::BindControls(CControlUI* control, CControlUI* parent) {
    if (!control)
        return false;
    // A null parent keeps the control under the parent it already has.
    if (!parent)
        parent = control->GetParent();
    // Kept no more, by the manager that took it out (this one or another).
    CManagerUI* before = control->GetManager();
    if (before != nullptr)
        before->m_keptOut.erase(control);
    control->SetManager(this, parent, true);
    // Names are registered only after SetManager, for the whole subtree, hidden controls included.
    control->FindControl(BindNameProc, this, 0);
    return true;
}

void CManagerUI::ForgetControlEverywhere(CControlUI* control) {
    if (!control)
        return;
    // The manager the control is bound to now may be one that has not
    // joined the list (no host window yet).
    CManagerUI* bound = control->GetManager();
    // The bound manager goes first, then every registered manager except it, so no manager keeps a
    // raw pointer to the control.
    if (bound)
        bound->ForgetControl(control);
    const CUIPtrArray& managers = ManagerGlobals().managers;
    for (int i = 0; i < managers.GetSize(); ++i) {
        CManagerUI* other = static_cast<CManagerUI*>(managers.GetAt(i));
        if (other != bound)
            other->ForgetControl(control);
    }
}

void CManagerUI::ForgetControl(CControlUI* control) {
    if (!control)
        return;
    // Clears every pointer this manager holds to the control: key, hover, click and focus state,
    // timers, its name entry, the senders of queued notifications, the kept-out set and both paint
    // and cleanup lists.
    if (m_key == control)
        m_key = nullptr;
    if (m_hover == control)
        m_hover = nullptr;
    if (m_click == control)
        m_click = nullptr;
    if (m_focus.control == control) {
        m_focus.control = nullptr;
        // The silent flag belongs to the focused control and is reset with it.
        m_focus.silent = false;
    }
    if (m_focus.lostFrom == control)
        m_focus.lostFrom = nullptr;
    if (m_focus.place == control)
        m_focus.place = nullptr;
    KillTimer(control);
    const CUIString name = control->GetName();
    // The name entry is removed only when it maps to this very control, so another control of the
    // same name stays registered.
    if (!name.IsEmpty() && m_nameTable.Find(name, false) == control)
        m_nameTable.Remove(name);
    for (int i = 0; i < m_notifyQueue.GetSize(); ++i) {
        TUINotify* msg = static_cast<TUINotify*>(m_notifyQueue.GetAt(i));
        // Queued notifications are kept in place with a null sender.
        if (msg->sender == control)
            msg->sender = nullptr;
    }
    if (!m_keptOut.empty())
        m_keptOut.erase(control);
    // Nor is it painted, or deleted a second time, after it has gone.
    RemovePostPaintControl(control);
    // m_delayedListed mirrors m_delayedCleanup, so the linear Find and Remove run only when the
    // set shows the control is listed.
    if (m_delayedListed.erase(control) != 0)
        m_delayedCleanup.Remove(m_delayedCleanup.Find(control));
}

CControlUI* CManagerUI::FindControl(const char* name) const {
    // An exact lookup in the table BindControls fills, unlike FindChildByName, which walks the
    // tree and ignores case.
    return name ? static_cast<CControlUI*>(m_nameTable.Find(name)) : nullptr;
}

CControlUI* CManagerUI::FindControl(POINT pt) const {
    return FindChildAt(nullptr, pt);
}

CControlUI* CManagerUI::FindChildAt(CControlUI* parent, POINT pt) const {
    CControlUI* from = parent ? parent : m_root;
    if (!from)
        return nullptr;
    return from->FindControl(HitTestProc, &pt, FindVisible | FindHitTest | FindTopFirst);
}

CControlUI* CManagerUI::FindChildByName(CControlUI* parent, const char* name) const {
    CControlUI* from = parent ? parent : m_root;
    if (!from || !name)
        return nullptr;
    // The const_cast only fits the void* parameter; FindNameNoCaseProc reads the name as const
    // char*. The first match in walk order wins.
    return from->FindControl(FindNameNoCaseProc, const_cast<char*>(name), 0);
}

CControlUI* CManagerUI::FindChildByClass(CControlUI* parent, const char* className, int index) {
    // Cleared first, so even an early return leaves the shared array empty. index counts matches
    // in walk order from 0, and "*" matches every class: index 1 with "ButtonUI" gives the second
    // ButtonUI found.
    m_foundControls.Empty();
    CControlUI* from = parent ? parent : m_root;
    if (!from || !className || index < 0)
        return nullptr;
    m_foundControls.Resize(index + 1);
    TClassSearch search = {className, &m_foundControls, 0};
    from->FindControl(FindClassProc, &search, 0);
    return static_cast<CControlUI*>(m_foundControls.GetAt(index));
}

CUIPtrArray* CManagerUI::FindChildrenByClass(CControlUI* parent, const char* className) {
    // The pointer returned is the manager's single shared array, whose contents the next class
    // search replaces; callers that keep the results must copy them.
    m_foundControls.Empty();
    CControlUI* from = parent ? parent : m_root;
    if (from && className) {
        TClassSearch search = {className, &m_foundControls, -1};
        from->FindControl(FindClassProc, &search, 0);
    }
    return &m_foundControls;
}

CUIPtrArray* CManagerUI::GetFoundControls() {
    return &m_foundControls;
}

CControlUI* CManagerUI::FindShortcut(char ch) const {
    if (!m_root)
        return nullptr;
    // Upper-casing here and in FindShortcutProc makes the match ignore ASCII case; takeNext starts
    // false for each search.
    TShortcutSearch search = {UIAsciiUpper(ch), false};
    return m_root->FindControl(FindShortcutProc, &search, FindMeFirst | FindEnabled | FindTopFirst);
}

// ---------------------------------------------------------- option groups

CUIPtrArray* CManagerUI::GetOptionGroup(const char* group) {
    // Null for a null or unknown group name.
    return group ? static_cast<CUIPtrArray*>(m_optionGroups.Find(group)) : nullptr;
}

bool CManagerUI::AddOptionGroup(const char* group, CControlUI* control) {
    if (!group || !control)
        return false;
    CUIPtrArray* members = GetOptionGroup(group);
    if (!members) {
        // A group is created on its first member. Adding a control already in the group is refused
        // with false.
        members = new (std::nothrow) CUIPtrArray(6);
        if (!members)
            return false;
        if (!m_optionGroups.Insert(group, members)) {
            delete members;
            return false;
        }
    }
    if (members->Find(control) >= 0)
        return false;
    return members->Add(control);
}

void CManagerUI::RemoveOptionGroup(const char* group, CControlUI* control) {
    CUIPtrArray* members = GetOptionGroup(group);
    if (!members)
        return;
    const int index = members->Find(control);
    if (index >= 0)
        members->Remove(index);
    // An emptied group is freed and unlisted, even when the control was not a member of it.
    if (members->IsEmpty()) {
        delete members;
        m_optionGroups.Remove(group);
    }
}

void CManagerUI::RemoveAllOptionGroups() {
    for (int i = 0; i < m_optionGroups.GetSize(); ++i)
        delete static_cast<CUIPtrArray*>(m_optionGroups.Find(m_optionGroups.GetAt(i), false));
    m_optionGroups.RemoveAll();
}

}  // namespace ProbeUI
