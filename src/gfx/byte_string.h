#pragma once
// A length-prefixed byte string of fixed capacity, stored in capacity + 1 bytes as the
// program's files hold it: one length byte, then the bytes, in the program's code.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace gfx {

template <std::size_t Capacity>
struct ByteString {
  static_assert(Capacity >= 1 && Capacity <= 255);
  static constexpr std::size_t kCapacity = Capacity;

  std::uint8_t length = 0;
  std::array<std::uint8_t, Capacity> bytes{};

  constexpr ByteString() = default;
  constexpr ByteString(std::span<const std::uint8_t> text) { Assign(text); }

  // Keeps at most Capacity bytes, as an assignment to a shorter string variable does.
  constexpr void Assign(std::span<const std::uint8_t> text) {
    length = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
    std::copy_n(text.begin(), length, bytes.begin());
    std::fill(bytes.begin() + length, bytes.end(), std::uint8_t{0});
  }
  template <std::size_t Other>
  constexpr void Assign(const ByteString<Other>& other) {
    Assign(other.view());
  }
  // Appends what fits.
  constexpr void Append(std::span<const std::uint8_t> text) {
    std::size_t room = Capacity - size();
    std::size_t n = std::min(room, text.size());
    std::copy_n(text.begin(), n, bytes.begin() + size());
    length = static_cast<std::uint8_t>(size() + n);
  }
  constexpr bool PushBack(std::uint8_t code) {
    if (size() >= Capacity) return false;
    bytes[size()] = code;
    ++length;
    return true;
  }

  // The stored length, never more than the capacity: a damaged length byte read from
  // a file cannot make a reader run past the string.
  constexpr std::size_t size() const { return std::min<std::size_t>(length, Capacity); }
  constexpr bool empty() const { return size() == 0; }
  constexpr std::span<const std::uint8_t> view() const { return {bytes.data(), size()}; }
  constexpr std::uint8_t operator[](std::size_t i) const { return bytes[i]; }

  template <std::size_t Other>
  constexpr bool operator==(const ByteString<Other>& other) const {
    return std::ranges::equal(view(), other.view());
  }
};

static_assert(sizeof(ByteString<130>) == 131);
static_assert(sizeof(ByteString<160>) == 161);

// The bytes of an ASCII literal, for the fixed ASCII texts ("Enter", "TITLE6.FIG").
inline std::span<const std::uint8_t> AsciiBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace gfx
