// The D-Bus client: which addresses it connects to, what it sends, and how it reads answers
// from a bus that says on, off, nothing, or something malformed. The bus here is a socket pair
// whose far end holds the bus's answers, written before the client asks; for the whole way from
// the environment, it is a listener of the test's own that says its part and hears the client's.

#include "accessibility/session_bus.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using accessibility::session_bus::UnixSocket;
using namespace std::chrono_literals;

// One address string and the socket the client must take from it; nullopt means that no entry in
// the string is usable. The pointer is borrowed, so a case built from a std::string needs one that
// outlives the tests, as too_long does.
struct AddressCase {
    const char* address;
    std::optional<UnixSocket> expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in test
// listings and failures. Without it the case would be shown as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.address << '"';
}

class UnixSocketOf : public testing::TestWithParam<AddressCase> {};

TEST_P(UnixSocketOf, FindsTheFirstUsableUnixSocket) {
    EXPECT_EQ(accessibility::session_bus::unix_socket(GetParam().address), GetParam().expected);
}

// The name is '/' and then as many letters as sun_path has bytes, so it is one byte too long even
// without a terminating zero: 109 bytes against 108 on Linux. It stands above the cases because
// they take its c_str().
const std::string too_long = "unix:path=/" + std::string(sizeof(sockaddr_un::sun_path), 'a');

// The cases fix how a list is walked. Entries are split at ';' and the first usable one wins, so a
// tcp entry, or one with a broken escape such as "%2", is passed over and the next is tried. Keys
// such as guid may come before or after the name. Escapes are undone, "%20" to a space and "%3b"
// to ';', but one that gives a zero byte makes the entry unusable.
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

// What is handed on names exactly the socket that was read, whatever bytes its name holds.
TEST(AddressOf, NamesTheSameSocketAgain) {
    // Each name goes through address_of and back through unix_socket. The last one holds the
    // characters that have a meaning in an address (';', ',', '=' and '%'), and a newline and a
    // byte above 127 as well: left unescaped, a ';' or ',' would end the name early and "%f" would
    // read as a broken escape.
    for (const UnixSocket& socket :
         {UnixSocket{"/run/user/1000/at-spi/bus_0", false},
          UnixSocket{"/tmp/dbus-AbC.x_-*\\", true}, UnixSocket{"/tmp/a b;c,d=e%f\n\xff", false}}) {
        const std::string address = accessibility::session_bus::address_of(socket);
        EXPECT_EQ(accessibility::session_bus::unix_socket(address), socket) << address;
        EXPECT_EQ(address.find_first_of(";,= \n"), address.find('=')) << address;
    }
}

// ---- A bus's answers, built byte by byte ----

class Bytes {
public:
    // Only numbers depend on the byte order: 'B' puts the high byte first, anything else the low
    // byte. String lengths go through u32() and so follow it too. Each writing method returns the
    // object, so that calls can be chained in the order of the bytes.
    explicit Bytes(char order = 'l') : m_big(order == 'B') {}
    // Pads with zeros up to a multiple of `to`, counted from the start of this buffer. Bytes built
    // here and then placed elsewhere keep a correct alignment only if they land at a multiple of
    // 8, the largest alignment used.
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
    // Aligns to 4 first, as D-Bus does for a 32-bit number. The value 0x01020304 becomes 04 03 02
    // 01 in order 'l', where the shifts are 0, 8, 16, 24, and 01 02 03 04 in order 'B', where they
    // run from 24 down to 0.
    Bytes& u32(std::uint32_t value) {
        align(4);
        for (int i = 0; i < 4; ++i) {
            byte(static_cast<std::uint8_t>(value >> (m_big ? 24 - 8 * i : 8 * i)));
        }
        return *this;
    }
    // The length leaves out the closing zero byte: ":1.7" becomes a 4, the four characters and a
    // zero, nine bytes in all.
    Bytes& string(const std::string& value) {
        u32(static_cast<std::uint32_t>(value.size()));
        m_bytes += value;
        return byte(0);
    }
    // Unlike a string, a signature has a length of a single byte and needs no alignment, so it can
    // follow any byte directly.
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

// Header fields beyond the ones every message here has, written after them.
using Fields = std::function<void(Bytes&)>;

// A message from the bus: `type`, in answer to `reply_serial`, with `body` of `signature`.
std::string message(std::uint8_t type, std::uint32_t reply_serial, const std::string& signature,
                    const std::string& body, char order = 'l', const Fields& more = {}) {
    // The fields are built on their own because their length must be written before them. Every
    // field begins at a multiple of 8 and is a code, the signature of its value and the value:
    // code 5 carries the serial being answered, 4 the error's name and 8 the body's signature.
    Bytes fields(order);
    fields.u32(0).u32(0).u32(0).u32(0);  // the fixed part's place, so that alignment holds
    fields.align(8).byte(5).signature("u").u32(reply_serial);
    if (type == ERROR) {
        fields.align(8).byte(4).signature("s").string("org.freedesktop.DBus.Error.ServiceUnknown");
    }
    if (!signature.empty()) {
        fields.align(8).byte(8).signature("g").signature(signature);
    }
    if (more) {
        more(fields);
    }
    // Drops the 16 placeholder bytes again; the real fixed part of the same size takes their
    // place, so the padding worked out above stays right.
    const std::string header_fields = fields.str().substr(16);
    Bytes out(order);
    // The fixed part: byte order, type, no flags, protocol version 1, then the body's length, this
    // message's own serial and the length of the fields. The serial is offset by 1000, which keeps
    // it apart from the small serials that the client gives its calls.
    out.byte(static_cast<std::uint8_t>(order)).byte(type).byte(0).byte(1);
    out.u32(static_cast<std::uint32_t>(body.size())).u32(1000 + reply_serial);
    out.u32(static_cast<std::uint32_t>(header_fields.size()));
    // The body begins at a multiple of 8, but the padding before it is not counted in the fields'
    // length. In HELLO_REPLY the fields take 15 bytes, so one zero follows and the body starts at
    // 16 + 15 + 1 = 32. The outer remainder gives no padding when the length is already a multiple
    // of 8.
    return (out.str() + header_fields + std::string((8 - header_fields.size() % 8) % 8, '\0')) +
           body;
}

// A variant is the signature of its value followed by the value. Here that is 1, 'b', 0, one byte
// of padding and the four bytes of the boolean, eight in all.
std::string boolean_variant(std::uint32_t value, char order = 'l') {
    return Bytes(order).signature("b").u32(value).str();
}

const std::string OK = "OK 1234567890abcdef1234567890abcdef\r\n";
// The bus's answers are written before the client asks, so the serials they name are fixed here
// and the client has to number its calls to match: 1 for Hello, 2 for IsEnabled, 3 for
// ScreenReaderEnabled and 4 for GetAddress.
const std::string HELLO_REPLY = message(RETURN, 1, "s", Bytes().string(":1.7").str());

// The replies to calls 2 and 3. Either value being 1 counts as on, so answers(0, 1) means on as
// much as answers(1, 0) does.
std::string answers(std::uint32_t is_enabled, std::uint32_t screen_reader, char order = 'l') {
    return message(RETURN, 2, "v", boolean_variant(is_enabled, order), order) +
           message(RETURN, 3, "v", boolean_variant(screen_reader, order), order);
}

std::string address_reply(const std::string& address) {
    return message(RETURN, 4, "s", Bytes().string(address).str());
}

// The answer "on" with one more header field, of a code and type this client does not know.
std::string on_with_field(const Fields& field) {
    // The extra field sits in the reply that says 1, while the other reply says 0. The result is
    // therefore on only if the client steps over the field exactly and still reads the body behind
    // it.
    return OK + HELLO_REPLY + message(RETURN, 2, "v", boolean_variant(1), 'l', field) +
           message(RETURN, 3, "v", boolean_variant(0));
}

// `depth` variants, each holding the next, around one byte.
Fields nested_variants(int depth) {
    // For a depth of 2 this writes the signatures "v", "v" and "y" and then the byte. None of them
    // needs alignment, so no padding comes between. The depth is captured by value because the
    // function returned here runs after this call has ended.
    return [depth](Bytes& field) {
        field.align(8).byte(200).signature("v");
        for (int i = 1; i < depth; ++i) {
            field.signature("v");
        }
        field.signature("y").byte(1);
    };
}

// ---- The client against a bus that answers with `bus_says` ----

class SocketPair {
public:
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds), 0); }
    // The pair owns both ends, and client() only lends its descriptor. That keeps the bus's end
    // open after the client has returned, so that sent() can still collect what it wrote.
    ~SocketPair() {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    int client() const { return m_fds[0]; }
    int bus() const { return m_fds[1]; }
    // The bytes wait in the socket's buffer until the client reads them, which is why no second
    // thread is needed. They must fit there: nobody reads while this runs, so a larger text would
    // block the test. The longest one used is a little over 70000 bytes.
    void say(const std::string& bus_says) const {
        EXPECT_EQ(send(bus(), bus_says.data(), bus_says.size(), 0),
                  static_cast<ssize_t>(bus_says.size()));
    }
    // Everything the client has sent.
    std::string sent() const {
        // MSG_DONTWAIT ends the loop as soon as the buffer is empty instead of waiting for more,
        // so this is called after the client has returned. Reading takes the bytes away: a second
        // call gives only what has come since.
        std::string got;
        char buffer[4096];
        ssize_t n;
        while ((n = recv(bus(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int m_fds[2] = {-1, -1};
};

// Plays one whole exchange: the answers are put in place first, then the client runs on the same
// thread with user 1000 and a budget of 300 ms. A case with an answer missing takes that long to
// fail.
accessibility::session_bus::SessionAnswer ask(const std::string& bus_says,
                                              bool bus_hangs_up = false, bool ask_address = false) {
    SocketPair pair;
    pair.say(bus_says);
    if (bus_hangs_up) {
        // Closes only the bus's sending side. The client still gets the bytes already queued and
        // then sees the end of the stream, while its own sends keep working.
        shutdown(pair.bus(), SHUT_WR);
    }
    return accessibility::session_bus::ask(pair.client(), 1000, 300ms, ask_address);
}

struct AnswerCase {
    const char* what;
    std::string bus_says;
    bool enabled;
    bool misbehaves;  // the client says what went wrong
    bool bus_hangs_up = false;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.what;
}

class BusAnswers : public testing::TestWithParam<AnswerCase> {};

// Two results are kept apart: accessibility being off, which is no failure, and a bus that could
// not be understood, which leaves a text in `failure`. No case expects both on and a failure, so a
// misbehaving bus counts as off.
TEST_P(BusAnswers, AreReadSafely) {
    const accessibility::session_bus::SessionAnswer answer =
        ask(GetParam().bus_says, GetParam().bus_hangs_up);
    EXPECT_EQ(answer.enabled, GetParam().enabled);
    EXPECT_EQ(!answer.failure.empty(), GetParam().misbehaves) << answer.failure;
    EXPECT_TRUE(answer.failure.empty() || answer.failure.starts_with("the session bus "))
        << answer.failure;
    EXPECT_EQ(answer.address, "") << "asked for no address";
}

// Overwrites bytes 12 to 15, where the length of the header fields stands after four single bytes,
// the body's length and the serial. It writes the low byte first, so it suits messages in order
// 'l'. The parameter is a copy, so HELLO_REPLY itself stays as it was.
std::string with_fields_length(std::string message, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) {
        message[static_cast<std::size_t>(12 + i)] = static_cast<char>(length >> (8 * i));
    }
    return message;
}

// Many of the malformed cases are followed by answers(1, 1): a client that skipped the bad part
// and read on would report on, so these show that it gives up. The length 0xfffffff0 is chosen
// because adding the 16 bytes of the fixed part wraps to 0 in 32 bits; the length 3 ends inside
// the first field. The cut at 30 bytes falls within the header of a 40-byte reply. Errors in
// answer to calls 2 and 3 simply mean off.
INSTANTIATE_TEST_SUITE_P(
    Answers, BusAnswers,
    testing::Values(
        AnswerCase{"on", OK + HELLO_REPLY + answers(1, 0), true, false},
        AnswerCase{"off", OK + HELLO_REPLY + answers(0, 0), false, false},
        AnswerCase{"a screen reader alone", OK + HELLO_REPLY + answers(0, 1), true, false},
        AnswerCase{"big-endian", OK + HELLO_REPLY + answers(0, 1, 'B'), true, false},
        AnswerCase{"a signal first",
                   OK + message(SIGNAL, 0, "s", Bytes().string(":1.7").str()) + HELLO_REPLY +
                       answers(1, 0),
                   true, false},
        AnswerCase{"no accessibility bus",
                   OK + HELLO_REPLY + message(ERROR, 2, "s", Bytes().string("no").str()) +
                       message(ERROR, 3, "s", Bytes().string("no").str()),
                   false, false},
        AnswerCase{"Hello refused",
                   OK + message(ERROR, 1, "s", Bytes().string("no").str()) + answers(1, 1), false,
                   true},
        AnswerCase{"authentication rejected", "REJECTED EXTERNAL\r\n" + HELLO_REPLY + answers(1, 1),
                   false, true},
        AnswerCase{"a line without end", std::string(600, 'O'), false, true},
        AnswerCase{"a string in the variant",
                   OK + HELLO_REPLY +
                       message(RETURN, 2, "v", Bytes().signature("s").string("true").str()) +
                       message(RETURN, 3, "v", boolean_variant(0)),
                   false, true},
        AnswerCase{"the answer to another question",
                   OK + HELLO_REPLY + message(RETURN, 9, "v", boolean_variant(1)) + answers(0, 0),
                   false, false},
        AnswerCase{"a variant cut short",
                   OK + HELLO_REPLY + message(RETURN, 2, "v", Bytes().signature("b").str()) +
                       message(RETURN, 3, "v", Bytes().byte(9).str()),
                   false, true},
        AnswerCase{"header fields past the message",
                   OK + with_fields_length(HELLO_REPLY, 0xfffffff0u) + answers(1, 1), false, true},
        AnswerCase{"header fields longer than they say",
                   OK + with_fields_length(HELLO_REPLY, 3) + answers(1, 1), false, true},
        AnswerCase{"a message beyond the limit",
                   OK + HELLO_REPLY +
                       message(RETURN, 2, "s", Bytes().string(std::string(70000, 'x')).str()) +
                       answers(1, 1),
                   false, true},
        AnswerCase{"a byte order that is none", OK + "X" + HELLO_REPLY.substr(1) + answers(1, 1),
                   false, true},
        AnswerCase{"the bus hangs up mid-message", OK + HELLO_REPLY + answers(1, 0).substr(0, 30),
                   false, true, true},
        AnswerCase{"the bus says nothing more", OK, false, true},
        // Header fields a later D-Bus may add are passed over by their type, whatever it is.
        AnswerCase{"an unknown header field holding a struct", on_with_field([](Bytes& field) {
                       // A struct starts at a multiple of 8. Code and signature take 7 bytes, so
                       // one byte of padding has to be skipped before the string.
                       field.align(8).byte(200).signature("(su)").align(8).string("x").u32(7);
                   }),
                   true, false},
        AnswerCase{"an unknown header field holding a dictionary", on_with_field([](Bytes& field) {
                       // The 16 counts the entry alone, not the padding between the length and the
                       // first entry. The string "k" takes 6 bytes, the signature "u" 3, then come
                       // 3 of padding and 4 for the number.
                       field.align(8).byte(201).signature("a{sv}").u32(16).align(8);
                       field.string("k").signature("u").u32(5);
                   }),
                   true, false},
        AnswerCase{"an unknown header field holding an empty array of 8-byte numbers, padded",
                   on_with_field([](Bytes& field) {
                       // An array is padded to its element's alignment even when it is empty.
                       // After the length 0 come four bytes of padding and then the number; a
                       // reader that left the padding out would take the number four bytes too
                       // early and treat the rest as another field.
                       field.align(8).byte(202).signature("(atu)").align(8).u32(0).align(8);
                       field.u32(0xffffffff);
                   }),
                   true, false},
        AnswerCase{"an unknown header field holding a variant", on_with_field([](Bytes& field) {
                       field.align(8).byte(203).signature("v").signature("s").string("deep");
                   }),
                   true, false},
        AnswerCase{"variants nested as deep as D-Bus allows", on_with_field(nested_variants(64)),
                   true, false},
        AnswerCase{"variants nested deeper", on_with_field(nested_variants(70)), false, true},
        AnswerCase{"an unknown header field whose array runs past the message",
                   on_with_field([](Bytes& field) {
                       // The array claims 65535 bytes, but the fields end right after its length.
                       field.align(8).byte(204).signature("ay").u32(0xffff);
                   }),
                   false, true},
        AnswerCase{"an unknown header field of no type", on_with_field([](Bytes& field) {
                       // A dictionary entry is a type only inside an array, so on its own this
                       // signature gives no length to skip.
                       field.align(8).byte(205).signature("{sv}").u32(0);
                   }),
                   false, true},
        AnswerCase{"an unknown header field of two types", on_with_field([](Bytes& field) {
                       // A variant holds exactly one complete type. Two numbers are therefore
                       // malformed, even though both could be read.
                       field.align(8).byte(206).signature("uu").u32(1).u32(2);
                   }),
                   false, true}));

// The messages the client sent after its authentication, which must be `greeting`.
std::vector<std::string> messages_after(std::string sent, const std::string& greeting) {
    // Splits the client's byte stream by the lengths in each header, since a stream socket keeps
    // no message boundaries. It reads numbers with the low byte first, the order expect_call
    // requires.
    EXPECT_EQ(sent.substr(0, greeting.size()), greeting);
    sent.erase(0, greeting.size());
    std::vector<std::string> messages;
    while (sent.size() >= 16) {
        const auto u32_at = [&](std::size_t at) {
            // The step through unsigned char matters: where char is signed, a byte from 0x80 up
            // would be extended with one bits and spoil the higher bytes.
            return static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(sent[at + 3])) << 24;
        };
        // The fixed part and the fields are rounded up to a multiple of 8, then the body is added
        // without rounding. With 15 bytes of fields and a body of 9, that is (16 + 15 + 7) / 8 * 8
        // = 32, and 32 + 9 = 41.
        const std::size_t size = (16 + u32_at(12) + 7) / 8 * 8 + u32_at(4);
        EXPECT_LE(size, sent.size());
        messages.push_back(sent.substr(0, size));
        sent.erase(0, size);
    }
    // Fewer than 16 bytes left over cannot be a message, so the client stopped in the middle of
    // one or sent something else.
    EXPECT_TRUE(sent.empty());
    return messages;
}

// Before its first line the client sends a single zero byte, built separately here because a zero
// at the start of a literal would end the string. The user is named by the digits of the number in
// hexadecimal: "1000" is 31 30 30 30, matching the 1000 that the tests pass.
const std::string GREETING = std::string(1, '\0') + "AUTH EXTERNAL 31303030\r\nBEGIN\r\n";

// Checks one call by its fixed bytes, by texts that must occur somewhere in it, and by its end,
// where the body lies. An empty `body` matches any call, so leaving it out checks nothing about
// the body. The call must be at least as long as the body given.
void expect_call(const std::string& call, std::vector<std::string> parts,
                 const std::string& body = "") {
    EXPECT_EQ(call[0], 'l');
    EXPECT_EQ(call[1], 1) << "a method call";
    EXPECT_EQ(call[2], 2) << "flagged not to start a service";
    for (const std::string& part : parts) {
        EXPECT_NE(call.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(call.substr(call.size() - body.size()), body);
}

TEST(SessionBusClient, AuthenticatesAndAsksWithoutStartingTheAccessibilityBus) {
    SocketPair pair;
    pair.say(OK + HELLO_REPLY + answers(0, 0));
    // The address is asked for, yet the bus says off; three messages instead of four show that the
    // client looks at the answers before it goes on to GetAddress.
    accessibility::session_bus::ask(pair.client(), 1000, 300ms, true);
    const std::vector<std::string> messages = messages_after(pair.sent(), GREETING);
    ASSERT_EQ(messages.size(), 3u) << "no GetAddress when off";
    EXPECT_NE(messages[0].find("Hello"), std::string::npos);
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        // The calls come in a fixed order, Hello, IsEnabled and ScreenReaderEnabled, so the
        // property's first letter is enough to pick the message. The body is the two strings that
        // Get takes: the interface and the property's name.
        expect_call(messages[property[0] == 'I' ? 1 : 2],
                    {"org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get"},
                    Bytes().string("org.a11y.Status").string(property).str());
    }
}

// When on, the accessibility bus's address is asked of org.a11y.Bus, after the answer.
struct GetAddressCase {
    const char* what;
    std::string bus_says;
    std::string address;  // what the client takes, or "" for none
};

void PrintTo(const GetAddressCase& c, std::ostream* out) {
    *out << c.what;
}

class GetAddress : public testing::TestWithParam<GetAddressCase> {};

// The session bus says on in every case, and that stands even when the address cannot be had:
// `enabled` stays true, the address is empty and `failure` says why. The fourth message is the
// GetAddress call, sent whether or not its reply is usable.
TEST_P(GetAddress, IsAskedWhenOnAndReadSafely) {
    SocketPair pair;
    pair.say(OK + HELLO_REPLY + answers(1, 1) + GetParam().bus_says);
    const accessibility::session_bus::SessionAnswer answer =
        accessibility::session_bus::ask(pair.client(), 1000, 300ms, true);
    EXPECT_TRUE(answer.enabled);
    EXPECT_EQ(answer.address, GetParam().address);
    EXPECT_EQ(answer.failure.empty(), !GetParam().address.empty()) << answer.failure;
    const std::vector<std::string> messages = messages_after(pair.sent(), GREETING);
    ASSERT_EQ(messages.size(), 4u);
    expect_call(messages[3], {"org.a11y.Bus", "/org/a11y/bus", "GetAddress"});
}

// The second case repeats the reply to call 3, which the client must pass over while it waits for
// call 4. The string cut short claims 90 bytes and has none.
INSTANTIATE_TEST_SUITE_P(
    Replies, GetAddress,
    testing::Values(
        GetAddressCase{"an address", address_reply("unix:path=/run/a11y,guid=1"),
                       "unix:path=/run/a11y,guid=1"},
        GetAddressCase{"after a signal and the other answer",
                       message(SIGNAL, 0, "s", Bytes().string(":1.7").str()) +
                           message(RETURN, 3, "v", boolean_variant(1)) +
                           address_reply("unix:abstract=/tmp/x"),
                       "unix:abstract=/tmp/x"},
        GetAddressCase{"an error", message(ERROR, 4, "s", Bytes().string("no").str()), ""},
        GetAddressCase{"a number", message(RETURN, 4, "u", Bytes().u32(7).str()), ""},
        GetAddressCase{"a string cut short", message(RETURN, 4, "s", Bytes().u32(90).str()), ""},
        GetAddressCase{"no answer", "", ""}));

TEST(SessionBusClient, SaysWhatTheBusDidNotAnswer) {
    // Each case lets the client get one stage further before the bus falls silent, and the failure
    // names the stage. Hello and the two properties are awaited together, so they share one text.
    // The last case has to say on, or GetAddress would not be asked at all.
    for (const auto& [bus_says, awaited] :
         {std::pair{std::string(), "the authentication"},
          std::pair{OK, "Hello and org.a11y.Status"},
          std::pair{OK + HELLO_REPLY + answers(1, 1), "GetAddress"}}) {
        SocketPair pair;
        pair.say(bus_says);
        const std::string failure =
            accessibility::session_bus::ask(pair.client(), 1000, 300ms, true).failure;
        EXPECT_EQ(failure,
                  std::string("the session bus did not answer ") + awaited + " within 300 ms");
    }
}

TEST(AccessibilityBusHello, IsAnsweredOrSaysWhatWentWrong) {
    // Maps what the bus says to the failure expected, with "" for success. The texts begin with
    // "the bus" because hello() is given that name for it.
    const std::map<std::string, std::string> cases = {
        {OK + HELLO_REPLY, ""},
        {OK + message(SIGNAL, 0, "s", Bytes().string(":1.7").str()) + HELLO_REPLY, ""},
        {OK + message(ERROR, 1, "s", Bytes().string("no").str()), "the bus refused Hello"},
        {"REJECTED EXTERNAL\r\n", "the bus refused this user's authentication"},
        {"", "the bus did not answer the authentication within 300 ms"},
        {OK, "the bus did not answer Hello within 300 ms"},
    };
    for (const auto& [bus_says, failure] : cases) {
        SocketPair pair;
        pair.say(bus_says);
        EXPECT_EQ(accessibility::session_bus::hello(pair.client(), 1000, 300ms, "the bus"),
                  failure);
        // Without an OK the client must stop after its AUTH line, so the expected greeting is cut
        // before BEGIN. That covers the silent bus and the one whose answer starts with 'R'. Since
        // messages_after also fails on leftover bytes, nothing may follow.
        const std::vector<std::string> messages =
            messages_after(pair.sent(), bus_says.empty() || bus_says[0] == 'R'
                                            ? GREETING.substr(0, GREETING.find("BEGIN"))
                                            : GREETING);
        EXPECT_LE(messages.size(), 1u);
    }
}

// ---- The whole way, from the environment to listening sockets ----

// A bus listening at a path or an abstract name: it accepts one client, says `says`, and hears
// the client out until it hangs up. Every wait is bounded, so that a client that never comes or
// never hangs up fails the test instead of hanging it.
class ListeningBus {
public:
    // Delegates first, so the socket is already listening when the thread starts and a client may
    // connect at once. The thread keeps a pointer to this object, which must therefore stay where
    // it is; its std::thread member and its own destructor leave the class neither copyable nor
    // movable.
    ListeningBus(UnixSocket at, std::string says) : ListeningBus(std::move(at)) {
        m_bus = std::thread([this, says = std::move(says)] { serve(says); });
    }
    // A listener that accepts no client.
    explicit ListeningBus(UnixSocket at) : ListeningBus(std::move(at), geteuid()) {}
    // One that another user, `listener`, set up: the kernel names that user as its peer.
    ListeningBus(UnixSocket at, uid_t listener, std::string says)
        : ListeningBus(std::move(at), listener) {
        m_bus = std::thread([this, says = std::move(says)] { serve(says); });
    }
    // Fills the listener's queue, so that a client's connect cannot complete.
    void fill_queue() {
        // Connects without blocking until the kernel refuses one more. It suits only a bus built
        // without a serving thread, since accepting a client would make room again. The sockets
        // are kept for the destructor to close.
        while (true) {
            const int waiting = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (connect(waiting, name(), m_length) != 0) {
                close(waiting);
                break;
            }
            m_waiting.push_back(waiting);
        }
    }
    // Whether a client waits to be accepted.
    bool called() const { return ready(m_listener, 0); }
    // The thread is joined first because it still uses the listener and m_heard; it has nothing
    // left to join if heard() did so already. A path is removed so that the next bus can bind the
    // same one, while an abstract name goes away with its socket.
    ~ListeningBus() {
        if (m_bus.joinable()) {
            m_bus.join();
        }
        for (const int waiting : m_waiting) {
            close(waiting);
        }
        close(m_listener);
        if (!m_at.abstract) {
            unlink(m_at.name.c_str());
        }
    }
    std::string address() const { return accessibility::session_bus::address_of(m_at); }
    // What the client sent, once it has hung up.
    std::string heard() {
        // Joining waits until the client has hung up or a wait has run out, and makes m_heard
        // readable without a lock. It may be called once for each bus, and only on one that
        // serves: a second join would throw.
        m_bus.join();
        return m_heard;
    }

private:
    // The listener, made as `listener` (which takes root when it is another user).
    ListeningBus(UnixSocket at, uid_t listener) : m_at(std::move(at)) {
        // Changing the effective user signals every thread, which would end another bus's wait.
        const uid_t own = geteuid();
        const bool another_user = listener != own;
        // On Linux the credentials that a connecting client sees for its peer are those in effect
        // when listen() was called. The effective user is therefore changed before the socket is
        // made and changed back only after listen().
        EXPECT_TRUE(!another_user || seteuid(listener) == 0);
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_name.sun_family = AF_UNIX;
        // An abstract name starts after a zero byte at the front of sun_path; m_name is zeroed, so
        // that byte is already there, as is the zero that ends a path.
        const std::size_t start = m_at.abstract ? 1 : 0;
        m_at.name.copy(m_name.sun_path + start, m_at.name.size());
        // For an abstract name every byte within the length belongs to the name, so the length
        // must be exact; for a path the closing zero is counted. With an offset of 2, the path
        // "/x" and the abstract name "ab" both come to 5.
        m_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start +
                                          m_at.name.size() + (m_at.abstract ? 0 : 1));
        EXPECT_EQ(bind(m_listener, name(), m_length), 0) << m_at.name;
        // The smallest queue there is, so that fill_queue() needs few connections.
        EXPECT_EQ(listen(m_listener, 0), 0);
        EXPECT_TRUE(!another_user || seteuid(own) == 0);
    }
    const sockaddr* name() const { return reinterpret_cast<const sockaddr*>(&m_name); }
    // Waits again when a signal interrupts it, with the full time once more. A peer that has hung
    // up counts as ready as well, and recv then returns 0. A timeout gives false.
    static bool ready(int fd, int milliseconds = 2000) {
        pollfd wanted = {fd, POLLIN, 0};
        int ready = 0;
        while ((ready = poll(&wanted, 1, milliseconds)) < 0 && errno == EINTR) {
        }
        return ready == 1;
    }
    // Runs on the bus's own thread. It sends everything at once without waiting for questions,
    // then collects until the client hangs up or is silent for two seconds, longer than the
    // one-second budget that find() gives the client. An empty `says` makes a bus that accepts but
    // does not answer.
    void serve(const std::string& says) {
        if (!ready(m_listener)) {
            return;  // the client never came
        }
        const int client = accept(m_listener, nullptr, nullptr);
        // MSG_NOSIGNAL turns a client that has already hung up into a failed expectation;
        // otherwise SIGPIPE would end the whole test program.
        EXPECT_TRUE(says.empty() || send(client, says.data(), says.size(), MSG_NOSIGNAL) ==
                                        static_cast<ssize_t>(says.size()));
        char buffer[4096];
        ssize_t got;
        while (ready(client) && (got = recv(client, buffer, sizeof buffer, 0)) > 0) {
            m_heard.append(buffer, static_cast<std::size_t>(got));
        }
        close(client);
    }

    UnixSocket m_at;
    int m_listener = -1;
    sockaddr_un m_name{};
    socklen_t m_length = 0;
    std::vector<int> m_waiting;
    std::thread m_bus;
    std::string m_heard;
};

// A folder of the test's own, and the variables the client reads, restored afterwards.
class WholeWay : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in m_folder itself, so from here on the member holds the real
        // name.
        ASSERT_NE(mkdtemp(m_folder.data()), nullptr);
        for (const char* name : VARIABLES) {
            // The value is copied before unsetenv, after which the pointer may no longer be used.
            // A variable that was not set gets no entry, and TearDown reads a missing entry as
            // "unset it". Clearing all three keeps the buses of the machine's own session out of
            // the tests.
            if (const char* value = std::getenv(name)) {
                m_saved[name] = value;
            }
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : VARIABLES) {
            if (m_saved.contains(name)) {
                setenv(name, m_saved[name].c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
        std::filesystem::remove_all(m_folder);
    }
    std::string in_folder(const char* name) const { return m_folder + "/" + name; }
    // The budget of one second shows up in the expected texts as "within 1 s", so the two have to
    // change together.
    static accessibility::session_bus::AccessibilityBus find() {
        return accessibility::session_bus::find_accessibility_bus(1s);
    }

    static constexpr const char* VARIABLES[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                                                "AT_SPI_BUS_ADDRESS"};
    std::string m_folder = std::filesystem::temp_directory_path() / "session_bus_test.XXXXXX";
    std::map<std::string, std::string> m_saved;
};

const std::string ANSWERS_HELLO = OK + HELLO_REPLY;

// The session bus says on and gives the accessibility bus's address; the client checks that
// that bus answers Hello and hands it on.
TEST_F(WholeWay, FindsTheAccessibilityBusTheSessionBusNames) {
    // Abstract names are shared by the whole machine and not confined to the test's folder; the
    // process number keeps two runs from colliding.
    const std::string abstract = "brisvane-test-" + std::to_string(getpid());
    for (const UnixSocket& session_at :
         {UnixSocket{in_folder("bus"), false}, UnixSocket{abstract, true}}) {
        // This bus is built first because its address goes into the session bus's answer.
        ListeningBus accessibility({in_folder("a11y"), false}, ANSWERS_HELLO);
        ListeningBus session(session_at, OK + HELLO_REPLY + answers(1, 0) +
                                             address_reply(accessibility.address() + ",guid=9"));
        setenv("DBUS_SESSION_BUS_ADDRESS", (session.address() + ",guid=1").c_str(), 1);
        const accessibility::session_bus::AccessibilityBus found = find();
        // The session bus's answer also carried ",guid=9". What comes back is the address rebuilt
        // from the socket alone.
        EXPECT_EQ(found.address, accessibility.address());
        EXPECT_EQ(found.failure, "");
        EXPECT_NE(accessibility.heard().find("Hello"), std::string::npos);
    }
}

// Unset, the session bus is $XDG_RUNTIME_DIR/bus, when it is a socket of the user's own.
TEST_F(WholeWay, FollowsAnUnsetSessionAddressToTheRuntimeFolder) {
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    // Names a bus that does not exist. As the session bus says off, the client must not try it,
    // and so has no failure to report.
    setenv("AT_SPI_BUS_ADDRESS", "unix:path=/nowhere", 1);
    {
        ListeningBus session({in_folder("bus"), false}, OK + HELLO_REPLY + answers(0, 0));
        EXPECT_EQ(find().failure, "");
        EXPECT_NE(session.heard().find("IsEnabled"), std::string::npos) << "it was asked";
    }
    EXPECT_EQ(find().failure, "") << "no bus there: off, with nothing to say";
    // The temporary stream creates an ordinary file and closes it at the end of the statement. The
    // path is free by now because the bus above removed its socket when the block ended.
    std::ofstream(in_folder("bus")) << "not a socket";
    EXPECT_EQ(find().failure,
              "accessibility is off: $XDG_RUNTIME_DIR/bus is not a socket of "
              "this user's own");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(find().failure, "") << "no session bus: off, with nothing to say";
}

TEST_F(WholeWay, FollowsNoSocketOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a socket of another user's takes root";
    }
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    // The listener itself is run by this user and only the file's owner is changed below, so the
    // refusal has to come from looking at the file. Without a serving thread nobody accepts, and
    // called() would see any attempt to connect.
    const ListeningBus session({in_folder("bus"), false});
    ASSERT_EQ(chown(in_folder("bus").c_str(), 65534, 65534), 0);
    EXPECT_EQ(find().failure,
              "accessibility is off: $XDG_RUNTIME_DIR/bus is not a socket of "
              "this user's own");
    EXPECT_FALSE(session.called()) << "never connected to";
}

// A bus is joined only when the kernel says its listener is this user (or root), whether it is
// the session bus or the accessibility bus, at a path or an abstract name. Another user's bus
// hears nothing, not even the authentication.
TEST_F(WholeWay, JoinsNoBusOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a listener of another user's takes root to make";
    }
    constexpr uid_t OTHER = 65534;
    // mkdtemp makes the folder accessible to its owner alone, so the other user could not create a
    // socket in it.
    ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0) << "the other user binds its socket there";
    const std::string abstract = "brisvane-test-" + std::to_string(getpid());
    // All combinations of which bus is tested, who listens and which kind of name. User 0 stands
    // for the user's own listener, since the test gets this far only as root.
    const struct {
        bool accessibility;  // whose listener is tested; the other one is the user's own
        uid_t listener;
        bool abstract;
    } cases[] = {
        {false, 0, false}, {false, OTHER, false}, {false, 0, true}, {false, OTHER, true},
        {true, 0, false},  {true, OTHER, false},  {true, 0, true},  {true, OTHER, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.accessibility ? "accessibility" : "session") +
                                 " bus of user " + std::to_string(c.listener) +
                                 (c.abstract ? " at an abstract name" : " at a path");
        const UnixSocket tested =
            c.abstract ? UnixSocket{abstract, true} : UnixSocket{in_folder("tested"), false};
        const uid_t accessibility_user = c.accessibility ? c.listener : 0;
        const uid_t session_user = c.accessibility ? 0 : c.listener;
        // A bus of another user's says nothing: it would be refused before it could.
        const auto says = [&](uid_t user, std::string what) {
            return user == OTHER ? std::string() : what;
        };
        ListeningBus accessibility(c.accessibility ? tested : UnixSocket{in_folder("a11y"), false},
                                   accessibility_user, says(accessibility_user, ANSWERS_HELLO));
        ListeningBus session(c.accessibility ? UnixSocket{in_folder("bus"), false} : tested,
                             session_user,
                             says(session_user, OK + HELLO_REPLY + answers(1, 0) +
                                                    address_reply(accessibility.address())));
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        const accessibility::session_bus::AccessibilityBus found = find();
        const ListeningBus& refused = c.accessibility ? accessibility : session;
        if (c.listener == OTHER) {
            EXPECT_EQ(found.address, "") << what;
            EXPECT_EQ(found.failure,
                      "accessibility is off: the " +
                          std::string(c.accessibility ? "accessibility" : "session") + " bus at " +
                          refused.address() + " is run by user 65534, not by this user")
                << what;
        } else {
            EXPECT_EQ(found.address, accessibility.address()) << what << ": " << found.failure;
        }
        // Only the tested bus is joined here. The accessibility bus is joined below just when it
        // was not the tested one, because heard() works once for each bus.
        const std::string heard = c.accessibility ? accessibility.heard() : session.heard();
        EXPECT_EQ(heard.empty(), c.listener == OTHER) << what << ": " << heard;
        if (!c.accessibility) {
            accessibility.heard();  // ends its wait for a client that never comes
        }
    }
}

// A relative XDG_RUNTIME_DIR would name a folder below the working folder: it is refused.
TEST_F(WholeWay, RefusesARelativeRuntimeFolder) {
    const std::string here = std::filesystem::current_path();
    // From inside the folder, "." would lead to a real, answering bus of the user's own. The
    // refusal can thus come only from the path being relative. The working folder is put back
    // before anything is checked.
    std::filesystem::current_path(m_folder);
    ListeningBus session({in_folder("bus"), false}, OK + HELLO_REPLY + answers(1, 0));
    setenv("XDG_RUNTIME_DIR", ".", 1);
    const accessibility::session_bus::AccessibilityBus found = find();
    std::filesystem::current_path(here);
    EXPECT_EQ(found.failure, "accessibility is off: XDG_RUNTIME_DIR is not an absolute path");
    EXPECT_EQ(session.heard(), "") << "never connected to";
}

// The user's own AT_SPI_BUS_ADDRESS names the accessibility bus; the session bus still says
// whether accessibility is on, and is not asked for the address.
TEST_F(WholeWay, TakesTheUsersOwnAccessibilityBus) {
    ListeningBus accessibility({in_folder("a11y"), false}, ANSWERS_HELLO);
    ListeningBus session({in_folder("bus"), false}, OK + HELLO_REPLY + answers(0, 1));
    setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    // The first entry is of a kind the client does not use. The result must be the second entry
    // alone, not the whole list handed on.
    setenv("AT_SPI_BUS_ADDRESS", ("tcp:host=a,port=1;" + accessibility.address()).c_str(), 1);
    EXPECT_EQ(find().address, accessibility.address()) << "that one socket alone";
    EXPECT_EQ(session.heard().find("GetAddress"), std::string::npos);
    EXPECT_NE(accessibility.heard().find("Hello"), std::string::npos);
}

TEST_F(WholeWay, SaysWhyWhenABusMisbehaves) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=4", 1);
    EXPECT_EQ(find().failure,
              "accessibility is off: DBUS_SESSION_BUS_ADDRESS names no Unix socket, the only kind "
              "this program connects to");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + in_folder("dead")).c_str(), 1);
    EXPECT_EQ(find().failure,
              "accessibility is off: the session bus at unix:path=" + in_folder("dead") +
                  " cannot be connected to: No such file or directory");
    const std::string on = OK + HELLO_REPLY + answers(1, 1);
    const std::string session_at =
        "accessibility is off: the session bus at unix:path=" + in_folder("bus");
    const std::string accessibility_at =
        "accessibility is off: the accessibility bus at unix:path=" + in_folder("a11y");
    // Each row breaks the way one step later: a silent session bus, an unusable address from it,
    // an unusable one from the user, no accessibility bus at the address, and one that accepts but
    // stays silent. The last two differ only in whether a bus listens there.
    const struct {
        std::string session_says;
        const char* users_own;  // AT_SPI_BUS_ADDRESS
        bool accessibility_listens;
        std::string failure;
    } cases[] = {
        {"", nullptr, false, session_at + " did not answer the authentication within 1 s"},
        {on + address_reply("tcp:host=a,port=1"), nullptr, false,
         "accessibility is off: the accessibility bus address names no Unix socket"},
        {on, "unix:path=", false, "accessibility is off: AT_SPI_BUS_ADDRESS names no Unix socket"},
        {on + address_reply("unix:path=" + in_folder("a11y")), nullptr, false,
         accessibility_at + " cannot be connected to: No such file or directory"},
        {on + address_reply("unix:path=" + in_folder("a11y")), nullptr, true,
         accessibility_at + " did not answer the authentication within 1 s"},
    };
    for (const auto& c : cases) {
        if (c.users_own != nullptr) {
            setenv("AT_SPI_BUS_ADDRESS", c.users_own, 1);
        }
        // An optional allows a bus to exist in some cases only. It is built in place by emplace,
        // as it cannot be moved.
        std::optional<ListeningBus> accessibility;
        if (c.accessibility_listens) {
            accessibility.emplace(UnixSocket{in_folder("a11y"), false}, "");
        }
        ListeningBus session({in_folder("bus"), false}, c.session_says);
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        const accessibility::session_bus::AccessibilityBus found = find();
        EXPECT_EQ(found.failure, c.failure);
        EXPECT_EQ(found.address, "");
        // Cleared for the next case, which sets the variable only if it has a value of its own.
        unsetenv("AT_SPI_BUS_ADDRESS");
    }
}

// A session bus that never accepts, whose connect would block for good, delays the answer by the
// budget alone. (The bound is ten times the budget: it catches a hang, not a slow machine.)
TEST_F(WholeWay, WaitsNoLongerThanTheBudgetForABusThatNeverAccepts) {
    // Built without a serving thread, so nothing ever takes a connection from the queue filled
    // below.
    ListeningBus session(UnixSocket{in_folder("bus"), false});
    session.fill_queue();
    setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    const accessibility::session_bus::AccessibilityBus found = find();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(found.failure, "accessibility is off: the session bus at " + session.address() +
                                 " did not accept the connection within 1 s");
}

}  // namespace
