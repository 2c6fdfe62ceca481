// Password composition: exactness of the drawing against every possible byte input, the shape
// of real passwords, statistics on the kernel's source, and the error paths.

#include <gtest/gtest.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "generator/byte_source.hpp"
#include "generator/password.hpp"

namespace {

using generator::ByteSource;
using generator::CHARACTER_POOL;
using generator::KernelByteSource;

// A password from the kernel's source, as text the test can keep.
std::string make_password(int length) {
    return std::string(generator::make_password(length).view());
}

// Plays back a fixed byte sequence. Past its end it gives zeros, which every draw accepts, and
// marks itself overrun: that draw needed more bytes than the sequence holds and is not counted.
class ScriptedBytes final : public ByteSource {
public:
    explicit ScriptedBytes(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    std::uint8_t next() override {
        if (m_next == m_bytes.size()) {
            m_overrun = true;
            return 0;
        }
        return m_bytes[m_next++];
    }
    bool overrun() const { return m_overrun; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_next = 0;
    bool m_overrun = false;
};

using Draw = std::function<std::string(std::string_view pool, int length, ByteSource&)>;

// Runs `draw` on every byte sequence of `sequence_length` bytes and counts how many sequences
// end in each ordered selection. A sequence one byte longer than the password covers every draw
// with up to one rejected byte; each finished draw is counted once per sequence, so an exact
// draw gives every selection the same count.
std::vector<long> tally_every_input(const Draw& draw, std::string_view pool, int length,
                                    int sequence_length) {
    std::array<int, 256> position{};
    for (std::size_t i = 0; i < pool.size(); ++i) {
        position[static_cast<unsigned char>(pool[i])] = static_cast<int>(i);
    }
    long selections = 1;
    for (int i = 0; i < length; ++i) {
        selections *= static_cast<long>(pool.size());
    }
    std::vector<long> counts(selections, 0);
    std::vector<std::uint8_t> bytes(sequence_length, 0);
    for (;;) {
        ScriptedBytes source(bytes);
        long key = 0;
        for (char c : draw(pool, length, source)) {
            key = key * static_cast<long>(pool.size()) + position[static_cast<unsigned char>(c)];
        }
        if (!source.overrun()) {
            ++counts[key];
        }
        int digit = 0;
        while (digit < sequence_length && ++bytes[digit] == 0) {
            ++digit;
        }
        if (digit == sequence_length) {
            return counts;
        }
    }
}

// Counts of the ordered selections that can happen (all characters different), for comparison.
std::vector<long> reachable(const std::vector<long>& counts, std::string_view pool, int length) {
    std::vector<long> kept;
    for (std::size_t key = 0; key < counts.size(); ++key) {
        std::set<std::size_t> seen;
        std::size_t rest = key;
        for (int i = 0; i < length; ++i) {
            seen.insert(rest % pool.size());
            rest /= pool.size();
        }
        if (seen.size() == static_cast<std::size_t>(length)) {
            kept.push_back(counts[key]);
        } else {
            EXPECT_EQ(counts[key], 0) << "a selection with a repeated character was drawn";
        }
    }
    return kept;
}

std::string draw_exact(std::string_view pool, int length, ByteSource& source) {
    return std::string(generator::draw_distinct(pool, length, source).view());
}

// The classic biased draw: a partial shuffle indexed by `byte % bound`.
std::string draw_modulo(std::string_view pool, int length, ByteSource& source) {
    std::string drawn(pool);
    for (int i = 0; i < length; ++i) {
        const auto bound = static_cast<int>(pool.size()) - i;
        std::swap(drawn[i], drawn[i + source.next() % bound]);
    }
    drawn.resize(length);
    return drawn;
}

struct ExactCase {
    std::string_view pool;
    int length;
};

void PrintTo(const ExactCase& draw, std::ostream* out) {
    *out << draw.length << " of \"" << draw.pool << '"';
}

class EveryInput : public testing::TestWithParam<ExactCase> {};

TEST_P(EveryInput, GivesEveryOrderedSelectionTheSameWeight) {
    const auto [pool, length] = GetParam();
    const auto counts =
        reachable(tally_every_input(draw_exact, pool, length, length + 1), pool, length);
    long expected_selections = 1;
    for (int i = 0; i < length; ++i) {
        expected_selections *= static_cast<long>(pool.size()) - i;
    }
    ASSERT_EQ(static_cast<long>(counts.size()), expected_selections);
    const auto [least, most] = std::minmax_element(counts.begin(), counts.end());
    EXPECT_GT(*least, 0);
    EXPECT_EQ(*least, *most);
}

TEST_P(EveryInput, CatchesTheModuloBias) {
    const auto [pool, length] = GetParam();
    const auto counts =
        reachable(tally_every_input(draw_modulo, pool, length, length + 1), pool, length);
    const auto [least, most] = std::minmax_element(counts.begin(), counts.end());
    EXPECT_LT(*least, *most);
}

// Pools whose sizes do not divide 256, so bytes get rejected, the real pool among them.
INSTANTIATE_TEST_SUITE_P(Pools, EveryInput,
                         testing::Values(ExactCase{"abcde", 2}, ExactCase{"abcdefg", 2},
                                         ExactCase{CHARACTER_POOL, 2}),
                         [](const testing::TestParamInfo<ExactCase>& pool) {
                             return std::to_string(pool.param.length) + "_of_" +
                                    std::to_string(pool.param.pool.size()) + "_characters";
                         });

TEST(CharacterPool, HoldsTheFourGroupsInOrder) {
    EXPECT_EQ(CHARACTER_POOL,
              "abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ0123456789[]{}()*/,.@$");
    EXPECT_EQ(std::set<char>(CHARACTER_POOL.begin(), CHARACTER_POOL.end()).size(), 72u);
    EXPECT_EQ(generator::MIN_LENGTH, 6);
    EXPECT_EQ(generator::MAX_LENGTH, 26);
}

bool is_valid_password(const std::string& password, int length) {
    const std::set<char> distinct(password.begin(), password.end());
    return static_cast<int>(password.size()) == length && distinct.size() == password.size() &&
           std::all_of(password.begin(), password.end(),
                       [](char c) { return CHARACTER_POOL.find(c) != std::string_view::npos; }) &&
           password.find_first_of("wW \t\n") == std::string::npos;
}

class RealSource : public testing::TestWithParam<int> {};

TEST_P(RealSource, GivesExactlyTheLengthInDifferentPoolCharacters) {
    const int length = GetParam();
    for (int i = 0; i < 500; ++i) {
        const auto password = make_password(length);
        ASSERT_TRUE(is_valid_password(password, length)) << '"' << password << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RealSource, testing::Values(6, 7, 12, 25, 26),
                         [](const testing::TestParamInfo<int>& length) {
                             return "length_" + std::to_string(length.param);
                         });

// 7200 passwords of 26 characters. A character missing at a position by chance: at most
// 144 * (71/72)^7200, below 1e-40. Chi-square over 72 cells (71 degrees of freedom) above
// 180: 2e-11 per position by chance, so the whole test raises a false alarm with probability
// below 1e-10. A draw by `byte % 72` gives an expected chi-square of about 210 here.
TEST(KernelSource, SpreadsEveryCharacterOverTheFirstAndLastPositions) {
    constexpr int DRAWS = 7200;
    std::array<std::array<int, 256>, 2> seen{};
    std::array<std::set<int>, generator::MAX_LENGTH> groups_at;
    const auto group_of = [](char c) {
        const auto at = CHARACTER_POOL.find(c);
        return at < 25 ? 0 : at < 50 ? 1 : at < 60 ? 2 : 3;
    };
    for (int i = 0; i < DRAWS; ++i) {
        const auto password = make_password(generator::MAX_LENGTH);
        ++seen[0][static_cast<unsigned char>(password.front())];
        ++seen[1][static_cast<unsigned char>(password.back())];
        for (int at = 0; at < generator::MAX_LENGTH; ++at) {
            groups_at[at].insert(group_of(password[at]));
        }
    }
    const double expected = DRAWS / 72.0;
    for (const auto& counts : seen) {
        double chi_square = 0;
        for (char c : CHARACTER_POOL) {
            const int count = counts[static_cast<unsigned char>(c)];
            EXPECT_GT(count, 0) << "'" << c << "' never drawn";
            chi_square += (count - expected) * (count - expected) / expected;
        }
        EXPECT_LT(chi_square, 180.0);
        EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 256 - 72);
    }
    for (const auto& groups : groups_at) {
        EXPECT_EQ(groups.size(), 4u);
    }
}

// Nothing forces a group in: a 6-character password lacks the lower-case letters with
// probability 0.07 and each other group with more, so 3000 draws miss one with probability
// below 1e-90.
TEST(KernelSource, SometimesLeavesOutAWholeGroup) {
    const std::array<std::string_view, 4> groups = {
        CHARACTER_POOL.substr(0, 25), CHARACTER_POOL.substr(25, 25), CHARACTER_POOL.substr(50, 10),
        CHARACTER_POOL.substr(60, 12)};
    std::array<bool, 4> left_out{};
    for (int i = 0; i < 3000; ++i) {
        const auto password = make_password(generator::MIN_LENGTH);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            left_out[g] = left_out[g] || password.find_first_of(groups[g]) == std::string::npos;
        }
    }
    EXPECT_EQ(left_out, (std::array<bool, 4>{true, true, true, true}));
}

TEST(KernelSource, GivesUnrelatedPasswords) {
    std::set<std::string> passwords;
    for (int i = 0; i < 1000; ++i) {
        passwords.insert(make_password(generator::MIN_LENGTH));
    }
    // 1000 draws out of 72!/66! (about 1.3e11) selections collide with probability below 4e-6;
    // allow one collision so that chance alone fails this below 1e-11.
    EXPECT_GE(passwords.size(), 999u);
}

// Stand-ins for getrandom(2). They are plain functions because the source takes a function
// pointer, so their state lives in this file.
int g_calls = 0;
std::uint8_t g_counter = 0;

ssize_t counting_getrandom(void* buffer, std::size_t length, unsigned int flags) {
    ++g_calls;
    return ::getrandom(buffer, length, flags);
}

// Interrupted first, then one counting byte per call.
ssize_t interrupted_then_trickling(void* buffer, std::size_t length, unsigned int) {
    if (g_calls++ == 0) {
        errno = EINTR;
        return -1;
    }
    if (length == 0) {
        return 0;
    }
    static_cast<std::uint8_t*>(buffer)[0] = g_counter++;
    return 1;
}

ssize_t not_implemented(void*, std::size_t, unsigned int) {
    errno = ENOSYS;
    return -1;
}

ssize_t delivers_nothing(void*, std::size_t, unsigned int) {
    return 0;
}

TEST(KernelSource, FetchesALongestPasswordInOneCall) {
    // Needing a second call takes more than 38 rejected bytes of 64, each rejected with
    // probability below 0.24: below 1e-12 per password.
    for (int i = 0; i < 1000; ++i) {
        g_calls = 0;
        KernelByteSource source(counting_getrandom);
        make_password_from(source, generator::MAX_LENGTH);
        ASSERT_EQ(g_calls, 1);
    }
}

TEST(KernelSource, RetriesInterruptedAndShortReadsInOrder) {
    g_calls = 0;
    g_counter = 0;
    KernelByteSource source(interrupted_then_trickling);
    for (int expected = 0; expected < 200; ++expected) {
        ASSERT_EQ(source.next(), static_cast<std::uint8_t>(expected));
    }
}

TEST(KernelSource, FailureThrowsInsteadOfAWeakPassword) {
    const struct {
        KernelByteSource::GetRandom get_random;
        std::string_view reason;
    } failures[] = {{not_implemented, "Function not implemented"},
                    {delivers_nothing, "delivered nothing"}};
    for (const auto& failure : failures) {
        KernelByteSource source(failure.get_random);
        try {
            make_password_from(source, 12);
            ADD_FAILURE() << "no exception for " << failure.reason;
        } catch (const generator::RandomSourceError& error) {
            EXPECT_NE(std::string_view(error.what()).find(failure.reason), std::string_view::npos)
                << error.what();
        }
    }
}

TEST(MakePassword, RejectsLengthsOutsideTheRange) {
    for (int length : {-1, 0, 5, 27, 73}) {
        EXPECT_THROW(generator::make_password(length), std::invalid_argument) << length;
    }
    try {
        generator::make_password(5);
        ADD_FAILURE() << "no exception for length 5";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "a password must be 6 to 26 characters long, not 5");
    }
}

}  // namespace
