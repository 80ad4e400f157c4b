#include "framework/logger/ConsoleOutput.h"

#include <cstdio>
#include <string>

#include "engine/DebugLog.h"

namespace Holmvane::FilteredLogger::Output {

void ConsoleOutput::Log(std::string_view message, std::uint32_t, Severity severity, const Tessel::Object*) {
    if (severity != Severity::Info && severity != Severity::Warning && severity != Severity::Error) return;
    std::string line;
    Tessel::AppendEscapedForLine(line, message);  // data in a message cannot forge further lines
    line += '\n';
    std::fwrite(line.data(), 1, line.size(),
                stdout);  // one write, so lines of other threads do not interleave
}

}  // namespace Holmvane::FilteredLogger::Output
