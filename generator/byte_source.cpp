// Random bytes from the kernel's getrandom(2), or from a function a test gives in its place;
// knows nothing of the toolkit.

#include "generator/byte_source.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace generator {

KernelByteSource::KernelByteSource(GetRandom get_random) : m_get_random(get_random) {}

KernelByteSource::KernelByteSource() : KernelByteSource(::getrandom) {}

KernelByteSource::~KernelByteSource() {
    explicit_bzero(m_buffer.data(), m_buffer.size());
}

std::uint8_t KernelByteSource::next() {
    if (m_next == m_buffer.size()) {
        refill();
    }
    return m_buffer[m_next++];
}

// Fills the whole buffer, retrying after signals and short reads. Flags 0 means the call
// blocks until the kernel's pool is initialised instead of returning weak bytes.
void KernelByteSource::refill() {
    std::size_t filled = 0;
    while (filled < m_buffer.size()) {
        const ssize_t got = m_get_random(m_buffer.data() + filled, m_buffer.size() - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw RandomSourceError(std::string("the kernel's secure random source failed: ") +
                                    std::strerror(errno));
        }
        if (got == 0) {
            throw RandomSourceError("the kernel's secure random source delivered nothing");
        }
        filled += static_cast<std::size_t>(got);
    }
    m_next = 0;
}

}  // namespace generator
