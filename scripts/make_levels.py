#!/usr/bin/env python3
"""Writes a levels file for `pyrewick render --levels`: one 72-byte record per
pulse, band 0 first. The pattern is deterministic: a bass pulse, moving bumps
that sweep the bands, a shimmer on top and now and then a silent pulse, so
every display mode and every peak rule gets exercised."""

import argparse
import math
import random
import sys

BANDS = 72


def record(k: int, rng: random.Random) -> bytes:
    if k % 97 == 96:  # a pulse without data now and then
        return bytes(BANDS)
    beat = math.exp(-((k % 30) / 6.0))
    centre = (k * 0.7) % BANDS
    second = BANDS - 1 - (k * 1.3) % BANDS
    out = bytearray()
    for band in range(BANDS):
        bass = 230 * beat * math.exp(-band / 9.0)
        bump = 200 * math.exp(-((band - centre) / 5.0) ** 2)
        echo = 150 * math.exp(-((band - second) / 3.0) ** 2)
        shimmer = rng.uniform(0, 40) * (0.5 + 0.5 * math.sin(k / 11.0 + band / 7.0))
        out.append(max(0, min(255, int(bass + bump + echo + shimmer))))
    return bytes(out)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", help="file to write ('-' for standard output)")
    parser.add_argument("--pulses", type=int, default=600, help="number of records (default 600)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the shimmer (default 1)")
    args = parser.parse_args()
    if args.pulses < 0:
        parser.error("--pulses must not be negative")
    rng = random.Random(args.seed)
    data = b"".join(record(k, rng) for k in range(args.pulses))
    if args.output == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(args.output, "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
