// Asking the session bus whether the desktop wants accessibility, in D-Bus's own wire format:
// the EXTERNAL authentication, three method calls, and a reader that checks every length in the
// replies against what was received.

#include "ui/session_bus.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace ui::session_bus {
namespace {

using Clock = std::chrono::steady_clock;

// ---- The address ----

int hex_digit(char c) {
    // Accepts both cases: '7' gives 7, 'c' and 'C' give 12. The -1 for any other character is what
    // tells unescaped() that an escape is malformed.
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A value of an address with its %XX escapes undone; nothing when an escape is malformed.
std::optional<std::string> unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        // An escape needs two characters after the '%'. In "%2f" i + 2 is 2, within the size of 3;
        // in "%2" it equals the size, and the value is refused.
        if (i + 2 >= value.size()) {
            return std::nullopt;
        }
        const int high = hex_digit(value[i + 1]);
        const int low = hex_digit(value[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "%2f" this is 2 * 16 + 15 = 47, the '/'. The loop's own ++i passes the '%', so only
        // the two digits are added to i below.
        out.push_back(static_cast<char>(high * 16 + low));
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
    entry.remove_prefix(transport.size());
    while (!entry.empty()) {
        const std::size_t comma = entry.find(',');
        const std::string_view pair = entry.substr(0, comma);
        // The rest is taken before the pair is examined, so that the `continue` below moves on to
        // the next pair. After a last comma the rest is empty, which ends the loop.
        entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
        const std::size_t equals = pair.find('=');
        // A pair without '=' voids the entry, but only if it comes before the path or abstract
        // key: the first of those decides the result, and nothing after it is read.
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = pair.substr(0, equals);
        if (key != "path" && key != "abstract") {
            continue;
        }
        // Unescaping comes before the checks, so that they see the real bytes: a "%00" is caught
        // as a nul, and an escape counts as one byte towards the size.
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
class Writer {
public:
    // Pads with zero bytes up to the next multiple of `to`: from size 13, align(8) adds three
    // bytes, and from size 16 none.
    void align(std::size_t to) {
        while (m_bytes.size() % to != 0) {
            m_bytes.push_back('\0');
        }
    }
    void byte(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value) {
        align(4);
        for (int shift = 0; shift < 32; shift += 8) {
            byte(static_cast<std::uint8_t>(value >> shift));
        }
    }
    // Overwrites four bytes already written, without aligning or growing the message, so `at` must
    // be the offset of an earlier u32(). method_call() uses it for lengths known only once what
    // they measure is written.
    void put_u32(std::size_t at, std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            m_bytes[at++] = static_cast<char>(value >> shift);
        }
    }
    // The length leaves out the closing nul. The u32() before the text also does the aligning, so
    // strings can follow one another directly.
    void string(std::string_view value) {
        u32(static_cast<std::uint32_t>(value.size()));
        m_bytes.append(value);
        m_bytes.push_back('\0');
    }
    // A signature's length is a single byte, so it needs no alignment and must not exceed 255.
    void signature(std::string_view value) {
        byte(static_cast<std::uint8_t>(value.size()));
        m_bytes.append(value);
        m_bytes.push_back('\0');
    }
    // A header field: its code and a variant of one string-like value.
    void field(std::uint8_t code, char type, std::string_view value) {
        // Each header field is a structure, which D-Bus starts at a multiple of 8 whatever it
        // holds.
        align(8);
        byte(code);
        signature(std::string_view(&type, 1));
        if (type == 'g') {
            signature(value);
        } else {
            string(value);
        }
    }
    std::size_t size() const { return m_bytes.size(); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Holds only views: the strings and the argument array must live until method_call() has copied
// them into the message.
struct Call {
    std::uint32_t serial;
    bool may_start_service;
    std::string_view destination, path, interface, member;
    std::span<const std::string_view> arguments;  // strings, all of them
};

std::string method_call(const Call& call) {
    Writer out;
    // Declares little-endian order, the only one Writer produces; the two must agree.
    out.byte('l');
    out.byte(METHOD_CALL);
    out.byte(call.may_start_service ? 0 : NO_AUTO_START);
    out.byte(1);  // the protocol's version
    out.u32(0);   // the body's length, filled in below
    out.u32(call.serial);
    out.u32(0);  // the header fields' length, filled in below
    out.field(FIELD_PATH, 'o', call.path);
    out.field(FIELD_INTERFACE, 's', call.interface);
    out.field(FIELD_MEMBER, 's', call.member);
    out.field(FIELD_DESTINATION, 's', call.destination);
    // A call without arguments, such as Hello, has no body and so carries no signature field. Two
    // arguments give the signature "ss".
    if (!call.arguments.empty()) {
        out.field(FIELD_SIGNATURE, 'g', std::string(call.arguments.size(), 's'));
    }
    // The fixed part is 16 bytes, with this length at offset 12. It must be set before the padding
    // below, which the length does not count: at size 125 it is 109, and the body then starts at
    // 128.
    out.put_u32(12, static_cast<std::uint32_t>(out.size() - 16));
    out.align(8);
    const std::size_t body = out.size();
    for (std::string_view argument : call.arguments) {
        out.string(argument);
    }
    // Counts the padding between arguments too. "org.a11y.Status" takes 4 + 15 + 1 = 20 bytes and
    // "IsEnabled" 4 + 9 + 1 = 14, so the length is 34.
    out.put_u32(4, static_cast<std::uint32_t>(out.size() - body));
    return out.bytes();
}

// ---- Messages in ----

// Reads values from a received message, checking each against the bytes there are; after the
// first failure every read gives zero and ok() is false.
class Reader {
public:
    // Keeps a view, so the message must outlive the reader. `at` must lie within it and is counted
    // from the message's start, since alignment is.
    Reader(std::string_view bytes, bool big_endian, std::size_t at = 0)
        : m_bytes(bytes), m_big_endian(big_endian), m_at(at) {}
    bool ok() const { return m_ok; }
    std::size_t at() const { return m_at; }
    bool align(std::size_t to) {
        // Rounds up: from 13 with `to` 8, (13 + 7) / 8 * 8 is 16, and three bytes are skipped. The
        // padding must be there, but its value is not looked at.
        const std::size_t aligned = (m_at + to - 1) / to * to;
        return take(aligned - m_at).has_value();
    }
    std::uint8_t byte() {
        const auto got = take(1);
        return got ? static_cast<std::uint8_t>((*got)[0]) : 0;
    }
    std::uint32_t u32() {
        if (!align(4)) {
            return 0;
        }
        const auto got = take(4);
        if (!got) {
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // The most significant byte is shifted in first: index 0 in a big-endian message,
            // index 3 in a little-endian one.
            const auto b = static_cast<std::uint8_t>((*got)[m_big_endian ? i : 3 - i]);
            value = value << 8 | b;
        }
        return value;
    }
    std::string_view string() { return text(u32()); }
    std::string_view signature() { return text(byte()); }

private:
    // `length` bytes and the nul that must follow them.
    std::string_view text(std::uint32_t length) {
        // Text and nul are taken together, so an empty string still needs one byte, and text that
        // ends the message without its nul fails.
        const auto got = take(static_cast<std::size_t>(length) + 1);
        if (!got || got->back() != '\0') {
            m_ok = false;
            return {};
        }
        return got->substr(0, length);
    }
    std::optional<std::string_view> take(std::size_t count) {
        // The count is compared with what is left, not added to m_at, so a huge count cannot wrap
        // round. This relies on m_at never passing the end, which holds because it grows only
        // here, after the check.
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

// What this client needs of a received message.
struct Message {
    std::uint8_t type = 0;
    std::uint32_t reply_serial = 0;
    std::string signature;
    std::string bytes;  // the whole message, for reading its body
    std::size_t body = 0;
    bool big_endian = false;
};

// A header field's value: only the types D-Bus uses in headers are understood.
bool read_field(Reader& in, std::uint8_t code, Message& message) {
    // The value is read even when its code is of no interest, because that is the only way to
    // reach the next field.
    const std::string_view type = in.signature();
    if (type == "u") {
        const std::uint32_t value = in.u32();
        if (code == FIELD_REPLY_SERIAL) {
            message.reply_serial = value;
        }
    } else if (type == "s" || type == "o") {
        in.string();
    } else if (type == "g") {
        const std::string_view value = in.signature();
        if (code == FIELD_SIGNATURE) {
            message.signature = value;
        }
    } else {
        // A value of unknown type has an unknown length, so the fields after it cannot be found
        // and the message is given up.
        return false;
    }
    return in.ok();
}

constexpr std::size_t MESSAGE_LIMIT = 64 * 1024;  // far more than any answer here needs

// Reads and checks a message's header; `bytes` holds the whole message.
std::optional<Message> parse(std::string bytes) {
    Message message;
    // Needs a non-empty message whose first byte is 'l' or 'B'; Connection::message() has checked
    // both.
    message.big_endian = bytes[0] == 'B';
    Reader in(bytes, message.big_endian);
    in.byte();
    message.type = in.byte();
    in.byte();  // flags
    in.byte();  // version
    in.u32();   // the body's length, already checked against the size
    in.u32();   // serial
    // Counted from the message's start: a length of 109 puts the end at 125.
    const std::size_t fields_end = 16 + in.u32();
    while (in.ok() && in.at() < fields_end) {
        in.align(8);
        const std::uint8_t code = in.byte();
        if (!read_field(in, code, message)) {
            return std::nullopt;
        }
    }
    // A last field that runs past the declared end leaves at() beyond fields_end, and the message
    // is refused. The final align() steps over the padding to the body.
    if (!in.ok() || in.at() != fields_end || !in.align(8)) {
        return std::nullopt;
    }
    message.body = in.at();
    // Only now may the bytes move: `in` views them until its last read. The signature was copied
    // into the message, so it does not depend on them.
    message.bytes = std::move(bytes);
    return message;
}

// The boolean in a reply whose body is one variant; false when it holds anything else.
bool variant_boolean(const Message& reply) {
    if (reply.signature != "v") {
        return false;
    }
    // Reading starts at the body but within the whole message, so that alignment stays right. The
    // variant's signature takes three bytes, and u32() then skips one to reach the value.
    Reader in(reply.bytes, reply.big_endian, reply.body);
    if (in.signature() != "b") {
        return false;
    }
    const std::uint32_t value = in.u32();
    // A D-Bus boolean is a 32-bit number, 0 or 1; anything other than 1 counts as false here.
    return in.ok() && value == 1;
}

// ---- The connection ----

class Connection {
public:
    // The descriptor is borrowed: the caller closes it. The deadline is one moment for all reads
    // together, so many small replies cannot prolong the wait.
    Connection(int fd, Clock::time_point deadline) : m_fd(fd), m_deadline(deadline) {}

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a bus that has hung up into an error return; otherwise SIGPIPE
            // would by default end the program. A send may take only part of the bytes, hence the
            // loop.
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // One line of the authentication exchange, without its "\r\n".
    std::optional<std::string> line() {
        constexpr std::size_t LINE_LIMIT = 512;
        std::size_t end;
        while ((end = m_in.find("\r\n")) == std::string::npos) {
            // The limit is tested before each read, so a peer that never ends its line is dropped
            // once more than 512 bytes have gathered.
            if (m_in.size() > LINE_LIMIT || !receive()) {
                return std::nullopt;
            }
        }
        std::string got = m_in.substr(0, end);
        // Bytes beyond the line stay in m_in for the next line() or message().
        m_in.erase(0, end + 2);
        return got;
    }

    std::optional<Message> message() {
        // The first 16 bytes hold the lengths that tell how much more to wait for.
        if (!fill(16)) {
            return std::nullopt;
        }
        const char order = m_in[0];
        if (order != 'l' && order != 'B') {
            return std::nullopt;
        }
        // Starts at 4, past the order, type, flags and version bytes, and reads the body's length,
        // the serial and the fields' length.
        Reader fixed(m_in, order == 'B', 4);
        const std::uint64_t body = fixed.u32();
        fixed.u32();
        const std::uint64_t fields = fixed.u32();
        // Header fields are padded to a multiple of 8: with 109 bytes of them, (16 + 109 + 7) / 8
        // * 8 is 128. The 64-bit types keep these sums of 32-bit lengths from wrapping.
        const std::uint64_t header = (16 + fields + 7) / 8 * 8;
        // The limit is tested first, so that a huge claimed length is refused before anything is
        // gathered for it.
        if (header + body > MESSAGE_LIMIT || !fill(header + body)) {
            return std::nullopt;
        }
        std::string bytes = m_in.substr(0, header + body);
        // Puts the next message's first byte at m_in[0], where the offsets and alignment of the
        // next call expect it.
        m_in.erase(0, header + body);
        return parse(std::move(bytes));
    }

private:
    bool fill(std::size_t size) {
        while (m_in.size() < size) {
            if (!receive()) {
                return false;
            }
        }
        return true;
    }
    // True means that the caller may try again, not that bytes came: an interrupted call returns
    // true with nothing added. Callers therefore test m_in again in a loop, and the time left is
    // worked out anew.
    bool receive() {
        // Rounded up, so that the last fraction of a millisecond is still waited for instead of
        // becoming zero.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd ready = {m_fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            return true;
        }
        if (polled <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            return true;
        }
        if (got <= 0) {
            return false;
        }
        m_in.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int m_fd;
    Clock::time_point m_deadline;
    // Bytes received but not yet used, shared by line() and message().
    std::string m_in;
};

std::string hex(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // Without the cast, a char with its top bit set could be negative and index before the
        // table.
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xf]);
    }
    return out;
}

bool authenticate(Connection& bus, unsigned uid) {
    // D-Bus wants a nul byte before the first command; it is built apart because a literal
    // beginning with "\0" would end there. The uid goes as its decimal digits in hex: 1000 becomes
    // "31303030".
    const std::string request =
        std::string(1, '\0') + "AUTH EXTERNAL " + hex(std::to_string(uid)) + "\r\n";
    if (!bus.send(request)) {
        return false;
    }
    // The bus must have accepted before BEGIN is sent, since BEGIN ends the exchange of lines and
    // everything after it is messages.
    const std::optional<std::string> answer = bus.line();
    return answer && answer->starts_with("OK ") && bus.send("BEGIN\r\n");
}

// Owns the descriptor and closes it on every way out. It cannot be copied, as two owners would
// close the same number twice; a negative one, from a failed socket(), is left alone.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool connect_to(const Socket& socket, const UnixSocket& to) {
    // Zeroed, which supplies both the nul before an abstract name and the one after a path. The
    // copy relies on unix_entry() having kept the name shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t start = to.abstract ? 1 : 0;  // an abstract name follows a nul
    std::memcpy(address.sun_path + start, to.name.data(), to.name.size());
    // An abstract name is every byte the length covers, so a trailing nul counted in would name
    // another socket. A path does count its nul.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start +
                                               to.name.size() + (to.abstract ? 0 : 1));
    int connected;
    do {
        connected = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length);
    } while (connected < 0 && errno == EINTR);
    return connected == 0;
}

}  // namespace

std::optional<UnixSocket> unix_socket(std::string_view address) {
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        // Entries of other transports are passed over: "tcp:host=h;unix:path=/b" gives the path
        // /b.
        if (auto found = unix_entry(address.substr(0, semicolon))) {
            return found;
        }
        address = semicolon == std::string_view::npos ? std::string_view()
                                                      : address.substr(semicolon + 1);
    }
    return std::nullopt;
}

bool accessibility_enabled(int fd, unsigned uid, std::chrono::milliseconds limit) {
    Connection bus(fd, Clock::now() + limit);
    if (!authenticate(bus, uid)) {
        return false;
    }
    // Replies carry the serial of the call they answer, so the three must differ, and D-Bus does
    // not allow zero.
    constexpr std::uint32_t HELLO = 1;
    constexpr std::uint32_t IS_ENABLED = 2;
    constexpr std::uint32_t SCREEN_READER_ENABLED = 3;
    const std::string_view is_enabled[] = {"org.a11y.Status", "IsEnabled"};
    const std::string_view screen_reader[] = {"org.a11y.Status", "ScreenReaderEnabled"};
    const auto get = [](std::uint32_t serial, std::span<const std::string_view> arguments) {
        return method_call({serial, false, "org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties", "Get", arguments});
    };
    // The bus reads them in order, so the questions may follow Hello without waiting for its
    // answer.
    if (!bus.send(method_call({HELLO,
                               true,
                               "org.freedesktop.DBus",
                               "/org/freedesktop/DBus",
                               "org.freedesktop.DBus",
                               "Hello",
                               {}}) +
                  get(IS_ENABLED, is_enabled) + get(SCREEN_READER_ENABLED, screen_reader))) {
        return false;
    }
    // Counts the two questions only. The answer to Hello matches neither serial and leaves the
    // count alone.
    int unanswered = 2;
    while (unanswered > 0) {
        const std::optional<Message> message = bus.message();
        if (!message) {
            return false;
        }
        const bool reply = message->type == METHOD_RETURN || message->type == ERROR;
        if (!reply) {
            continue;  // a signal, such as NameAcquired
        }
        if (message->reply_serial == HELLO && message->type == ERROR) {
            return false;
        }
        if (message->reply_serial == IS_ENABLED || message->reply_serial == SCREEN_READER_ENABLED) {
            // The first true settles it without waiting for the other answer, and the two may come
            // in either order. An error or a value that is not a boolean counts as a no.
            if (message->type == METHOD_RETURN && variant_boolean(*message)) {
                return true;
            }
            --unanswered;
        }
    }
    return false;
}

bool ask_accessibility_enabled() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // getenv() gives null for an unset variable, and a string_view cannot be made from null.
    const std::optional<UnixSocket> to = unix_socket(address != nullptr ? address : "");
    if (!to) {
        return false;
    }
    // SOCK_CLOEXEC keeps the connection out of any program this one executes meanwhile.
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0 || !connect_to(socket, *to)) {
        return false;
    }
    return accessibility_enabled(socket.fd(), ::getuid(), std::chrono::seconds(2));
}

}  // namespace ui::session_bus
