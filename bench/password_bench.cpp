// The cost of one password, against its floor: one getrandom(2) call for 32 bytes. The source
// fetches 64 bytes in its one call.

#include <benchmark/benchmark.h>
#include <sys/random.h>

#include <array>
#include <cstdint>

#include "generator/byte_source.hpp"
#include "generator/password.hpp"

namespace {

void floor_getrandom_32_bytes(benchmark::State& state) {
    std::array<std::uint8_t, 32> buffer{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(::getrandom(buffer.data(), buffer.size(), 0));
    }
}
BENCHMARK(floor_getrandom_32_bytes);

void make_password(benchmark::State& state) {
    const auto length = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator::make_password(length));
    }
}
BENCHMARK(make_password)->Arg(generator::MIN_LENGTH)->Arg(generator::MAX_LENGTH);

// The drawing alone, from bytes already in memory.
class CountingBytes final : public generator::ByteSource {
public:
    std::uint8_t next() override { return m_next += 37; }

private:
    std::uint8_t m_next = 0;
};

void draw_from_memory(benchmark::State& state) {
    CountingBytes bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator::make_password_from(bytes, generator::MAX_LENGTH));
    }
}
BENCHMARK(draw_from_memory);

}  // namespace

BENCHMARK_MAIN();
