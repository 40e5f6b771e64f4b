#!/usr/bin/env python3
"""Peak memory of `pyrewick render` and `analyze` on long inputs.

Usage: bench/memory.py [BUILD_DIR] [--quick]

Makes its inputs at run time in a temporary directory: a two-hour WAV of
silence as a sparse file (no disk), and two hours of music-like sound
(tones over noise) as Ogg Vorbis, made by ffmpeg. Then runs each case and
prints, against its target:

  own   pyrewick's peak resident size (VmHWM), sampled every 20 ms from
        /proc; from wait4's ru_maxrss, exact, when it started no child
        (with children, ru_maxrss is the largest of the family);
  tree  the sum of the peaks of every process in its tree (pyrewick and its
        ffmpeg), each sampled likewise;
  time  the wall-clock time.

--quick runs the --frames 10 cases only (a few seconds). Exit status 1 when
a target is missed.
"""

import os
import subprocess
import sys
import tempfile
import time

POLL_SECONDS = 0.02
MB = 1024 * 1024


def descendants(root):
    """The pids of `root` and of every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def high_water_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(argv):
    """Runs argv; returns (status, own peak bytes, tree peak bytes, seconds)."""
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    peaks = {}
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            break
        for each in descendants(child.pid):
            peaks[each] = max(peaks.get(each, 0), high_water_kb(each))
        time.sleep(POLL_SECONDS)
    seconds = time.monotonic() - start
    complaint = child.stderr.read().decode(errors="replace").strip()
    if len(peaks) <= 1:
        peaks[child.pid] = max(peaks.get(child.pid, 0), usage.ru_maxrss)
    own = peaks.get(child.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        print(f"    exit status {code}: {complaint}")
    return code, own * 1024, sum(peaks.values()) * 1024, seconds


def sparse_wav(path, seconds, rate=44100, channels=2):
    data = seconds * rate * channels * 2
    header = b"RIFF" + (36 + data).to_bytes(4, "little") + b"WAVEfmt "
    header += (16).to_bytes(4, "little") + (1).to_bytes(2, "little") + channels.to_bytes(2, "little")
    header += rate.to_bytes(4, "little") + (rate * channels * 2).to_bytes(4, "little")
    header += (channels * 2).to_bytes(2, "little") + (16).to_bytes(2, "little")
    header += b"data" + data.to_bytes(4, "little")
    with open(path, "wb") as out:
        out.write(header)
        out.truncate(len(header) + data)


def music(path, seconds):
    sound = (f"sine=f=220:d={seconds},volume=0.3[a];sine=f=3300:d={seconds},volume=0.1[b];"
             f"anoisesrc=d={seconds}:a=0.05:c=pink[c];[a][b][c]amix=inputs=3:normalize=0,"
             f"tremolo=f=2:d=0.7,aformat=channel_layouts=stereo")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-filter_complex", sound, "-ar", "44100",
                    "-c:a", "libvorbis", "-q:a", "0", path], check=True)


def main():
    arguments = [a for a in sys.argv[1:] if a != "--quick"]
    quick = "--quick" in sys.argv[1:]
    build = os.path.abspath(arguments[0] if arguments else "build")
    program = os.path.join(build, "pyrewick")
    with tempfile.TemporaryDirectory(prefix="pyrewick-memory-") as scratch:
        settings = os.path.join(scratch, "settings")
        os.mkdir(settings)
        silence = os.path.join(scratch, "two-hours.wav")
        sparse_wav(silence, 2 * 60 * 60)
        long_music = os.path.join(scratch, "two-hours.ogg")
        if not quick:
            print("making two hours of music with ffmpeg ...", flush=True)
            music(long_music, 2 * 60 * 60)

        def render(source, *rest):
            return [program, "render", source, "--settings-dir", settings, "--clock-start", "1000000",
                    "-y", *rest]

        def out(name):
            return os.path.join(scratch, name)

        # name, argv, limit on own, limit on tree, time limit (seconds)
        cases = [
            ("--frames 10, 2 h WAV, PNG", render(silence, "--frames", "10", "-o", out("a.png")),
             64, 64, 1.0),
            ("--frames 10, 2 h WAV, frame dump",
             render(silence, "--frames", "10", "--dump-bitmaps", out("a.dump")), 64, 64, 1.0),
            ("--frames 10, 2 h WAV, mp4", render(silence, "--frames", "10", "-o", out("a.mp4")), 64, None, None),
            ("--frames 10, 2 h WAV, webm", render(silence, "--frames", "10", "-o", out("a.webm")),
             64, None, None),
            ("--frames 10, 2 h WAV, gif", render(silence, "--frames", "10", "-o", out("a.gif")), 64, None, None),
        ]
        if not quick:
            cases += [
                ("--frames 10, 2 h Ogg, PNG", render(long_music, "--frames", "10", "-o", out("b.png")),
                 64, 64, 1.0),
                ("analyze, 2 h Ogg", [program, "analyze", long_music, "-y", "-o", out("b.levels")],
                 64, 64, None),
                ("whole render, 2 h Ogg, mp4", render(long_music, "--quiet", "-o", out("b.mp4")),
                 None, 250, None),
                ("20 minutes, Ogg, gif",
                 render(long_music, "--quiet", "--seconds", "1200", "-o", out("b.gif")), None, 300, None),
            ]
        missed = 0
        print(f"{'case':38} {'own MB':>8} {'tree MB':>8} {'time s':>8}  target")
        for name, argv, own_limit, tree_limit, time_limit in cases:
            status, own, tree, seconds = measure(argv)
            targets = []
            ok = status == 0
            if own_limit is not None:
                targets.append(f"own <= {own_limit} MB")
                ok = ok and own <= own_limit * MB
            if tree_limit is not None:
                targets.append(f"tree <= {tree_limit} MB")
                ok = ok and tree <= tree_limit * MB
            if time_limit is not None:
                targets.append(f"<= {time_limit:g} s")
                ok = ok and seconds <= time_limit
            missed += not ok
            print(f"{name:38} {own / MB:8.1f} {tree / MB:8.1f} {seconds:8.2f}  {', '.join(targets)}"
                  f"  {'ok' if ok else 'MISSED'}", flush=True)
        return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
