// The session bus client: which addresses it connects to, what it sends, and how it reads
// answers from a bus that says on, off, nothing, or something malformed. The bus here is a
// socket pair whose far end holds the bus's answers, written before the client asks.

#include "ui/session_bus.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ui::session_bus::UnixSocket;
using namespace std::chrono_literals;

// One address list and the socket the parser should pick from it; `expected` is empty when no
// entry in the list can be used.
struct AddressCase {
    const char* address;
    std::optional<UnixSocket> expected;
};

// GoogleTest finds this overload by argument type and prints the address in a failure, instead of
// the struct's raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.address << '"';
}

class UnixSocketOf : public testing::TestWithParam<AddressCase> {};

TEST_P(UnixSocketOf, FindsTheFirstUsableUnixSocket) {
    EXPECT_EQ(ui::session_bus::unix_socket(GetParam().address), GetParam().expected);
}

// One slash and as many letters as `sun_path` has bytes, so the path is one byte too long even
// without a terminator. AddressCase keeps only a pointer to the text, so the string has to outlive
// the tests.
const std::string too_long = "unix:path=/" + std::string(sizeof(sockaddr_un::sun_path), 'a');

// Entries are tried from left to right, and one that cannot be used passes the turn on: `%2;` is
// an escape cut short, so `/y` from the next entry wins. Escapes are decoded after the split at
// semicolons, which is why `%3b` can put a semicolon into a path. An escaped NUL makes the entry
// unusable.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UnixSocketOf,
    testing::Values(
        AddressCase{"unix:path=/run/user/1000/bus", UnixSocket{"/run/user/1000/bus", false}},
        AddressCase{"unix:abstract=/tmp/dbus-Q1,guid=99", UnixSocket{"/tmp/dbus-Q1", true}},
        AddressCase{"unix:guid=99,path=/tmp/a%20b%3b", UnixSocket{"/tmp/a b;", false}},
        AddressCase{"tcp:host=localhost,port=4;unix:path=/x", UnixSocket{"/x", false}},
        AddressCase{"unix:path=/x%2;unix:path=/y", UnixSocket{"/y", false}},
        AddressCase{"unix:tmpdir=/tmp;unix:path=/y", UnixSocket{"/y", false}},
        AddressCase{"tcp:host=localhost,port=4", std::nullopt},
        AddressCase{"unixexec:path=/bin/sh", std::nullopt}, AddressCase{"unix:path", std::nullopt},
        AddressCase{"unix:path=", std::nullopt}, AddressCase{"unix:path=/a%00b", std::nullopt},
        AddressCase{"unix:path=/a%zz", std::nullopt}, AddressCase{too_long.c_str(), std::nullopt},
        AddressCase{"", std::nullopt}));

// ---- A bus's answers, built byte by byte ----

class Bytes {
public:
    // D-Bus marks little-endian messages with 'l' and big-endian ones with 'B'.
    explicit Bytes(char order = 'l') : m_big(order == 'B') {}
    // Pads with zeros, counting from the start of this buffer. That matches the position in the
    // message only if the buffer's first byte lands on a multiple of 8 there.
    Bytes& align(std::size_t to) {
        while (m_bytes.size() % to != 0) {
            m_bytes.push_back('\0');
        }
        return *this;
    }
    Bytes& byte(std::uint8_t value) {
        m_bytes.push_back(static_cast<char>(value));
        return *this;
    }
    // Pads to 4 first, as D-Bus aligns its integers. For 0x01020304 the big-endian shifts 24, 16,
    // 8, 0 give 01 02 03 04, the little-endian ones 04 03 02 01.
    Bytes& u32(std::uint32_t value) {
        align(4);
        for (int i = 0; i < 4; ++i) {
            byte(static_cast<std::uint8_t>(value >> (m_big ? 24 - 8 * i : 8 * i)));
        }
        return *this;
    }
    // The length leaves out the closing NUL: "no" becomes the number 2, two letters and a zero, 7
    // bytes in all.
    Bytes& string(const std::string& value) {
        u32(static_cast<std::uint32_t>(value.size()));
        m_bytes += value;
        return byte(0);
    }
    // Unlike a string, a signature has a one-byte length and so needs no alignment.
    Bytes& signature(const std::string& value) {
        byte(static_cast<std::uint8_t>(value.size()));
        m_bytes += value;
        return byte(0);
    }
    std::string str() const { return m_bytes; }

private:
    bool m_big;
    std::string m_bytes;
};

constexpr std::uint8_t RETURN = 2, ERROR = 3, SIGNAL = 4;

// A message from the bus: `type`, in answer to `reply_serial`, with `body` of `signature`.
std::string message(std::uint8_t type, std::uint32_t reply_serial, const std::string& signature,
                    const std::string& body, char order = 'l') {
    Bytes fields(order);
    fields.u32(0).u32(0).u32(0).u32(0);  // the fixed part's place, so that alignment holds
    // Each header field is a structure, which starts on a multiple of 8: a code, the signature of
    // its value, then the value. Code 5 is the serial of the call being answered.
    fields.align(8).byte(5).signature("u").u32(reply_serial);
    if (type == ERROR) {
        fields.align(8).byte(4).signature("s").string("org.freedesktop.DBus.Error.ServiceUnknown");
    }
    if (!signature.empty()) {
        // Code 8 gives the body's signature, itself a value of type "g". A message without a body
        // leaves the field out.
        fields.align(8).byte(8).signature("g").signature(signature);
    }
    const std::string header_fields = fields.str().substr(16);
    Bytes out(order);
    // Byte order, message type, no flags, protocol version 1.
    out.byte(static_cast<std::uint8_t>(order)).byte(type).byte(0).byte(1);
    // The bus numbers its own messages from 1000 up, so its serials cannot be mistaken for the
    // client's 1, 2 and 3.
    out.u32(static_cast<std::uint32_t>(body.size())).u32(1000 + reply_serial);
    out.u32(static_cast<std::uint32_t>(header_fields.size()));
    // The padding before the body is not counted in the fields' length. In an answer with a
    // one-letter signature the fields take 15 bytes, so 16 + 15 needs one zero and the body starts
    // at 32.
    return (out.str() + header_fields + std::string((8 - header_fields.size() % 8) % 8, '\0')) +
           body;
}

// A D-Bus boolean is a 32-bit number. The signature takes 3 bytes and one zero aligns the value,
// which makes 8 bytes.
std::string boolean_variant(std::uint32_t value, char order = 'l') {
    return Bytes(order).signature("b").u32(value).str();
}

const std::string OK = "OK 1234567890abcdef1234567890abcdef\r\n";
const std::string HELLO_REPLY = message(RETURN, 1, "s", Bytes().string(":1.7").str());

// Serials 2 and 3 tie the values to the client's second and third calls, IsEnabled and then
// ScreenReaderEnabled.
std::string answers(std::uint32_t is_enabled, std::uint32_t screen_reader, char order = 'l') {
    return message(RETURN, 2, "v", boolean_variant(is_enabled, order), order) +
           message(RETURN, 3, "v", boolean_variant(screen_reader, order), order);
}

// ---- The client against a bus that answers with `bus_says` ----

class SocketPair {
public:
    // EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds), 0); }
    ~SocketPair() {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    int client() const { return m_fds[0]; }
    int bus() const { return m_fds[1]; }
    // Everything the client has sent.
    std::string sent() const {
        std::string got;
        char buffer[4096];
        ssize_t n;
        // MSG_DONTWAIT ends the loop once the buffer is empty instead of waiting for more. The
        // bytes are consumed, so a second call returns only what came since.
        while ((n = recv(bus(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    // If socketpair fails, the destructor then closes -1, which does nothing, and not descriptor
    // 0.
    int m_fds[2] = {-1, -1};
};

// Queues the whole script before the client runs, so no second thread is needed. The script must
// fit in the socket's buffer, as nobody reads while it is sent; the largest is a little over
// 70,000 bytes.
bool ask(const std::string& bus_says, bool bus_hangs_up = false) {
    SocketPair pair;
    EXPECT_EQ(send(pair.bus(), bus_says.data(), bus_says.size(), 0),
              static_cast<ssize_t>(bus_says.size()));
    if (bus_hangs_up) {
        // Closes only the bus's sending side: the client reads what is queued and then meets the
        // end, but can still send.
        shutdown(pair.bus(), SHUT_WR);
    }
    return ui::session_bus::accessibility_enabled(pair.client(), 1000, 300ms);
}

struct AnswerCase {
    const char* what;
    std::string bus_says;
    bool enabled;
    bool bus_hangs_up = false;
};

// Prints the label alone, since `bus_says` is binary and can be very long.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.what;
}

class BusAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(BusAnswers, AreReadSafely) {
    EXPECT_EQ(ask(GetParam().bus_says, GetParam().bus_hangs_up), GetParam().enabled)
        << GetParam().what;
}

// Overwrites bytes 12 to 15, where the fixed header holds the length of the fields. It writes
// little-endian, so it suits only messages built with 'l'.
std::string with_fields_length(std::string message, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) {
        message[static_cast<std::size_t>(12 + i)] = static_cast<char>(length >> (8 * i));
    }
    return message;
}

// Many malformed or refused scripts end in answers(1, 1), so a client that skipped the bad part
// and read on would return true and fail the case. The hang-up case keeps 30 bytes of a 40-byte
// answer, which cuts it inside the header.
INSTANTIATE_TEST_SUITE_P(
    Answers, BusAnswers,
    testing::Values(
        AnswerCase{"on", OK + HELLO_REPLY + answers(1, 0), true},
        AnswerCase{"off", OK + HELLO_REPLY + answers(0, 0), false},
        AnswerCase{"a screen reader alone", OK + HELLO_REPLY + answers(0, 1), true},
        AnswerCase{"big-endian", OK + HELLO_REPLY + answers(0, 1, 'B'), true},
        AnswerCase{"a signal first",
                   OK + message(SIGNAL, 0, "s", Bytes().string(":1.7").str()) + HELLO_REPLY +
                       answers(1, 0),
                   true},
        AnswerCase{"no accessibility bus",
                   OK + HELLO_REPLY + message(ERROR, 2, "s", Bytes().string("no").str()) +
                       message(ERROR, 3, "s", Bytes().string("no").str()),
                   false},
        AnswerCase{"Hello refused",
                   OK + message(ERROR, 1, "s", Bytes().string("no").str()) + answers(1, 1), false},
        AnswerCase{"authentication rejected", "REJECTED EXTERNAL\r\n" + HELLO_REPLY + answers(1, 1),
                   false},
        AnswerCase{"a line without end", std::string(600, 'O'), false},
        AnswerCase{"a string in the variant",
                   OK + HELLO_REPLY +
                       message(RETURN, 2, "v", Bytes().signature("s").string("true").str()) +
                       message(RETURN, 3, "v", boolean_variant(0)),
                   false},
        AnswerCase{"the answer to another question",
                   OK + HELLO_REPLY + message(RETURN, 9, "v", boolean_variant(1)) + answers(0, 0),
                   false},
        AnswerCase{"a variant cut short",
                   OK + HELLO_REPLY + message(RETURN, 2, "v", Bytes().signature("b").str()) +
                       message(RETURN, 3, "v", Bytes().byte(9).str()),
                   false},
        AnswerCase{"header fields past the message",
                   OK + with_fields_length(HELLO_REPLY, 0xfffffff0u) + answers(1, 1), false},
        AnswerCase{"header fields longer than they say",
                   OK + with_fields_length(HELLO_REPLY, 3) + answers(1, 1), false},
        AnswerCase{"a message beyond the limit",
                   OK + HELLO_REPLY +
                       message(RETURN, 2, "s", Bytes().string(std::string(70000, 'x')).str()) +
                       answers(1, 1),
                   false},
        AnswerCase{"a byte order that is none", OK + "X" + HELLO_REPLY.substr(1) + answers(1, 1),
                   false},
        AnswerCase{"the bus hangs up mid-message", OK + HELLO_REPLY + answers(1, 0).substr(0, 30),
                   false, true},
        AnswerCase{"the bus says nothing more", OK, false}));

TEST(SessionBusClient, AuthenticatesAndAsksWithoutStartingTheAccessibilityBus) {
    SocketPair pair;
    const std::string bus_says = OK + HELLO_REPLY + answers(0, 0);
    ASSERT_EQ(send(pair.bus(), bus_says.data(), bus_says.size(), 0),
              static_cast<ssize_t>(bus_says.size()));
    // The result is ignored here; only the bytes the client sent are examined.
    ui::session_bus::accessibility_enabled(pair.client(), 1000, 300ms);
    std::string sent = pair.sent();

    // The NUL is built separately because a literal starting with one would convert to an empty
    // string. 31303030 is the user id 1000 as text, each digit's ASCII code in hex.
    const std::string greeting = std::string(1, '\0') + "AUTH EXTERNAL 31303030\r\nBEGIN\r\n";
    ASSERT_EQ(sent.substr(0, greeting.size()), greeting);
    sent.erase(0, greeting.size());
    std::vector<std::string> messages;
    while (sent.size() >= 16) {
        const auto u32_at = [&](std::size_t at) {
            // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and
            // spoil the higher bits.
            return static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at + 3])) << 24;
        };
        // Fixed header and fields rounded up to 8, then the body: with 15 bytes of fields and 8 of
        // body, 38 / 8 * 8 + 8 = 40.
        const std::size_t size = (16 + u32_at(12) + 7) / 8 * 8 + u32_at(4);
        // Stops at a message cut short, before it is taken for a whole one.
        ASSERT_LE(size, sent.size());
        messages.push_back(sent.substr(0, size));
        sent.erase(0, size);
    }
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(messages[0].find("Hello"), std::string::npos);
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        // The position is part of the check: IsEnabled must be asked first, the order in which
        // answers() replies.
        const std::string& get = messages[property[0] == 'I' ? 1 : 2];
        EXPECT_EQ(get[0], 'l');
        EXPECT_EQ(get[1], 1) << "a method call";
        EXPECT_EQ(get[2], 2) << "flagged not to start the accessibility bus";
        for (const std::string& part :
             {std::string("org.a11y.Bus"), std::string("/org/a11y/bus"),
              std::string("org.freedesktop.DBus.Properties"), std::string("Get")}) {
            EXPECT_NE(get.find(part), std::string::npos) << part;
        }
        // The arguments are compared as the message's last bytes, so nothing may follow them.
        const std::string body = Bytes().string("org.a11y.Status").string(property).str();
        EXPECT_EQ(get.substr(get.size() - body.size()), body);
    }
}

// The whole way from the address in the environment, to a bus listening on a path and on an
// abstract name.
TEST(SessionBusClient, ConnectsToTheSocketTheEnvironmentNames) {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/session_bus_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/bus";
    // Abstract names are not kept apart by a folder, so the process id separates runs at the same
    // time.
    const std::string abstract = std::string("brisvane-test-") + std::to_string(getpid());
    // Both sizes add one, for different reasons: a path counts its closing NUL, an abstract name
    // its leading one. Any further byte would become part of the abstract name.
    for (const auto& [address, bound, size] :
         {std::tuple{"unix:path=" + path, path, path.size() + 1},
          std::tuple{"unix:abstract=" + abstract + ",guid=1", '\0' + abstract,
                     abstract.size() + 1}}) {
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        bound.copy(name.sun_path, bound.size());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&name),
                       static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + size)),
                  0)
            << address;
        // Listening starts before the thread does, so the client can connect even if accept has
        // not been reached yet.
        ASSERT_EQ(listen(listener, 1), 0);
        std::thread bus([listener] {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0) {
                return;  // the client never came
            }
            const std::string says = OK + HELLO_REPLY + answers(1, 0);
            EXPECT_EQ(send(client, says.data(), says.size(), 0), static_cast<ssize_t>(says.size()));
            char sink[4096];
            // Drains the client's requests and keeps the connection open until the client closes
            // its end.
            while (recv(client, sink, sizeof sink, 0) > 0) {
            }
            close(client);
        });
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // EXPECT, so that a failure still reaches the join below; destroying a thread that was not
        // joined ends the program.
        EXPECT_TRUE(ui::session_bus::ask_accessibility_enabled()) << address;
        shutdown(listener, SHUT_RDWR);  // wakes an accept still waiting
        bus.join();
        close(listener);
    }
    // rmdir removes only an empty folder, so the socket's file goes first. The abstract name
    // leaves no file behind.
    unlink(path.c_str());
    rmdir(folder);
}

}  // namespace
