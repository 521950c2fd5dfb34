/*
 * Loads and unloads package modules and keeps the component palette that they fill. LoadPackage
 * runs the module's exported Register, which comes back through RegisterComponents;
 * RegisteringModule tells that call whose classes they are. The palette refers to class info by
 * pointer into the module that holds it, so both UnloadPackage and a failed Register take the
 * classes out through ForgetClassesOf before they let the module go.
 */
#include "host/Packages.h"

#include "host/Graphics.h"
#include "Compiler.h"

#include <algorithm>

namespace host {

namespace {

// Pages keep the order and the spelling of their first registration. They are not removed with
// their classes; PalettePages leaves out the empty ones.
struct TPalette {
    std::vector<String> Pages;
    std::vector<TPaletteEntry> Entries;  // in registration order
};

// Built on first use, so a registration made during static initialisation already finds it.
TPalette& Palette() {
    static TPalette palette;
    return palette;
}

std::vector<TPackageInfo>& Packages() {
    static std::vector<TPackageInfo> packages;
    return packages;
}

// The package whose Register is running; its classes come from it.
HMODULE RegisteringModule = nullptr;

HMODULE ModuleOfAddress(const void* address) {
    HMODULE module = nullptr;
    // With these flags the second argument is an address inside a module, not a name, and the
    // reference count stays as it was: the handle is borrowed and must not be freed.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module))
        return nullptr;
    return module;
}

String SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    // FormatMessageW allocates the buffer itself and stores its address in text, hence the cast
    // and the LocalFree below. A code the system has no text for gives "error" and the number.
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    String s = n && text ? String(text, n) : Format(L"error %u", {static_cast<unsigned>(code)});
    if (text) ::LocalFree(text);
    return Trim(s);
}

// Takes every class that lives in module off the palette and out of the registry.
void ForgetClassesOf(HMODULE module) {
    auto& entries = Palette().Entries;
    // The two tests differ when a package registers a class that lives in another module: its
    // entry goes with the package, but the class stays registered below, where only its address
    // counts.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const TPaletteEntry& e) { return e.Module == module || ModuleOfAddress(e.Class) == module; }),
                  entries.end());
    for (const TClassInfo* info : RegisteredClasses())
        if (ModuleOfAddress(info) == module) UnregisterClass(*info);
}

}  // namespace

// ---- palette ------------------------------------------------------------------------------------

// Not inlined, so the return address lies in the module that calls it.
HOST_NOINLINE void RegisterComponents(const String& page, std::initializer_list<const TClassInfo*> classes) {
    HMODULE module = RegisteringModule ? RegisteringModule : ModuleOfAddress(HOST_RETURN_ADDRESS());
    TPalette& palette = Palette();
    for (const TClassInfo* info : classes) {
        if (!info) continue;
        RegisterClass(*info);
        auto& entries = palette.Entries;
        // A class registered again moves to the end under the new page, so it has one entry at
        // most.
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const TPaletteEntry& e) { return e.Class == info; }),
                      entries.end());
        entries.push_back(TPaletteEntry{page, info, module});
    }
    if (std::none_of(palette.Pages.begin(), palette.Pages.end(), [&](const String& p) { return SameText(p, page); }))
        palette.Pages.push_back(page);
}

std::vector<String> PalettePages() {
    // Pages whose classes have all gone (an unloaded package) are not listed.
    std::vector<String> pages;
    for (const String& p : Palette().Pages)
        if (!PaletteEntries(p).empty()) pages.push_back(p);
    return pages;
}

std::vector<TPaletteEntry> PaletteEntries(const String& page) {
    std::vector<TPaletteEntry> out;
    for (const TPaletteEntry& e : Palette().Entries)
        if (SameText(e.Page, page)) out.push_back(e);
    return out;
}

std::optional<TPaletteEntry> FindPaletteEntry(const String& className) {
    for (const TPaletteEntry& e : Palette().Entries)
        if (SameText(e.Class->Name(), className)) return e;
    return std::nullopt;
}

String PalettePictureName(const TPaletteEntry& entry) { return entry.Class ? UpperCase(entry.Class->Name()) : String(); }

bool HasPalettePicture(const TPaletteEntry& entry) {
    return entry.Module && ::FindResourceW(entry.Module, PalettePictureName(entry).c_str(), MAKEINTRESOURCEW(2)) != nullptr;
}

void LoadPalettePicture(const TPaletteEntry& entry, TBitmap& bitmap) {
    bitmap.LoadFromResourceName(entry.Module, PalettePictureName(entry));
}

// ---- packages -------------------------------------------------------------------------------------

String GetPackageDescription(HMODULE module) {
    // The text ends at the first NUL or at the end of the resource. The size is in bytes: 24 bytes
    // hold 12 characters of two bytes each.
    HRSRC res = ::FindResourceW(module, L"DESCRIPTION", MAKEINTRESOURCEW(10));  // RCDATA
    if (!res) return String();
    HGLOBAL data = ::LoadResource(module, res);
    const void* p = data ? ::LockResource(data) : nullptr;
    DWORD size = ::SizeofResource(module, res);
    if (!p) return String();
    String s(static_cast<const wchar_t*>(p), size / sizeof(wchar_t));
    s.erase(std::find(s.begin(), s.end(), L'\0'), s.end());
    return s;
}

HMODULE LoadPackage(const String& fileName) {
    HMODULE module = ::LoadLibraryW(fileName.c_str());
    if (!module)
        throw EPackageError(Format(L"Cannot load package '%s': %s", {fileName, SystemMessage(::GetLastError())}));
    auto& packages = Packages();
    // The platform returns the same handle for a module it has already loaded, so Register does
    // not run twice.
    if (std::any_of(packages.begin(), packages.end(), [&](const TPackageInfo& p) { return p.Handle == module; })) {
        ::FreeLibrary(module);  // loaded before: keep one reference
        return module;
    }
    using TRegisterProc = void (*)();
    auto reg = reinterpret_cast<TRegisterProc>(reinterpret_cast<void*>(::GetProcAddress(module, "Register")));
    if (!reg) {
        ::FreeLibrary(module);
        throw EPackageError(Format(L"'%s' is no package: it has no Register procedure", {fileName}));
    }
    RegisteringModule = module;
    try {
        reg();
    } catch (...) {
        RegisteringModule = nullptr;
        // Register may have added some classes before it threw. They go first, while their
        // addresses still belong to the module.
        ForgetClassesOf(module);
        ::FreeLibrary(module);
        throw;
    }
    RegisteringModule = nullptr;
    // Listed only after Register succeeded, so UnloadPackage refuses a module whose registration
    // failed.
    packages.push_back(TPackageInfo{fileName, module, GetPackageDescription(module)});
    return module;
}

void UnloadPackage(HMODULE module) {
    auto& packages = Packages();
    auto it = std::find_if(packages.begin(), packages.end(), [&](const TPackageInfo& p) { return p.Handle == module; });
    if (it == packages.end()) throw EPackageError(L"Not a loaded package");
    packages.erase(it);
    // Must come before FreeLibrary: once the module is unmapped, ModuleOfAddress no longer finds
    // it and the palette would keep dangling pointers.
    ForgetClassesOf(module);
    ::FreeLibrary(module);
}

std::vector<TPackageInfo> LoadedPackages() { return Packages(); }

}  // namespace host
