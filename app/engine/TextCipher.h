// The cipher of the leased-line result message: AES-128 in ECB mode under a
// key shared with the account service, then standard Base64. A text is filled
// up to the next multiple of 16 bytes with bytes whose value is the number of
// fill bytes (a text already at a multiple of 16 gets none, so the service can
// only strip values it knows to be short); each 16-byte block is enciphered
// by itself.
#pragma once

#include "EngineCommon.h"

// Longest text EncryptText takes.
constexpr unsigned CipherMaxText = 511;

// Bytes out must hold for the result of a text of length characters,
// terminating NUL included.
constexpr unsigned EncryptedSize(unsigned length) {
    return 4 * (((length + 15) / 16 * 16 + 2) / 3) + 1;
}

// Writes the Base64 form of the enciphered text into out (outSize bytes) and
// terminates it. 0 on success; -1 (out emptied when it has room) when text is
// null, longer than CipherMaxText or its result would not fit in out.
int EncryptText(const char* text, char* out, unsigned outSize);

// Standard Base64 (RFC 4648) of length bytes into out: 4 * ((length + 2) / 3)
// characters, returned; no terminating NUL is written.
unsigned Base64Encode(uint32_t length, const uint8_t* data, char* out);
