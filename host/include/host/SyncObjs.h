#pragma once
// Scoped holding of the platform's critical sections.

#include "host/Config.h"

namespace host {

// Enters a critical section for one scope and leaves it also when an exception passes.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CRITICAL_SECTION& cs) noexcept : FCS(cs) { EnterCriticalSection(&FCS); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;
    ~CriticalSectionGuard() { LeaveCriticalSection(&FCS); }

private:
    CRITICAL_SECTION& FCS;
};

}  // namespace host
