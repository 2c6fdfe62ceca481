// D-Bus's wire format, spoken just enough to ask the session bus and greet the accessibility bus:
// a connection that never blocks past its deadline, the EXTERNAL authentication, a few method
// calls, and a reader that checks every length in the replies against what was received.

#include "accessibility/session_bus.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

namespace accessibility::session_bus {
namespace {

using Clock = std::chrono::steady_clock;

// ---- The address ----

// A value of an address with its %XX escapes undone; nothing when an escape is malformed.
std::optional<std::string> unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        const char* digits = value.data() + i + 1;
        unsigned char byte = 0;
        if (i + 2 >= value.size() ||
            std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(byte));
        i += 2;
    }
    return out;
}

// One `unix:key=value,...` entry's socket, when it names one.
std::optional<UnixSocket> unix_entry(std::string_view entry) {
    constexpr std::string_view transport = "unix:";
    if (!entry.starts_with(transport)) {
        return std::nullopt;
    }
    for (const auto piece : std::views::split(entry.substr(transport.size()), ',')) {
        const std::string_view pair(piece.begin(), piece.end());
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = pair.substr(0, equals);
        if (key != "path" && key != "abstract") {
            continue;
        }
        std::optional<std::string> name = unescaped(pair.substr(equals + 1));
        // The name and, for a path, its terminating nul must fit in sun_path.
        if (!name || name->empty() || name->find('\0') != std::string::npos ||
            name->size() >= sizeof(sockaddr_un::sun_path)) {
            return std::nullopt;
        }
        return UnixSocket{std::move(*name), key == "abstract"};
    }
    return std::nullopt;
}

// ---- Messages out ----

constexpr std::uint8_t METHOD_CALL = 1;
constexpr std::uint8_t METHOD_RETURN = 2;
constexpr std::uint8_t ERROR = 3;
constexpr std::uint8_t NO_AUTO_START = 0x2;
constexpr std::uint8_t FIELD_PATH = 1;
constexpr std::uint8_t FIELD_INTERFACE = 2;
constexpr std::uint8_t FIELD_MEMBER = 3;
constexpr std::uint8_t FIELD_REPLY_SERIAL = 5;
constexpr std::uint8_t FIELD_DESTINATION = 6;
constexpr std::uint8_t FIELD_SIGNATURE = 8;

// Builds a message in little-endian order; D-Bus aligns each value to its size, counted from the
// start of the message.
struct Writer {
    std::string bytes;

    void align(std::size_t to) { bytes.resize((bytes.size() + to - 1) / to * to, '\0'); }
    void byte(std::uint8_t value) { bytes.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value) {
        align(4);
        for (int shift = 0; shift < 32; shift += 8) {
            byte(static_cast<std::uint8_t>(value >> shift));
        }
    }
    // A string or object path ('s', 'o') or a signature ('g'): its length, its bytes and a nul.
    void text(char type, std::string_view value) {
        if (type == 'g') {
            byte(static_cast<std::uint8_t>(value.size()));
        } else {
            u32(static_cast<std::uint32_t>(value.size()));
        }
        bytes.append(value);
        bytes.push_back('\0');
    }
    // A header field: its code and a variant of one string-like value.
    void field(std::uint8_t code, char type, std::string_view value) {
        align(8);
        byte(code);
        text('g', std::string_view(&type, 1));
        text(type, value);
    }
};

// A call of a method of org.a11y.Bus unless it says otherwise.
struct Call {
    std::uint32_t serial;
    std::string_view interface, member;
    std::span<const std::string_view> arguments = {};  // strings, all of them
    std::string_view destination = "org.a11y.Bus", path = "/org/a11y/bus";
    bool may_start_service = false;
};

std::string method_call(const Call& call) {
    // The header fields and the body start at multiples of 8, so each aligns as it will there.
    Writer fields, body;
    fields.field(FIELD_PATH, 'o', call.path);
    fields.field(FIELD_INTERFACE, 's', call.interface);
    fields.field(FIELD_MEMBER, 's', call.member);
    fields.field(FIELD_DESTINATION, 's', call.destination);
    if (!call.arguments.empty()) {
        fields.field(FIELD_SIGNATURE, 'g', std::string(call.arguments.size(), 's'));
    }
    for (std::string_view argument : call.arguments) {
        body.text('s', argument);
    }
    Writer out;
    out.byte('l');
    out.byte(METHOD_CALL);
    out.byte(call.may_start_service ? 0 : NO_AUTO_START);
    out.byte(1);  // the protocol's version
    out.u32(static_cast<std::uint32_t>(body.bytes.size()));
    out.u32(call.serial);
    out.u32(static_cast<std::uint32_t>(fields.bytes.size()));
    out.bytes += fields.bytes;
    out.align(8);
    return out.bytes + body.bytes;
}

// ---- Messages in ----

// Reads values from a received message, checking each against the bytes there are; after the
// first failure every read gives zero and ok() is false.
class Reader {
public:
    Reader(std::string_view bytes, bool big_endian, std::size_t at = 0)
        : m_bytes(bytes), m_big_endian(big_endian), m_at(at) {}
    bool ok() const { return m_ok; }
    std::size_t at() const { return m_at; }
    bool align(std::size_t to) {
        const std::size_t aligned = (m_at + to - 1) / to * to;
        return skip(aligned - m_at);
    }
    bool skip(std::size_t count) { return take(count).has_value(); }
    std::uint8_t byte() {
        const auto got = take(1);
        return got ? static_cast<std::uint8_t>((*got)[0]) : 0;
    }
    std::uint32_t u32() {
        align(4);
        const auto got = take(4);  // nothing when the alignment failed too
        std::uint32_t value = 0;
        for (int i = 0; got && i < 4; ++i) {
            value = value << 8 | static_cast<std::uint8_t>((*got)[m_big_endian ? i : 3 - i]);
        }
        return value;
    }
    std::string_view string() { return text(u32()); }
    std::string_view signature() { return text(byte()); }

private:
    // `length` bytes and the nul that must follow them.
    std::string_view text(std::uint32_t length) {
        const auto got = take(static_cast<std::size_t>(length) + 1);
        if (!got || got->back() != '\0') {
            m_ok = false;
            return {};
        }
        return got->substr(0, length);
    }
    std::optional<std::string_view> take(std::size_t count) {
        if (!m_ok || count > m_bytes.size() - m_at) {
            m_ok = false;
            return std::nullopt;
        }
        const std::string_view got = m_bytes.substr(m_at, count);
        m_at += count;
        return got;
    }
    std::string_view m_bytes;
    bool m_big_endian;
    std::size_t m_at;
    bool m_ok = true;
};

constexpr int DEPTH_LIMIT = 64;  // D-Bus's own: arrays and structs each at most 32 deep

// The alignment of a value whose type starts with `code`, which for the fixed types is also
// their size; 0 when `code` starts no type.
std::size_t alignment(char code) {
    constexpr std::pair<std::string_view, std::size_t> sizes[] = {
        {"ygv", 1}, {"nq", 2}, {"biuhsoa", 4}, {"xtd({", 8}};
    for (const auto& [codes, size] : sizes) {
        if (codes.find(code) != std::string_view::npos) {
            return size;
        }
    }
    return 0;
}

// The length of the single complete type that starts `signature`; 0 when none does. A dict
// entry is a type only as an array's element.
std::size_t complete_type(std::string_view signature, int depth = 0, bool array_element = false) {
    if (signature.empty() || depth > DEPTH_LIMIT) {
        return 0;
    }
    if (signature[0] == 'a') {
        const std::size_t element = complete_type(signature.substr(1), depth + 1, true);
        return element == 0 ? 0 : 1 + element;
    }
    if (signature[0] == '(' || (signature[0] == '{' && array_element)) {
        // The members, at least one, and the bracket that closes them.
        const char close = signature[0] == '(' ? ')' : '}';
        std::size_t at = 1;
        while (at < signature.size() && signature[at] != close) {
            const std::size_t member = complete_type(signature.substr(at), depth + 1);
            if (member == 0) {
                return 0;
            }
            at += member;
        }
        return at > 1 && at < signature.size() ? at + 1 : 0;
    }
    return signature[0] != '{' && alignment(signature[0]) != 0 ? 1 : 0;
}

// Reads past one value of `type`, a single complete type; false when the bytes hold none. An
// array is passed over by its length, which D-Bus gives in bytes.
bool skip_value(Reader& in, std::string_view type, int depth) {
    if (depth > DEPTH_LIMIT) {
        return false;
    }
    switch (type[0]) {
        case 's':
        case 'o':
            in.string();
            break;
        case 'g':
            in.signature();
            break;
        case 'v': {
            const std::string_view inner = in.signature();
            return in.ok() && !inner.empty() && complete_type(inner) == inner.size() &&
                   skip_value(in, inner, depth + 1);
        }
        case 'a': {
            constexpr std::uint32_t ARRAY_LIMIT = 64 * 1024 * 1024;  // D-Bus's own
            const std::uint32_t length = in.u32();
            // The padding before the first element is there even when the array is empty.
            return length <= ARRAY_LIMIT && in.align(alignment(type[1])) && in.skip(length);
        }
        case '(':
        case '{': {
            in.align(8);
            std::string_view rest = type.substr(1, type.size() - 2);
            while (in.ok() && !rest.empty()) {
                const std::size_t member = complete_type(rest);
                if (!skip_value(in, rest.substr(0, member), depth + 1)) {
                    return false;
                }
                rest.remove_prefix(member);
            }
            break;
        }
        default:
            in.align(alignment(type[0]));
            in.skip(alignment(type[0]));
    }
    return in.ok();
}

// What this client needs of a received message.
struct Message {
    std::uint8_t type = 0;
    std::uint32_t reply_serial = 0;
    std::string signature;
    std::string bytes;  // the whole message, for reading its body
    std::size_t body = 0;
    bool big_endian = false;
};

constexpr std::size_t MESSAGE_LIMIT = 64 * 1024;  // far more than any answer here needs

// Reads and checks a message's header; `bytes` holds the whole message.
std::optional<Message> parse(std::string bytes) {
    Message message;
    message.big_endian = bytes[0] == 'B';
    message.type = static_cast<std::uint8_t>(bytes[1]);
    // Past the byte order, type, flags, version, the body's length (already checked against the
    // size) and the serial.
    Reader in(bytes, message.big_endian, 12);
    const std::size_t fields_end = 16 + in.u32();
    while (in.ok() && in.at() < fields_end) {
        in.align(8);
        const std::uint8_t code = in.byte();
        // Its value, a variant: the two fields this client reads, and any other of any type
        // passed over, as a bus may send fields that a later version of D-Bus defines.
        const std::string_view type = in.signature();
        if (!in.ok() || type.empty() || complete_type(type) != type.size()) {
            return std::nullopt;
        }
        if (code == FIELD_REPLY_SERIAL && type == "u") {
            message.reply_serial = in.u32();
        } else if (code == FIELD_SIGNATURE && type == "g") {
            message.signature = in.signature();
        } else if (!skip_value(in, type, 0)) {
            return std::nullopt;
        }
    }
    if (!in.ok() || in.at() != fields_end || !in.align(8)) {
        return std::nullopt;
    }
    message.body = in.at();
    message.bytes = std::move(bytes);
    return message;
}

// The boolean in a reply whose body is one variant; nothing when it holds anything else.
std::optional<bool> variant_boolean(const Message& reply) {
    Reader in(reply.bytes, reply.big_endian, reply.body);
    if (reply.signature != "v" || in.signature() != "b") {
        return std::nullopt;
    }
    const std::uint32_t value = in.u32();
    if (!in.ok() || value > 1) {
        return std::nullopt;
    }
    return value == 1;
}

// ---- The connection ----

// What went wrong with a bus, as a sentence about it for the user; it ends the conversation.
struct Failure {
    std::string what;
};

// A conversation over `fd` with one bus, `name`d for the failure's text, that waits for nothing
// past its deadline; what goes wrong is thrown as a Failure that names the bus.
class Connection {
public:
    Connection(int fd, std::string_view name, Clock::time_point deadline,
               std::chrono::milliseconds budget)
        : m_fd(fd), m_name(name), m_deadline(deadline), m_budget(budget) {}

    // What the bus is to answer next, for the failure's text when it does not.
    void awaiting(std::string_view what) { m_awaiting = what; }
    [[noreturn]] void fail(std::string_view what) const {
        throw Failure{m_name + " " + std::string(what)};
    }

    // Connects the socket, which does not block, to `to`: a listener whose queue is full is tried
    // again until the deadline, where a blocking connect would wait for good. Then only this user
    // or root, whom every process of the user trusts anyway, is joined: another user's bus could
    // read every password a reader is told of, and press the buttons, whatever the address.
    void connect(const UnixSocket& to) const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t start = to.abstract ? 1 : 0;  // an abstract name follows a nul
        std::memcpy(address.sun_path + start, to.name.data(), to.name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start +
                                                   to.name.size() + (to.abstract ? 0 : 1));
        while (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            if (errno == EAGAIN) {
                constexpr int RETRY_MS = 10;
                ::poll(nullptr, 0, std::min(left("did not accept the connection"), RETRY_MS));
            } else if (errno != EINTR) {
                fail(std::string("cannot be connected to: ") + std::strerror(errno));
            }
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
            fail(std::string("cannot say who runs it: ") + std::strerror(errno));
        }
        if (peer.uid != ::getuid() && peer.uid != 0) {
            fail("is run by user " + std::to_string(peer.uid) + ", not by this user");
        }
    }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent >= 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            } else if (errno == EAGAIN) {
                wait(POLLOUT);
            } else if (errno != EINTR) {
                fail(std::string("closed the connection: ") + std::strerror(errno));
            }
        }
    }

    // One line of the authentication exchange, without its "\r\n".
    std::string line() {
        constexpr std::size_t LINE_LIMIT = 512;
        std::size_t end;
        while ((end = m_in.find("\r\n")) == std::string::npos) {
            if (m_in.size() > LINE_LIMIT) {
                fail("sent an authentication line longer than any D-Bus sends");
            }
            fill(m_in.size() + 1);
        }
        std::string got = m_in.substr(0, end);
        m_in.erase(0, end + 2);
        return got;
    }

    Message message() {
        fill(16);
        const char order = m_in[0];
        if (order != 'l' && order != 'B') {
            fail("sent a message in no byte order D-Bus knows");
        }
        Reader fixed(m_in, order == 'B', 4);
        const std::uint64_t body = fixed.u32();
        fixed.u32();
        const std::uint64_t fields = fixed.u32();
        const std::uint64_t size = (16 + fields + 7) / 8 * 8 + body;  // the header padded to 8
        if (size > MESSAGE_LIMIT) {
            fail("sent a message larger than any answer here needs");
        }
        fill(size);
        std::optional<Message> parsed = parse(m_in.substr(0, size));
        if (!parsed) {
            fail("sent a malformed message");
        }
        m_in.erase(0, size);
        return std::move(*parsed);
    }

private:
    // Receives until `size` bytes are at hand.
    void fill(std::size_t size) {
        while (m_in.size() < size) {
            wait(POLLIN);
            char buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                m_in.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                fail("closed the connection");
            } else if (errno != EINTR && errno != EAGAIN) {
                fail(std::string("closed the connection: ") + std::strerror(errno));
            }
        }
    }
    // The milliseconds left before the deadline, rounded up; when none are, a failure: the bus
    // `did` nothing more within its budget, "2 s" or "300 ms".
    int left(const std::string& did) const {
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (rest.count() <= 0) {
            const auto budget = m_budget.count();
            fail(did + " within " +
                 (budget % 1000 == 0 ? std::to_string(budget / 1000) + " s"
                                     : std::to_string(budget) + " ms"));
        }
        return static_cast<int>(rest.count());
    }
    // Waits until the socket is ready for `events`, at most until the deadline.
    void wait(short events) {
        while (true) {
            pollfd ready = {m_fd, events, 0};
            const int polled = ::poll(&ready, 1, left("did not answer " + m_awaiting));
            if (polled > 0) {
                return;
            }
            if (polled < 0 && errno != EINTR) {
                fail(std::string("cannot be waited for: ") + std::strerror(errno));
            }
        }
    }

    int m_fd;
    std::string m_name;
    Clock::time_point m_deadline;
    std::chrono::milliseconds m_budget;
    std::string m_awaiting = "at all";
    std::string m_in;
};

std::string hex(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xf]);
    }
    return out;
}

void authenticate(Connection& bus, unsigned uid) {
    bus.awaiting("the authentication");
    bus.send(std::string(1, '\0') + "AUTH EXTERNAL " + hex(std::to_string(uid)) + "\r\n");
    if (!bus.line().starts_with("OK ")) {
        bus.fail("refused this user's authentication");
    }
    bus.send("BEGIN\r\n");
}

constexpr std::uint32_t HELLO = 1;

std::string hello_call() {
    return method_call({.serial = HELLO,
                        .interface = "org.freedesktop.DBus",
                        .member = "Hello",
                        .destination = "org.freedesktop.DBus",
                        .path = "/org/freedesktop/DBus",
                        .may_start_service = true});
}

// The next reply to one of the calls `serials` names; signals, such as NameAcquired, and
// replies to other calls are passed over. An error in answer to Hello is a failure.
Message reply(Connection& bus, std::span<const std::uint32_t> serials) {
    while (true) {
        Message message = bus.message();
        const bool is_reply = message.type == METHOD_RETURN || message.type == ERROR;
        if (is_reply && std::ranges::find(serials, message.reply_serial) != serials.end()) {
            if (message.reply_serial == HELLO && message.type == ERROR) {
                bus.fail("refused Hello");
            }
            return message;
        }
    }
}

void say_hello(Connection& bus) {
    constexpr std::uint32_t HELLO_SERIAL[] = {HELLO};
    bus.awaiting("Hello");
    bus.send(hello_call());
    reply(bus, HELLO_SERIAL);
}

// Whether the bus says accessibility is on: the two questions may follow Hello without waiting
// for its answer, as the bus reads them in order.
bool status(Connection& bus) {
    constexpr std::uint32_t IS_ENABLED = 2;
    constexpr std::uint32_t SCREEN_READER_ENABLED = 3;
    const auto get = [](std::uint32_t serial, std::string_view property) {
        const std::string_view arguments[] = {"org.a11y.Status", property};
        return method_call({.serial = serial,
                            .interface = "org.freedesktop.DBus.Properties",
                            .member = "Get",
                            .arguments = arguments});
    };
    bus.awaiting("Hello and org.a11y.Status");
    bus.send(hello_call() + get(IS_ENABLED, "IsEnabled") +
             get(SCREEN_READER_ENABLED, "ScreenReaderEnabled"));
    std::vector<std::uint32_t> unanswered = {HELLO, IS_ENABLED, SCREEN_READER_ENABLED};
    bool strange = false;
    while (std::ranges::any_of(unanswered, [](std::uint32_t serial) { return serial != HELLO; })) {
        const Message message = reply(bus, unanswered);
        if (message.reply_serial != HELLO && message.type == METHOD_RETURN) {
            const std::optional<bool> value = variant_boolean(message);
            if (value == true) {
                return true;
            }
            strange = strange || !value;
        }
        // An error to a question means that no org.a11y.Bus answers: the desktop has no
        // accessibility bus.
        std::erase(unanswered, message.reply_serial);
    }
    if (strange) {
        bus.fail("answered org.a11y.Status with something other than a boolean");
    }
    return false;
}

// org.a11y.Bus's GetAddress.
std::string accessibility_address(Connection& bus) {
    constexpr std::uint32_t GET_ADDRESS[] = {4};
    bus.awaiting("GetAddress");
    bus.send(method_call(
        {.serial = GET_ADDRESS[0], .interface = "org.a11y.Bus", .member = "GetAddress"}));
    const Message message = reply(bus, GET_ADDRESS);
    if (message.type == METHOD_RETURN && message.signature == "s") {
        Reader in(message.bytes, message.big_endian, message.body);
        const std::string_view address = in.string();
        if (in.ok()) {
            return std::string(address);
        }
    }
    bus.fail("gave no accessibility bus address");
}

// A stream socket that does not block, for the bus `name`d in the failure's text; closed with
// this object.
class Socket {
public:
    explicit Socket(std::string_view name)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        if (m_fd < 0) {
            const int error = errno;
            throw Failure{"no socket for " + std::string(name) + ": " + std::strerror(error)};
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { ::close(m_fd); }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// ---- Where the buses are ----

// The session bus, as find_accessibility_bus looks for it (an empty variable counts as unset;
// $XDG_RUNTIME_DIR/bus is the user bus of systemd and dbus-user-session); nothing when none is.
std::optional<UnixSocket> session_bus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        if (std::optional<UnixSocket> socket = unix_socket(address)) {
            return socket;
        }
        throw Failure{
            "DBUS_SESSION_BUS_ADDRESS names no Unix socket, the only kind this program "
            "connects to"};
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return std::nullopt;
    }
    if (*runtime != '/') {
        // A relative folder would name one below the working folder; desktops ignore it.
        throw Failure{"XDG_RUNTIME_DIR is not an absolute path"};
    }
    const std::string path = std::string(runtime) + "/bus";
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0) {
        return std::nullopt;  // no session bus
    }
    if (!S_ISSOCK(found.st_mode) || found.st_uid != ::getuid() ||
        path.size() >= sizeof(sockaddr_un::sun_path)) {
        throw Failure{"$XDG_RUNTIME_DIR/bus is not a socket of this user's own"};
    }
    return UnixSocket{path, false};
}

}  // namespace

std::optional<UnixSocket> unix_socket(std::string_view address) {
    for (const auto entry : std::views::split(address, ';')) {
        if (auto found = unix_entry(std::string_view(entry.begin(), entry.end()))) {
            return found;
        }
    }
    return std::nullopt;
}

std::string address_of(const UnixSocket& socket) {
    std::string out = socket.abstract ? "unix:abstract=" : "unix:path=";
    for (const char c : socket.name) {
        // The bytes D-Bus lets stand unescaped in an address's value.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || std::strchr("-_/.\\*", c) != nullptr;
        out += plain && c != '\0' ? std::string(1, c) : '%' + hex(std::string_view(&c, 1));
    }
    return out;
}

SessionAnswer ask(int fd, unsigned uid, std::chrono::milliseconds limit, bool ask_address) {
    Connection bus(fd, "the session bus", Clock::now() + limit, limit);
    SessionAnswer answer;
    try {
        authenticate(bus, uid);
        answer.enabled = status(bus);
        if (answer.enabled && ask_address) {
            answer.address = accessibility_address(bus);
        }
    } catch (const Failure& failure) {
        answer.failure = failure.what;
    }
    return answer;
}

std::string hello(int fd, unsigned uid, std::chrono::milliseconds limit, std::string_view name) {
    Connection bus(fd, name, Clock::now() + limit, limit);
    try {
        authenticate(bus, uid);
        say_hello(bus);
    } catch (const Failure& failure) {
        return failure.what;
    }
    return {};
}

AccessibilityBus find_accessibility_bus(std::chrono::milliseconds budget) {
    const Clock::time_point deadline = Clock::now() + budget;
    try {
        const std::optional<UnixSocket> session_socket = session_bus();
        if (!session_socket) {
            return {};
        }
        const Socket to_session("the session bus");
        Connection session(to_session.fd(), "the session bus at " + address_of(*session_socket),
                           deadline, budget);
        session.connect(*session_socket);
        authenticate(session, ::getuid());
        if (!status(session)) {
            return {};
        }
        const char* users_own = std::getenv("AT_SPI_BUS_ADDRESS");
        const bool address_given = users_own != nullptr && *users_own != '\0';
        const std::optional<UnixSocket> socket =
            unix_socket(address_given ? users_own : accessibility_address(session));
        if (!socket) {
            throw Failure{address_given ? "AT_SPI_BUS_ADDRESS names no Unix socket"
                                        : "the accessibility bus address names no Unix socket"};
        }
        const std::string address = address_of(*socket);
        const Socket to_bus("the accessibility bus");
        Connection bus(to_bus.fd(), "the accessibility bus at " + address, deadline, budget);
        bus.connect(*socket);
        authenticate(bus, ::getuid());
        say_hello(bus);
        return {address, {}};
    } catch (const Failure& failure) {
        return {{}, "accessibility is off: " + failure.what};
    }
}

}  // namespace accessibility::session_bus
