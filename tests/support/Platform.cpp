// The platform the suites run on, and the one table of the behaviours a platform shows of
// its own (see Platform.h).
#include "Platform.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace vtest {

namespace {

struct TBehaviourRow {
    TPlatformBehaviour Behaviour;
    const char* Name;
    // The platform's answer, in the order of TPlatform: Windows, Wine 8, Wine 10, other Wine.
    bool Shows[4];
};

// Windows follows its documentation in each row (docs/architecture.md says which).
constexpr TBehaviourRow kBehaviours[] = {
    {TPlatformBehaviour::EditKeepsFormattingRectForWideText, "the edit keeps its formatting rectangle for wide text",
     {false, false, true, false}},
    {TPlatformBehaviour::EditPlacesCompositionWindow, "the edit places the composition window itself",
     {false, false, true, false}},
    {TPlatformBehaviour::TreeItemStageRectLacksLastRow, "the tree view's item-stage rectangle lacks the last row",
     {false, true, true, true}},
};

TPlatform DetectPlatform() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    using VersionProc = const char*(__cdecl*)();
    // Through void*: the export's true type is not GetProcAddress's.
    FARPROC proc = ntdll ? ::GetProcAddress(ntdll, "wine_get_version") : nullptr;
    auto version = reinterpret_cast<VersionProc>(reinterpret_cast<void*>(proc));
    if (!version) return TPlatform::Windows;
    const char* v = version();
    if (std::strncmp(v, "8.", 2) == 0) return TPlatform::Wine8;
    if (std::strncmp(v, "10.", 3) == 0) return TPlatform::Wine10;
    return TPlatform::OtherWine;
}

}  // namespace

TPlatform CurrentPlatform() {
    static const TPlatform platform = DetectPlatform();
    return platform;
}

std::string PlatformName(TPlatform Platform) {
    switch (Platform) {
    case TPlatform::Windows: return "Windows";
    case TPlatform::Wine8: return "Wine 8";
    case TPlatform::Wine10: return "Wine 10";
    case TPlatform::OtherWine: return "another Wine";
    }
    return "?";
}

bool PlatformShows(TPlatformBehaviour Behaviour) {
    // Told once a process (a test): the run counts the tests that rely on each answer.
    static bool told[std::size(kBehaviours)] = {};
    for (std::size_t i = 0; i < std::size(kBehaviours); ++i) {
        const TBehaviourRow& row = kBehaviours[i];
        if (row.Behaviour != Behaviour) continue;
        const bool shows = row.Shows[static_cast<int>(CurrentPlatform())];
        if (shows && !told[i]) {
            told[i] = true;
            std::printf("[ PLATFORM ] %s: %s\n", PlatformName(CurrentPlatform()).c_str(), row.Name);
            std::fflush(stdout);
        }
        return shows;
    }
    return false;
}

}  // namespace vtest
