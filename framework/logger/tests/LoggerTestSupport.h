/*
 * Lets a test see what reaches an output. TestConfig hands the logger an output type from
 * RecordingType, whose factory builds a RecordingOutput that appends to the test's Recording.
 * Factory and output keep references, so the Recording must outlive both.
 */
#pragma once
// Test doubles for the logger: an output that records what reaches it and a configuration whose
// every property a test sets.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/logger/ILoggerOutputConfig.h"

namespace Holmvane::FilteredLogger::Testing {

struct Written {
    std::string message;
    Severity severity;
    std::uint32_t priority;
    // Stored as a bare pointer; the record doesn't keep the object alive.
    const Tessel::Object* context;
};

// What the outputs of one OutputType wrote, and how many of them the logger created.
struct Recording {
    // Guards written. Tests may read that vector directly only while no other thread logs.
    std::mutex mutex;
    std::vector<Written> written;
    std::atomic<int> outputsCreated{0};

    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex);
        // Copies the texts under the lock, so the caller's list stays stable while logging goes
        // on.
        std::vector<std::string> messages;
        for (const Written& w : written) messages.push_back(w.message);
        return messages;
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return written.size();
    }
};

class RecordingOutput : public ILoggerOutput {
public:
    explicit RecordingOutput(Recording& recording) : recording_(recording) { ++recording.outputsCreated; }
    using ILoggerOutput::Log;
    void Log(std::string_view message, std::uint32_t priority, Severity severity,
             const Tessel::Object* context) override {
        std::lock_guard lock(recording_.mutex);
        recording_.written.push_back({std::string(message), severity, priority, context});
    }

private:
    Recording& recording_;
};

inline OutputType RecordingType(Recording& recording, std::string name = "Tests.RecordingOutput") {
    return OutputType{std::move(name), [&recording] { return std::make_unique<RecordingOutput>(recording); }};
}

class TestConfig : public ILoggerOutputConfig {
public:
    explicit TestConfig(OutputType type) : type(std::move(type)) {}

    const std::vector<CategoryConfig>* Categories() const override {
        // A null pointer means no list, which differs from an empty list.
        return categories ? &*categories : nullptr;
    }
    Severity TypeFilter() const override { return typeFilter; }
    OutputType OutputProviderType() const override { return type; }
    bool DisableBuiltInOutput() const override { return disableBuiltInOutput; }

    // Public, so a test can set them; do so before AddConfig.
    OutputType type;
    std::optional<std::vector<CategoryConfig>> categories;
    Severity typeFilter = DefaultTypeFilter;
    bool disableBuiltInOutput = true;
};

}  // namespace Holmvane::FilteredLogger::Testing
