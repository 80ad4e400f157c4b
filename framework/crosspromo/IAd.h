#pragma once
// An ad handle: one showing of one cross-promotion ad. Callers get a new handle from the service
// for every showing; once destroyed (an interstitial, rewarded ad or embedded square also once
// hidden) it refuses further use. Main thread.

#include "engine/Event.h"

namespace Holmvane::CrossPromo {

class IAd {
public:
    virtual ~IAd() = default;

    Tessel::Event<> Shown;
    Tessel::Event<> Hidden;
    Tessel::Event<> ShowFailed;
    Tessel::Event<> Clicked;

    virtual void Show() = 0;
    virtual void Click() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual void Impress() = 0;
};

}  // namespace Holmvane::CrossPromo
