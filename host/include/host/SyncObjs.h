#pragma once
// The platform's critical sections: owned for their lifetime, and held for a scope.

#include "host/Config.h"

namespace host {

// A critical section made with the object and deleted with it.
class CriticalSection {
public:
    CriticalSection() noexcept { InitializeCriticalSection(&FCS); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    ~CriticalSection() { DeleteCriticalSection(&FCS); }
    CRITICAL_SECTION& Get() noexcept { return FCS; }

private:
    CRITICAL_SECTION FCS;
};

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
