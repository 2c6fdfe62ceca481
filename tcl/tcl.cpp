// The thin layer over the Tcl C API: values, calls from words, errors, and commands that own
// their callbacks.

#include "tcl/tcl.hpp"

#include <string.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace tcl {

// Turns Tcl's C calls into C++ values and exceptions, and C++ callbacks into Tcl commands. A
// call's words are Objs, each holding a reference while evaluate() hands their raw pointers to
// Tcl; the outcome stays in the interpreter until InterpRef::call() takes the result or check()
// throws it as an Error. In the other direction Tcl enters through Command::invoke(), which turns
// exceptions into return codes. A Command and its Binding point at each other, so a move, a
// hand-over to the interpreter or a deletion has to update both sides.
Error::Error(const std::string& message, std::string error_info, std::string error_code, int code)
    : std::runtime_error(message),
      m_error_info(std::move(error_info)),
      m_error_code(std::move(error_code)),
      m_code(code) {}

Error::Error(std::string_view context, const Error& error)
    : Error(std::string(context) + error.what(), error.m_error_info, error.m_error_code,
            error.m_code) {}

Obj::Obj(Tcl_Obj* obj) noexcept : m_obj(obj) {
    if (m_obj != nullptr) {
        Tcl_IncrRefCount(m_obj);
    }
}

Obj::Obj(std::string_view text)
    : Obj(Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()))) {}

Obj Obj::list(std::initializer_list<Obj> elements) {
    std::vector<Tcl_Obj*> objv(elements.size());
    std::ranges::transform(elements, objv.begin(), &Obj::get);
    // Tcl_NewListObj takes its own reference to every element.
    return Obj(Tcl_NewListObj(static_cast<Tcl_Size>(objv.size()), objv.data()));
}

Obj Obj::bytes(std::span<const unsigned char> data) {
    return Obj(Tcl_NewByteArrayObj(data.data(), static_cast<Tcl_Size>(data.size())));
}

// `other` arrives with its own reference, so after the swap its destructor releases the old value;
// assigning an Obj to itself leaves the count as it was.
Obj& Obj::operator=(Obj other) noexcept {
    std::swap(m_obj, other.m_obj);
    return *this;
}

Obj::~Obj() {
    if (m_obj != nullptr) {
        Tcl_DecrRefCount(m_obj);
    }
}

std::string Obj::str() const {
    if (m_obj == nullptr) {
        return {};
    }
    Tcl_Size length = 0;
    const char* text = Tcl_GetStringFromObj(m_obj, &length);
    return std::string(text, static_cast<std::size_t>(length));
}

void SecretWord::wipe() noexcept {
    Tcl_Obj* const value = m_obj.get();
    // With a second reference, zeroing would change the text under its other holder. `bytes` is
    // null when the value has no string form.
    if (value != nullptr && value->refCount == 1 && value->bytes != nullptr && value->length > 0) {
        explicit_bzero(value->bytes, static_cast<std::size_t>(value->length));
    }
}

std::optional<int> int_if_any(const Obj& value) {
    int result = 0;
    // The null interpreter keeps a failed conversion from leaving an error message behind.
    if (value.get() == nullptr || Tcl_GetIntFromObj(nullptr, value.get(), &result) != TCL_OK) {
        return std::nullopt;
    }
    return result;
}

Interp::~Interp() {
    if (m_interp != nullptr) {
        Tcl_DeleteInterp(m_interp);
    }
}

int evaluate(Tcl_Interp* interp, std::span<const Obj> words) {
    std::vector<Tcl_Obj*> objv(words.size());
    std::ranges::transform(words, objv.begin(), &Obj::get);
    // The Objs in `words` hold a reference to every word until the call has returned.
    return Tcl_EvalObjv(interp, static_cast<Tcl_Size>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
}

Obj InterpRef::call(std::span<const Obj> words) const {
    check(evaluate(get(), words));
    return take_result();
}

void InterpRef::check(int code) const {
    if (code == TCL_OK) {
        return;
    }
    // The options are read first, because take_result() resets the interpreter and with it the
    // error's trace and code.
    const Obj options(Tcl_GetReturnOptions(get(), code));
    const Obj message = take_result();
    const auto option = [&options](const char* name) {
        Tcl_Obj* value = nullptr;
        // A missing key leaves `value` null, which str() turns into an empty string; a stray
        // break, for example, has no -errorinfo.
        Tcl_DictObjGet(nullptr, options.get(), Obj(name).get(), &value);
        return Obj(value).str();
    };
    throw Error(message.str(), option("-errorinfo"), option("-errorcode"), code);
}

// Takes the result out of the interpreter, so the caller holds its only reference.
Obj InterpRef::take_result() const {
    // Holding a reference before the reset makes the value shared, so Tcl gives the interpreter a
    // new empty result instead of emptying this one.
    Obj result(Tcl_GetObjResult(get()));
    Tcl_ResetResult(get());
    return result;
}

int InterpRef::to_int(const Obj& value) const {
    int result = 0;
    check(Tcl_GetIntFromObj(get(), value.get(), &result));
    return result;
}

double InterpRef::to_double(const Obj& value) const {
    double result = 0;
    check(Tcl_GetDoubleFromObj(get(), value.get(), &result));
    return result;
}

bool InterpRef::to_bool(const Obj& value) const {
    int result = 0;
    check(Tcl_GetBooleanFromObj(get(), value.get(), &result));
    return result != 0;
}

std::vector<Obj> InterpRef::to_list(const Obj& value) const {
    Tcl_Size count = 0;
    Tcl_Obj** elements = nullptr;
    check(Tcl_ListObjGetElements(get(), value.get(), &count, &elements));
    // The array belongs to the list value; each Obj built from it takes its own reference, so the
    // elements outlive the list.
    return std::vector<Obj>(elements, elements + count);
}

// The callback is shared with every call that runs it, so that a command deleted while it runs
// (by itself, or by destroying what owns it) frees its callback only once the call has returned.
struct Command::Binding {
    std::shared_ptr<const Callback> callback;
    Command* owner;
};

Command::Command(InterpRef interp, std::string_view name, Callback callback)
    : m_interp(interp.get()) {
    const std::string full_name(name);
    Tcl_CmdInfo existing;
    // Tcl_CreateObjCommand would replace an existing command, so the name is looked up first.
    if (Tcl_GetCommandInfo(m_interp, full_name.c_str(), &existing) != 0) {
        throw Error("cannot create the command " + full_name + ": a command of that name exists");
    }
    auto binding = std::make_unique<Binding>(
        Binding{std::make_shared<const Callback>(std::move(callback)), this});
    // The unique_ptr still owns the binding here, so the throw on a null token frees it.
    m_token = Tcl_CreateObjCommand(m_interp, full_name.c_str(), invoke, binding.get(), forget);
    if (m_token == nullptr) {
        throw Error("cannot create the command " + full_name +
                    ": the interpreter is being deleted");
    }
    m_binding = binding.release();  // from here on the delete proc owns it
    // Tcl appends the name to this value, which must be new and unshared; "foo" in the global
    // namespace becomes "::foo".
    m_name = Obj(Tcl_NewObj());
    Tcl_GetCommandFullName(m_interp, m_token, m_name.get());
}

Obj Command::for_the_interpreter(InterpRef interp, std::string_view name, Callback callback) {
    Command command(interp, name, std::move(callback));
    // The handle lets go: the command is the interpreter's, and its delete proc frees the rest.
    command.m_binding->owner = nullptr;
    command.m_binding = nullptr;
    // A null token makes the local handle's destructor leave the command registered.
    command.m_token = nullptr;
    return command.m_name;
}

Command::Command(Command&& other) noexcept
    : m_interp(other.m_interp),
      m_name(std::move(other.m_name)),
      m_token(std::exchange(other.m_token, nullptr)),
      m_binding(std::exchange(other.m_binding, nullptr)) {
    if (m_binding != nullptr) {
        // Without this, forget() would write through a pointer to the moved-from handle, for
        // instance after a vector of commands grows.
        m_binding->owner = this;
    }
}

Command::~Command() {
    // The token is null after a move, or once forget() has run because the interpreter deleted the
    // command first.
    if (m_token != nullptr) {
        Tcl_DeleteCommandFromToken(m_interp, m_token);
    }
}

int Command::invoke(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Exceptions must not cross into C: they become the command's error.
    try {
        const std::vector<Obj> arguments(objv + 1, objv + objc);
        // `data` is not read after this line, since the callback may delete its command and so
        // free the Binding.
        const std::shared_ptr<const Callback> callback = static_cast<Binding*>(data)->callback;
        (*callback)(arguments);
        return TCL_OK;
    } catch (const Break&) {
        return TCL_BREAK;
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, Obj(error.what()).get());
    } catch (...) {
        Tcl_SetObjResult(interp, Obj("unknown C++ exception").get());
    }
    return TCL_ERROR;
}

// Tcl runs this however the command is deleted; clearing the owner's pointers keeps its destructor
// from deleting the command again.
void Command::forget(ClientData data) noexcept {
    const std::unique_ptr<Binding> binding(static_cast<Binding*>(data));
    if (binding->owner != nullptr) {
        binding->owner->m_token = nullptr;
        binding->owner->m_binding = nullptr;
    }
}

// `count` leaves out the command's name, which invoke() has dropped; invoke() also makes `usage`
// the command's error message.
void expect_arguments(std::span<const Obj> arguments, std::size_t count, const char* usage) {
    if (arguments.size() != count) {
        throw std::invalid_argument(usage);
    }
}

}  // namespace tcl
