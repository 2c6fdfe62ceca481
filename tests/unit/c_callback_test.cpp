// The guard on every function C calls: an exception becomes the safe answer and at most one line
// on stderr, and never reaches C.

#include "tcl/c_callback.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Stands for any callback: fails as `how` says, or answers 7.
int answer(int how) {
    switch (how) {
        case 1:
            throw std::runtime_error("bad window path name \".gone\"");
        case 2:
            throw ui::Expected{};
        case 3:
            throw 42;
        default:
            return 7;
    }
}

int calls = 0;
void act(int how) {
    ++calls;
    answer(how);
}

const char* name(int how) {
    answer(how);
    return "named";
}

TEST(Guarded, AnExceptionBecomesTheSafeAnswerAndOneLine) {
    struct Case {
        int how;
        int answer;
        std::string said;
    };
    for (const Case& c : {Case{0, 7, ""}, Case{1, 0, "brisvane: bad window path name \".gone\"\n"},
                          Case{2, 0, ""}, Case{3, 0, "brisvane: an unknown error\n"}}) {
        testing::internal::CaptureStderr();
        const int result = ui::guarded<answer>(c.how);
        const char* text = ui::guarded<name>(c.how);
        ui::guarded<act>(c.how);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.answer) << c.how;
        EXPECT_EQ(text == nullptr, c.how != 0) << c.how;
        // One line a failed call, each the same.
        EXPECT_EQ(said, c.said + c.said + c.said) << c.how;
    }
    EXPECT_EQ(calls, 4);
}

}  // namespace
