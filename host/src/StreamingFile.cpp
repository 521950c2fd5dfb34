// The bytes of a form file: a binary form told apart from a text form, and the encoding of a
// text form chosen. A byte-order mark says UTF-8; without one the whole text is UTF-8 when it
// decodes as valid UTF-8, else it is the classic designers' 8-bit text in the ANSI code page.
// One decision for the whole text: a file never mixes the two.
#include "StreamingInternal.h"

#include <cstring>

namespace host {

namespace {

constexpr char kSignature[] = "TPF0";  // the first four bytes of a binary form
constexpr size_t kSignatureSize = 4;

bool HasSignatureAt(const std::string& bytes, size_t at) {
    return at <= bytes.size() && bytes.size() - at >= kSignatureSize &&
           std::memcmp(bytes.data() + at, kSignature, kSignatureSize) == 0;
}

Byte At(const std::string& bytes, size_t i) { return static_cast<Byte>(bytes[i]); }

std::uint32_t DwordAt(const std::string& bytes, size_t i) {
    return static_cast<std::uint32_t>(At(bytes, i)) | static_cast<std::uint32_t>(At(bytes, i + 1)) << 8 |
           static_cast<std::uint32_t>(At(bytes, i + 2)) << 16 | static_cast<std::uint32_t>(At(bytes, i + 3)) << 24;
}

// The header of a 16-bit resource, as the classic designers wrap a binary form file: the
// type as FF and an ordinal, the name (FF and an ordinal, or characters up to a NUL), two
// bytes of flags, four of size, then the data.
bool IsBinaryFormIn16BitResource(const std::string& bytes) {
    if (bytes.size() < 3 || At(bytes, 0) != 0xFF) return false;
    size_t p = 3;
    if (p < bytes.size() && At(bytes, p) == 0xFF) {
        p += 3;
    } else {
        while (p < bytes.size() && bytes[p] != '\0') ++p;
        ++p;
    }
    return HasSignatureAt(bytes, p + 6);
}

// A 32-bit resource file: an empty first entry, then entries of data size, header size,
// header and data (each padded to four bytes). Any entry whose data is a binary form counts.
bool IsBinaryFormIn32BitResource(const std::string& bytes) {
    static const char kEmptyEntry[] = "\0\0\0\0\x20\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0";
    constexpr size_t kEmptyEntrySize = sizeof kEmptyEntry - 1;
    if (bytes.size() < 32 || std::memcmp(bytes.data(), kEmptyEntry, kEmptyEntrySize) != 0) return false;
    size_t entry = 32;
    while (bytes.size() - entry >= 8) {
        const std::uint32_t dataSize = DwordAt(bytes, entry);
        const std::uint32_t headerSize = DwordAt(bytes, entry + 4);
        if (headerSize < 8 || headerSize > bytes.size() - entry) return false;
        const size_t data = entry + headerSize;
        if (HasSignatureAt(bytes, data)) return true;
        if (dataSize > bytes.size() - data) return false;
        entry = (data + dataSize + 3) & ~size_t(3);
        if (entry >= bytes.size()) return false;
    }
    return false;
}

}  // namespace

namespace streaming {

void RefuseBinaryForm(bool inResource) {
    throw EReadError(inResource
        ? L"The stream holds a binary form inside a resource (the signature TPF0 after the resource "
          L"header), not a text form; this reader reads text forms only: save the form as text, or "
          L"convert it to text first"
        : L"The stream holds a binary form (it begins with the signature TPF0), not a text form; this "
          L"reader reads text forms only: save the form as text, or convert it to text first");
}

}  // namespace streaming

String FormFileText(const std::string& bytes) {
    if (HasSignatureAt(bytes, 0)) streaming::RefuseBinaryForm(false);
    if (IsBinaryFormIn16BitResource(bytes) || IsBinaryFormIn32BitResource(bytes)) streaming::RefuseBinaryForm(true);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return FromUtf8(bytes.substr(3));
    if (IsValidUtf8(bytes)) return FromUtf8(bytes);
    return FromAnsi(bytes);
}

}  // namespace host
