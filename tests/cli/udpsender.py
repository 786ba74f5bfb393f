#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sends a WAV's 16-bit mono samples over UDP as Gqrx does: raw little-endian datagrams
of 736 samples to 127.0.0.1, paced at SPEED times real time on a fixed schedule, so that
a late datagram is followed by the others on time.

    udpsender.py WAV PORT SPEED [FIRST-LOST COUNT]

Datagrams FIRST-LOST to FIRST-LOST + COUNT - 1 are not sent, as if lost on the way.
"""
import socket
import sys
import time
import wave

DATAGRAM = 736


def main():
    path, port, speed = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    lost = range(0)
    if len(sys.argv) > 5:
        lost = range(int(sys.argv[4]), int(sys.argv[4]) + int(sys.argv[5]))
    with wave.open(path, 'rb') as wav:
        assert wav.getsampwidth() == 2 and wav.getnchannels() == 1
        rate = wav.getframerate()
        frames = wav.readframes(wav.getnframes())
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    start = time.monotonic()
    for k in range(0, len(frames) // (2 * DATAGRAM)):
        due = start + (k + 1) * DATAGRAM / rate / speed
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        if k in lost:
            continue
        sender.sendto(frames[2 * DATAGRAM * k:2 * DATAGRAM * (k + 1)], ('127.0.0.1', port))


if __name__ == '__main__':
    main()
