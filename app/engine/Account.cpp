/*
 * Fills an AccountInfo from the callbacks of a JSON parser and converts received UTF-8 text to the
 * system code page for display. A key event stores the member name in the record's key field. The
 * next text event looks that name up in a table of name, offset and size, and copies the value
 * into the matching field. So a name must arrive before its value. Utf8ToAnsi goes through UTF-16
 * and then calls WideToAnsi.
 */
#include "Account.h"

#include "EngineText.h"
#include "JsonParser.h"

#include <cstring>

namespace {

// One table row: a JSON member name and the byte range of the AccountInfo field it fills. This
// lets a single loop copy any field.
struct AccountField {
    const char* name;
    size_t offset;
    unsigned size;
};

// offsetof and sizeof tie each row to the struct itself, so a copy is bounded by the real field
// width.
#define ACCOUNT_FIELD(name, field) \
    { name, offsetof(AccountInfo, field), sizeof(AccountInfo::field) }

// Checked in this order; the first equal name wins.
const AccountField Fields[] = {
    ACCOUNT_FIELD("account", account),
    ACCOUNT_FIELD("city", city),
    ACCOUNT_FIELD("localIp", localIp),
    ACCOUNT_FIELD("serverIpDown", serverIpDown),
    ACCOUNT_FIELD("bandwidthUp", bandwidthUp),
    ACCOUNT_FIELD("bandwidthDown", bandwidthDown),
    ACCOUNT_FIELD("uploadBandWidth", bandwidthUp),
    ACCOUNT_FIELD("downloadBandWidth", bandwidthDown),
    ACCOUNT_FIELD("cirName", cirName),
};

}  // namespace

int32_t AccountJsonCallback(void* userData, int32_t kind, const char* text, uint32_t) {
    auto* info = static_cast<AccountInfo*>(userData);
    if (info == nullptr || text == nullptr)
        return 0;
    if (kind == JsonKey) {
        CopyBounded(info->key, sizeof info->key, 0, text);
        return 0;
    }
    if (kind != JsonText)
        return 0;
    // The choice rests on the last member name, so a string inside an array or
    // object that follows a name counts for that name.
    for (const AccountField& f : Fields) {
        // Both "uploadBandWidth" and "bandwidthUp" land in bandwidthUp. Whichever value arrives
        // later overwrites the earlier one.
        if (strncmp(info->key, f.name, sizeof info->key) != 0)
            continue;
        // Char arithmetic on the record reaches the field at the row's offset.
        CopyBounded(reinterpret_cast<char*>(info) + f.offset, f.size, 0, text);
        // A leased line is shown and reported under its name.
        if (f.offset == offsetof(AccountInfo, cirName))
            CopyBounded(info->account, sizeof info->account, 0, text);
        break;
    }
    return 0;
}

std::string Utf8ToAnsi(const char* utf8) {
    if (utf8 == nullptr)
        return std::string();
    // A shorter string differs at its terminator, so only a full three-byte mark is skipped.
    if (strncmp(utf8, "\xEF\xBB\xBF", 3) == 0)
        utf8 += 3;
    // A length of -1 makes the count include the terminator, so the second call converts it too.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0)
        return std::string();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], n) <= 0)
        return std::string();
    return WideToAnsi(wide.c_str());
}

std::string WideToAnsi(const wchar_t* text) {
    if (text == nullptr)
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string ansi(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], n, nullptr, nullptr) <= 0)
        return std::string();
    // This drops the terminator counted in n. For example, "ab" gives n = 3, which is cut to size
    // 2.
    ansi.resize(strlen(ansi.c_str()));
    return ansi;
}
