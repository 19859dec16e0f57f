// What an HTTP status says, for every part of the engine that reads one: the
// measurement's connections and the result reports alike. One reading each,
// so a "success" is the same answer wherever it is judged.
#pragma once

// Status codes run from 100; anything below is no status an answer carried.
constexpr bool IsHttpStatus(int status) {
    return status >= 100;
}
// A 1xx answer comes before the final one and is passed over.
constexpr bool IsInterimStatus(int status) {
    return IsHttpStatus(status) && status < 200;
}
// The answer to the request itself, after any interim ones.
constexpr bool IsFinalStatus(int status) {
    return status >= 200;
}
// The service or server did what was asked: any 2xx.
constexpr bool IsSuccessStatus(int status) {
    return status >= 200 && status < 300;
}
