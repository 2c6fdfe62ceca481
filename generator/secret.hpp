#pragma once
// Text that must not linger in memory once it is no longer needed: a password. Its bytes are
// wiped with explicit_bzero, a call the compiler may not drop, before its memory is freed.

#include <cstddef>
#include <memory>
#include <string_view>

namespace generator {

class Secret {
public:
    Secret() = default;
    // Copies `text` into memory of its own.
    explicit Secret(std::string_view text);
    // Takes over `other`'s memory; `other` is left empty. Nothing is ever copied, so no second
    // copy of the text is left behind.
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret();

    std::string_view view() const noexcept { return {m_chars.get(), m_size}; }

private:
    void wipe() noexcept;

    std::unique_ptr<char[]> m_chars;
    std::size_t m_size = 0;
};

}  // namespace generator
