// The packages of the command line or of the settings file, loaded at run time.

#include "PackageList.h"

#include "host/Packages.h"


namespace designer {

using namespace host;

const wchar_t* DefaultPackageName() {
#if HOST_FLAVOUR == 30
    return L"Varnelpack3.dll";
#else
    return L"Varnelpack.dll";
#endif
}

TStartOptions ParseStartOptions(const std::vector<String>& args) {
    TStartOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const String& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == L"--package" && more) options.Packages.push_back(args[++i]);
        else if (a == L"--settings" && more) options.SettingsFile = args[++i];
        else if (a == L"--picture" && more) options.Picture = args[++i];
        else if (!a.empty() && a[0] != L'-') options.OpenFile = a;
    }
    return options;
}

std::vector<String> PackagesOfSettings(const String& text) {
    std::vector<String> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == String::npos) end = text.size();
        String line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        const size_t eq = line.find(L'=');
        if (eq == String::npos) continue;
        if (!SameText(Trim(line.substr(0, eq)), L"package")) continue;
        String file = Trim(line.substr(eq + 1));
        if (!file.empty()) out.push_back(file);
    }
    return out;
}

namespace {

// The settings file beside the program.
String DefaultSettingsFile() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    String s(path, n);
    const size_t slash = s.find_last_of(L"\\/");
    return (slash == String::npos ? String() : s.substr(0, slash + 1)) + L"designer.ini";
}

bool ReadTextFile(const String& file, String& text) {
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    ::CloseHandle(h);
    text = FromUtf8(bytes);
    return true;
}

}  // namespace

std::vector<String> PackagesToLoad(const TStartOptions& options) {
    if (!options.Packages.empty()) return options.Packages;
    String text;
    const String settings = options.SettingsFile.empty() ? DefaultSettingsFile() : options.SettingsFile;
    if (ReadTextFile(settings, text)) {
        std::vector<String> named = PackagesOfSettings(text);
        if (!named.empty()) return named;
    }
    return {DefaultPackageName()};
}

std::vector<String> LoadPackages(const std::vector<String>& files) {
    std::vector<String> errors;
    for (const String& f : files) {
        try {
            LoadPackage(f);
        } catch (const Exception& e) {
            errors.push_back(e.Message());
        }
    }
    return errors;
}

}  // namespace designer
