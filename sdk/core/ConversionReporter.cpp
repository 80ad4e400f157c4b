/*
 * Builds the one reporter for the run, replacing and destroying any earlier one.
 */
#include "sdk/core/ConversionReporter.h"

namespace ZK {

ConversionReporter& ConversionReporter::Create(bool midCore) {
    instance_ =
        midCore ? std::make_unique<MidCoreConversionReporter>() : std::make_unique<ConversionReporter>();
    return *instance_;
}

}  // namespace ZK
