#pragma once
// Which component packages the designer loads at start, and loading them.
//
// The command line names them (--package FILE, as often as needed); without one, the
// settings file does (designer.ini beside the program, or --settings FILE): one
// "package=FILE" a line, ';' starting a comment. Without either, the package built with
// the designer (Varnelpack.dll) is loaded.

#include "host/SysUtils.h"

#include <vector>

namespace designer {

using host::String;

struct TStartOptions {
    std::vector<String> Packages;
    String SettingsFile;  // read when no --package was given
    String OpenFile;      // a form file to open at start
    String Picture;       // --picture FILE: picture the designer and exit
};

// The package loaded when nothing names one.
const wchar_t* DefaultPackageName();

// Parses the command line (argv without the program name).
TStartOptions ParseStartOptions(const std::vector<String>& args);
// The "package=" lines of a settings text.
std::vector<String> PackagesOfSettings(const String& text);
// The packages to load: those of the command line, else those of the settings file,
// else the default one.
std::vector<String> PackagesToLoad(const TStartOptions& options);

// Loads each package through the host's loader; the messages of those that failed.
std::vector<String> LoadPackages(const std::vector<String>& files);

}  // namespace designer
