// The result cipher against answers computed outside the program
// (openssl enc -aes-128-ecb -nopad on the filled text, then base64).
#include "TextCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextCipher, KnownAnswers) {
    struct {
        const char* text;
        const char* base64;
    } const cases[] = {
        {"", ""},
        {"7", "oa0NMp8CwiJT3doctWBbRw=="},
        {"192.168.100.200", "DClE+nZJ9mHzMHSt7MVmww=="},
        {"leased-line-0001", "FKrTFYSlTBZ4fVAX6y+EJQ=="},  // 16: one block, no fill
        {"gz-user-123456789", "ts7fErU+WQLCArFNYat29RuVlMGX+cs625PFF0SQ9RA="},
        {"abcdefghijklmnopqrstuvwxyz01234", "UhuRhVjtDH+zT6Y8iMIK8OrcK6vcpuKLqAUov+tiRSo="},
        {"client", "xrt0dGp4QVvM58fpidsHLw=="},
        {"\xE5\xB9\xBF\xE5\xB7\x9E", "Th8rHgwkuQrMtzSvu5C44A=="},
    };
    for (const auto& c : cases) {
        char out[64];
        memset(out, 'x', sizeof out);
        EXPECT_EQ(EncryptText(c.text, out, sizeof out), 0) << c.text;
        EXPECT_STREQ(out, c.base64) << c.text;
        // ECB under a fixed key: the same text always gives the same output.
        char again[64];
        EncryptText(c.text, again, sizeof again);
        EXPECT_STREQ(again, out);
    }
}

TEST(TextCipher, RefusesWhatWouldNotFit) {
    // 17 characters need 44 characters and the NUL.
    char out[45];
    EXPECT_EQ(EncryptText("gz-user-123456789", out, 45), 0);
    memset(out, 'x', sizeof out);
    EXPECT_EQ(EncryptText("gz-user-123456789", out, 44), -1);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'x');  // nothing written past the refusal

    EXPECT_EQ(EncryptText(nullptr, out, sizeof out), -1);
    EXPECT_EQ(EncryptText("7", nullptr, 64), -1);
    EXPECT_EQ(EncryptText("7", out, 0), -1);

    // The longest text taken, and one more.
    static char big[EncryptedSize(CipherMaxText + 1) + 16];
    std::string longest(CipherMaxText, 'a');
    EXPECT_EQ(EncryptText(longest.c_str(), big, sizeof big), 0);
    EXPECT_EQ(strlen(big), EncryptedSize(CipherMaxText) - 1);
    EXPECT_EQ(EncryptText((longest + "a").c_str(), big, sizeof big), -1);
}

TEST(TextCipher, Base64OfShortInputs) {
    struct {
        const char* data;
        const char* base64;
    } const cases[] = {
        {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"\xFF\xFE\xFD\x00", "//79AA=="}};
    for (const auto& c : cases) {
        char out[16] = {};
        uint32_t length = c.data[0] == '\xFF' ? 4 : static_cast<uint32_t>(strlen(c.data));
        unsigned n = Base64Encode(length, reinterpret_cast<const uint8_t*>(c.data), out);
        EXPECT_EQ(n, strlen(c.base64));
        EXPECT_STREQ(out, c.base64);
    }
}

}  // namespace
