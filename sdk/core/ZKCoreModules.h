#pragma once
// What this build is made of, written as crash-report keys: one entry per module of the SDK and
// framework with its version ("a.b.c.d/beta"), plus the bundle version, product name and
// application identifier of the running application. Filled on first use, which needs a running
// engine.

#include <map>
#include <string>

namespace ZK {

struct ZKCoreModules {
    static const std::map<std::string, std::string>& Modules();
};

}  // namespace ZK
