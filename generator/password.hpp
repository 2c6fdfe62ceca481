#pragma once
// Password composition. Knows nothing of any window toolkit: it needs only the C++ standard
// library and the kernel's random source.

#include <string_view>

#include "generator/secret.hpp"

namespace generator {

// The letters without w and W, the ten digits and twelve punctuation marks: 72 different
// printable characters, group by group in this order.
constexpr std::string_view CHARACTER_POOL =
    "abcdefghijklmnopqrstuvxyz"
    "ABCDEFGHIJKLMNOPQRSTUVXYZ"
    "0123456789"
    "[]{}()*/,.@$";

constexpr int MIN_LENGTH = 6;
constexpr int MAX_LENGTH = 26;

class ByteSource;

// Returns `length` different characters of CHARACTER_POOL in the order drawn, every ordered
// selection equally likely, from the kernel's random source. Throws std::invalid_argument for a
// length outside MIN_LENGTH to MAX_LENGTH and RandomSourceError when the kernel cannot deliver;
// it never returns a shorter or weaker password.
Secret make_password(int length);

// The same, drawing from `source`.
Secret make_password_from(ByteSource& source, int length);

// Draws `length` different positions of `pool` as a partial Fisher-Yates shuffle and returns
// their characters in the order drawn. Every ordered selection is exactly equally likely when
// `source` gives uniform bytes. `pool` may hold at most 256 characters.
Secret draw_distinct(std::string_view pool, int length, ByteSource& source);

}  // namespace generator
