// The watch on device contexts going back to the system (ContextWatch.h): the import
// table entries of ReleaseDC and EndPaint in the watched modules point at the functions
// below while the watch lives.
#include "ContextWatch.h"

#include <tlhelp32.h>

#if !defined(__GNUC__)
#  include <intrin.h>
#endif

namespace vtest {

namespace {

ContextReleaseWatch* gWatch = nullptr;

using ReleaseDCProc = int(WINAPI*)(HWND, HDC);
using EndPaintProc = BOOL(WINAPI*)(HWND, const PAINTSTRUCT*);
ReleaseDCProc gReleaseDC = nullptr;
EndPaintProc gEndPaint = nullptr;

// The caller's return address: the module that gave the context back.
#if defined(__GNUC__)
#  define VT_CALLER() __builtin_return_address(0)
#else
#  define VT_CALLER() _ReturnAddress()
#endif

int WINAPI WatchedReleaseDC(HWND window, HDC dc) {
    if (gWatch) gWatch->Released(dc, "ReleaseDC", VT_CALLER());
    return gReleaseDC(window, dc);
}

BOOL WINAPI WatchedEndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (gWatch && paint) gWatch->Released(paint->hdc, "EndPaint", VT_CALLER());
    return gEndPaint(window, paint);
}

bool IsStockObject(HGDIOBJ object) {
    for (int i = WHITE_BRUSH; i <= DC_PEN; ++i)
        if (::GetStockObject(i) == object) return true;
    return false;
}

std::string ModuleName(const void* address) {
    wchar_t path[MAX_PATH] = L"?";
    if (HMODULE module = ModuleOf(address)) ::GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    std::string out;
    for (; *name; ++name) out += static_cast<char>(*name < 128 ? *name : '?');
    return out;
}

void* ProcAddress(const wchar_t* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(module), name));
}

}  // namespace

HMODULE ModuleOf(const void* address) {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(address), &module);
    return module;
}

std::vector<HMODULE> ModulesNamed(const wchar_t* fileName) {
    std::vector<HMODULE> modules;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return modules;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Module32FirstW(snapshot, &entry); more; more = ::Module32NextW(snapshot, &entry))
        if (::lstrcmpiW(entry.szModule, fileName) == 0) modules.push_back(entry.hModule);
    ::CloseHandle(snapshot);
    return modules;
}

ContextReleaseWatch::ContextReleaseWatch(const std::vector<HMODULE>& modules) {
    void* releaseDC = ProcAddress(L"user32.dll", "ReleaseDC");
    void* endPaint = ProcAddress(L"user32.dll", "EndPaint");
    gReleaseDC = reinterpret_cast<ReleaseDCProc>(releaseDC);
    gEndPaint = reinterpret_cast<EndPaintProc>(endPaint);
    gWatch = this;
    for (HMODULE module : modules) {
        if (!module) continue;
        Route(module, releaseDC, reinterpret_cast<void*>(&WatchedReleaseDC));
        Route(module, endPaint, reinterpret_cast<void*>(&WatchedEndPaint));
    }
}

ContextReleaseWatch::~ContextReleaseWatch() {
    for (const Patch& patch : FPatches) {
        DWORD old = 0;
        ::VirtualProtect(patch.Slot, sizeof(void*), PAGE_READWRITE, &old);
        *patch.Slot = patch.Original;
        ::VirtualProtect(patch.Slot, sizeof(void*), old, &old);
    }
    gWatch = nullptr;
}

// Every import table entry of module that holds original (the loader wrote the function's
// address there) gets replacement instead.
void ContextReleaseWatch::Route(HMODULE module, void* original, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        for (auto* t = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); t->u1.Function; ++t) {
            void** slot = reinterpret_cast<void**>(&t->u1.Function);
            if (*slot != original) continue;
            DWORD old = 0;
            ::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
            *slot = replacement;
            ::VirtualProtect(slot, sizeof(void*), old, &old);
            FPatches.push_back({slot, original});
        }
    }
}

void ContextReleaseWatch::Released(HDC dc, const char* call, const void* caller) {
    ++FReleases;
    struct Kind {
        UINT Type;
        const char* Name;
    } const kinds[] = {{OBJ_FONT, "font"}, {OBJ_PEN, "pen"}, {OBJ_BRUSH, "brush"}};
    bool foreign = false;
    for (const Kind& kind : kinds) {
        const HGDIOBJ object = ::GetCurrentObject(dc, kind.Type);
        if (!object || IsStockObject(object)) continue;
        foreign = true;
        ++FKinds[std::string(call) + " with a " + kind.Name + " selected, from " + ModuleName(caller)];
    }
    FFaults += foreign;
}

std::string ContextReleaseWatch::Report() const {
    std::string out;
    for (const auto& [kind, count] : FKinds) out += std::to_string(count) + " x " + kind + "\n";
    return out;
}

}  // namespace vtest
