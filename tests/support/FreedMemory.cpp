#include "FreedMemory.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vtest {

void FreedMemoryTrap::Spring() {
    // Largest first, so a freed block is taken whole where a request fits it, and the
    // small requests then fill what the large ones left. Small sizes come in several
    // blocks each: the heap keeps its small free blocks in lists per size.
    std::vector<std::size_t> sizes;
    for (std::size_t size = 64 * 1024; size > 1024; size -= size / 16) sizes.push_back(size);
    for (std::size_t size = 1024; size >= 8; size -= 8) sizes.push_back(size);
    // Both heaps: the C runtime's (the library's objects) and the process heap (where the
    // platform's controls keep their state).
    const HANDLE process = ::GetProcessHeap();
    for (std::size_t size : sizes) {
        const int copies = size <= 1024 ? 12 : 2;
        for (int i = 0; i < copies; ++i) {
            if (auto* bytes = static_cast<unsigned char*>(std::malloc(size))) {
                std::memset(bytes, Pattern, size);
                FBlocks.push_back(Block{bytes, size, false});
            }
            if (auto* bytes = static_cast<unsigned char*>(::HeapAlloc(process, 0, size))) {
                std::memset(bytes, Pattern, size);
                FBlocks.push_back(Block{bytes, size, true});
            }
        }
    }
}

::testing::AssertionResult FreedMemoryTrap::Untouched() const {
    for (const Block& b : FBlocks) {
        for (std::size_t i = 0; i < b.Size; ++i) {
            if (b.Bytes[i] == Pattern) continue;
            std::ostringstream out;
            out << "freed memory was written to: byte " << i << " of a block of " << b.Size << " bytes holds 0x"
                << std::hex << static_cast<unsigned>(b.Bytes[i]);
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

void FreedMemoryTrap::Release() {
    for (const Block& b : FBlocks) {
        if (b.ProcessHeap) ::HeapFree(::GetProcessHeap(), 0, b.Bytes);
        else std::free(b.Bytes);
    }
    FBlocks.clear();
}

}  // namespace vtest
