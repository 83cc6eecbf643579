#include "platform/wide_path_windows.h"

#include <windows.h>

namespace {

constexpr size_t WIDE_PATH = 32768 + 8;
// Below this a path reaches every call as it stands (MAX_PATH, less the room a
// directory's name needs for the 8.3 name of a file in it).
constexpr size_t SHORT_PATH = MAX_PATH - 12;

bool starts_with(const std::wstring& text, const wchar_t* prefix) { return text.compare(0, wcslen(prefix), prefix) == 0; }

}  // namespace

bool wide_text(const std::string& text, std::wstring& out) {
    out.clear();
    if (text.empty()) return true;
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return false;
    out.resize(size_t(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), &out[0], length) == length;
}

const wchar_t* wide_path(const std::string& path, std::wstring& out) {
    // Each thread's own room, kept from call to call: a run names thousands of files.
    static thread_local std::wstring plain, full;
    if (!wide_text(path, plain)) return nullptr;
    const bool drive_absolute = plain.size() > 2 && plain[1] == L':' && (plain[2] == L'\\' || plain[2] == L'/');
    const bool device = starts_with(plain, L"\\\\?\\") || starts_with(plain, L"\\\\.\\");
    const bool unc = !device && starts_with(plain, L"\\\\");
    if (device || (!drive_absolute && !unc && plain.size() < SHORT_PATH)) {
        out = plain;
        return out.c_str();
    }
    full.resize(WIDE_PATH);
    const DWORD length = GetFullPathNameW(plain.c_str(), DWORD(full.size()), &full[0], nullptr);
    if (length == 0 || length >= full.size()) {
        out = plain;
        return out.c_str();
    }
    const wchar_t* made = full.c_str();
    if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\"))
        out.assign(made, length);
    else if (starts_with(full, L"\\\\"))
        out.assign(L"\\\\?\\UNC\\").append(made + 2, length - 2);
    else if (length > 2 && full[1] == L':')
        out.assign(L"\\\\?\\").append(made, length);
    else
        out.assign(made, length);
    return out.c_str();
}

std::wstring wide_path(const std::string& path) {
    std::wstring out;
    return wide_path(path, out) ? out : std::wstring();
}

std::string utf8_of(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string out(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], length, nullptr, nullptr);
    out.resize(size_t(length - 1));
    return out;
}
