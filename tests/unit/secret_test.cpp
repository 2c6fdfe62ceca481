// Secrets leave no trace behind: every block this program frees is searched for the password
// just made, and the kernel source's buffer is read back after it is destroyed.

#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/byte_source.hpp"
#include "generator/password.hpp"
#include "generator/secret.hpp"

namespace {

// While set, every freed block is searched for this text before it is freed.
std::string_view g_watched;
int g_unwiped_frees = 0;

void* allocate_or_null(std::size_t size) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate(std::size_t size) {
    if (void* block = allocate_or_null(size)) {
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept {
    if (block != nullptr && !g_watched.empty() &&
        memmem(block, malloc_usable_size(block), g_watched.data(), g_watched.size()) != nullptr) {
        ++g_unwiped_frees;
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
// GoogleTest 1.16 (Debian 13) allocates some blocks with new (std::nothrow) and frees them with
// delete. The nothrow forms come here too: else AddressSanitizer's own would serve those blocks,
// and the free in release() would be a mismatch to it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_or_null(size);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

namespace {

// Gives 0, 1, 2, ... so that every run draws the same password.
class CountingBytes final : public generator::ByteSource {
public:
    std::uint8_t next() override { return m_next++; }

private:
    std::uint8_t m_next = 0;
};

std::string password_from_counting_bytes() {
    CountingBytes bytes;
    return std::string(generator::make_password_from(bytes, generator::MAX_LENGTH).view());
}

// Counts the blocks freed while `run` runs that still hold `text`.
template <typename Run>
int unwiped_frees_of(const std::string& text, Run run) {
    g_unwiped_frees = 0;
    g_watched = text;
    run();
    g_watched = {};
    return g_unwiped_frees;
}

TEST(Secrets, TheWatchSeesAnUnwipedBlock) {
    const std::string text = password_from_counting_bytes();
    EXPECT_EQ(unwiped_frees_of(text,
                               [&] {
                                   char* copy = new char[text.size()];
                                   text.copy(copy, text.size());
                                   delete[] copy;
                               }),
              1);
    EXPECT_EQ(unwiped_frees_of(text, [&] { const std::string copy = text; }), 1);
}

TEST(Secrets, APasswordIsWipedBeforeItIsFreed) {
    const std::string text = password_from_counting_bytes();
    EXPECT_EQ(unwiped_frees_of(text,
                               [&] {
                                   CountingBytes bytes;
                                   auto password =
                                       generator::make_password_from(bytes, generator::MAX_LENGTH);
                                   EXPECT_EQ(password.view(), text);
                               }),
              0);
}

TEST(Secrets, MovingLeavesNoCopyBehind) {
    const std::string text = password_from_counting_bytes();
    EXPECT_EQ(unwiped_frees_of(text,
                               [&] {
                                   generator::Secret first(text);
                                   generator::Secret second(std::move(first));
                                   generator::Secret third(std::string_view("other"));
                                   third = std::move(second);
                                   EXPECT_EQ(third.view(), text);
                                   EXPECT_TRUE(first.view().empty());
                                   EXPECT_TRUE(second.view().empty());
                               }),
              0);
}

constexpr std::uint8_t FILL = 0xa5;

ssize_t fill_bytes(void* buffer, std::size_t length, unsigned int) {
    memset(buffer, FILL, length);
    return static_cast<ssize_t>(length);
}

TEST(Secrets, TheKernelSourceWipesItsBytesWhenDestroyed) {
    alignas(generator::KernelByteSource) unsigned char storage[sizeof(generator::KernelByteSource)];
    auto* source = new (storage) generator::KernelByteSource(fill_bytes);
    ASSERT_EQ(source->next(), FILL);
    const std::vector<std::uint8_t> run(8, FILL);
    const auto holds_run = [&] {
        return memmem(storage, sizeof storage, run.data(), run.size()) != nullptr;
    };
    EXPECT_TRUE(holds_run()) << "the buffer lives inside the object";
    source->~KernelByteSource();
    EXPECT_FALSE(holds_run());
}

}  // namespace
