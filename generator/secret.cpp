// Text that wipes its memory before freeing it, and leaves nothing behind when moved.

#include "generator/secret.hpp"

#include <string.h>

#include <algorithm>
#include <utility>

namespace generator {

Secret::Secret(std::string_view text)
    : m_chars(std::make_unique_for_overwrite<char[]>(text.size())), m_size(text.size()) {
    std::copy(text.begin(), text.end(), m_chars.get());
}

Secret::Secret(Secret&& other) noexcept
    : m_chars(std::move(other.m_chars)), m_size(std::exchange(other.m_size, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        wipe();
        m_chars = std::move(other.m_chars);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

Secret::~Secret() {
    wipe();
}

void Secret::wipe() noexcept {
    if (m_chars) {
        explicit_bzero(m_chars.get(), m_size);
    }
}

}  // namespace generator
