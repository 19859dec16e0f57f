// The two tables are built at compile time from the grammar below. A
// transition entry is one byte: bit 7 keeps the byte in the value buffer, the
// low seven bits are the next state (below ActionBase), an action (from
// ActionBase) or Error.
#include "JsonParser.h"

#include "Account.h"

#include <cstdlib>
#include <cstring>

namespace {

using Status = JsonParser::JsonStatus;

// SetOwnClasses gives consecutive classes to the characters of one string, so CLBrace to
// CBackslash must keep the order of "{}[]:,/+-.\"\\" and Ca to Cu the order of "abcdeflnrstu". "E"
// has its own class because it is both a hex digit and an exponent mark.
enum CharClass : uint8_t {
    CBlank,
    CLineFeed,
    CTabCr,
    CLBrace,
    CRBrace,
    CLBracket,
    CRBracket,
    CColon,
    CComma,
    CSlash,
    CPlus,
    CMinus,
    CDot,
    CQuote,
    CBackslash,
    CZero,
    CDigit,
    Ca,
    Cb,
    Cc,
    Cd,
    Ce,
    Cf,
    Cl,
    Cn,
    Cr,
    Cs,
    Ct,
    Cu,
    CHexCapital,
    CCapitalE,
    CStar,
    CHash,
    COther,
    CRefused,
    ClassCount
};

// A state is a row of the transition table and must stay below ActionBase. A word state takes one
// number per letter still to come (STrue1 to 23, SFalse1 to 27, SNull1 to 30), because SetWord
// steps on from the first state by one.
enum ParserState : uint8_t {
    SDocument = 0,  // before the document
    SAfterValue = 1,
    SObjectStart = 2,
    SMemberName = 3,  // after "," in an object
    SColon = 4,
    SValue = 5,
    SArrayStart = 6,
    SString = 7,
    SEscape = 8,
    SHex1 = 9,  // 9 to 12: the digits of \u
    SHex4 = 12,
    SMinus = 13,
    SLeadingZero = 14,
    SInteger = 15,
    SDot = 16,
    SFraction = 17,
    SExponentMark = 18,
    SExponentSign = 19,
    SExponent = 20,
    STrue1 = 21,         // after t, tr, tru
    SFalse1 = 24,        // after f, fa, fal, fals
    SNull1 = 28,         // after n, nu, nul
    SCommentSlash = 31,  // after "/": "*" must follow
    SBlockComment = 32,
    SBlockStar = 33,
    SLineComment = 34,
    SLowEscape = 35,  // after a high surrogate: "\" must follow
    SLowU = 36,       // then "u"
    StateCount
};

// An action is stored as ActionBase plus its value: ANumberDigit with Keep is 0x80 | 73, and Feed
// masks off 0x80 to find 73, which is at least 64 and so runs action 9.
enum Action : uint8_t {
    AObjectOpen,
    AArrayOpen,
    AObjectClose,
    AArrayClose,
    AComma,
    AStringEnd,
    AEscape,
    ANumberMinus,
    ANumberZero,
    ANumberDigit,
    AFractionDot,
    AExponentMark,
    ATrue,
    AFalse,
    ANull,
    AUnicode,
    ABlockComment,
    ALineComment,
    ACommentEnd,
};

constexpr uint8_t ActionBase = 64;
constexpr uint8_t Error = 0x7F;
constexpr uint8_t Keep = 0x80;

constexpr uint8_t Go(uint8_t state) {
    return state;
}
constexpr uint8_t Do(Action action) {
    return static_cast<uint8_t>(ActionBase + action);
}

struct Tables {
    uint8_t classOf[128];
    uint8_t next[StateCount][ClassCount];
};

constexpr void SetClasses(Tables& t, const char* chars, uint8_t cls) {
    for (; *chars; ++chars) t.classOf[static_cast<uint8_t>(*chars)] = cls;
}

// Each character its own class, in the order of the classes from first.
constexpr void SetOwnClasses(Tables& t, const char* chars, uint8_t first) {
    for (int i = 0; chars[i]; ++i)
        t.classOf[static_cast<uint8_t>(chars[i])] = static_cast<uint8_t>(first + i);
}

constexpr void SetDigits(Tables& t, uint8_t state, uint8_t entry) {
    t.next[state][CZero] = entry;
    t.next[state][CDigit] = entry;
}

// A "/" or "#" between tokens always starts a comment; StartComment decides whether comments are
// admitted.
constexpr void SetBlanksAndComments(Tables& t, uint8_t state, uint8_t afterBlank) {
    t.next[state][CBlank] = t.next[state][CLineFeed] = t.next[state][CTabCr] = afterBlank;
    t.next[state][CSlash] = Do(ABlockComment);
    t.next[state][CHash] = Do(ALineComment);
}

// Blanks, and the comment starts, in the states between tokens.
constexpr void SetBetweenTokens(Tables& t, uint8_t state) {
    SetBlanksAndComments(t, state, Go(state));
}

constexpr void SetValueStarts(Tables& t, uint8_t state) {
    t.next[state][CLBrace] = Do(AObjectOpen);
    t.next[state][CLBracket] = Do(AArrayOpen);
    t.next[state][CQuote] = Go(SString);
    t.next[state][CMinus] = Do(ANumberMinus) | Keep;
    t.next[state][CZero] = Do(ANumberZero) | Keep;
    t.next[state][CDigit] = Do(ANumberDigit) | Keep;
    t.next[state][Ct] = Go(STrue1);
    t.next[state][Cf] = Go(SFalse1);
    t.next[state][Cn] = Go(SNull1);
}

// What may follow a complete value (also directly after number characters).
constexpr void SetValueEnds(Tables& t, uint8_t state) {
    // Blanks after a value lead to SAfterValue without delivering it; a pending number or literal
    // is reported only at the next comma, close or comment.
    t.next[state][CComma] = Do(AComma);
    t.next[state][CRBrace] = Do(AObjectClose);
    t.next[state][CRBracket] = Do(AArrayClose);
    SetBlanksAndComments(t, state, Go(SAfterValue));
}

// Letter i leads from state first+i to the next state, and the last letter runs the action
// instead, so the states of a word must be consecutive.
constexpr void SetWord(Tables& t, uint8_t first, const uint8_t* classes, int letters, Action last) {
    for (int i = 0; i < letters - 1; ++i)
        t.next[first + i][classes[i]] = Go(static_cast<uint8_t>(first + i + 1));
    t.next[first + letters - 1][classes[letters - 1]] = Do(last);
}

constexpr Tables BuildTables() {
    Tables t{};
    for (auto& cls : t.classOf) cls = COther;
    // Bytes 0x80 and above have no entry here; Feed gives them COther itself.
    for (int c = 0; c < 0x20; ++c) t.classOf[c] = CRefused;
    t.classOf[' '] = CBlank;
    t.classOf['\n'] = CLineFeed;
    t.classOf['\t'] = t.classOf['\r'] = CTabCr;
    SetOwnClasses(t, "{}[]:,/+-.\"\\", CLBrace);
    t.classOf['0'] = CZero;
    SetClasses(t, "123456789", CDigit);
    SetOwnClasses(t, "abcdeflnrstu", Ca);
    SetClasses(t, "ABCDF", CHexCapital);
    t.classOf['E'] = CCapitalE;
    t.classOf['*'] = CStar;
    t.classOf['#'] = CHash;

    // Every pair left unset below stays Error, so anything the grammar does not name is refused.
    for (auto& row : t.next)
        for (auto& entry : row) entry = Error;

    // Only an object or an array may open the document; a bare number, string or literal at the
    // top is refused.
    SetBetweenTokens(t, SDocument);
    t.next[SDocument][CLBrace] = Do(AObjectOpen);
    t.next[SDocument][CLBracket] = Do(AArrayOpen);

    SetValueEnds(t, SAfterValue);

    SetBetweenTokens(t, SObjectStart);
    t.next[SObjectStart][CQuote] = Go(SString);
    // Only here may "}" follow directly; SMemberName, reached after a comma, takes no "}", so a
    // trailing comma in an object is refused.
    t.next[SObjectStart][CRBrace] = Do(AObjectClose);

    SetBetweenTokens(t, SMemberName);
    t.next[SMemberName][CQuote] = Go(SString);

    SetBetweenTokens(t, SColon);
    t.next[SColon][CColon] = Go(SValue);

    SetBetweenTokens(t, SValue);
    SetValueStarts(t, SValue);
    // SValue, reached after a comma in an array, takes no "]", so a trailing comma in an array is
    // refused too; only SArrayStart admits "]".
    SetBetweenTokens(t, SArrayStart);
    SetValueStarts(t, SArrayStart);
    t.next[SArrayStart][CRBracket] = Do(AArrayClose);

    // String bytes are kept, including the COther bytes of multi-byte UTF-8 characters; raw line
    // feeds, tabs, carriage returns and other control bytes inside a string are refused.
    for (int cls = 0; cls < ClassCount; ++cls) t.next[SString][cls] = Go(SString) | Keep;
    t.next[SString][CQuote] = Do(AStringEnd);
    t.next[SString][CBackslash] = Go(SEscape);
    t.next[SString][CLineFeed] = t.next[SString][CTabCr] = t.next[SString][CRefused] = Error;

    // The escape letter itself is not kept; AEscape stores the byte it stands for.
    for (uint8_t cls : {CQuote, CBackslash, CSlash, Cb, Cf, Cn, Cr, Ct})
        t.next[SEscape][cls] = Do(AEscape);
    t.next[SEscape][Cu] = Go(SHex1);

    // The four hex digits are kept, and the fourth also runs AUnicode, which reads them back from
    // the end of the buffer.
    for (uint8_t s = SHex1; s <= SHex4; ++s) {
        uint8_t entry = s == SHex4 ? Do(AUnicode) | Keep : Go(static_cast<uint8_t>(s + 1)) | Keep;
        for (uint8_t cls : {CZero, CDigit, Ca, Cb, Cc, Cd, Ce, Cf, CHexCapital, CCapitalE})
            t.next[s][cls] = entry;
    }

    // A leading zero has its own state, which takes no further digit, so "01" is refused.
    SetDigits(t, SMinus, Go(SInteger) | Keep);
    t.next[SMinus][CZero] = Go(SLeadingZero) | Keep;

    SetValueEnds(t, SLeadingZero);
    t.next[SLeadingZero][CDot] = Do(AFractionDot) | Keep;

    SetValueEnds(t, SInteger);
    SetDigits(t, SInteger, Go(SInteger) | Keep);
    t.next[SInteger][CDot] = Do(AFractionDot) | Keep;
    // From an integer, "e" or "E" runs AExponentMark so the value becomes a float; from a fraction
    // it only changes state, because the dot already did that.
    t.next[SInteger][Ce] = t.next[SInteger][CCapitalE] = Do(AExponentMark) | Keep;

    SetDigits(t, SDot, Go(SFraction) | Keep);

    SetValueEnds(t, SFraction);
    SetDigits(t, SFraction, Go(SFraction) | Keep);
    t.next[SFraction][Ce] = t.next[SFraction][CCapitalE] = Go(SExponentMark) | Keep;

    SetDigits(t, SExponentMark, Go(SExponent) | Keep);
    t.next[SExponentMark][CPlus] = t.next[SExponentMark][CMinus] = Go(SExponentSign) | Keep;
    SetDigits(t, SExponentSign, Go(SExponent) | Keep);
    SetValueEnds(t, SExponent);
    SetDigits(t, SExponent, Go(SExponent) | Keep);

    const uint8_t rue[] = {Cr, Cu, Ce};
    SetWord(t, STrue1, rue, 3, ATrue);
    const uint8_t alse[] = {Ca, Cl, Cs, Ce};
    SetWord(t, SFalse1, alse, 4, AFalse);
    const uint8_t ull[] = {Cu, Cl, Cl};
    SetWord(t, SNull1, ull, 3, ANull);

    t.next[SCommentSlash][CStar] = Go(SBlockComment);
    for (int cls = 0; cls < ClassCount; ++cls) {
        t.next[SBlockComment][cls] = Go(SBlockComment);
        t.next[SBlockStar][cls] = Go(SBlockComment);
        t.next[SLineComment][cls] = Go(SLineComment);
    }
    t.next[SBlockComment][CStar] = t.next[SBlockStar][CStar] = Go(SBlockStar);
    t.next[SBlockStar][CSlash] = Do(ACommentEnd);
    t.next[SLineComment][CLineFeed] = Do(ACommentEnd);

    t.next[SLowEscape][CBackslash] = Go(SLowU);
    t.next[SLowU][Cu] = Go(SHex1);
    return t;
}

constexpr Tables Grammar = BuildTables();

// These are the states in which a number may be complete; a comment in one of them ends the
// number.
bool IsNumberState(uint8_t state) {
    return state == SLeadingZero || state == SInteger || state == SFraction || state == SExponent;
}

int32_t Report(JsonParser* p, int32_t kind, const char* text, uint32_t length) {
    return p->callback ? p->callback(p->userData, kind, text, length) : 0;
}

// Doubles the buffer (bounded by maxBufferSize, or by JsonBufferLimit).
int32_t GrowBuffer(JsonParser* p) {
    // Example: with maxBufferSize 6000, a 4096-byte buffer grows to 6000 because 4096 exceeds half
    // of 6000, and the next growth returns TooLong. Without a fixed size the ceiling is
    // JsonBufferLimit, and reaching it returns NoMemory.
    uint32_t limit = p->maxBufferSize ? p->maxBufferSize : JsonBufferLimit;
    if (p->bufferCapacity >= limit)
        return p->maxBufferSize ? Status::TooLong : Status::NoMemory;
    uint32_t size = p->bufferCapacity > limit / 2 ? limit : p->bufferCapacity * 2;
    void* moved = p->reallocate ? p->reallocate(p->buffer, size) : realloc(p->buffer, size);
    if (moved == nullptr)
        return Status::NoMemory;
    p->buffer = static_cast<char*>(moved);
    p->bufferCapacity = size;
    return Status::Ok;
}

// Appends one byte, always leaving room for the terminating NUL.
int32_t Store(JsonParser* p, uint8_t c) {
    // There must be room for two bytes: the stored byte and the NUL that DeliverPending and
    // AStringEnd write after the last one. At capacity 4096, a length of 4094 still fits and 4095
    // grows the buffer.
    if (p->bufferLength + 2 > p->bufferCapacity) {
        int32_t rc = GrowBuffer(p);
        if (rc != Status::Ok)
            return rc;
    }
    p->buffer[p->bufferLength++] = static_cast<char>(c);
    return Status::Ok;
}

int32_t Push(JsonParser* p, uint8_t kind) {
    if (p->maxDepth && p->depth >= p->maxDepth)
        return Status::TooDeep;
    if (p->depth == p->stackCapacity) {
        if (p->stackCapacity >= JsonStackLimit)
            return Status::NoMemory;
        uint32_t size = p->stackCapacity * 2;
        void* moved = p->reallocate ? p->reallocate(p->stack, size) : realloc(p->stack, size);
        if (moved == nullptr)
            return Status::NoMemory;
        p->stack = static_cast<uint8_t*>(moved);
        p->stackCapacity = size;
    }
    p->stack[p->depth++] = kind;
    return Status::Ok;
}

// A close must match the innermost open bracket; "]" against an open object gives CloseMismatch.
int32_t Pop(JsonParser* p, uint8_t kind) {
    if (p->depth == 0)
        return Status::CloseWithoutOpen;
    if (p->stack[p->depth - 1] != kind)
        return Status::CloseMismatch;
    --p->depth;
    return Status::Ok;
}

// pendingKind is 0 when nothing waits, which is outside the range. A literal's buffer is empty, so
// its text has length 0.
int32_t DeliverPending(JsonParser* p) {
    if (p->pendingKind < JsonInt || p->pendingKind > JsonNull)
        return Status::Ok;
    int32_t kind = static_cast<int32_t>(p->pendingKind);
    p->buffer[p->bufferLength] = '\0';
    int32_t rc = Report(p, kind, p->buffer, p->bufferLength);
    p->bufferLength = 0;
    p->pendingKind = 0;
    return rc;
}

// Standard UTF-8 encoding. Example: 0xE9 is below 0x800 and becomes 0xC3 0xA9.
int32_t StoreCodePoint(JsonParser* p, uint32_t cp) {
    uint8_t bytes[4];
    int n;
    if (cp < 0x80) {
        bytes[0] = static_cast<uint8_t>(cp);
        n = 1;
    } else if (cp < 0x800) {
        bytes[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        bytes[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 4;
    }
    for (int i = 0; i < n; ++i) {
        int32_t rc = Store(p, bytes[i]);
        if (rc != Status::Ok)
            return rc;
    }
    return Status::Ok;
}

// The fourth digit of \u is in: replace the four digits by the character.
int32_t EndUnicodeEscape(JsonParser* p) {
    // The table admits only hex digits here, and c | 0x20 lowers A to F, so "00e9" and "00E9" both
    // give 0xE9.
    uint32_t v = 0;
    for (uint32_t i = p->bufferLength - 4; i < p->bufferLength; ++i) {
        char c = p->buffer[i];
        uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        v = v << 4 | digit;
    }
    p->bufferLength -= 4;
    if (p->pendingHighSurrogate) {
        if (v < 0xDC00 || v > 0xDFFF)
            return Status::NoLowSurrogate;
        uint32_t cp = 0x10000 + ((p->pendingHighSurrogate - 0xD800) << 10) + (v - 0xDC00);
        p->pendingHighSurrogate = 0;
        p->state = SString;
        return StoreCodePoint(p, cp);
    }
    if (v >= 0xDC00 && v <= 0xDFFF)
        return Status::StrayLowSurrogate;
    if (v >= 0xD800 && v <= 0xDBFF) {
        p->pendingHighSurrogate = v;
        p->state = SLowEscape;
        return Status::Ok;
    }
    p->state = SString;
    return StoreCodePoint(p, v);
}

uint8_t DecodeEscape(uint8_t c) {
    switch (c) {
        case 'b':
            return 0x08;
        case 'f':
            return 0x0C;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        default:
            return c;  // '"', '\\' and '/' stand for themselves
    }
}

int32_t StartComment(JsonParser* p, bool block) {
    // A comment ends any number or literal before it, so that value is delivered first.
    int32_t rc = DeliverPending(p);
    if (rc != Status::Ok)
        return rc;
    if (!(block ? p->allowBlockComments : p->allowLineComments))
        return Status::CommentRefused;
    // From a number state the comment returns to SAfterValue, so digits after the comment cannot
    // extend the number.
    p->savedState = IsNumberState(p->state) ? static_cast<uint8_t>(SAfterValue) : p->state;
    p->state = block ? SCommentSlash : SLineComment;
    return Status::Ok;
}

// Runs one action after Feed has kept its byte or not; each case sets the next state itself.
int32_t RunAction(JsonParser* p, uint8_t action, uint8_t c) {
    int32_t rc = Status::Ok;
    switch (action) {
        case AObjectOpen:
            // The open event is reported before the bracket is pushed, so a TooDeep or NoMemory
            // failure comes after the callback has already seen the bracket.
            if ((rc = Report(p, JsonObjectOpen, nullptr, 0)) != 0)
                return rc;
            if ((rc = Push(p, 1)) != 0)
                return rc;
            p->expectKey = 1;
            p->state = SObjectStart;
            return Status::Ok;
        case AArrayOpen:
            if ((rc = Report(p, JsonArrayOpen, nullptr, 0)) != 0)
                return rc;
            if ((rc = Push(p, 0)) != 0)
                return rc;
            p->state = SArrayStart;
            return Status::Ok;
        case AObjectClose:
        case AArrayClose: {
            bool object = action == AObjectClose;
            // A number or literal directly before the bracket is reported before the close event.
            if ((rc = DeliverPending(p)) != 0)
                return rc;
            if ((rc = Pop(p, object ? 1 : 0)) != 0)
                return rc;
            if ((rc = Report(p, object ? JsonObjectClose : JsonArrayClose, nullptr, 0)) != 0)
                return rc;
            // Clears the flag that "{" set, which "{}" leaves standing because no member name
            // came.
            if (object)
                p->expectKey = 0;
            p->state = SAfterValue;
            return Status::Ok;
        }
        case AComma:
            if ((rc = DeliverPending(p)) != 0)
                return rc;
            // Depth 0 means the outermost bracket is closed, so a comma after the whole document
            // has no container.
            if (p->depth == 0)
                return Status::CommaOutside;
            if (p->stack[p->depth - 1] == 1) {
                p->expectKey = 1;
                p->state = SMemberName;
            } else {
                p->state = SValue;
            }
            return Status::Ok;
        case AStringEnd: {
            // expectKey decides whether the string was a member name, which must be followed by a
            // colon.
            bool key = p->expectKey == 1;
            p->buffer[p->bufferLength] = '\0';
            rc = Report(p, key ? JsonKey : JsonText, p->buffer, p->bufferLength);
            p->bufferLength = 0;
            p->state = key ? SColon : SAfterValue;
            p->expectKey = 0;
            // The state is already reset when the callback's result is returned, so the record
            // stays in order even when the callback stops the reader.
            return rc;
        }
        case AEscape:
            p->state = SString;
            return Store(p, DecodeEscape(c));
        case ANumberMinus:
        case ANumberZero:
        case ANumberDigit:
            // Feed has already kept the first number character in the buffer before this action
            // runs.
            p->pendingKind = JsonInt;
            p->state = action == ANumberMinus  ? SMinus
                       : action == ANumberZero ? SLeadingZero
                                               : SInteger;
            return Status::Ok;
        case AFractionDot:
        case AExponentMark:
            p->pendingKind = JsonFloat;
            p->state = action == AFractionDot ? SDot : SExponentMark;
            return Status::Ok;
        case ATrue:
        case AFalse:
        case ANull:
            // Literal bytes are never kept, so the pending literal carries an empty text.
            p->pendingKind = action == ATrue ? JsonTrue : action == AFalse ? JsonFalse : JsonNull;
            p->state = SAfterValue;
            return Status::Ok;
        case AUnicode:
            return EndUnicodeEscape(p);
        case ABlockComment:
        case ALineComment:
            return StartComment(p, action == ABlockComment);
        case ACommentEnd:
            p->state = p->savedState;
            return Status::Ok;
    }
    return Status::Unexpected;
}

}  // namespace

int32_t JsonParser::Init(JsonParser* p, void* userData) {
    if (p == nullptr)
        return NoMemory;
    // Zeroing sets the state to SDocument and all configuration to its defaults.
    memset(p, 0, sizeof *p);
    p->callback = AccountJsonCallback;
    p->userData = userData;
    p->stackCapacity = 256;
    p->stack = static_cast<uint8_t*>(calloc(p->stackCapacity, 1));
    if (p->stack == nullptr)
        return NoMemory;
    p->bufferCapacity = 4096;
    p->buffer = static_cast<char*>(calloc(p->bufferCapacity, 1));
    if (p->buffer == nullptr) {
        free(p->stack);
        p->stack = nullptr;
        return NoMemory;
    }
    return Ok;
}

int32_t JsonParser::Feed(JsonParser* p, const char* data, uint32_t length) {
    if (length == 0 || data == nullptr)
        return Ok;
    // A record with no stack or buffer, or with a state outside the table, is refused before any
    // byte is read.
    if (p == nullptr || p->stack == nullptr || p->buffer == nullptr || p->state >= StateCount)
        return NoMemory;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(data[i]);
        uint8_t cls;
        // Continuation bytes must lie between 0x80 and 0xBF and are classed COther, which only
        // strings and comments accept.
        if (p->utf8Remaining) {
            if (c < 0x80 || c > 0xBF)
                return BadUtf8;
            --p->utf8Remaining;
            cls = COther;
        } else if (c < 0x80) {
            cls = Grammar.classOf[c];
            if (cls == CRefused)
                return ControlChar;
        } else {
            if (c < 0xC0 || c > 0xFD)
                return BadUtf8;
            // The lead byte sets how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2,
            // 0xF0 gives 3.
            p->utf8Remaining = c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : c < 0xFC ? 4 : 5;
            cls = COther;
        }
        uint8_t entry = Grammar.next[p->state][cls];
        if (entry == Error)
            return Unexpected;
        // The byte is kept before the action runs, so AUnicode finds all four digits and the
        // number actions find their first character in the buffer.
        if (entry & Keep) {
            int32_t rc = Store(p, c);
            if (rc != Ok)
                return rc;
        }
        uint8_t target = entry & 0x7F;
        if (target < ActionBase) {
            p->state = target;
        } else {
            // Any non-zero result, whether an error or the callback's own, ends this piece at
            // once, and the bytes after it are not read.
            int32_t rc = RunAction(p, static_cast<uint8_t>(target - ActionBase), c);
            if (rc != Ok)
                return rc;
        }
    }
    return Ok;
}
