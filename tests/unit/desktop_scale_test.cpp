// Reading the desktop's scale from the resources desktops set.

#include <gtest/gtest.h>

#include "ui/guards/desktop_scale.hpp"

namespace {

// A missing entry and an unusable one differ: with no dpi entry the answer is nullopt, while an
// empty or non-numeric value gives 96. Numbers are held within bounds: 72 becomes 96, 100000
// becomes 480.
TEST(DesktopScale, ReadsXftDpiFromTheResources) {
    const struct {
        const char* resources;
        std::optional<double> dpi;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"Xft.antialias: 1\n", std::nullopt},
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\nXft.dpi: 144\nXft.hinting: 1\n", 144},
        {"*dpi: 120.5\n", 120.5},
        {"Xft.dpi: 72\n", 96},
        {"Xft.dpi: many\n", 96},
        {"Xft.dpi: 100000\n", 480},
        {"Xft.Dpi.other: 192\n", std::nullopt},
        {"Xft.dpi:\n", 96},
    };
    for (const auto& known : cases) {
        // An empty optional equals no number, so answering 96 for a missing entry would fail here.
        EXPECT_EQ(ui::dpi_from_resources(known.resources), known.dpi)
            << (known.resources ? known.resources : "no resources");
    }
}

}  // namespace
