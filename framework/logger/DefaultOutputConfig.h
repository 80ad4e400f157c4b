#pragma once
// The built-in configuration: every severity, no category filter, to the engine's debug log
// unless another output type is set.

#include "framework/logger/ILoggerOutputConfig.h"
#include "framework/logger/TesselOutput.h"

namespace Holmvane::FilteredLogger {

class DefaultOutputConfig : public ILoggerOutputConfig {
public:
    const std::vector<CategoryConfig>* Categories() const override { return nullptr; }
    Severity TypeFilter() const override { return typeFilter_; }
    OutputType OutputProviderType() const override { return outputProviderType_; }
    void SetOutputProviderType(OutputType type) { outputProviderType_ = std::move(type); }
    bool DisableBuiltInOutput() const override { return false; }

private:
    OutputType outputProviderType_ = OutputType::Of<Output::TesselOutput>();
    Severity typeFilter_ = DefaultTypeFilter;
};

}  // namespace Holmvane::FilteredLogger
