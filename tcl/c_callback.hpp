#pragma once
// The edge between C and C++: a function that C calls (an ATK callback, a Tcl command or idle
// handler, an event source, an X event handler) never lets an exception through. What it throws
// is caught there, written on standard error in one line, and C gets the safe answer.

#include <cstdio>
#include <exception>
#include <type_traits>

namespace ui {

// Thrown where the safe answer is the right one and nothing went wrong, such as a question about
// a window destroyed while a screen reader still held its object: C gets the safe answer, and
// nothing is written.
struct Expected {};

template <auto function>
struct Guard;

template <class Result, class... Arguments, Result (*function)(Arguments...)>
struct Guard<function> {
    static Result call(Arguments... arguments) noexcept {
        try {
            return function(arguments...);
        } catch (const Expected&) {
        } catch (const std::exception& error) {
            std::fprintf(stderr, "brisvane: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "brisvane: an unknown error\n");
        }
        // The safe answer: nothing, no object, zero, FALSE, TCL_OK.
        if constexpr (!std::is_void_v<Result>) {
            return Result{};
        }
    }
};

// `function` made fit to hand to C: the same signature, and an exception that escapes it is
// reported and becomes the safe answer.
template <auto function>
inline constexpr auto guarded = &Guard<function>::call;

}  // namespace ui
