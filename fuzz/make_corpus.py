#!/usr/bin/env python3
"""Writes the seed corpora of the fuzzers into fuzz/corpus/<fuzzer>/.

Run from anywhere: python3 fuzz/make_corpus.py   (the audio seeds need ffmpeg)
The seeds are committed; the fuzzers add what they find in a directory of
their own, so this is needed only to change the seeds.
"""

import math
import struct
import subprocess
import tempfile
from pathlib import Path

CORPUS = Path(__file__).resolve().parent / "corpus"
PRESETS = Path(__file__).resolve().parent.parent / "presets"


def settings_record(effect, elements, offset, hang, falloff, colors, switches):
    data = struct.pack("<5i", effect, elements, offset, hang, falloff)
    for red, green, blue in colors:
        data += bytes((blue, green, red, 0))
    return data + bytes(switches) + b"\0"


def settings_seeds():
    records = [
        settings_record(1, 67, 5, 500, 4, [(255, 0, 0), (255, 255, 0), (255, 255, 255), (255, 255, 255)], (1, 1, 1)),
        settings_record(0, 67, 5, 500, 4, [(255, 0, 0), (255, 255, 0), (255, 255, 255), (0, 255, 0)], (1, 1, 1)),
        settings_record(2, 67, 5, 500, 4, [(255, 168, 0), (175, 50, 0), (255, 255, 255), (255, 255, 255)], (0, 1, 1)),
        settings_record(2, 67, 5, 500, 4, [(255, 128, 0), (174, 255, 142), (255, 255, 255), (255, 255, 255)], (0, 1, 1)),
    ]
    defaults = b"A" + struct.pack("<4fi", 50, 50, 100, 100, 2) + b"".join(records)
    extreme = settings_record(7, 2**31 - 1, -(2**31), -1, 300, [(1, 2, 3)] * 4, (2, 0xFF, 0))
    damaged = b"A" + struct.pack("<4fi", math.nan, -1e30, math.inf, 0, -1) + extreme * 4
    return {
        "defaults": defaults,
        "damaged": damaged,
        "short-61": defaults[:61],
        "cut-in-a-field": damaged[:34],
        "long": defaults + b"TAIL",
        "marker-B": b"B" + defaults[1:],
    }


def levels_seeds():
    ramp = bytes(range(0, 216, 3))
    return {
        "one-record": ramp,
        "two-and-a-part": ramp + bytes(72) + b"\xff" * 10,
    }


def message_image(what, fields):
    """A flattened BMessage: fields as (name, type, [value bytes, ...])."""
    data = struct.pack("<III", fourcc("PWMG"), what, len(fields))
    for name, type_code, values in fields:
        encoded = name.encode()
        data += struct.pack("<I", len(encoded)) + encoded + struct.pack("<II", fourcc(type_code), len(values))
        for value in values:
            data += struct.pack("<I", len(value)) + value
    return data


def fourcc(code):
    return struct.unpack(">I", code.encode())[0]


def message_seeds():
    return {
        "close-request": message_image(904, [("Object", "PNTR", [struct.pack("<Q", 0x1234)])]),
        "mouse": message_image(
            fourcc("_MDN"),
            [
                ("where", "BPNT", [struct.pack("<2f", 10, 20)]),
                ("buttons", "LONG", [struct.pack("<i", 2)]),
                ("modifiers", "LONG", [struct.pack("<i", 0)]),
            ],
        ),
        "every-type": message_image(
            1,
            [
                ("int8", "BYTE", [b"\x80"]),
                ("int16", "SHRT", [struct.pack("<h", -2)]),
                ("int64", "LLNG", [struct.pack("<q", -3), struct.pack("<q", 4)]),
                ("bool", "BOOL", [b"\x01"]),
                ("float", "FLOT", [struct.pack("<f", 1.5)]),
                ("double", "DBLE", [struct.pack("<d", -2.25)]),
                ("string", "CSTR", [b"u\0", b"no end"]),
                ("rect", "RECT", [struct.pack("<4f", 0, 0, 275, 115)]),
                ("odd size", "LONG", [b"\x01\x02"]),
            ],
        ),
        "empty": message_image(0, []),
    }


def render_options_seeds():
    def args(*words):
        return b"\0".join(word.encode() for word in words)

    return {
        "levels-to-png": args("--levels", "in.levels", "--frames", "100", "-o", "out.png", "--clock-start", "1000000"),
        "audio-to-video": args("song.flac", "-o=out.mp4", "-y", "--zoom", "3", "--seconds", "1.5", "--quiet"),
        "switches": args("--no-mmx", "--upside-down", "--settings-dir", "dir", "--dump-bitmaps", "-", "--plugin", "x"),
        "settings-for-a-run": args("--settings", "look.txt", "--set", "mode=bars", "--set=bars.low-color=#ff0000",
                                   "--set", "bars.elements=99", "-o", "x.png"),
        "help": args("--help"),
        "bad": args("--frames", "-1", "--zoom=99", "--unknown", "a", "b"),
        # Byte 1 and an index: an option of the table, whatever its name.
        "table": b"\0".join([b"\x01\x02", b"x", b"\x01\x0a=-", b"\x01\x06", b"0.5", b"\x01\x04=o.png"]),
    }


def settings_text_seeds():
    """The looks in presets/, texts the reader refuses, and settings files."""
    seeds = {f"preset-{path.stem}": path.read_bytes() for path in sorted(PRESETS.glob("*.txt"))}
    seeds["general"] = b"mode = rings\ndisplay-position = -12.5, 1080\npreferences-position=0,0 # here\n"
    seeds["dotted"] = b"wave.effect=smoke\r\nbars.low-color = #01020304\r\n"
    seeds["refused"] = b"[bars]\nelements = 73\n[drums]\nmode bars\n"
    seeds["twice"] = b"mode = bars\nmode = wave\n"
    for name in ("defaults", "damaged"):
        seeds[f"file-{name}"] = settings_seeds()[name]
    return seeds


AUDIO_FORMATS = {
    "wav": ["-c:a", "pcm_s16le"],
    "aiff": ["-c:a", "pcm_s16be"],
    "flac": ["-c:a", "flac"],
    "ogg": ["-c:a", "vorbis", "-strict", "-2", "-ac", "2"],
    "opus": ["-c:a", "libopus", "-ar", "48000"],
    "mp3": ["-c:a", "libmp3lame", "-b:a", "32k"],
}


def audio_seeds():
    """A tenth of a second of a tone in each format, whole, cut and damaged."""
    seeds = {}
    with tempfile.TemporaryDirectory() as scratch:
        for extension, codec in AUDIO_FORMATS.items():
            path = Path(scratch) / f"tone.{extension}"
            subprocess.run(
                ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1",
                 "-ar", "8000", "-ac", "1", *codec, "-map_metadata", "-1", "-y", str(path)],
                check=True,
            )
            whole = path.read_bytes()
            damaged = bytearray(whole)
            for at in range(len(damaged) // 3, len(damaged), 97):
                damaged[at] ^= 0x5A
            seeds[f"tone.{extension}"] = whole
            seeds[f"cut.{extension}"] = whole[: len(whole) * 2 // 3]
            seeds[f"damaged.{extension}"] = bytes(damaged)
    return seeds


def main():
    for fuzzer, seeds in [
        ("settings", settings_seeds()),
        ("levels", levels_seeds()),
        ("message", message_seeds()),
        ("render_options", render_options_seeds()),
        ("settings_text", settings_text_seeds()),
        ("audio", audio_seeds()),
    ]:
        directory = CORPUS / fuzzer
        directory.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
