// Drawing a password: an ordered selection of different pool characters, every selection
// equally likely; knows nothing of the toolkit.

#include "generator/password.hpp"

#include <string.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "generator/byte_source.hpp"

namespace generator {
namespace {

constexpr int BYTE_VALUES = 256;

static_assert(CHARACTER_POOL.size() == 72);
static_assert(MAX_LENGTH <= static_cast<int>(CHARACTER_POOL.size()));

// Returns an index below `bound` (1 to 256), uniformly. Bytes at or above the largest multiple
// of `bound` are rejected, so every index is reached by exactly the same number of byte values;
// `byte % bound` alone would favour the low indices.
int uniform_below(int bound, ByteSource& source) {
    const int limit = BYTE_VALUES - BYTE_VALUES % bound;
    for (;;) {
        const int byte = source.next();
        if (byte < limit) {
            return byte % bound;
        }
    }
}

}  // namespace

Secret draw_distinct(std::string_view pool, int length, ByteSource& source) {
    if (pool.size() > BYTE_VALUES) {
        throw std::invalid_argument("a pool may hold at most 256 characters");
    }
    if (length < 0 || length > static_cast<int>(pool.size())) {
        throw std::invalid_argument("cannot draw " + std::to_string(length) +
                                    " different characters from a pool of " +
                                    std::to_string(pool.size()));
    }
    const int pool_size = static_cast<int>(pool.size());
    // The working copy, on the stack, holds the drawn characters at its head; it is wiped when
    // the function returns, or throws because the source failed.
    struct WorkingCopy {
        std::array<char, BYTE_VALUES> chars;
        ~WorkingCopy() { explicit_bzero(chars.data(), chars.size()); }
    } drawn;
    std::copy(pool.begin(), pool.end(), drawn.chars.begin());
    for (int i = 0; i < length; ++i) {
        std::swap(drawn.chars[i], drawn.chars[i + uniform_below(pool_size - i, source)]);
    }
    return Secret(std::string_view(drawn.chars.data(), static_cast<std::size_t>(length)));
}

Secret make_password_from(ByteSource& source, int length) {
    if (length < MIN_LENGTH || length > MAX_LENGTH) {
        throw std::invalid_argument("a password must be " + std::to_string(MIN_LENGTH) + " to " +
                                    std::to_string(MAX_LENGTH) + " characters long, not " +
                                    std::to_string(length));
    }
    return draw_distinct(CHARACTER_POOL, length, source);
}

Secret make_password(int length) {
    KernelByteSource kernel;
    return make_password_from(kernel, length);
}

}  // namespace generator
