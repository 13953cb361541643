#!/usr/bin/env python3
"""Writes the voice-file test fixtures into tests/fixtures/voc/.

Good files come from sox, each beside the raw samples sox wrote from the same tone
(NAME.voc and NAME.raw); the damaged ones are built here, one fault a file.
"""
import os
import struct
import subprocess
import sys
import tempfile

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = os.path.join(top, "tests", "fixtures", "voc")
os.makedirs(out, exist_ok=True)


def header(version=0x010A, offset=26, checksum=None):
    if checksum is None:
        checksum = (~version + 0x1234) & 0xFFFF
    return b"Creative Voice File\x1a" + struct.pack("<HHH", offset, version, checksum)


def block(kind, body):
    return bytes([kind]) + struct.pack("<I", len(body))[:3] + body


def sound8(samples, tc=131):  # 131: 8000 Hz
    return block(1, bytes([tc, 0]) + bytes(samples))


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


ramp = [128 + (i % 32) * 4 - 64 for i in range(200)]
bad = {
    "bad_signature.voc": b"Creative Voice Fil\x00\x1a" + header()[20:] + sound8(ramp) + b"\0",
    "bad_checksum.voc": header(checksum=0x1111) + sound8(ramp) + b"\0",
    "bad_offset.voc": header(offset=0xFFF0) + sound8(ramp) + b"\0",
    "short_header.voc": header()[:24],
    "block_too_long.voc": header() + block(1, bytes([131, 0]) + bytes(ramp))[:4]
    + bytes([131, 0]) + bytes(ramp[:50]),
    "zero_rate.voc": header(0x0114) + block(9, struct.pack("<IBBH4x", 0, 8, 1, 0) + bytes(ramp))
    + sound8(ramp) + b"\0",
    "absurd_rate.voc": header(0x0114)
    + block(9, struct.pack("<IBBH4x", 4000000000, 16, 1, 4) + bytes(400)) + sound8(ramp) + b"\0",
    "zero_channels.voc": header(0x0114)
    + block(9, struct.pack("<IBBH4x", 8000, 8, 0, 0) + bytes(ramp)) + sound8(ramp) + b"\0",
    "zero_bits.voc": header(0x0114)
    + block(9, struct.pack("<IBBH4x", 8000, 0, 1, 0) + bytes(ramp)) + sound8(ramp) + b"\0",
    "unknown_codec.voc": header() + block(1, bytes([131, 3]) + bytes(ramp)) + sound8(ramp) + b"\0",
    "unknown_block.voc": header() + block(0x42, b"xyz") + sound8(ramp) + b"\0",
    "no_terminator.voc": header() + sound8(ramp),
    "endless_empty_loop.voc": header() + block(6, struct.pack("<H", 0xFFFF)) + block(4, b"\1\0")
    + block(7, b"") + sound8(ramp) + b"\0",
    "endless_loop.voc": header() + block(6, struct.pack("<H", 0xFFFF)) + sound8(ramp)
    + block(7, b"") + sound8(ramp) + b"\0",
    "loop_twice.voc": header() + block(6, struct.pack("<H", 2)) + sound8(ramp) + block(7, b"")
    + b"\0",
    "continuation.voc": header() + block(5, b"hello\0") + block(3, struct.pack("<HB", 99, 131))
    + sound8(ramp) + block(2, bytes(ramp)) + b"\0",
    "stereo_extended.voc": header() + block(8, struct.pack("<HBB", 65536 - 256000000 // 16000, 0, 1))
    + block(1, bytes([0, 0]) + bytes(v for s in ramp for v in (s, 128))) + b"\0",
}
for name, data in bad.items():
    write(name, data)

# sox: a 0.05 s tone, as 8-bit at 8000 Hz and 16-bit at 11025 and 44100 Hz.
with tempfile.TemporaryDirectory() as tmp:
    tone = os.path.join(tmp, "tone.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "1", tone,
                    "synth", "0.05", "sine", "300-2000", "gain", "-3"], check=True)
    for name, rate, bits, enc in [("sox8_8000", 8000, 8, "unsigned-integer"),
                                  ("sox16_11025", 11025, 16, "signed-integer"),
                                  ("sox16_44100", 44100, 16, "signed-integer")]:
        for ext in ("voc", "raw"):
            subprocess.run(["sox", "-D", tone, "-r", str(rate), "-b", str(bits), "-e", enc,
                            "-c", "1", os.path.join(out, name + "." + ext)], check=True)
print("fixtures written to", out, file=sys.stderr)
