// plain-reader: the yardstick for the engine on loopback. N threads, each one
// TCP connection with the system's default socket options, one GET, then
// blocking receives into a 512 KiB buffer, counting bytes. No engine code:
// what it reaches is what Windows Sockets under Wine can do on this machine.
//
//   plain-reader <host> <port> <path> <connections> [<seconds>]
//
// Prints each one-second rate, then the mean of the ten best one-second
// rates as payload Mbit/s (no overhead factor), so it compares with the
// engine's result divided by its factor.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int MaxReaders = 64;
constexpr int ReceiveBytes = 512 * 1024;
constexpr int BestSeconds = 10;

std::atomic<unsigned long long> Received[MaxReaders];
std::atomic<bool> Stop{false};

void ReadOne(int i, sockaddr_in server, const char* request) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return;
    if (connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
        send(s, request, static_cast<int>(strlen(request)), 0) > 0) {
        std::vector<char> buffer(ReceiveBytes);
        while (!Stop.load(std::memory_order_relaxed)) {
            int n = recv(s, buffer.data(), ReceiveBytes, 0);
            if (n < 1)
                break;
            Received[i].fetch_add(static_cast<unsigned long long>(n), std::memory_order_relaxed);
        }
    }
    closesocket(s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: plain-reader <host> <port> <path> <connections> [<seconds>]\n");
        return 2;
    }
    int connections = std::min(std::max(atoi(argv[4]), 1), MaxReaders);
    int seconds = argc > 5 ? std::max(atoi(argv[5]), 1) : 15;
    WSADATA wsa;
    WSAStartup(0x202, &wsa);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<u_short>(atoi(argv[2])));
    server.sin_addr.s_addr = inet_addr(argv[1]);
    char request[1024];
    snprintf(request, sizeof request, "GET %s HTTP/1.1\r\nHost: %s:%s\r\nConnection: close\r\n\r\n",
             argv[3], argv[1], argv[2]);

    std::vector<std::thread> readers;
    for (int i = 0; i < connections; ++i) readers.emplace_back(ReadOne, i, server, request);

    std::vector<double> rates;
    unsigned long long last = 0;
    DWORD lastTime = timeGetTime();
    for (int t = 0; t < seconds; ++t) {
        Sleep(1000);
        unsigned long long total = 0;
        for (int i = 0; i < connections; ++i) total += Received[i].load(std::memory_order_relaxed);
        DWORD now = timeGetTime();
        double rate = (total - last) * 8.0 / ((now - lastTime) * 1000.0);
        printf("reader %10.3f Mbit/s\n", rate);
        fflush(stdout);
        rates.push_back(rate);
        last = total;
        lastTime = now;
    }
    Stop.store(true);
    std::sort(rates.begin(), rates.end(), std::greater<double>());
    size_t best = std::min<size_t>(rates.size(), BestSeconds);
    double sum = 0.0;
    for (size_t i = 0; i < best; ++i) sum += rates[i];
    printf("RESULT reader %.3f Mbit/s\n", best ? sum / best : 0.0);
    fflush(stdout);
    // The readers may sit in a receive; the process end closes their sockets.
    for (auto& r : readers) r.detach();
    ExitProcess(0);
}
