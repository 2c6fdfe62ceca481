// The layer over the Tcl C API: reference counts, calls built from words, and commands that
// own their callbacks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tcl/tcl.hpp"
#include "ui/widget.hpp"

namespace {

class TclLayer : public testing::Test {
protected:
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }
    tcl::Interp interp;
};

int references(const tcl::Obj& obj) {
    return obj.get()->refCount;
}

TEST_F(TclLayer, ObjectsGiveBackEveryReferenceTheyTake) {
    const tcl::Obj word("[exit]");
    ASSERT_EQ(references(word), 1);
    {
        const tcl::Obj copy = word;
        tcl::Obj assigned;
        assigned = copy;
        EXPECT_EQ(copy.get(), word.get()) << "a copy shares the value";
        EXPECT_EQ(references(word), 3);
        const tcl::Obj list = tcl::Obj::list({word, "x"});
        EXPECT_EQ(references(word), 4);
        const tcl::Obj moved = std::move(assigned);
        EXPECT_EQ(references(word), 4);
    }
    EXPECT_EQ(references(word), 1);
    {
        const tcl::Obj result = interp.call({"list", word, word});
        EXPECT_EQ(references(word), 3);
    }
    EXPECT_EQ(references(word), 1);
}

TEST_F(TclLayer, CallsPassEveryWordUnparsed) {
    std::vector<std::string> received;
    const tcl::Command echo(interp, "::test::echo", [&](std::span<const tcl::Obj> arguments) {
        for (const auto& argument : arguments) {
            received.push_back(argument.str());
        }
    });
    const std::vector<std::string> nasty = {"[exit]", "$argv0", "{", "}", "a b", "\\", ";", ""};
    std::vector<tcl::Obj> words = {echo.name()};
    words.insert(words.end(), nasty.begin(), nasty.end());
    interp.call(words);
    EXPECT_EQ(received, nasty);
    EXPECT_EQ(echo.name().str(), "::test::echo");
    EXPECT_EQ(interp.call({"string", "length", "[]{}$"}).str(), "5");
}

TEST_F(TclLayer, SecretWordsAreWipedUnlessACommandKeptThem) {
    std::optional<tcl::Obj> kept;
    const tcl::Command keep(interp, "::test::keep",
                            [&](std::span<const tcl::Obj> arguments) { kept = arguments[0]; });
    const tcl::Command look(interp, "::test::look", [](std::span<const tcl::Obj>) {});
    {
        tcl::SecretWord looked_at("[s3cr]{t}$");
        interp.call({look.name(), looked_at.obj()});
        looked_at.wipe();
        EXPECT_EQ(looked_at.obj().str(), std::string(10, '\0'));

        tcl::SecretWord held("[s3cr]{t}$");
        interp.call({keep.name(), held.obj()});
        held.wipe();
        EXPECT_EQ(held.obj().str(), "[s3cr]{t}$");
    }
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->str(), "[s3cr]{t}$") << "the command's copy is the command's";
}

TEST_F(TclLayer, FailedCallsThrowTheInterpretersMessage) {
    try {
        interp.call({"error", "it broke"});
        FAIL() << "no exception";
    } catch (const tcl::Error& error) {
        EXPECT_STREQ(error.what(), "it broke");
        EXPECT_NE(error.error_info().find("it broke"), std::string::npos) << error.error_info();
        EXPECT_EQ(error.code(), TCL_ERROR);
        EXPECT_EQ(error.error_code(), "NONE");
        const tcl::Error wrapped("while testing: ", error);
        EXPECT_STREQ(wrapped.what(), "while testing: it broke");
        EXPECT_EQ(wrapped.error_info(), error.error_info());
    }
    try {
        interp.call({"no-such-command"});
        FAIL() << "no exception";
    } catch (const tcl::Error& error) {
        EXPECT_EQ(error.error_code(), "TCL LOOKUP COMMAND no-such-command");
    }
    try {
        interp.check(TCL_BREAK);  // as from a C API call that let a break escape
        FAIL() << "no exception";
    } catch (const tcl::Error& error) {
        EXPECT_EQ(error.code(), TCL_BREAK);
    }
    EXPECT_THROW(interp.call({"no-such-command"}), tcl::Error);
    EXPECT_THROW(interp.to_int(tcl::Obj("six")), tcl::Error);
    EXPECT_EQ(interp.to_int(tcl::Obj("26")), 26);
}

// A module handed the program's interpreter calls through a view of it: the same words, the same
// errors, and the interpreter is the owner's still when the view is gone.
TEST_F(TclLayer, ViewOfAnotherOwnersInterpreterCallsAndThrows) {
    {
        const tcl::InterpRef view(interp.get());
        EXPECT_EQ(view.call({"set", "seen", "[not run]"}).str(), "[not run]");
        EXPECT_EQ(view.to_list(view.call({"list", "a b", "c"})).size(), 2U);
        EXPECT_EQ(view.to_int(tcl::Obj("-7")), -7);
        EXPECT_DOUBLE_EQ(view.to_double(tcl::Obj("2.5")), 2.5);
        EXPECT_TRUE(view.to_bool(tcl::Obj("yes")));
        EXPECT_FALSE(view.to_bool(tcl::Obj("0")));
        for (const char* bad : {"six", "", "1 2"}) {
            EXPECT_THROW(view.to_int(tcl::Obj(bad)), tcl::Error) << bad;
            EXPECT_THROW(view.to_bool(tcl::Obj(bad)), tcl::Error) << bad;
        }
        EXPECT_THROW(view.to_list(tcl::Obj("{unclosed")), tcl::Error);
        try {
            view.call({"string", "length"});
            FAIL() << "no exception";
        } catch (const tcl::Error& error) {
            EXPECT_NE(std::string(error.what()).find("string length"), std::string::npos)
                << error.what();
        }
        // A failure leaves no error behind in the interpreter for its next caller.
        EXPECT_EQ(std::string(Tcl_GetStringResult(interp.get())), "");
    }
    EXPECT_EQ(interp.call({"set", "seen"}).str(), "[not run]");
}

TEST_F(TclLayer, CallbackExceptionsBecomeTclErrors) {
    const tcl::Command thrower(interp, "::test::thrower", [](std::span<const tcl::Obj>) {
        throw std::runtime_error("callback failed");
    });
    EXPECT_EQ(interp.call({"catch", tcl::Obj::list({thrower.name()}), "message"}).str(), "1");
    EXPECT_EQ(interp.call({"set", "message"}).str(), "callback failed");
}

// Counts how often the callback's captures are destroyed.
struct Witness {
    int destroyed = 0;
    std::shared_ptr<void> make() {
        return std::shared_ptr<void>(nullptr, [this](void*) { ++destroyed; });
    }
};

TEST_F(TclLayer, TheHandleDeletesItsCommandAndCallbackOnce) {
    Witness witness;
    {
        tcl::Command first(interp, "::test::cmd", [held = witness.make()](auto) {});
        const tcl::Command moved = std::move(first);
        EXPECT_EQ(witness.destroyed, 0);
        EXPECT_EQ(interp.call({"info", "commands", "::test::cmd"}).str(), "::test::cmd");
    }
    EXPECT_EQ(witness.destroyed, 1);
    EXPECT_EQ(interp.call({"info", "commands", "::test::cmd"}).str(), "");
}

TEST_F(TclLayer, DeletingTheInterpreterFirstDestroysTheCallbackOnce) {
    Witness witness;
    std::optional<tcl::Interp> doomed;
    doomed.emplace();
    {
        const tcl::Command command(*doomed, "::test::cmd", [held = witness.make()](auto) {});
        doomed.reset();
        EXPECT_EQ(witness.destroyed, 1);
    }
    EXPECT_EQ(witness.destroyed, 1);
}

// A command left to the interpreter, as the program's own handlers and the accessibility module's
// are: it runs with the same edge (an exception becomes an error with its message), through an
// interpreter another owner holds, and goes with the interpreter, its callback destroyed once.
TEST_F(TclLayer, ACommandLeftToTheInterpreterGoesWithIt) {
    Witness witness;
    std::optional<tcl::Interp> doomed;
    doomed.emplace();
    const tcl::InterpRef view(doomed->get());
    const tcl::Obj name = tcl::Command::for_the_interpreter(
        view, "::test::kept", [held = witness.make()](std::span<const tcl::Obj> words) {
            if (!words.empty()) {
                throw std::runtime_error("told " + words[0].str());
            }
        });
    EXPECT_EQ(name.str(), "::test::kept");
    view.call({name});
    EXPECT_THROW(
        {
            try {
                view.call({name, "no"});
            } catch (const tcl::Error& error) {
                EXPECT_STREQ(error.what(), "told no");
                throw;
            }
        },
        tcl::Error);
    EXPECT_THROW(tcl::Command::for_the_interpreter(view, "::test::kept", [](auto) {}), tcl::Error)
        << "a name that is taken is refused";
    EXPECT_EQ(witness.destroyed, 0);
    doomed.reset();
    EXPECT_EQ(witness.destroyed, 1);
}

// A command that deletes itself while it runs, or destroys the object that owns it, keeps its
// callback, and what the callback captured, until the call returns.
TEST_F(TclLayer, ACommandMayDeleteItselfWhileItRuns) {
    for (const bool by_handle : {false, true}) {
        Witness witness;
        std::optional<tcl::Command> command;
        int captured_after = -1;
        command.emplace(interp, "::test::self", [&, held = witness.make()](auto) {
            if (by_handle) {
                command.reset();
            } else {
                interp.call({"rename", "::test::self", ""});
            }
            captured_after = witness.destroyed;
            EXPECT_TRUE(held == nullptr);  // reads the capture after the deletion
        });
        interp.call({"::test::self"});
        EXPECT_EQ(captured_after, 0) << "the callback was freed while it ran";
        EXPECT_EQ(witness.destroyed, 1);
        EXPECT_EQ(interp.call({"info", "commands", "::test::self"}).str(), "");
    }
}

TEST_F(TclLayer, ANameThatIsTakenIsRefused) {
    int first_ran = 0;
    const tcl::Command first(interp, "::test::taken", [&](auto) { ++first_ran; });
    EXPECT_THROW(tcl::Command(interp, "::test::taken", [](auto) {}), tcl::Error);
    EXPECT_THROW(tcl::Command(interp, "::set", [](auto) {}), tcl::Error);
    interp.call({"::test::taken"});
    EXPECT_EQ(first_ran, 1) << "the first command keeps its callback";
}

// Handles moved as a vector grows must still be the ones the interpreter's deletion reaches; a
// handle left pointing at its moved-from place would be written after it was freed.
TEST_F(TclLayer, MovedHandlesFollowTheirCommandsWhenTheInterpreterGoesFirst) {
    Witness witness;
    std::optional<tcl::Interp> doomed;
    doomed.emplace();
    std::vector<tcl::Command> commands;
    for (int i = 0; i < 20; ++i) {
        commands.emplace_back(*doomed, "::test::cmd" + std::to_string(i),
                              [held = witness.make()](auto) {});
    }
    doomed.reset();
    EXPECT_EQ(witness.destroyed, 20);
    commands.clear();
    EXPECT_EQ(witness.destroyed, 20);
}

// A password inserted into a widget reaches it as one word. The word's text is wiped once the
// widget is done with it, unless the widget kept the word as its own copy: then it is left whole
// for the widget (checked while the word is still alive, so nothing freed is read).
TEST_F(TclLayer, InsertingASecretIntoAWidgetGivesItOneWord) {
    std::string copied;
    Tcl_Obj* kept = nullptr;
    const tcl::Command entry(interp, "::.fake", [&](std::span<const tcl::Obj> arguments) {
        ASSERT_EQ(arguments.size(), 3u);
        EXPECT_EQ(arguments[0].str(), "insert");
        copied = arguments[2].str();
        kept = arguments[2].get();
        Tcl_IncrRefCount(kept);
    });
    const ui::Widget fake(ui::Widget::root(interp), "fake");
    fake.insert_secret(0, "[s3cr]{t}$");
    EXPECT_EQ(copied, "[s3cr]{t}$");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(Tcl_GetString(kept)), "[s3cr]{t}$") << "a copy the widget kept was wiped";
    Tcl_DecrRefCount(kept);
}

// A word that holds a secret zeroes its text while it is the value's only holder.
TEST_F(TclLayer, SecretWordWipesItsOnlyCopy) {
    tcl::SecretWord word("[s3cr]{t}$");
    Tcl_Obj* const value = word.obj().get();
    ASSERT_EQ(std::string(Tcl_GetString(value)), "[s3cr]{t}$");
    word.wipe();
    EXPECT_EQ(std::string(value->bytes, 10), std::string(10, '\0')) << "the word was not wiped";
}

}  // namespace
