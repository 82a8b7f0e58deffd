// SPDX-License-Identifier: MIT
#include "UpdateLog.h"

#include "LogFile.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string_view>

namespace {

std::string UtcNow()
{
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// A field never carries a tab or a line break into the log.
std::string Field(std::string_view text)
{
    std::string clean(text);
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return clean;
}

std::string WipeField(const RoadOutcome& outcome)
{
    return outcome.WipeStatus ? "wipe " + std::to_string(*outcome.WipeStatus) : "no wipe";
}

// What the header held before and after, so that a board's old header can be put back.
std::string HeaderFields(const RoadOutcome& outcome)
{
    return "before " + HeaderHex(outcome.HeaderBefore) + "\tafter " + HeaderHex(outcome.HeaderAfter) +
           (outcome.HeaderUnchanged() ? "\twrite did not take" : "");
}

} // namespace

std::filesystem::path UpdateLog::DefaultPath()
{
    return DefaultLogFile();
}

UpdateLog::UpdateLog(std::filesystem::path file, std::ostream& problems) : file_(std::move(file)), problems_(problems)
{
}

void UpdateLog::Begun(const LoggedBoard& board, const std::vector<std::uint8_t>& headerBefore)
{
    Write(board, "begun\tbefore " + HeaderHex(headerBefore));
}

void UpdateLog::Append(const LoggedBoard& board, const RoadOutcome& outcome)
{
    Write(board, std::to_string(outcome.Result.StageNumber()) + '\t' + std::to_string(outcome.Result.Code) + '\t' +
                     WipeField(outcome) + '\t' + HeaderFields(outcome));
}

void UpdateLog::Write(const LoggedBoard& board, const std::string& fields)
{
    const std::string line =
        UtcNow() + '\t' + Field(board.Location) + '\t' + Field(board.ClassBefore) + '\t' + fields + '\n';
    const std::optional<std::string> problem =
        file_.empty() ? std::string(NoLogFileReason()) : AppendToLogFile(file_, line);
    if (!problem || problemTold_)
        return;
    problemTold_ = true;
    problems_ << "kv4810-idupdate: cannot write the update log ";
    if (!file_.empty())
        problems_ << file_.string() << ' ';
    problems_ << '(' << *problem << "); updates go on without it." << std::endl;
}
