// A small streaming JSON reader. It reports every bracket, member name and
// value to a callback as it meets them, in one pass over the bytes with no
// copy of the input: each byte's class comes from one table, and the pair
// (state, class) from a second table gives either the next state or an
// action, plus a flag that says whether the byte belongs to the value being
// collected (string bytes, \u digits, number characters). Texts are collected
// in a growing buffer; open brackets on a growing stack. All state lives in
// the record, so a document may arrive in any number of pieces.
#pragma once

#include "EngineCommon.h"

// Receives each event; a non-zero result stops the reader, which returns it.
// text (NUL-terminated, null for brackets) is valid only during the call.
using JsonCallback = int32_t (*)(void* userData, int32_t kind, const char* text, uint32_t length);

enum JsonEventKind : int32_t {
    JsonArrayOpen = 1,
    JsonObjectOpen = 2,
    JsonArrayClose = 3,
    JsonObjectClose = 4,
    JsonInt = 5,    // as written: sign and digits
    JsonFloat = 6,  // as written, with fraction and/or exponent
    JsonText = 7,   // escapes decoded, UTF-8
    JsonKey = 8,
    JsonTrue = 9,  // texts of the literals are empty
    JsonFalse = 10,
    JsonNull = 11,
};

struct JsonParser {
    enum JsonStatus : int32_t {
        Ok = 0,
        NoMemory = 1,
        ControlChar = 2,  // 0x00 to 0x1F other than tab, line feed, carriage return
        CloseWithoutOpen = 3,
        CloseMismatch = 4,
        TooDeep = 5,         // beyond a fixed maxDepth
        TooLong = 6,         // a value beyond a fixed maxBufferSize
        CommentRefused = 7,  // a comment start while comments are not admitted
        Unexpected = 8,
        NoLowSurrogate = 9,
        StrayLowSurrogate = 10,
        CommaOutside = 11,
        BadUtf8 = 13,
    };

    // Configuration: Init sets all of it to 0, which means the defaults
    // (growing stack and buffer, no comments, the C allocator).
    uint32_t bufferSize;
    uint32_t maxDepth;       // 0: the stack grows; else its fixed size
    uint32_t maxBufferSize;  // 0: the buffer grows; else its largest capacity
    uint32_t allowBlockComments;
    uint32_t allowLineComments;  // "#" to the end of the line
    void* (*allocate)(size_t count, size_t size);
    void* (*reallocate)(void* block, size_t size);
    JsonCallback callback;
    void* userData;

    uint8_t state;
    uint8_t savedState;  // where a comment returns to
    uint8_t expectKey;   // 1 while the next string is a member name
    uint8_t utf8Remaining;
    uint32_t pendingHighSurrogate;
    uint32_t pendingKind;  // a number or literal not yet delivered, else 0
    uint8_t* stack;        // one entry per open bracket: 0 array, 1 object
    uint32_t depth;
    uint32_t stackCapacity;
    char* buffer;
    uint32_t bufferCapacity;
    uint32_t bufferLength;

    // Zeroes the record, sets AccountJsonCallback with userData and allocates
    // the stack and the buffer. Ok or NoMemory. The caller frees stack and
    // buffer with free() when done.
    static int32_t Init(JsonParser* parser, void* userData);

    // Reads the next length bytes of the document. Ok, the first error's
    // status, or the callback's non-zero result; events before an error have
    // been delivered. A document that simply ends leaves the reader where it
    // was: nothing is reported for the missing rest.
    static int32_t Feed(JsonParser* parser, const char* data, uint32_t length);
};

// The growing stack and buffer stop here even when no fixed limit is set, so
// the doubling can never overflow; reaching them counts as NoMemory.
constexpr uint32_t JsonStackLimit = 1u << 24;
constexpr uint32_t JsonBufferLimit = 1u << 30;
