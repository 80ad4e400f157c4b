/*
 * Decides which outputs receive a log call and keeps the set of registered configurations. Log
 * calls read a published list of records without taking the mutex: a severity mask rejects early,
 * then each record's filters decide. AddConfig and RemoveConfig copy the current list under the
 * mutex, change the copy and publish it, so a published list never changes under a reader. Message
 * text is produced only once a record with an output has accepted the call.
 */
#include "framework/logger/Logger.h"

#include <cxxabi.h>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <typeinfo>

#include "framework/logger/DefaultOutputConfig.h"
#include "framework/logger/LoggerOutputInitializer.h"

namespace Holmvane::FilteredLogger {
namespace {

// "Holmvane::FilteredLogger::X" as the dotted full name "Holmvane.FilteredLogger.X".
std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, hence std::free as the deleter. On failure the mangled
    // name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 ? demangled.get() : type.name();
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1))
        name.replace(at, 2, ".");
    return name;
}

// "Holmvane.Privacy" has one dot and so depth 2. CanDisplayLog relies on this count to find the
// call's prefix of the same length.
std::size_t Depth(const std::string& category) {
    return std::count(category.begin(), category.end(), '.') + 1;
}

// A message's text, formatted once per log call into a buffer that the thread keeps for its next
// calls. A log call made while the buffer is in use (an argument whose text form logs) formats into
// a string of its own.
class MessageText {
public:
    // Members are initialized in declaration order, so `inUse` is read into `ownsBuffer_` before
    // the body sets it, and `own_` exists before `text_` may refer to it.
    MessageText() : ownsBuffer_(buffer_.inUse), text_(ownsBuffer_ ? own_ : buffer_.text) {
        buffer_.inUse = true;
        text_.clear();
    }
    ~MessageText() {
        // The outer MessageText is still using the thread's buffer, so a nested one must leave the
        // flag set.
        if (ownsBuffer_) return;
        buffer_.inUse = false;
        // clear() would keep the allocation; swapping with an empty string releases it. A capacity
        // of 70000 is given up, one of 2000 stays for the next call.
        if (text_.capacity() > KeptCapacity) std::string().swap(text_);  // an unusually long message
    }
    // `text_` may refer to this object's own `own_`, which a copy would go on pointing at.
    MessageText(const MessageText&) = delete;
    MessageText& operator=(const MessageText&) = delete;

    std::string& Text() { return text_; }

private:
    static constexpr std::size_t KeptCapacity = 64 * 1024;
    struct Buffer {
        std::string text;
        bool inUse = false;
    };
    static thread_local Buffer buffer_;

    bool ownsBuffer_;
    std::string own_;
    std::string& text_;
};
thread_local MessageText::Buffer MessageText::buffer_;

}  // namespace

// The lookup waits until a filter needs it and happens at most once per object. The flag is set
// even without a function name, where the answer stays null.
const std::vector<const std::string*>* CallCategories::Get() {
    if (!generated_) {
        generated_ = true;
        if (site_.function) categories_ = &InternedCategoriesOf(site_.function);
    }
    return categories_;
}

Logger::Logger(std::atomic<std::uint32_t>* acceptedMirror) : acceptedMirror_(acceptedMirror) {
    // With no earlier records a new output is created. The default configuration names a known
    // output and has no categories, so nothing is logged before the first list is published.
    builtInOutputConfiguration_ = ProcessConfig(std::make_shared<DefaultOutputConfig>(), Records{});
    Publish(Records{builtInOutputConfiguration_});
}

Logger::~Logger() = default;

void Logger::LoadConfigurations(std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders) {
    initializer_ = std::make_unique<LoggerOutputInitializer>(*this, std::move(loaders));
    initializer_->Load();
}

template <class WriteTo>
void Logger::Dispatch(std::uint32_t priority, Severity severity, CallSite site, const WriteTo& writeTo) {
    if (!Passes(severity, acceptedSeverities_.load(std::memory_order_acquire))) return;
    // Later changes publish other lists and keep this one, so the reference holds for the whole
    // loop. A configuration removed meanwhile may still receive this message.
    const Records& records = *outputConfigurations_.load(std::memory_order_acquire);
    // Shared by all records, so several filtered configurations cost one category lookup.
    CallCategories categories(site);
    for (const auto& record : records) {
        if (record->output && CanDisplayLog(record.get(), priority, severity, categories))
            writeTo(*record->output);
    }
}

void Logger::Log(const FormatArg& message, std::uint32_t priority, Severity severity,
                 const Tessel::Object* context, CallSite site) {
    // An argument that is already text goes to the outputs directly, without touching the thread's
    // buffer.
    if (const std::string_view* text = message.Text()) {
        Dispatch(priority, severity, site,
                 [&](ILoggerOutput& output) { output.Log(*text, priority, severity, context); });
        return;
    }
    // Left empty until the first output accepts, so a rejected message is neither formatted nor
    // occupies the buffer; further outputs reuse the text.
    std::optional<MessageText> text;
    Dispatch(priority, severity, site, [&](ILoggerOutput& output) {
        if (!text) message.AppendTo(text.emplace().Text());
        output.Log(text->Text(), priority, severity, context);
    });
}

void Logger::Log(const MessageBuilder& messageBuilder, std::uint32_t priority, Severity severity,
                 const Tessel::Object* context, CallSite site) {
    // The builder runs inside the callback, so a message that no output accepts is never built.
    Dispatch(priority, severity, site,
             [&](ILoggerOutput& output) { output.Log(messageBuilder(), priority, severity, context); });
}

void Logger::LogFormat(const MessageArgs& messageArgs, std::uint32_t priority, Severity severity,
                       const Tessel::Object* context, CallSite site) {
    std::optional<MessageText> text;
    Dispatch(priority, severity, site, [&](ILoggerOutput& output) {
        if (!text) messageArgs.AppendMessage(text.emplace().Text());
        output.Log(text->Text(), priority, severity, context);
    });
}

// Builds the record for `config` without publishing it, or returns null if that object is already
// in `records`. Its warnings go through the list published so far, so they reach earlier outputs
// and not the one being added. Logging here while the caller holds `changeMutex_` works because
// Dispatch does not take that mutex.
std::shared_ptr<const OutputConfiguration> Logger::ProcessConfig(
    const std::shared_ptr<ILoggerOutputConfig>& config, const Records& records) {
    for (const auto& record : records) {
        if (record->config == config) {
            Log("You are trying to load already loaded config.", DefaultPriority, Severity::Warning);
            return nullptr;
        }
    }
    auto record = std::make_shared<OutputConfiguration>();
    record->config = config;
    // A snapshot: a later change of the configuration's filter takes effect only when it is
    // registered again.
    record->typeFilter = config->TypeFilter();

    OutputType type = config->OutputProviderType();
    for (const auto& earlier : records) {
        if (earlier->config->OutputProviderType().fullName == type.fullName) {
            record->output = earlier->output;
            break;
        }
    }
    // `create` is tested because calling an empty std::function throws. A record left without an
    // output is still registered, but Dispatch skips it and Publish leaves its severities out of
    // the mask.
    if (!record->output && type.create) record->output = type.create();
    if (!record->output) {
        Log(
            [&] {
                return "Output config '" + FullTypeName(typeid(*config)) + "' names the output type '" +
                       type.fullName + "', which is not a known output; its messages are not written.";
            },
            DefaultPriority, Severity::Warning);
    }

    if (const std::vector<CategoryConfig>* categories = config->Categories()) {
        record->sortedCategories = *categories;
        // Deepest first, so the first match is the most specific: Holmvane.Privacy comes before
        // Holmvane. Stability keeps equal names in configured order, which decides the duplicate
        // that survives.
        std::stable_sort(record->sortedCategories.begin(), record->sortedCategories.end(),
                         [](const CategoryConfig& a, const CategoryConfig& b) {
                             return Depth(a.category) > Depth(b.category);
                         });
        // The keys view strings inside `sortedCategories`, so they must not be used after the
        // erase below moves entries. Testing for exactly 2 reports a name once even if it occurs
        // three times.
        std::map<std::string_view, int> occurrences;
        std::vector<std::string> duplicates;  // in sorted order of their first entry
        for (const CategoryConfig& entry : record->sortedCategories)
            if (++occurrences[entry.category] == 2) duplicates.push_back(entry.category);
        if (!duplicates.empty()) {
            Log(
                [&] {
                    std::string text = "Output config '" + FullTypeName(typeid(*config)) +
                                       "' contains duplicate categories:\n";
                    for (const std::string& name : duplicates) text += name + "\n";
                    return text +
                           "First found category will be used and duplicates will be removed. Remove "
                           "duplicates "
                           "from config to get rid of this warning.";
                },
                DefaultPriority, Severity::Warning);
            // insert() reports false for a name seen before, which marks the entry for removal.
            // The set is captured by reference so that copies of the predicate share it.
            std::set<std::string> kept;
            std::erase_if(record->sortedCategories,
                          [&](const CategoryConfig& entry) { return !kept.insert(entry.category).second; });
        }
        // Runs after the removal because `sortedNames[i]` must describe `sortedCategories[i]`.
        for (const CategoryConfig& entry : record->sortedCategories)
            record->sortedNames.emplace_back(InternCategory(entry.category), Depth(entry.category));
    }
    return record;
}

// The first record in list order that disables the built-in output becomes the default. Callers
// run this before Publish, which takes the list away from them.
void Logger::UpdateDefaultConfiguration(const Records& records) {
    auto disabling = std::find_if(records.begin(), records.end(),
                                  [](const auto& record) { return record->config->DisableBuiltInOutput(); });
    // Every record stays alive in the published lists, so the plain pointer never dangles.
    defaultOutputConfiguration_.store(
        disabling != records.end() ? disabling->get() : builtInOutputConfiguration_.get(),
        std::memory_order_release);
}

// The mask is the union over records with an output: one accepting Info and another accepting
// Error let both through, while Warning stops at the mask. Old lists are kept because a reader may
// still be walking one.
void Logger::Publish(Records records) {
    Severity accepted = Severity::None;
    for (const auto& record : records)
        if (record->output) accepted = accepted | record->typeFilter;
    // The list first: a thread that sees the wider mask must find the record that widened it.
    publishedLists_.push_back(std::make_unique<const Records>(std::move(records)));
    outputConfigurations_.store(publishedLists_.back().get(), std::memory_order_release);
    acceptedSeverities_.store(accepted, std::memory_order_release);
    if (acceptedMirror_)
        acceptedMirror_->store(static_cast<std::uint32_t>(accepted), std::memory_order_release);
}

void Logger::AddConfig(std::shared_ptr<ILoggerOutputConfig> config) {
    if (!config) return;
    std::lock_guard lock(changeMutex_);
    // Relaxed is enough, as the mutex already orders the threads that change the list.
    Records records = *outputConfigurations_.load(std::memory_order_relaxed);
    std::shared_ptr<const OutputConfiguration> record = ProcessConfig(config, records);
    if (!record) return;
    // Does nothing when an earlier configuration has already displaced the built-in record.
    if (config->DisableBuiltInOutput()) std::erase(records, builtInOutputConfiguration_);
    records.push_back(std::move(record));
    UpdateDefaultConfiguration(records);
    Publish(std::move(records));
}

void Logger::RemoveConfig(const ILoggerOutputConfig* config) {
    if (!config) return;
    std::lock_guard lock(changeMutex_);
    Records records = *outputConfigurations_.load(std::memory_order_relaxed);
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const auto& record) { return record->config.get() == config; });
    if (found == records.end()) return;
    records.erase(found);
    // `config` is still alive after the erase, because the published list holds its record. The
    // built-in record returns only when the last disabling configuration goes: with two of them,
    // removing the first changes nothing here.
    if (config->DisableBuiltInOutput() &&
        std::none_of(records.begin(), records.end(),
                     [](const auto& record) { return record->config->DisableBuiltInOutput(); }))
        records.push_back(builtInOutputConfiguration_);
    UpdateDefaultConfiguration(records);
    Publish(std::move(records));
}

bool Logger::CanDisplayLog(std::uint32_t priority, Severity severity, CallCategories& categories) const {
    return CanDisplayLog(DefaultOutputConfiguration(), priority, severity, categories);
}

bool Logger::CanDisplayLog(const ILoggerOutputConfig* config, std::uint32_t priority, Severity severity,
                           CallCategories& categories) const {
    const Records& records = *outputConfigurations_.load(std::memory_order_acquire);
    for (const auto& record : records)
        if (record->config.get() == config)
            return CanDisplayLog(record.get(), priority, severity, categories);
    // The cast selects the record overload; a bare nullptr would fit both pointer types. A null
    // record answers true whatever the severity.
    return CanDisplayLog(static_cast<const OutputConfiguration*>(nullptr), priority, severity, categories);
}

bool Logger::CanDisplayLog(const OutputConfiguration* record, std::uint32_t priority, Severity severity,
                           CallCategories& categories) const {
    if (!record) return true;
    if (!Passes(severity, record->typeFilter)) return false;
    // Tested before Get(), so a record without filters never causes a category lookup.
    if (record->sortedCategories.empty() || !AutogenerateCategories()) return true;
    const std::vector<const std::string*>* callCategories = categories.Get();
    if (!callCategories || callCategories->empty()) return true;
    // The call's categories are its prefixes, one per depth, shortest first.
    for (std::size_t i = 0; i < record->sortedNames.size(); ++i) {
        const auto [name, depth] = record->sortedNames[i];
        // The size test guards the index. A call from Holmvane.Privacy.ConsentService.Initialize
        // has four prefixes, so a filter on Holmvane.Privacy, depth 2, is compared with element 1,
        // and a filter of depth 5 is passed over. Comparing addresses suffices because both names
        // are interned.
        if (depth <= callCategories->size() && (*callCategories)[depth - 1] == name) {
            const CategoryConfig& entry = record->sortedCategories[i];
            // The first match is final: a message it rejects is not offered to a shallower filter
            // that might accept it.
            return Passes(severity, entry.logTypeFilter) && priority >= entry.minimumPriority;
        }
    }
    // No filter covers the call, so the record's type filter alone has decided.
    return true;
}

}  // namespace Holmvane::FilteredLogger
