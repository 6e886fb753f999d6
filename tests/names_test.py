#!/usr/bin/env python3
"""One way to show a name across the suite: the same three names, one in
UTF-8, one in code page 932 and one that is neither, through the text and
the JSON of pdxdump (a bank, a list, a song and its bank) and adpcm (an encoding). Text shows
the first two as the same readable UTF-8 and the third byte by byte as
\\xNN; JSON carries that text and, beside a name that is not UTF-8, its
bytes in hex.

  names_test.py --pdxdump PATH [--adpcm PATH]
"""

import json
import os
import struct
import sys
import tempfile

from checks import check, failures, run
import wave

NAMES = [
    # (what, bytes, shown)
    ("utf-8", b"\xe5\xa4\xaa\xe9\xbc\x93", "\u592a\u9f13"),
    ("code page 932", b"\x91\xbe\x8c\xdb", "\u592a\u9f13"),
    ("neither", b"\xff\xfe", "\\xff\\xfe"),
]


def expect_name(members, key, name, shown, what):
    """members[key] is the shown text, and key_bytes the hex of name when
    name is not UTF-8."""
    check(members.get(key) == shown, f"{what}: {key} {members.get(key)!r}")
    try:
        name.decode("utf-8")
        check(key + "_bytes" not in members, f"{what}: {key}_bytes given")
    except UnicodeDecodeError:
        check(bytes.fromhex(members.get(key + "_bytes", "")) == name,
              f"{what}: {key}_bytes {members.get(key + '_bytes')!r}")


def bank_with_one_sample(path):
    table = bytearray(768)
    table[0:8] = struct.pack(">II", 768, 4)
    with open(path, "wb") as out:
        out.write(bytes(table) + b"\x08\x80\x08\x80")


def pdxdump_bank(pdxdump, work):
    for what, name, shown in NAMES:
        bank = name + b".pdx"
        bank_with_one_sample(os.path.join(work, bank))
        result = run([pdxdump, b"--json", bank], work)
        check(result.returncode == 0, f"pdxdump --json {what}: {result}")
        report = json.loads(result.stdout.decode("utf-8"))
        expect_name(report, "bank", bank, shown + ".pdx",
                    f"pdxdump --json, {what}")


def pdxdump_list(pdxdump, work):
    for what, name, shown in NAMES:
        sample = name + b".pcm"
        with open(os.path.join(work, sample), "wb") as out:
            out.write(b"\x08\x80")
        listing = name + b".pdl"
        with open(os.path.join(work, listing), "wb") as out:
            out.write(b"0 = " + sample + b"\n")
        result = run([pdxdump, b"--list", listing], work)
        text = result.stdout.decode("utf-8")
        check(f"list '{shown}.pdl' for the bank '{shown}.pdx'" in text,
              f"pdxdump --list {what}: {text!r}")
        check(f"slot 0 '{shown}.pcm'" in text,
              f"pdxdump --list {what}: {text!r}")
        result = run([pdxdump, b"--list", b"--json", listing], work)
        report = json.loads(result.stdout.decode("utf-8"))
        expect_name(report, "list", listing, shown + ".pdl",
                    f"pdxdump --list --json, {what}")
        expect_name(report, "bank", name + b".pdx", shown + ".pdx",
                    f"pdxdump --list --json, {what}")
        expect_name(report["entries"][0], "name", sample, shown + ".pcm",
                    f"pdxdump --list --json, {what}")


def song_naming(title, bank):
    """Nine channels, P playing slot 0."""
    tracks = [b"\xf1\x00"] * 8 + [b"\x80\x2f\xf1\x00"]
    head = title + b"\r\n\x1a" + bank + b"\x00"
    at = 2 + 2 * len(tracks)
    offsets = struct.pack(">H", at + sum(map(len, tracks)))
    for track in tracks:
        offsets += struct.pack(">H", at)
        at += len(track)
    return head + offsets + b"".join(tracks) + bytes(27)


def pdxdump_song(pdxdump, work):
    for what, name, shown in NAMES:
        song = name + b".mdx"
        with open(os.path.join(work, song), "wb") as out:
            out.write(song_naming(name, name))
        bank_with_one_sample(os.path.join(work, name + b".PDX"))
        result = run([pdxdump, b"--song", song], work)
        text = result.stdout.decode("utf-8")
        check(text.startswith(f"song:   '{shown}.mdx'\ntitle:  {shown}\n"),
              f"pdxdump --song {what}: {text!r}")
        check(f"\nbank:   '{shown}.PDX', beside the song; the song names "
              f"'{shown}'\n" in text, f"pdxdump --song {what}: {text!r}")
        result = run([pdxdump, b"--song", song, b"--json"], work)
        report = json.loads(result.stdout.decode("utf-8"))
        expect_name(report, "song", song, shown + ".mdx",
                    f"pdxdump --song --json, {what}")
        expect_name(report, "title", name, shown,
                    f"pdxdump --song --json, {what}")
        expect_name(report["bank"], "file", name + b".PDX", shown + ".PDX",
                    f"pdxdump --song --json, {what}")
        expect_name(report["bank"], "named", name, shown,
                    f"pdxdump --song --json, {what}")


def adpcm_encode(adpcm, work):
    for what, name, shown in NAMES:
        sound = name + b".wav"
        with wave.open(os.path.join(os.fsdecode(work), os.fsdecode(sound)),
                       "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(15625)
            out.writeframes(struct.pack("<4h", 0, 1000, -1000, 0))
        result = run([adpcm, b"encode", sound], work)
        line = result.stderr.decode("utf-8")
        check(line.startswith(f"{shown}.wav: WAV") and
              f" -> {shown}.pcm: " in line, f"adpcm encode {what}: {line!r}")
        result = run([adpcm, b"encode", b"-f", b"--json", sound], work)
        report = json.loads(result.stdout.decode("utf-8"))
        expect_name(report, "input", sound, shown + ".wav",
                    f"adpcm encode --json, {what}")
        expect_name(report, "output", name + b".pcm", shown + ".pcm",
                    f"adpcm encode --json, {what}")


def main(argv):
    programs = dict(zip(argv[1::2], argv[2::2]))
    pdxdump = os.fsencode(programs["--pdxdump"])
    adpcm = programs.get("--adpcm")
    with tempfile.TemporaryDirectory() as work:
        work = os.fsencode(work)
        for part, program in [(pdxdump_bank, pdxdump),
                              (pdxdump_list, pdxdump),
                              (pdxdump_song, pdxdump),
                              (adpcm_encode, adpcm and os.fsencode(adpcm))]:
            if not program:
                continue
            folder = os.path.join(work, part.__name__.encode())
            os.mkdir(folder)
            part(program, folder)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
