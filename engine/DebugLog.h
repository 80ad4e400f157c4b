#pragma once
// The engine's debug log: information, warnings and errors, each with an optional context object.
// Process-wide and thread-safe; every entry goes to each installed sink in order. A console sink
// writing to standard error is installed by default; tests add a DebugLogCapture to read entries.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel {

class Object;

enum class LogType { Info, Warning, Error };

struct LogEntry {
    LogType type = LogType::Info;
    std::string message;
    std::string contextName;  // name of the context object, empty when none was given
};

class DebugLogSink {
public:
    virtual ~DebugLogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;  // may be called from any thread
};

class Debug {
public:
    static void Log(std::string_view message, const Object* context = nullptr);
    static void LogWarning(std::string_view message, const Object* context = nullptr);
    static void LogError(std::string_view message, const Object* context = nullptr);
    static void Write(LogType type, std::string_view message, const Object* context = nullptr);

    static void AddSink(DebugLogSink* sink);
    static void RemoveSink(DebugLogSink* sink);
    // Silences or restores the default console sink (tests keep their output quiet with it).
    static void SetConsoleEnabled(bool enabled);
};

// Appends `text` to `line` with its control characters (C0, DEL and the C1 range of UTF-8) written
// as escapes ("\n", "\t", "\x1b", "\u009b"): text from data then stays on its one log line and can
// neither start a forged line nor drive the terminal. Other bytes are appended unchanged.
void AppendEscapedForLine(std::string& line, std::string_view text);

// Collects every entry written while it lives. Thread-safe.
class DebugLogCapture : public DebugLogSink {
public:
    explicit DebugLogCapture(bool silenceConsole = true);
    ~DebugLogCapture() override;
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    void Write(const LogEntry& entry) override;
    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages(LogType type) const;
    // Number of entries of `type` whose message contains `fragment`.
    int Count(LogType type, std::string_view fragment = {}) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    bool silencedConsole_;
};

}  // namespace Tessel
