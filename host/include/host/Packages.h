#pragma once
// The component palette and run-time packages.
//
// A package is a DLL that exports `extern "C" void Register()`; LoadPackage loads it and
// calls Register, which puts the package's classes on palette pages with
// RegisterComponents. The palette picture of a class is the bitmap resource named after
// the class in upper case ("TVARNELVIEW") in the module that registered it; the package's
// one-line description is its RCDATA resource "DESCRIPTION" (UTF-16 text).

#include "host/TypInfo.h"

#include <optional>
#include <vector>

namespace host {

class TBitmap;

struct TPaletteEntry {
    String Page;
    const TClassInfo* Class = nullptr;
    HMODULE Module = nullptr;  // the module that registered the class
};

// Puts the classes on the named palette page, after those already there, and makes them
// known to the form reader (RegisterClass). A class already on the palette moves to page.
HOST_API void RegisterComponents(const String& page, std::initializer_list<const TClassInfo*> classes);
// Pages in the order they were first used.
HOST_API std::vector<String> PalettePages();
// The classes of a page (ignoring case) in the order they were registered.
HOST_API std::vector<TPaletteEntry> PaletteEntries(const String& page);
HOST_API std::optional<TPaletteEntry> FindPaletteEntry(const String& className);

// The resource name of a class's palette picture: its name in upper case.
HOST_API String PalettePictureName(const TPaletteEntry& entry);
HOST_API bool HasPalettePicture(const TPaletteEntry& entry);
// Loads the palette picture; raises EResNotFound when the module has none.
HOST_API void LoadPalettePicture(const TPaletteEntry& entry, TBitmap& bitmap);

struct TPackageInfo {
    String FileName;
    HMODULE Handle = nullptr;
    String Description;
};

// Loads a package and registers its classes. A missing file or a DLL that is no package
// (it exports no Register) raises EPackageError; so does a Register that fails, after the
// package is unloaded again. Loading a loaded package again returns its handle.
HOST_API HMODULE LoadPackage(const String& fileName);
// Takes the package's classes off the palette and out of the class registry and unloads
// it. Components of its classes must have been destroyed before. EPackageError when the
// handle is no loaded package.
HOST_API void UnloadPackage(HMODULE module);
HOST_API std::vector<TPackageInfo> LoadedPackages();
// The "DESCRIPTION" resource of a module; empty when it has none.
HOST_API String GetPackageDescription(HMODULE module);

}  // namespace host
