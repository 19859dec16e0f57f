/*
 * nfq-delay: a delay line for kernels without netem. Every packet that the
 * firewall hands to one NFQUEUE queue is held for a fixed time and then let
 * through, in the order it came.
 *
 *   nfq-delay <queue number> <delay in microseconds> <seconds to run>
 *
 * How it works: the kernel keeps the packets; we only learn their ids (meta
 * copy mode, no payload) and note when each one arrived. Ids of one queue
 * grow in arrival order, and every packet waits the same time, so the held
 * packets leave in that order too: once the oldest ones are due, a single
 * batch verdict ("accept every id up to N") releases them all. GSO packets
 * are taken whole, so at gigabit rates we see a few thousand packets a
 * second, not a few hundred thousand.
 *
 * It ends by itself after the given seconds, or on SIGTERM/SIGINT; either
 * way it first releases what it still holds. Built natively for Linux by
 * scripts/bench, never by the Windows build.
 */
#define _GNU_SOURCE /* ppoll */
#include <arpa/inet.h>
#include <errno.h>
#include <linux/netfilter.h>
#include <libnetfilter_queue/libnetfilter_queue.h>
#include <libnfnetlink/libnfnetlink.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#ifndef SOL_NETLINK
#define SOL_NETLINK 270
#endif
#ifndef NETLINK_NO_ENOBUFS
#define NETLINK_NO_ENOBUFS 5
#endif

/* Held packets: far more than the kernel queue may hold, so the ring never
 * fills before the kernel starts dropping (as a full router queue would). */
#define RING_SIZE (1u << 19)
#define KERNEL_QUEUE_MAX 262144u
#define SOCKET_BUFFER_BYTES (64u << 20)
#define LONGEST_RUN_SECONDS 7200

struct held {
    uint32_t id;
    int64_t due_ns;
};

static struct held ring[RING_SIZE];
static uint32_t ring_head, ring_tail; /* tail - head packets held */
static int64_t delay_ns;
static int64_t now_ns;
static uint64_t packets_seen, packets_lost, most_held;
static volatile sig_atomic_t stop_requested;

static int64_t monotonic_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void on_signal(int sig) {
    (void)sig;
    stop_requested = 1;
}

static int on_packet(struct nfq_q_handle* qh, struct nfgenmsg* msg, struct nfq_data* nfa,
                     void* data) {
    (void)msg;
    (void)data;
    struct nfqnl_msg_packet_hdr* ph = nfq_get_msg_packet_hdr(nfa);
    if (!ph)
        return 0;
    uint32_t id = ntohl(ph->packet_id);
    ++packets_seen;
    if (ring_tail - ring_head >= RING_SIZE) {
        /* Cannot happen while the kernel queue is smaller than the ring;
         * dropping keeps the order of the rest. */
        ++packets_lost;
        nfq_set_verdict(qh, id, NF_DROP, 0, NULL);
        return 0;
    }
    ring[ring_tail % RING_SIZE].id = id;
    ring[ring_tail % RING_SIZE].due_ns = now_ns + delay_ns;
    ++ring_tail;
    if (ring_tail - ring_head > most_held)
        most_held = ring_tail - ring_head;
    return 0;
}

/* Lets every packet through that is due by `limit`; one verdict for all. */
static void release_due(struct nfq_q_handle* qh, int64_t limit) {
    uint32_t last = ring_head;
    while (last != ring_tail && ring[last % RING_SIZE].due_ns <= limit) ++last;
    if (last == ring_head)
        return;
    nfq_set_verdict_batch(qh, ring[(last - 1) % RING_SIZE].id, NF_ACCEPT);
    ring_head = last;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: nfq-delay <queue number> <delay us> <seconds to run>\n");
        return 2;
    }
    int queue = atoi(argv[1]);
    long long delay_us = atoll(argv[2]);
    long run_seconds = atol(argv[3]);
    if (queue < 0 || queue > 65535 || delay_us < 0 || run_seconds < 1 ||
        run_seconds > LONGEST_RUN_SECONDS) {
        fprintf(stderr, "nfq-delay: bad arguments\n");
        return 2;
    }
    delay_ns = delay_us * 1000;

    struct nfq_handle* h = nfq_open();
    if (!h) {
        perror("nfq-delay: nfq_open");
        return 1;
    }
    /* Older kernels want the family bound explicitly; newer ones ignore it. */
    nfq_unbind_pf(h, AF_INET);
    nfq_bind_pf(h, AF_INET);
    struct nfq_q_handle* qh = nfq_create_queue(h, (uint16_t)queue, on_packet, NULL);
    if (!qh) {
        perror("nfq-delay: nfq_create_queue");
        nfq_close(h);
        return 1;
    }
    if (nfq_set_mode(qh, NFQNL_COPY_META, 0) < 0)
        perror("nfq-delay: nfq_set_mode");
    nfq_set_queue_maxlen(qh, KERNEL_QUEUE_MAX);
    if (nfq_set_queue_flags(qh, NFQA_CFG_F_GSO, NFQA_CFG_F_GSO) < 0)
        fprintf(stderr, "nfq-delay: no GSO pass-through, packets come segmented\n");
    nfnl_rcvbufsiz(nfq_nfnlh(h), SOCKET_BUFFER_BYTES);
    int fd = nfq_fd(h);
    int one = 1;
    /* An overrun must not turn into an error that stops the loop: the kernel
     * drops what it cannot queue, like a full router. */
    setsockopt(fd, SOL_NETLINK, NETLINK_NO_ENOBUFS, &one, sizeof one);

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);

    const int64_t end_ns = monotonic_ns() + (int64_t)run_seconds * 1000000000;
    static char buf[1 << 17];
    while (!stop_requested) {
        now_ns = monotonic_ns();
        if (now_ns >= end_ns)
            break;
        release_due(qh, now_ns);
        int64_t wake = end_ns;
        if (ring_head != ring_tail && ring[ring_head % RING_SIZE].due_ns < wake)
            wake = ring[ring_head % RING_SIZE].due_ns;
        int64_t wait_ns = wake - now_ns;
        struct timespec ts = {(time_t)(wait_ns / 1000000000), (long)(wait_ns % 1000000000)};
        struct pollfd pfd = {fd, POLLIN, 0};
        if (ppoll(&pfd, 1, &ts, NULL) <= 0)
            continue;
        /* Drain what has come; all of it arrived at about this moment. */
        now_ns = monotonic_ns();
        for (;;) {
            ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break; /* EAGAIN, or ENOBUFS already counted by the kernel */
            }
            nfq_handle_packet(h, buf, (int)n);
        }
    }
    release_due(qh, INT64_MAX);
    fprintf(stderr, "nfq-delay: %llu packets, at most %llu held, %llu lost\n",
            (unsigned long long)packets_seen, (unsigned long long)most_held,
            (unsigned long long)packets_lost);
    nfq_destroy_queue(qh);
    nfq_close(h);
    return 0;
}
