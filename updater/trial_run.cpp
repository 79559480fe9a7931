#include "updater/trial_run.h"

#include <cstdio>

#include "common/install/self_check.h"
#include "platform/process/program_trial.h"
#include "updater/program_file.h"
#include "updater/refusal_note.h"

namespace {

// A signal's number as it is; a status of Windows in hex, the form it is looked up in.
std::string code_text(std::uint32_t code)
{
    if (code <= 0xFFFF) return std::to_string(code);
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    return hex;
}

std::string describe(const ProgramTrialResult& trial)
{
    const std::string prefix = "更新失败！新版软件";
    const std::string kept = "，已保留原来的软件。";
    switch (trial.end) {
    case ProgramTrialResult::End::not_started:
        return prefix + "无法在本机运行（不是本机的程序，错误码 " + std::to_string(trial.code) + "）" + kept;
    case ProgramTrialResult::End::crashed: return prefix + "试运行时崩溃（代码 " + code_text(trial.code) + "）" + kept;
    case ProgramTrialResult::End::timed_out:
        return prefix + "试运行 " + std::to_string(trial_run_limit.count()) + " 秒未结束" + kept;
    case ProgramTrialResult::End::exited: break;
    }
    return prefix + "试运行失败（退出码 " + std::to_string(trial.code) + "）" + kept;
}

}  // namespace

bool staged_program_passes_trial(const std::string& path)
{
    ProgramTrialResult trial{};
    if (!make_program_executable(path)) {
        trial = {ProgramTrialResult::End::not_started, 0};
    } else {
        trial = run_program_trial(path, self_check_switch, trial_run_limit);
        if (trial.passed()) return true;
    }
    note_refusal(describe(trial));
    return false;
}
