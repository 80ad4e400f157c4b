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
        static constexpr const char* kPrefix[] = {"", "Warning: ", "Error: "};
        std::string line = kPrefix[static_cast<int>(entry.type)] + entry.message;
        if (!entry.contextName.empty()) line += " (" + entry.contextName + ")";
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
};

struct SinkList {
    std::mutex mutex;
    std::vector<DebugLogSink*> sinks;
    ConsoleSink console;
    std::atomic<int> consoleSilencers{0};
    bool consoleEnabled = true;
};

SinkList& Sinks() {
    static SinkList list;
    return list;
}

}  // namespace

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
        return e.type == type && e.message.find(fragment) != std::string::npos;
    }));
}

void DebugLogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace Tessel
