#!/usr/bin/env python3
"""Writes half a second of silence as a 16-bit mono WAV: write_song.py FILE."""

import sys
import wave

with wave.open(sys.argv[1], "wb") as song:
    song.setnchannels(1)
    song.setsampwidth(2)
    song.setframerate(44100)
    song.writeframes(bytes(44100))
