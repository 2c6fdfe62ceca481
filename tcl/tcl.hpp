#pragma once
// A thin C++ layer over the Tcl C API: reference-counted values, commands run from words, and
// commands of our own that own their callbacks. It knows nothing of widgets.

#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Tcl 9 counts lengths, list elements and arguments in Tcl_Size, 64 bits wide; Tcl 8.6 counts
// them in int, and its older releases do not name the type. Every count handed to or taken from
// Tcl is a Tcl_Size.
#ifndef TCL_SIZE_MAX
typedef int Tcl_Size;
#endif

namespace tcl {

// A Tcl call failed; what() is the interpreter's message, code() the return code (TCL_ERROR
// unless a break or continue escaped), error_code() its -errorcode (such as "TCL LOOKUP
// COMMAND foo") and error_info() its -errorinfo, the trace of where it failed.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string error_info = {},
                   std::string error_code = "NONE", int code = TCL_ERROR);
    // The same error with `context` put before its message, as in "cannot start Tcl: ...".
    Error(std::string_view context, const Error& error);

    int code() const noexcept { return m_code; }
    const std::string& error_code() const noexcept { return m_error_code; }
    const std::string& error_info() const noexcept { return m_error_info; }

private:
    std::string m_error_info;
    std::string m_error_code;
    int m_code;
};

// One reference to a Tcl value. Constructing or copying an Obj increments the value's reference
// count and destroying it decrements it, so a copy shares the value rather than duplicating it.
// Nothing here changes a value in place.
class Obj {
public:
    Obj() = default;
    // Adopts `obj` (of any reference count, even zero) by taking one reference to it.
    explicit Obj(Tcl_Obj* obj) noexcept;
    // Words of a call: text always stays one word and is never parsed.
    Obj(std::string_view text);
    Obj(const char* text) : Obj(std::string_view(text)) {}
    Obj(const std::string& text) : Obj(std::string_view(text)) {}
    Obj(int value) : Obj(Tcl_NewIntObj(value)) {}
    Obj(double value) : Obj(Tcl_NewDoubleObj(value)) {}
    // A list of `elements`, for the scripts Tk runs later (-command, bind).
    static Obj list(std::initializer_list<Obj> elements);
    // Binary data, such as an image's, kept as bytes rather than text.
    static Obj bytes(std::span<const unsigned char> data);

    Obj(const Obj& other) noexcept : Obj(other.m_obj) {}
    Obj(Obj&& other) noexcept : m_obj(std::exchange(other.m_obj, nullptr)) {}
    Obj& operator=(Obj other) noexcept;
    ~Obj();

    Tcl_Obj* get() const noexcept { return m_obj; }
    std::string str() const;

private:
    Tcl_Obj* m_obj = nullptr;
};

// Thrown by a command's callback to end the command with Tcl's break, which in a binding skips
// the bindings of the widget's later tags, the toolkit's own among them.
class Break {};

// A word that holds a secret, such as a password on its way into an entry. Tcl copies the text
// into a value of its own; the destructor wipes that copy before Tcl can free it, unless a
// command kept a reference, which then lives (and is freed) as that command's own copy.
class SecretWord {
public:
    explicit SecretWord(std::string_view text) : m_obj(text) {}
    SecretWord(const SecretWord&) = delete;
    SecretWord& operator=(const SecretWord&) = delete;
    ~SecretWord() { wipe(); }

    const Obj& obj() const noexcept { return m_obj; }
    // Zeroes the value's text while this handle holds the value's only reference.
    void wipe() noexcept;

private:
    Obj m_obj;
};

// The integer `value` holds, or nothing when it holds none: for answers such as a menu's index of
// its active entry, where no entry is "none" in Tk 8.6 and "" in Tk 9.
std::optional<int> int_if_any(const Obj& value);

// Runs the command whose words are `words` in `interp`, at global level, and returns Tcl's code,
// leaving the result or the error in the interpreter. Each word reaches the command as it is:
// nothing is substituted or parsed as script.
int evaluate(Tcl_Interp* interp, std::span<const Obj> words);

// An interpreter that other code owns, such as the program's as a module is handed it: the calls
// and conversions, each failure thrown as Error. It holds no reference and deletes nothing.
class InterpRef {
public:
    explicit InterpRef(Tcl_Interp* interp = nullptr) noexcept : m_interp(interp) {}
    Tcl_Interp* get() const noexcept { return m_interp; }

    // evaluate() with its code checked: returns the command's result.
    Obj call(std::span<const Obj> words) const;
    Obj call(std::initializer_list<Obj> words) const { return call(std::span<const Obj>(words)); }

    // Throws Error with the interpreter's message when `code` is not TCL_OK.
    void check(int code) const;

    int to_int(const Obj& value) const;
    double to_double(const Obj& value) const;
    bool to_bool(const Obj& value) const;
    std::vector<Obj> to_list(const Obj& value) const;

protected:
    Tcl_Interp* m_interp;

private:
    Obj take_result() const;
};

// An InterpRef that owns its interpreter: created in the constructor, deleted in the destructor.
class Interp : public InterpRef {
public:
    Interp() : InterpRef(Tcl_CreateInterp()) {}
    Interp(Interp&& other) noexcept : InterpRef(std::exchange(other.m_interp, nullptr)) {}
    ~Interp();
};

// A command registered in an interpreter. It owns its callback through Tcl's delete proc, so the
// callback is destroyed exactly once, whether this handle or the interpreter deletes the command.
// The handle deletes the command when it is destroyed, so the command cannot outlive what the
// callback captures. A command may delete itself, or destroy its owner, while it runs. A name
// already taken by another command is refused with Error rather than taken over.
class Command {
public:
    // Receives the arguments after the command's name. An exception becomes a Tcl error, and
    // Break a break.
    using Callback = std::function<void(std::span<const Obj> arguments)>;

    Command(InterpRef interp, std::string_view name, Callback callback);

    // Registers `callback` as the command `name` for as long as the interpreter has it: the
    // interpreter owns it, and deletes it with itself. Returns its fully qualified name.
    static Obj for_the_interpreter(InterpRef interp, std::string_view name, Callback callback);
    Command(Command&& other) noexcept;
    ~Command();

    // The fully qualified name, to put in the scripts Tk runs.
    const Obj& name() const noexcept { return m_name; }

private:
    struct Binding;
    static int invoke(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
    static void forget(ClientData data) noexcept;

    Tcl_Interp* m_interp;
    Obj m_name;
    Tcl_Command m_token = nullptr;
    Binding* m_binding = nullptr;  // owned by the command, not by this handle
};

// Throws std::invalid_argument with `usage` unless a command's callback got `count` arguments.
void expect_arguments(std::span<const Obj> arguments, std::size_t count, const char* usage);

}  // namespace tcl
