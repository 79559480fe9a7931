#include "platform/process/single_instance.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/codepage/wide_text_win32.h"

namespace {

// The folder as the system names it, in full and case-folded: names compare
// without case, so "C:\Users\A\Marvoli" and "c:\users\a\marvoli\" are one folder.
std::wstring folded_folder(std::string_view folder)
{
    const std::wstring given = wide_path(folder);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(length == 0 ? 0 : length);
    if (full.empty()) full = given;
    for (auto& c : full)
        if (c == L'/') c = L'\\';
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return full;
}

// FNV-1a over the UTF-16 units: a mutex name has no room for a long path, nor backslashes.
std::uint64_t name_hash(std::wstring_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : text) hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    return hash;
}

std::wstring own_program_file()
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

struct HolderSearch {
    std::wstring program_file;
    DWORD own_process = 0;
    HWND found = nullptr;
};

// A visible top-level window of another process that runs this very program file.
BOOL CALLBACK note_holder_window(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<HolderSearch*>(data);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) return TRUE;
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    if (process_id == search.own_process) return TRUE;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) return TRUE;
    std::wstring file(32768, L'\0');
    DWORD length = static_cast<DWORD>(file.size());
    const bool named = QueryFullProcessImageNameW(process, 0, file.data(), &length) != 0;
    CloseHandle(process);
    if (!named) return TRUE;
    file.resize(length);
    if (CompareStringOrdinal(file.c_str(), -1, search.program_file.c_str(), -1, TRUE) != CSTR_EQUAL) return TRUE;
    search.found = window;
    return FALSE;
}

}  // namespace

struct SingleInstance::State {
    HANDLE mutex = nullptr;
    bool held = true;
};

SingleInstance::SingleInstance(std::string_view program, std::string_view folder) : state_(std::make_unique<State>())
{
    // Local\: the user's own session.
    const std::uint64_t folder_hash = name_hash(folded_folder(folder));
    wchar_t hash[17];
    wsprintfW(hash, L"%08lx%08lx", static_cast<unsigned long>(folder_hash >> 32),
              static_cast<unsigned long>(folder_hash & 0xffffffffu));
    const std::wstring name = L"Local\\" + wide_path(program) + L"-" + hash;
    state_->mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (state_->mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) state_->held = false;
}

SingleInstance::~SingleInstance()
{
    if (state_->mutex != nullptr) CloseHandle(state_->mutex);
}

bool SingleInstance::held() const { return state_->held; }

void SingleInstance::on_request(std::function<void()>) {}

bool SingleInstance::bring_holder_forward() const
{
    HolderSearch search{own_program_file(), GetCurrentProcessId(), nullptr};
    EnumWindows(note_holder_window, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return false;
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    // A program the user has just started may give the foreground away; the
    // window also goes to the top, should it be the foreground one already.
    SetForegroundWindow(search.found);
    SetWindowPos(search.found, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}
