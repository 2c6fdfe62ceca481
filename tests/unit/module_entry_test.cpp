// The accessibility module's entry, loaded as the program loads it: a program whose description
// was built otherwise (another layout, another C++ library) is refused before the module reads
// anything of it.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tcl.h>

#include "accessibility/module/bridge.h"

namespace {

TEST(ModuleEntry, RefusesADescriptionOfAnotherBuild) {
    void* module = dlopen(BRISVANE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Start = decltype(&brisvane_accessibility_start);
    const auto start = reinterpret_cast<Start>(dlsym(module, "brisvane_accessibility_start"));
    ASSERT_NE(start, nullptr);
    const accessible::DescriptionStamp own = accessible::DESCRIPTION_STAMP;
    accessible::DescriptionStamp other_layout = own;
    ++other_layout.layout;
    accessible::DescriptionStamp other_size = own;
    other_size.size += 8;
    accessible::DescriptionStamp other_library = own;
    other_library.library_release += 1;
    accessible::DescriptionStamp other_strings = own;
    other_strings.new_strings = !own.new_strings;
    // No interpreter and no description: a refused stamp reads neither.
    for (const auto* stamp : {&other_layout, &other_size, &other_library, &other_strings}) {
        EXPECT_EQ(start(nullptr, "unix:path=/nonexistent", stamp, nullptr), 0);
    }
    EXPECT_EQ(start(nullptr, "unix:path=/nonexistent", nullptr, nullptr), 0);
}

}  // namespace
