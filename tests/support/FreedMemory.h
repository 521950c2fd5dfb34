#pragma once
// A trap for code that goes on using an object after it was deleted. Right after the
// delete, Spring() takes the memory the heaps just got back (blocks of every size, from the
// heap the library allocates from and from the process heap, where the platform's own
// controls keep their state) and fills it with a pattern. A later read of the
// dead object then finds the pattern (a pointer into nowhere, a count of millions, a
// vtable that is no vtable: the process crashes or misbehaves at once), and a later write
// into it changes the pattern, which Untouched() reports. Without the trap the old
// contents stay in place and such faults go unseen.
//
//   FreedMemoryTrap trap;
//   view->OnChange = [&](...) { delete view; trap.Spring(); };
//   ... the message returns ...
//   EXPECT_TRUE(trap.Untouched());

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace vtest {

class FreedMemoryTrap {
public:
    FreedMemoryTrap() = default;
    FreedMemoryTrap(const FreedMemoryTrap&) = delete;
    FreedMemoryTrap& operator=(const FreedMemoryTrap&) = delete;
    ~FreedMemoryTrap() { Release(); }

    // Takes free memory in blocks of every size up to 64 KiB, largest first, and fills it.
    void Spring();
    bool Sprung() const { return !FBlocks.empty(); }
    // No byte of the taken blocks changed since Spring.
    ::testing::AssertionResult Untouched() const;
    // Gives the blocks back (at the latest when the trap goes).
    void Release();

    static constexpr unsigned char Pattern = 0xE5;

private:
    struct Block {
        unsigned char* Bytes;
        std::size_t Size;
        bool ProcessHeap;
    };
    std::vector<Block> FBlocks;
};

}  // namespace vtest
