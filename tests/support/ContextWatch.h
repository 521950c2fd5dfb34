#pragma once
// Watches device contexts as they go back to the system: a context released (ReleaseDC)
// or a paint ended (EndPaint) while a font, pen or brush other than a stock object is
// still selected into it. A context that goes back so keeps an object of ours alive in
// the system's cache, and the object's deletion later fails or waits.
//
// The host library's own owners check the contexts they give back themselves (counted in
// host::GdiSelectionFaults); the native controls give theirs back without asking us, so
// the watch routes the two calls of the modules it is given (their import tables) through
// itself for its lifetime. One watch at a time, on the thread that paints.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace vtest {

// The module that holds address (a function of a DLL, say), and every loaded module of
// a file name (a process may have two versions of the common controls loaded).
HMODULE ModuleOf(const void* address);
std::vector<HMODULE> ModulesNamed(const wchar_t* fileName);

class ContextReleaseWatch {
public:
    explicit ContextReleaseWatch(const std::vector<HMODULE>& modules);
    ~ContextReleaseWatch();
    ContextReleaseWatch(const ContextReleaseWatch&) = delete;
    ContextReleaseWatch& operator=(const ContextReleaseWatch&) = delete;

    // Contexts that went back with a foreign object in them, and how many went back.
    int Faults() const { return FFaults; }
    int Releases() const { return FReleases; }
    // One line per kind of fault: the call, the object's kind, the module that called.
    std::string Report() const;

    // Called by the routed functions.
    void Released(HDC dc, const char* call, const void* caller);

private:
    struct Patch {
        void** Slot;
        void* Original;
    };
    void Route(HMODULE module, void* original, void* replacement);

    std::vector<Patch> FPatches;
    std::map<std::string, int> FKinds;
    int FFaults = 0;
    int FReleases = 0;
};

}  // namespace vtest
