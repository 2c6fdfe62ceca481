#pragma once
// Where random bytes come from: the kernel's CSPRNG, or a source a test injects.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace generator {

// The kernel could not deliver secure random bytes; no password can be made.
class RandomSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Returns the next uniformly random byte.
    virtual std::uint8_t next() = 0;
};

// Bytes from getrandom(2), fetched 64 at a time: enough for a password of the longest length in
// one call, short of an unlikely run of rejected bytes.
class KernelByteSource final : public ByteSource {
public:
    using GetRandom = ssize_t (*)(void* buffer, std::size_t length, unsigned int flags);

    // `get_random` is ::getrandom; tests pass a stand-in that fails or reads short.
    explicit KernelByteSource(GetRandom get_random);
    KernelByteSource();
    KernelByteSource(const KernelByteSource&) = delete;
    KernelByteSource& operator=(const KernelByteSource&) = delete;
    // Wipes the bytes fetched, used or not: they are what a password was drawn with.
    ~KernelByteSource() override;

    std::uint8_t next() override;

private:
    void refill();

    GetRandom m_get_random;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_next = m_buffer.size();
};

}  // namespace generator
