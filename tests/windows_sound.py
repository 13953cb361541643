#!/usr/bin/env python3
"""The Windows program's window under Wine plays what it records: the title's FM melody
through Wine's audio driver into a PulseAudio null sink of its own, recorded from the
sink's monitor, against the program's own --wav of the same run, sample for sample.

Wine's device drops a few milliseconds as it starts; after the first half second of
sound the recording must equal the WAV exactly for at least five seconds. The window is
closed as a window manager closes it (so that the WAV is finished), not killed. On the
way a Ctrl+F5 screenshot goes into a captures folder with a Hebrew name.

  windows_sound.py TUTOR.EXE ASSETS WORK   (WINEPREFIX set, the prefix booted)
Exit status 0 when it matched, 1 otherwise, 77 when pulseaudio, parec or Xvfb is missing.
"""
import os
import shutil
import struct
import subprocess
import sys
import time

from xwindow import Window, private_pulse

RATE = 44100


def wav_samples(path):
    data = open(path, "rb").read()
    i = 12
    while i + 8 <= len(data):
        kind, n = data[i:i + 4], struct.unpack("<I", data[i + 4:i + 8])[0]
        if kind == b"data":
            body = data[i + 8:i + 8 + n]
            return struct.unpack(f"<{len(body) // 2}h", body[:len(body) // 2 * 2])
        i += 8 + n
    return ()


def compare(wav, rec, skip=RATE // 2, need=5 * RATE):
    """Problems, and the number of samples found equal."""
    first = next((i for i, v in enumerate(wav) if v), None)
    if first is None:
        return ["the WAV is silent"], 0
    start = first + skip
    pat = wav[start:start + 256]
    at = next((o for o in range(len(rec) - 256) if rec[o] == pat[0] and rec[o:o + 256] == pat),
              None)
    if at is None:
        return ["the recording never plays the WAV's sound"], 0
    n = min(len(wav) - start, len(rec) - at)
    equal = 0
    while equal < n and wav[start + equal] == rec[at + equal]:
        equal += 1
    if equal < need:
        return [f"the recording equals the WAV for {equal / RATE:.2f} s only "
                f"(of {n / RATE:.2f} s recorded)"], equal
    return [], equal


def main():
    exe, assets, work = (os.path.realpath(a) for a in sys.argv[1:4])
    for tool in ("pulseaudio", "parec", "pactl", "Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is needed")
            return 77
    os.makedirs(work, exist_ok=True)
    pulse, server = private_pulse(os.path.join(work, "pulse"), rate=RATE)
    if not pulse:
        print("FAIL: PulseAudio did not start")
        return 1
    wav_file = os.path.join(work, "sound.wav")
    raw_file = os.path.join(work, "recorded.raw")
    problems = []
    try:
        env = {"PULSE_SERVER": server, "SDL_AUDIODRIVER": None}
        with open(raw_file, "wb") as raw:
            rec = subprocess.Popen(["parec", "-d", "tests.monitor", "--format=s16le",
                                    f"--rate={RATE}", "--channels=1", "--raw"],
                                   env=dict(os.environ, PULSE_SERVER=server), stdout=raw)
            try:
                # A Hebrew folder for the captures (and the trace): Ctrl+F5 writes there.
                with Window(exe, assets, os.path.join(work, "חלון"), ["--scale", "1", "--wav",
                            wav_file], env=env, prefix=["wine"], focus=True) as win:
                    time.sleep(8)  # the title's melody
                    win.capture()
                    subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(
                        os.path.abspath(__file__)), "close_window.py"), win.wid], env=win.env,
                        check=True)
                    win.proc.wait(20)
                    if win.proc.returncode != 0:
                        problems.append(f"the program ended with {win.proc.returncode}")
            finally:
                time.sleep(0.5)
                rec.terminate()
                rec.wait()
        probs, equal = compare(wav_samples(wav_file), wav_samples_raw(raw_file))
        problems += probs
    except Exception as e:  # noqa: BLE001 - any failure is the test's result
        problems.append(f"{type(e).__name__}: {e}")
    finally:
        pulse.terminate()
        pulse.wait()
    if problems:
        for p in problems:
            print("FAIL:", p)
        return 1
    print(f"windows sound: Wine's audio output equals the WAV for {equal / RATE:.2f} s")
    return 0


def wav_samples_raw(path):
    data = open(path, "rb").read()
    return struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])


if __name__ == "__main__":
    sys.exit(main())
