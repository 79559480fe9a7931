#include "common/install/update_undo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/install/update_target.h"
#include "platform/file/file_system_path.h"

namespace fs = std::filesystem;

namespace {

std::string pending_file_path(const std::string& folder)
{
    return folder + "/" + std::string(pending_update_file_name);
}

bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(file_system_path(path), error);
}

void remove_file(const std::string& path)
{
    std::error_code error;
    fs::remove(file_system_path(path), error);
}

// A signal's number as it is; a status of Windows in hex, the form it is looked up in.
std::string code_text(std::uint32_t code)
{
    if (code <= 0xFFFF) return std::to_string(code);
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    return hex;
}

}  // namespace

std::string previous_client_path(const std::string& folder)
{
    return folder + "/" + std::string(previous_client_stem) + std::string(executable_suffix);
}

bool keep_previous_client(const std::string& target)
{
    const std::string folder = file_system_path_text(file_system_path(target).parent_path());
    remove_file(undone_client_path(folder));  // left by a client that undid its own update
    if (!exists(target)) return true;
    std::error_code error;
    // The copy keeps the file's permissions, so that it runs again once put back.
    fs::copy_file(file_system_path(target), file_system_path(previous_client_path(folder)),
                  fs::copy_options::overwrite_existing, error);
    if (error) remove_file(previous_client_path(folder));
    return !error;
}

std::string undone_client_path(const std::string& folder)
{
    return folder + "/" + std::string(undone_client_stem) + std::string(executable_suffix);
}

void drop_previous_client(const std::string& folder)
{
    remove_file(undone_client_path(folder));
    remove_file(previous_client_path(folder));
    remove_file(pending_file_path(folder));
}

bool note_pending_update(const std::string& folder, const PendingUpdate& pending)
{
    // Written beside and renamed into place: a reader never sees half a note.
    const std::string path = pending_file_path(folder);
    const std::string written = path + ".new";
    {
        std::ofstream out(file_system_path(written), std::ios::binary | std::ios::trunc);
        out << pending.target << '\n' << pending.failed_starts << '\n';
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(file_system_path(written), file_system_path(path), error);
    if (error) remove_file(written);
    return !error;
}

std::optional<PendingUpdate> pending_update(const std::string& folder)
{
    std::ifstream in(file_system_path(pending_file_path(folder)), std::ios::binary);
    PendingUpdate pending;
    if (!in || !std::getline(in, pending.target) || pending.target.empty()) return std::nullopt;
    in >> pending.failed_starts;
    return pending;
}

bool confirm_update_came_up(const std::string& folder)
{
    if (!exists(pending_file_path(folder))) return false;
    drop_previous_client(folder);
    return true;
}

std::optional<std::string> put_previous_client_back(const std::string& folder, const PendingUpdate& pending,
                                                    std::chrono::milliseconds patience)
{
    const std::string target = folder + "/" + pending.target;
    const std::string previous = previous_client_path(folder);
    const std::string aside = undone_client_path(folder);
    remove_file(aside);
    std::error_code error;
    const bool new_file_there = exists(target);
    if (new_file_there) {
        fs::rename(file_system_path(target), file_system_path(aside), error);
        if (error) return std::nullopt;
    }
    std::string restored = target;
    if (exists(previous)) {
        fs::rename(file_system_path(previous), file_system_path(target), error);
        if (error) {
            // Whatever fails, the new file comes back to its place.
            if (new_file_there) fs::rename(file_system_path(aside), file_system_path(target), error);
            return std::nullopt;
        }
    } else {
        restored = folder + "/" + std::string(client_program_stem) + std::string(executable_suffix);
    }
    for (const auto give_up = std::chrono::steady_clock::now() + patience;
         exists(aside) && !fs::remove(file_system_path(aside), error) && std::chrono::steady_clock::now() < give_up;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    remove_file(pending_file_path(folder));
    return restored;
}

void forget_pending_update(const std::string& folder) { remove_file(pending_file_path(folder)); }

std::string why_not_came_up(const WatchedStart& start)
{
    switch (start.end) {
    case WatchedStart::End::exited: return "新版软件未能正常打开就已退出（退出码 " + std::to_string(start.code) + "）";
    case WatchedStart::End::crashed: return "新版软件未能正常打开就已崩溃（代码 " + code_text(start.code) + "）";
    case WatchedStart::End::timed_out: return "新版软件 " + std::to_string(come_up_limit.count()) + " 秒内未能正常打开";
    case WatchedStart::End::not_started:
    case WatchedStart::End::came_up: break;
    }
    return "新版软件无法启动（错误码 " + std::to_string(start.code) + "）";
}

std::string came_up_outcome_line() { return "上次更新：新版软件已安装，并已正常打开。"; }

std::string undone_outcome_line(const WatchedStart& start)
{
    return "上次更新已撤销：" + why_not_came_up(start) + "，已恢复原来的软件。";
}

std::string refused_outcome_line(std::string_view reason) { return "上次更新未安装：" + std::string(reason); }
