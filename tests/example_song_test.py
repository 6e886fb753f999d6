#!/usr/bin/env python3
"""The example's song: examples/demo.mdx is made by make_demo_song() below
and nothing else, and the bank adpack builds from examples/demo.pdl serves
it: every note it plays finds a filled slot, and every filled slot is
played.

  example_song_test.py --adpack PATH --pdxdump PATH --examples DIR
  example_song_test.py --write FILE     (makes the song again)
"""

import json
import os
import shutil
import struct
import sys
import tempfile

from checks import check, failures, run

TITLE = b"adpack demo: kick, snare, hi-hat"
BANK = b"demo"
# kick, hat, snare, hat; then the kick's second slot (10) in its place
BAR = [0x80, 0x82, 0x81, 0x82, 0x8A, 0x82, 0x81, 0x82]
NOTE_TICKS = 0x17
CHANNELS = 9  # A-H are FM and stay silent; P plays the bank


def make_demo_song():
    header = TITLE + b"\r\n\x1a" + BANK + b"\x00"
    # Offsets count from the byte after the bank name's 00: the voice
    # offset, then one per channel.
    offsets_size = 2 + 2 * CHANNELS
    end_of_track = b"\xf1\x00"
    fm_track = offsets_size
    p_track = fm_track + len(end_of_track)

    body = b"".join(bytes([note, NOTE_TICKS]) for note in BAR)
    track = b"\xff\xc8"  # tempo
    track += b"\xed\x04"  # F4: 15625 Hz
    track += b"\xf6\x04\x00"  # the bar four times
    repeat_start = len(track)
    track += body
    # F5's offset counts from the byte after its operand.
    track += b"\xf5" + struct.pack(">h", repeat_start - (len(track) + 3))
    track += end_of_track
    voices = p_track + len(track)  # no FM voice is defined

    offsets = struct.pack(">H", voices)
    offsets += struct.pack(">H", fm_track) * (CHANNELS - 1)
    offsets += struct.pack(">H", p_track)
    return header + offsets + end_of_track + track


def filled_slots(list_path):
    """The slots demo.pdl fills: 'N = file' lines, comments after '*'."""
    slots = set()
    with open(list_path, "rb") as lines:
        for line in lines:
            line = line.split(b"*")[0].strip()
            if b"=" in line:
                slots.add(int(line.split(b"=")[0]))
    return slots


def main(argv):
    args = {key: os.path.abspath(value)
            for key, value in zip(argv[1::2], argv[2::2])}
    if "--write" in args:
        with open(args["--write"], "wb") as out:
            out.write(make_demo_song())
        return 0

    examples = args["--examples"]
    with open(examples + "/demo.mdx", "rb") as song:
        check(song.read() == make_demo_song(),
              "examples/demo.mdx is not what make_demo_song() makes")

    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(examples, work, dirs_exist_ok=True)
        built = run([args["--adpack"], "demo"], work)
        check(built.returncode == 0, f"adpack demo: {built.returncode}")
        checked = run([args["--pdxdump"], "--json", "--song", "demo.mdx"],
                      work)
        check(checked.returncode == 0,
              f"pdxdump --song: {checked.returncode} {checked.stderr!r}")
        try:
            report = json.loads(checked.stdout)
        except ValueError:
            check(False, f"pdxdump --song gave no JSON: {checked.stdout!r}")
            report = {}
        check(report.get("title") == TITLE.decode(), "the title")
        check(report.get("bank", {}).get("file") == "demo.pdx", "the bank")
        played = {s["slot"] for s in report.get("slots", [])
                  if s.get("state") == "filled"}
        check(played == filled_slots(work + "/demo.pdl"),
              f"played {sorted(played)}, the list fills others")
        check(report.get("problems") == [], f"{report.get('problems')}")
        check(report.get("notes") == [], f"{report.get('notes')}")

    print("ok" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
