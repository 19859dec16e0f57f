/*
 * Enciphers a text for the leased-line report. EncryptText fills the text to a multiple of 16
 * bytes and enciphers it with AES-128 one block at a time under the fixed key. Base64Encode then
 * turns the result into text, and the plain, enciphered and Base64 forms are printed on the
 * standard output. All the work happens in stack buffers sized for CipherMaxText, and out is
 * written only once the result is known to fit.
 */
#include "TextCipher.h"

#include <openssl/aes.h>

#include <cstdio>
#include <cstring>

namespace {

// Shared with the account service, which reverses both steps.
const char CipherKey[] = "k4tn8wqe2mzr6vhb";
static_assert(sizeof CipherKey == 17, "AES-128 takes a 16-byte key");

// For the 511-character limit this is 512: the longest text rounded up to whole 16-byte blocks.
constexpr unsigned PlainCapacity = (CipherMaxText + 15) / 16 * 16;

const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

unsigned Base64Encode(uint32_t length, const uint8_t* data, char* out) {
    unsigned written = 0;
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t group = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < length)
            group |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < length)
            group |= data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            out[written++] = Base64Alphabet[(group >> shift) & 0x3F];
    }
    // Missing input bytes of the last group were encoded as zeros, and their characters are
    // replaced by '='. With length 16, 16 % 3 is 1, so the last two of the 24 characters become
    // '='.
    if (length % 3 == 1) {
        out[written - 2] = '=';
        out[written - 1] = '=';
    } else if (length % 3 == 2) {
        out[written - 1] = '=';
    }
    return written;
}

int EncryptText(const char* text, char* out, unsigned outSize) {
    if (out == nullptr || outSize == 0)
        return -1;
    out[0] = '\0';
    if (text == nullptr)
        return -1;
    size_t length = strnlen(text, CipherMaxText + 1);
    if (length > CipherMaxText)
        return -1;
    // A 20-character text fills to 32 bytes, adding twelve bytes of value 12. A 16-character text
    // stays at 16 bytes with no fill. An empty text gives no blocks and an empty result.
    unsigned filled = (static_cast<unsigned>(length) + 15) / 16 * 16;
    if (EncryptedSize(static_cast<unsigned>(length)) > outSize)
        return -1;

    // One spare byte each so the diagnostics below can print them as texts.
    uint8_t plain[PlainCapacity + 1] = {};
    uint8_t cipher[PlainCapacity] = {};
    char base64[EncryptedSize(PlainCapacity)] = {};
    memcpy(plain, text, length);
    memset(plain + length, static_cast<int>(filled - length), filled - length);

    AES_KEY schedule;
    AES_set_encrypt_key(reinterpret_cast<const unsigned char*>(CipherKey), 128, &schedule);
    for (unsigned block = 0; block < filled; block += 16)
        AES_encrypt(plain + block, cipher + block, &schedule);

    unsigned written = Base64Encode(filled, cipher, base64);
    // written + 1 also copies the NUL that follows, since base64 was zeroed and is longer than any
    // result.
    memcpy(out, base64, written + 1);

    printf("input = \n%s\n\n", reinterpret_cast<const char*>(plain));
    printf("out = \n");
    for (unsigned i = 0; i < filled; ++i) {
        printf("%02x", cipher[i]);
        if (i % 16 == 15)
            printf("\n");
    }
    printf("\n");
    printf("out_b64 = \n%s\n\n", base64);
    return 0;
}
