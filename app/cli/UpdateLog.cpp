// SPDX-License-Identifier: MIT
#include "UpdateLog.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>

namespace {

std::string utcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A field never carries a tab or a line break into the log.
std::string field(std::string_view text)
{
    std::string clean(text);
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return clean;
}

} // namespace

std::filesystem::path UpdateLog::DefaultPath()
{
    std::filesystem::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        state = std::filesystem::path(home) / ".local" / "state";
    else
        return {};
    return state / "kv4810-idupdate" / "updates.log";
}

UpdateLog::UpdateLog(std::filesystem::path file, std::ostream& problems) : file_(std::move(file)), problems_(problems)
{
}

void UpdateLog::Append(std::string_view location, std::string_view classBefore, const UpdateResult& result)
{
    std::error_code error;
    bool written = false;
    if (!file_.empty()) {
        std::filesystem::create_directories(file_.parent_path(), error);
        std::ofstream out(file_, std::ios::app);
        out << utcNow() << '\t' << field(location) << '\t' << field(classBefore) << '\t' << result.Stage << '\t'
            << result.Code << '\n';
        out.flush();
        written = static_cast<bool>(out);
    }
    if (!written && !problemTold_) {
        problemTold_ = true;
        problems_ << "kv4810-idupdate: cannot write the update log "
                  << (file_.empty() ? std::string("(neither XDG_STATE_HOME nor HOME is set)") : file_.string())
                  << "; updates go on without it." << std::endl;
    }
}
