#!/usr/bin/env python3
"""Writes Blow.wav: the short, soft breath played when a prompt is copied.

Filtered noise under a quick-rise, slow-fall envelope, with the band sweeping upward a little so
it reads as a puff of air rather than hiss. Deterministic (fixed seed): running it again gives
the same bytes. Run from this folder: python3 make_blow.py
"""
import math
import random
import struct
import wave

RATE = 44100
DURATION = 0.55  # seconds
PEAK = 0.45      # of full scale: a quiet cue, not an alert

def main():
    rng = random.Random(20240611)
    n = int(RATE * DURATION)
    low = band = 0.0
    samples = []
    for i in range(n):
        t = i / n
        # Attack over the first 12 %, then an exponential fall to silence.
        env = (t / 0.12) if t < 0.12 else math.exp(-4.5 * (t - 0.12) / 0.88)
        env *= 1.0 - t ** 8  # reach true zero at the end: no click
        # State-variable band-pass whose centre rises from ~500 Hz to ~1.4 kHz.
        centre = 500.0 + 900.0 * t
        f = 2.0 * math.sin(math.pi * centre / RATE)
        q = 0.6
        x = rng.uniform(-1.0, 1.0)
        low += f * band
        high = x - low - q * band
        band += f * high
        samples.append(band * env)
    peak = max(abs(s) for s in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(32767 * PEAK * s / peak)) for s in samples)
    with wave.open("Blow.wav", "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)

if __name__ == "__main__":
    main()
