#include "platform/wide_path_windows.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr size_t WIDE_PATH = 32768 + 8;

}  // namespace

const wchar_t* wide_path(const std::string& path, std::wstring& out) {
    const wchar_t* prefix = L"";
    size_t skip = 0;
    if (path.size() > 2 && path[1] == ':' && path[2] == '\\') {
        prefix = L"\\\\?\\";
    } else if (path.compare(0, 2, "\\\\") == 0 && path.compare(0, 4, "\\\\?\\") != 0) {
        prefix = L"\\\\?\\UNC\\";
        skip = 2;
    }
    const size_t prefix_length = wcslen(prefix);
    out.resize(WIDE_PATH);
    wcscpy(&out[0], prefix);
    const int converted = MultiByteToWideChar(CP_ACP, 0, path.c_str() + skip, -1, &out[prefix_length],
                                              int(WIDE_PATH - prefix_length));
    return converted > 0 ? out.c_str() : nullptr;
}

std::wstring wide_path(const std::string& path) {
    std::wstring out;
    return wide_path(path, out) ? std::wstring(out.c_str()) : std::wstring();
}
