/*
 * Translates between fault names and Fault values, and holds the faults set for whole endpoints.
 * parse_magic_code strips its prefix and leaves the rest to parse_fault, while fault_name goes the
 * other way through the same table. FaultTable locks around its map, so request threads can read
 * it while another changes it.
 */
#include "sim/faults.h"

#include <algorithm>
#include <cctype>

namespace {

const std::map<std::string, FaultKind>& fault_names()
{
    static const std::map<std::string, FaultKind> names = {{"none", FaultKind::none},
                                                           {"notjson", FaultKind::not_json},
                                                           {"empty", FaultKind::empty},
                                                           {"refuse", FaultKind::refuse},
                                                           {"slow", FaultKind::slow},
                                                           {"drop", FaultKind::drop},
                                                           {"huge", FaultKind::huge},
                                                           {"noprefix", FaultKind::no_prefix},
                                                           {"textcode", FaultKind::text_code},
                                                           {"nosession", FaultKind::no_session},
                                                           {"numversion", FaultKind::num_version},
                                                           {"crlfkami", FaultKind::crlf_kami},
                                                           {"blankkami", FaultKind::blank_kami}};
    return names;
}

constexpr int max_slow_seconds = 120;

}  // namespace

std::optional<Fault> parse_fault(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Both "slow5" and "slow:5" give 5 seconds. Plain "slow" has just four characters and goes on
    // to the table below.
    if (lower.rfind("slow", 0) == 0 && lower.size() > 4) {
        std::string digits = lower.substr(4);
        if (!digits.empty() && digits[0] == ':') digits.erase(0, 1);
        // The limit of three digits keeps stoi from overflowing; "slow:" with nothing after it is
        // refused.
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        int seconds = std::stoi(digits);
        if (seconds > max_slow_seconds) return std::nullopt;
        return Fault{FaultKind::slow, seconds};
    }
    auto found = fault_names().find(lower);
    if (found == fault_names().end()) return std::nullopt;
    // The 3 is the wait for plain "slow"; other kinds ignore it.
    return Fault{found->second, 3};
}

std::string fault_name(const Fault& fault)
{
    // The seconds are appended for slow, so the result can be parsed back to the same fault.
    for (const auto& [name, kind] : fault_names())
        if (kind == fault.kind) return kind == FaultKind::slow ? name + std::to_string(fault.seconds) : name;
    return "none";
}

bool is_fault_target(const std::string& target)
{
    return std::find(std::begin(fault_targets), std::end(fault_targets), target) != std::end(fault_targets);
}

std::optional<MagicCode> parse_magic_code(const std::string& access_code)
{
    static const std::string qr_prefix = "FAULTQR-";
    static const std::string prefix = "FAULT-";
    MagicCode magic;
    std::string name;
    // The prefix must be in upper case, but parse_fault ignores case in the rest: "FAULTQR-Slow5"
    // is a 5-second wait at the QR step.
    if (access_code.rfind(qr_prefix, 0) == 0) {
        name = access_code.substr(qr_prefix.size());
        magic.for_qr_step = true;
    } else if (access_code.rfind(prefix, 0) == 0) {
        name = access_code.substr(prefix.size());
    } else {
        return std::nullopt;
    }
    auto fault = parse_fault(name);
    // A prefix with an unknown fault name counts as no magic code at all.
    if (!fault) return std::nullopt;
    magic.fault = *fault;
    // "FAULT-noprefix" and "FAULTQR-noprefix" therefore give the same result.
    if (magic.fault.kind == FaultKind::no_prefix) magic.for_qr_step = true;
    return magic;
}

void FaultTable::set(const std::string& target, Fault fault)
{
    std::lock_guard lock(mutex_);
    // Just active faults are stored; get answers for a missing target with a default Fault, whose
    // kind is none.
    if (fault.kind == FaultKind::none)
        faults_.erase(target);
    else
        faults_[target] = fault;
}

Fault FaultTable::get(const std::string& target) const
{
    std::lock_guard lock(mutex_);
    auto found = faults_.find(target);
    return found == faults_.end() ? Fault{} : found->second;
}
