/*
 * Keeps a set of enumeration values in one unsigned integer, so that membership, union, difference
 * and intersection are single bit operations usable in constant expressions. Enumerators reach the
 * integer through Mask, while raw images enter and leave through FromBits and BitsValue.
 */
#pragma once
// A set of enumeration values with the exact bit image of the classic set type:
// bit n stands for ordinal n, stored in the smallest unsigned type that holds Bits.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace host {

template <typename E, unsigned Bits = 32>
class Set {
    static_assert(Bits >= 1 && Bits <= 64, "a set holds at most 64 members");

public:
    using Storage = std::conditional_t<(Bits <= 8), std::uint8_t,
                    std::conditional_t<(Bits <= 16), std::uint16_t,
                    std::conditional_t<(Bits <= 32), std::uint32_t, std::uint64_t>>>;

    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> members) {
        for (E m : members) FBits |= Mask(m);
    }
    // Takes the image as it is: bits that match no enumerator are kept and still count in Empty
    // and ==.
    static constexpr Set FromBits(Storage bits) {
        Set s;
        s.FBits = bits;
        return s;
    }

    constexpr Storage BitsValue() const { return FBits; }
    constexpr bool Contains(E m) const { return (FBits & Mask(m)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }

    constexpr Set operator+(Set o) const { return FromBits(FBits | o.FBits); }
    // Difference, not symmetric: members found only in o have no effect. 0b0111 - 0b0010 gives
    // 0b0101.
    constexpr Set operator-(Set o) const { return FromBits(FBits & ~o.FBits); }
    // Intersection: 0b0110 * 0b0011 gives 0b0010.
    constexpr Set operator*(Set o) const { return FromBits(FBits & o.FBits); }
    constexpr Set operator+(E m) const { return FromBits(FBits | Mask(m)); }
    constexpr Set operator-(E m) const { return FromBits(FBits & ~Mask(m)); }
    constexpr Set& operator+=(Set o) { FBits |= o.FBits; return *this; }
    constexpr Set& operator-=(Set o) { FBits &= ~o.FBits; return *this; }
    constexpr Set& operator+=(E m) { FBits |= Mask(m); return *this; }
    constexpr Set& operator-=(E m) { FBits &= ~Mask(m); return *this; }
    constexpr bool operator==(const Set&) const = default;

private:
    // The ordinal must be below the width of Storage. Shifting Storage(1) rather than a plain int
    // lets 64-bit sets reach ordinals 32 to 63; ordinal 3 gives 0x08.
    static constexpr Storage Mask(E m) {
        return static_cast<Storage>(Storage(1) << static_cast<unsigned>(m));
    }
    Storage FBits = 0;
};

}  // namespace host
