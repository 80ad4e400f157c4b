/*
 * Turns each log call into one entry and hands it, under a single lock, first to the console sink
 * and then to the added sinks in the order they were added. The sink list, its lock and the
 * console switches sit in one process-wide object. Because that lock is held while sinks write, a
 * sink must not log, add or remove sinks from its own Write. DebugLogCapture is such a sink: it
 * registers itself when built, keeps copies under a lock of its own and unregisters when
 * destroyed.
 */
#include "engine/DebugLog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/Object.h"

namespace Tessel {
namespace {

class ConsoleSink : public DebugLogSink {
public:
    void Write(const LogEntry& entry) override {
        // Indexed by LogType's value, so the order must follow the enum.
        static constexpr const char* kPrefix[] = {"", "Warning: ", "Error: "};
        std::string line = kPrefix[static_cast<int>(entry.type)];
        AppendEscapedForLine(line, entry.message);
        if (!entry.contextName.empty()) {
            line += " (";
            AppendEscapedForLine(line, entry.contextName);
            line += ')';
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
};

struct SinkList {
    std::mutex mutex;
    std::vector<DebugLogSink*> sinks;
    ConsoleSink console;
    // A count, so that overlapping captures work: with two alive it is 2, and the console stays
    // silent until both are gone. Atomic because captures change it without taking the mutex.
    std::atomic<int> consoleSilencers{0};
    bool consoleEnabled = true;
};

SinkList& Sinks() {
    static SinkList list;
    return list;
}

}  // namespace

void AppendEscapedForLine(std::string& line, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t clean = 0;  // start of the run of bytes not yet appended
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are 0xC2 and a second byte from 0x80 to 0x9F in UTF-8. A 0xC2 followed
        // by another byte, or by nothing, is left as it is.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte >= 0x20 && byte != 0x7F && !c1) continue;
        // Copies the unescaped run before this byte. For a, newline, b it appends a, then the
        // escape follows; clean becomes 2 and the last append adds b.
        line.append(text.substr(clean, i - clean));
        if (c1) {
            const auto code = static_cast<unsigned char>(text[++i]);
            line += "\\u00";
            line += kHex[code >> 4];
            line += kHex[code & 0xF];
        } else if (byte == '\n') {
            line += "\\n";
        } else if (byte == '\r') {
            line += "\\r";
        } else if (byte == '\t') {
            line += "\\t";
        } else {
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0xF];
        }
        clean = i + 1;
    }
    line.append(text.substr(clean));
}

void Debug::Log(std::string_view message, const Object* context) {
    Write(LogType::Info, message, context);
}
void Debug::LogWarning(std::string_view message, const Object* context) {
    Write(LogType::Warning, message, context);
}
void Debug::LogError(std::string_view message, const Object* context) {
    Write(LogType::Error, message, context);
}

void Debug::Write(LogType type, std::string_view message, const Object* context) {
    LogEntry entry{type, std::string(message), context ? context->name() : std::string()};
    SinkList& list = Sinks();
    std::lock_guard lock(list.mutex);
    if (list.consoleEnabled && list.consoleSilencers.load() == 0) list.console.Write(entry);
    for (DebugLogSink* sink : list.sinks) sink->Write(entry);
}

void Debug::AddSink(DebugLogSink* sink) {
    SinkList& list = Sinks();
    std::lock_guard lock(list.mutex);
    list.sinks.push_back(sink);
}

void Debug::RemoveSink(DebugLogSink* sink) {
    SinkList& list = Sinks();
    std::lock_guard lock(list.mutex);
    // Taking the lock waits out a write in progress, so once this returns the sink is no longer
    // called and may be destroyed.
    std::erase(list.sinks, sink);
}

void Debug::SetConsoleEnabled(bool enabled) {
    SinkList& list = Sinks();
    std::lock_guard lock(list.mutex);
    list.consoleEnabled = enabled;
}

DebugLogCapture::DebugLogCapture(bool silenceConsole) : silencedConsole_(silenceConsole) {
    if (silencedConsole_) ++Sinks().consoleSilencers;
    Debug::AddSink(this);
}

DebugLogCapture::~DebugLogCapture() {
    Debug::RemoveSink(this);
    if (silencedConsole_) --Sinks().consoleSilencers;
}

void DebugLogCapture::Write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<LogEntry> DebugLogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> DebugLogCapture::Messages(LogType type) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const LogEntry& e : entries_)
        if (e.type == type) out.push_back(e.message);
    return out;
}

int DebugLogCapture::Count(LogType type, std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        // An empty fragment is found in any message, so the default counts every entry of the
        // type.
        return e.type == type && e.message.find(fragment) != std::string::npos;
    }));
}

void DebugLogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace Tessel
