// The account answer: the record the main window shows and takes its servers
// and contracted bandwidths from, the JSON callback that fills it, and the
// conversions of received texts into the system code page for display.
#pragma once

#include "EngineCommon.h"

#include <string>

// Fixed-width UTF-8 texts of the last web-service answer, each cut to its
// field less one byte and terminated.
struct AccountInfo {
    char key[32];  // the last member name seen
    char city[16];
    char account[32];  // "account", and also "cirName"
    char localIp[32];
    char bandwidthDown[8];   // "bandwidthDown" or "downloadBandWidth"
    char bandwidthUp[8];     // "bandwidthUp" or "uploadBandWidth"
    char serverIpDown[128];  // one or two server addresses separated by ","
    char cirName[32];        // leased-line name; empty for an ordinary account
};

// JsonParser callback (userData is the AccountInfo): copies the string values
// of the known member names into their fields. Always 0.
int32_t AccountJsonCallback(void* userData, int32_t kind, const char* text, uint32_t length);

// UTF-8 (an opening byte-order mark skipped) to the system's ANSI code page.
std::string Utf8ToAnsi(const char* utf8);
// UTF-16 to the system's ANSI code page; characters it lacks become its default character.
std::string WideToAnsi(const wchar_t* text);
