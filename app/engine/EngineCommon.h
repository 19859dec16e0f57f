// Common first include of every engine file: Winsock before windows.h (the
// other order pulls in the old winsock.h), no min/max macros.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
