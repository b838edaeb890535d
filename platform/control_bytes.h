#pragma once
// The control bytes that DOS's teletype (console.cpp) and ANSI.SYS
// (ansi_driver.cpp) act on.
#include <cstdint>

namespace lumo {

inline constexpr std::uint8_t kBel = 0x07;
inline constexpr std::uint8_t kBs = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLf = 0x0A;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kEsc = 0x1B;

}  // namespace lumo
