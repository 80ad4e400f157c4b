/*
 * Runs strings with control characters through AppendEscapedForLine and compares the whole line,
 * so that logged data stays on one line.
 */
#include "engine/DebugLog.h"

#include <gtest/gtest.h>

#include <string>

namespace Tessel {
namespace {

TEST(DebugLogLine, DataCannotEndItsLineOrDriveTheTerminal) {
    const struct {
        std::string text;
        const char* line;
    } cases[] = {
        {"field\nError: forged", "field\\nError: forged"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {std::string("nul\0byte\x7f", 9), "nul\\x00byte\\x7f"},
        {"csi \xC2\x9B"
         "31m",
         "csi \\u009b31m"},
        {"caf\xC3\xA9 \xE2\x9C\x93 stays", "caf\xC3\xA9 \xE2\x9C\x93 stays"},
        {"ends in \xC2", "ends in \xC2"},
    };
    for (const auto& c : cases) {
        // The prefix shows that the escaped text is appended and that what the line already held
        // is kept.
        std::string line = "prefix: ";
        AppendEscapedForLine(line, c.text);
        EXPECT_EQ(line, std::string("prefix: ") + c.line);
    }
}

}  // namespace
}  // namespace Tessel
