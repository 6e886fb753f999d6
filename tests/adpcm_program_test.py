#!/usr/bin/env python3
"""adpcm, the built program, on sound files the test makes: sox makes the
other formats of a 16-bit WAV; Python's wave module reads what comes back.

  adpcm_program_test.py --adpcm PATH CASE
"""

import array
import json
import math
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

ADPCM = None


def write_wav(path, frames, rate, channels=1, width=2):
    """frames: one tuple of ints per frame."""
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        data = bytearray()
        for frame in frames:
            for value in frame:
                if width == 1:
                    data += struct.pack("<B", value + 128)
                else:
                    data += struct.pack("<h", value)
        out.writeframes(bytes(data))


def tone(frequency, rate, seconds, level=0.5):
    return [(int(round(level * 32767 *
                       math.sin(2 * math.pi * frequency * i / rate))),)
            for i in range(int(rate * seconds))]


def run(*args, env_limit=None, ignore_limit_signal=True, limits=(),
        cwd=None):
    """limits: (resource, value) pairs set in the child."""
    def limit():
        if env_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (env_limit, env_limit))
            # Python ignores the signal itself; the child decides here.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN if ignore_limit_signal
                          else signal.SIG_DFL)
        for which, value in limits:
            resource.setrlimit(which, (value, value))
    return subprocess.run([ADPCM, *args], capture_output=True,
                          preexec_fn=limit, restore_signals=False,
                          env={"LC_ALL": "C"}, cwd=cwd)


def sanitized():
    """Whether adpcm is built with AddressSanitizer, whose shadow memory
    cannot live under an address-space limit."""
    with open(ADPCM, "rb") as f:
        return b"__asan_init" in f.read()


def write_float_wav(path, values, width=4, channels=1):
    """A floating-point WAV of any values, infinities and NaN too."""
    data = struct.pack(f"<{len(values)}{'f' if width == 4 else 'd'}",
                       *values)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 3, channels, 15625,
                            15625 * width * channels, width * channels,
                            8 * width) +
                b"data" + struct.pack("<I", len(data)) + data)


def decoded(path):
    """The WAV that adpcm decode makes of path, as 12-bit values."""
    wav = path[:-4] + ".decoded.wav"
    result = run("decode", "--force", path)
    assert result.returncode == 0, result.stderr
    with wave.open(wav) as reader:
        data = array.array("h", reader.readframes(reader.getnframes()))
    return [v // 16 for v in data]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def case_formats(work):
    """Lossless copies of a 16-bit WAV encode to the same bytes."""
    if not shutil.which("sox"):
        print("Skipped: sox is not installed")
        return 1 if os.environ.get("CI") == "true" else 0
    source = os.path.join(work, "source.wav")
    write_wav(source, tone(440, 15625, 0.5), 15625)
    check(run("encode", source).returncode == 0, "the WAV does not encode")
    with open(os.path.join(work, "source.pcm"), "rb") as f:
        expected = f.read()
    copies = {"w24.wav": ["-b", "24"],
              "float.wav": ["-e", "floating-point", "-b", "32"],
              "copy.aiff": [], "copy.flac": []}
    for name, options in copies.items():
        out = os.path.join(work, name)
        subprocess.run(["sox", source, *options, out], check=True)
        if name == "w24.wav":
            # sox writes 24 bits as WAVE_FORMAT_EXTENSIBLE.
            with open(out, "rb") as f:
                check(f.read(22)[20:22] == b"\xfe\xff", "not EXTENSIBLE")
        result = run("encode", "-o", out + ".pcm", out)
        check(result.returncode == 0, f"{name}: {result.stderr}")
        with open(out + ".pcm", "rb") as f:
            check(f.read() == expected, f"{name} encodes differently")
    # 8-bit input is read, and comes out as the same tone.
    eight = os.path.join(work, "eight.wav")
    write_wav(eight, [(v // 256,) for (v,) in tone(440, 15625, 0.5)], 15625,
              width=1)
    check(run("encode", eight).returncode == 0, "8-bit input fails")
    check(abs(crossings(decoded(os.path.join(work, "eight.pcm"))[:7812])
              - 440) < 5, "8-bit input lost its tone")


def crossings(signal):
    """The frequency at 15625 Hz, from the upward zero crossings."""
    ups = [i for i in range(1, len(signal))
           if signal[i - 1] < 0 <= signal[i]]
    return (len(ups) - 1) * 15625 / (ups[-1] - ups[0])


def case_resampling(work):
    source = os.path.join(work, "tone.wav")
    write_wav(source, tone(1000, 44100, 2.0), 44100)
    result = run("encode", "--no-settle", source)
    check(result.returncode == 0, result.stderr)
    signal = decoded(os.path.join(work, "tone.pcm"))
    check(len(signal) == 31250, f"{len(signal)} samples")
    check(abs(crossings(signal[200:-200]) - 1000) < 2, "the tone moved")
    # The input is read and converted in blocks: a sample lost or doubled
    # where two meet would put the rest out of step with the tone it should
    # be (about 8 dB instead of 30).
    peak = 2048 * 10 ** (-1 / 20)
    ideal = [peak * math.sin(2 * math.pi * 1000 * i / 15625)
             for i in range(len(signal))]
    power = sum(y * y for y in ideal[300:-300])
    noise = sum((x - y) ** 2 for x, y in zip(signal[300:-300], ideal[300:-300]))
    check(10 * math.log10(power / noise) > 25,
          f"the tone is out of step: {10 * math.log10(power / noise):.1f} dB")
    # Above the new Nyquist frequency: gone, at a fixed gain.
    high = os.path.join(work, "high.wav")
    write_wav(high, tone(10000, 44100, 1.0), 44100)
    result = run("encode", "--gain", "0", high)
    check(result.returncode == 0, result.stderr)
    signal = decoded(os.path.join(work, "high.pcm"))
    rms = math.sqrt(sum(v * v for v in signal[500:-500]) / len(signal))
    # The tone itself would stand at about 0.35 * 2048 = 724.
    check(rms < 8, f"the tone above Nyquist came through at {rms:.1f}")


def case_stereo_and_sizes(work):
    stereo = os.path.join(work, "stereo.wav")
    write_wav(stereo, [(v, -v) for (v,) in tone(440, 15625, 0.2)], 15625,
              channels=2)
    result = run("encode", stereo)
    check(result.returncode == 0, result.stderr)
    check(b"the input is silent" in result.stderr, result.stderr)
    check(set(open(os.path.join(work, "stereo.pcm"), "rb").read())
          <= {0x00, 0x08, 0x80, 0x88}, "silence encoded as sound")
    # Below one 12-bit step the input counts as silent rather than being
    # blown up to full scale; a little above it, it is normalised.
    for amplitude, silent in ((12, True), (40, False)):
        name = os.path.join(work, f"quiet{amplitude}.wav")
        write_wav(name, [(int(round(amplitude * math.sin(i / 5))),)
                         for i in range(3000)], 15625)
        result = run("encode", "--json", name)
        check(result.returncode == 0, result.stderr)
        check((b"the input is silent" in result.stderr) == silent,
              result.stderr)
        codes = set(open(name[:-4] + ".pcm", "rb").read())
        check((codes <= {0x00, 0x08, 0x80, 0x88}) == silent,
              f"amplitude {amplitude}: codes {sorted(codes)}")
        check((b'"gain_db": 0.00' in result.stdout) == silent, result.stdout)
    for count, size in ((0, 0), (1, 1)):
        name = os.path.join(work, f"n{count}.wav")
        write_wav(name, [(1000,)] * count, 15625)
        result = run("encode", "--no-settle", name)
        check(result.returncode == 0, result.stderr)
        check(os.path.getsize(name[:-4] + ".pcm") == size,
              f"{count} samples make {os.path.getsize(name[:-4] + '.pcm')}")


def case_failures(work):
    text = os.path.join(work, "notes.txt")
    with open(text, "w") as f:
        f.write("not a sound\n")
    good = os.path.join(work, "good.wav")
    write_wav(good, tone(440, 15625, 0.2), 15625)
    result = run("encode", text, good)
    check(result.returncode == 1, "a failed input is not reported")
    check(b"notes.txt: cannot read it as sound" in result.stderr,
          result.stderr)
    check(not os.path.exists(os.path.join(work, "notes.pcm")),
          "something was written for text")
    check(os.path.exists(os.path.join(work, "good.pcm")),
          "the good input was not made")
    # Never replacing without --force.
    with open(os.path.join(work, "good.pcm"), "wb") as f:
        f.write(b"keep")
    result = run("encode", good)
    check(result.returncode == 1 and b"exists" in result.stderr,
          result.stderr)
    check(open(os.path.join(work, "good.pcm"), "rb").read() == b"keep",
          "an existing file was replaced")
    check(run("encode", "--force", good).returncode == 0, "--force fails")
    check(os.path.getsize(os.path.join(work, "good.pcm")) > 4,
          "--force did not replace")
    # A file-size limit below the sample: nothing of it stays.
    # Ignored, the limit fails the write; left to its signal, it ends the
    # process. Either way, no file.
    os.remove(os.path.join(work, "good.pcm"))
    for ignored, status in ((True, 1), (False, -signal.SIGXFSZ)):
        result = run("encode", good, env_limit=1000,
                     ignore_limit_signal=ignored)
        check(result.returncode == status,
              f"status {result.returncode}: {result.stderr}")
        check(sorted(os.listdir(work)) == ["good.wav", "notes.txt"],
              f"left behind: {sorted(os.listdir(work))}")
    for usage in (["--rate", "999"], ["--gain", "3", "--peak", "-3"]):
        result = run("encode", *usage, good)
        check(result.returncode == 2, f"{usage}: {result.returncode}")
    # The command first, no value for a flag, no JSON from decode: said
    # before anything is made.
    before = listing(work)
    for args, error in (
            (["--quality", "best", "encode", good],
             b"--quality comes before the command: the command comes first, "
             b"as in adpcm encode [OPTIONS] IN... or adpcm decode [OPTIONS] "
             b"IN.pcm..."),
            (["encode", "--no-settle=x", good], b"--no-settle takes no value"),
            (["decode", "--json", good], b"--json is an option of adpcm "
             b"encode")):
        result = run(*args)
        check((result.returncode, result.stdout, result.stderr) ==
              (2, b"", b"adpcm: " + error + b"\nTry 'adpcm --help'.\n"),
              f"{args}: {result.returncode}: {result.stderr}")
        check(listing(work) == before, f"{args}: {listing(work)}")


def case_interrupted(work):
    """Ctrl-C while a long encoding is under way: the sample being made
    leaves nothing, and an old one that --force was to replace stays whole."""
    import random
    rng = random.Random(7)
    noisy = os.path.join(work, "noise.wav")
    write_wav(noisy, [(rng.randint(-20000, 20000),)
                      for _ in range(15625 * 30)], 15625)
    old = os.path.join(work, "noise.pcm")
    for existing in (None, b"old sample"):
        if existing is not None:
            with open(old, "wb") as f:
                f.write(existing)
        before = sorted(os.listdir(work))
        process = subprocess.Popen(
            [ADPCM, "encode", "--force", "--quality", "best", noisy],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env={"LC_ALL": "C"})
        # Interrupted once its temporary file exists, well before the end.
        deadline = time.monotonic() + 20
        while (sorted(os.listdir(work)) == before and
               time.monotonic() < deadline and process.poll() is None):
            time.sleep(0.01)
        check(process.poll() is None, "the encoding ended before Ctrl-C")
        time.sleep(0.2)
        process.send_signal(signal.SIGINT)
        _, errors = process.communicate(timeout=30)
        check(process.returncode == -signal.SIGINT,
              f"status {process.returncode}: {errors}")
        check(sorted(os.listdir(work)) == before,
              f"left behind: {sorted(os.listdir(work))}, was {before}")
        if existing is not None:
            check(open(old, "rb").read() == existing, "the old sample changed")


def case_refusals(work):
    """Inputs and outputs refused before any work, each with its reason, the
    other inputs still made."""
    good = os.path.join(work, "good.wav")
    write_wav(good, tone(440, 15625, 0.2), 15625)
    os.mkfifo(os.path.join(work, "pipe.wav"))
    os.mkdir(os.path.join(work, "folder.wav"))
    cases = [
        # Encoding reads an input twice: a FIFO is refused, never waited on.
        (["encode", "pipe.wav", "good.wav"], 1,
         b"adpcm: pipe.wav: is not a regular file\n"),
        (["encode", "folder.wav", "good.wav"], 1,
         b"adpcm: folder.wav: is a directory\n"),
        (["encode", "absent.wav", "good.wav"], 1,
         b"adpcm: absent.wav: names no file\n"),
        # Two inputs of one name: the second would undo the first.
        (["encode", "-f", "-d", "out", "good.wav", "sub/good.wav"], 1,
         b"adpcm: sub/good.wav: its output 'out/good.pcm' was made from "
         b"another input of this run\n"),
        (["encode", "-o", "-", "good.wav"], 2,
         b"adpcm: -o needs a file name (adpcm writes files, not the "
         b"standard output)\n"),
    ]
    os.mkdir(os.path.join(work, "sub"))
    shutil.copy(good, os.path.join(work, "sub", "good.wav"))
    os.mkdir(os.path.join(work, "out"))
    for args, status, message in cases:
        for made in ("good.pcm", "out/good.pcm"):
            if os.path.exists(os.path.join(work, made)):
                os.remove(os.path.join(work, made))
        result = subprocess.run([ADPCM, *args], capture_output=True,
                                cwd=work, env={"LC_ALL": "C"}, timeout=30)
        check(result.returncode == status,
              f"{args}: status {result.returncode}: {result.stderr}")
        check(message in result.stderr, f"{args}: {result.stderr}")
        if status == 1:
            check(os.path.exists(os.path.join(
                work, "out/good.pcm" if "-d" in args else "good.pcm")),
                f"{args}: the good input was not made")
    # Rates further apart than the converter takes: said plainly.
    high = os.path.join(work, "high.wav")
    write_wav(high, tone(1000, 384000, 0.05), 384000)
    result = run("encode", "--rate", "1000", high)
    check(result.returncode == 1 and b"384000 Hz to 1000 Hz: the rates may "
          b"differ 256 times at most" in result.stderr, result.stderr)


def case_json(work):
    """One JSON object per input, failed ones too, whatever the names and
    whatever the samples hold."""
    names = ["plain.wav", "quote\"back\\slash.wav", "line\nfeed.wav",
             "bad\udcff.wav"]
    for name in names:
        write_wav(os.path.join(work, os.fsencode(name).decode(
            "utf-8", "surrogateescape")), tone(440, 15625, 0.1), 15625)
    # A float file with an infinite sample: taken as full scale, so that the
    # gain and the SNR stay numbers.
    infinite = os.path.join(work, "infinite.wav")
    values = [0.5 * math.sin(i / 5) for i in range(2000)]
    values[100] = float("inf")
    values[200] = float("nan")
    write_float_wav(infinite, values)
    inputs = [os.fsencode(n) for n in names] + [b"infinite.wav",
                                                 b"absent.wav"]
    result = subprocess.run([os.fsencode(ADPCM), b"encode", b"--json",
                             *inputs], capture_output=True, cwd=work,
                            env={"LC_ALL": "C"})
    check(result.returncode == 1, result.stderr)
    objects = [json.loads(line)
               for line in result.stdout.decode("utf-8").splitlines()]
    # Names as they read: a control character and a byte that is no text
    # as \xNN; the bytes of a name that is not UTF-8 beside it, so that a
    # script can open the very file.
    check([o["input"] for o in objects] ==
          names[:2] + ["line\\x0afeed.wav", "bad\\xff.wav", "infinite.wav",
                       "absent.wav"],
          objects)
    check([bytes.fromhex(o["input_bytes"]) for o in objects
           if "input_bytes" in o] == [b"bad\xff.wav"], objects)
    check(bytes.fromhex(objects[3]["output_bytes"]) == b"bad\xff.pcm" and
          os.path.exists(os.path.join(os.fsencode(work), b"bad\xff.pcm")),
          objects[3])
    check(objects[-1] == {"input": "absent.wav", "error": "names no file"},
          objects[-1])
    check(not objects[4]["silent"] and
          isinstance(objects[4]["gain_db"], float) and
          isinstance(objects[4]["snr_db"], float), objects[4])
    # Only warnings and the failure reach standard error.
    check(b" -> " not in result.stderr, result.stderr)


def case_huge_samples(work):
    """Finite samples too large for arithmetic (the largest float, 1e300 in
    a double file) are taken as infinity is, full scale: the same sample and
    report, no infinity in it."""
    tone_values = [0.5 * math.sin(i / 5) for i in range(2000)]
    for width, huge in ((4, 3.4028234663852886e38), (4, 3.4e38),
                        (8, 1e300), (8, 1.7976931348623157e308)):
        made = {}
        for name, big in (("huge", huge), ("infinite", math.inf)):
            values = list(tone_values)
            values[100], values[700], values[701] = big, -big, big
            write_float_wav(os.path.join(work, name + ".wav"), values, width)
        for options in ([], ["--gain", "0"]):
            for name in ("huge", "infinite"):
                result = run("encode", "--force", *options, name + ".wav",
                             cwd=work)
                check(result.returncode == 0, result.stderr)
                with open(os.path.join(work, name + ".pcm"), "rb") as f:
                    made[name] = (f.read(),
                                  result.stderr.replace(b"infinite", b"huge"))
            check(made["huge"] == made["infinite"],
                  f"{huge} ({width} bytes, {options}): {made['huge'][1]} "
                  f"against {made['infinite'][1]}")
            check(b"inf" not in made["huge"][1] and
                  b"nan" not in made["huge"][1], made["huge"][1])


def case_handles(work):
    """A sound file is closed however its reading ends, an exception too:
    with few descriptors, inputs that run out of memory once open never
    leave the later ones without one."""
    if sanitized():
        print("Skipped: the sanitizer's shadow memory cannot live under "
              "RLIMIT_AS")
        return 0
    # 1024 channels: the block read takes 64 MiB, past the limit below.
    wide = os.path.join(work, "wide.wav")
    with wave.open(wide, "wb") as out:
        out.setnchannels(1024)
        out.setsampwidth(2)
        out.setframerate(15625)
        out.writeframes(b"\x10\x00" * 1024 * 4)
    good = os.path.join(work, "good.wav")
    write_wav(good, tone(440, 15625, 0.2), 15625)
    alone = run("encode", "good.wav", cwd=work)
    check(alone.returncode == 0, alone.stderr)
    os.remove(os.path.join(work, "good.pcm"))
    inputs = ["wide.wav"] * 12 + ["good.wav"]
    result = run("encode", *inputs, cwd=work,
                 limits=[(resource.RLIMIT_AS, 48 << 20),
                         (resource.RLIMIT_NOFILE, 12)])
    check(result.returncode == 1 and result.stderr ==
          b"adpcm: wide.wav: not enough memory\n" * 12 + alone.stderr,
          result.stderr)


def listing(work):
    return sorted(os.listdir(work))


def case_round_trip(work):
    """encode, decode, decode again, decode -f, all in one folder: the source
    is never replaced, nor offered to --force."""
    write_wav(os.path.join(work, "kick.wav"), tone(440, 15625, 0.2), 15625)
    with open(os.path.join(work, "kick.wav"), "rb") as f:
        source = f.read()
    steps = [
        (["encode", "kick.wav"], 0, None),
        (["decode", "kick.pcm"], 0, b""),
        (["decode", "kick.pcm"], 1,
         b"adpcm: kick.pcm: 'kick.decoded.wav' exists (--force replaces it)\n"),
        (["decode", "-f", "kick.pcm"], 0, b""),
        # Named by -o, a sound that encodes to the sample may be its source.
        (["decode", "-o", "kick.wav", "kick.pcm"], 1,
         b"adpcm: kick.pcm: 'kick.wav' exists and may be the sound it was "
         b"made from\n"),
        # A second round trip from the decoded sound leaves both alone.
        (["encode", "kick.decoded.wav"], 0, None),
        (["decode", "kick.decoded.pcm"], 0, b""),
    ]
    for args, status, errors in steps:
        result = run(*args, cwd=work)
        check(result.returncode == status and result.stdout == b"" and
              (errors is None or result.stderr == errors),
              f"{args}: status {result.returncode}: {result.stderr}")
        with open(os.path.join(work, "kick.wav"), "rb") as f:
            check(f.read() == source, f"{args} changed the source")
    check(listing(work) == ["kick.decoded.decoded.wav", "kick.decoded.pcm",
                            "kick.decoded.wav", "kick.pcm", "kick.wav"],
          listing(work))
    with wave.open(os.path.join(work, "kick.decoded.wav")) as reader:
        check((reader.getnchannels(), reader.getsampwidth(),
               reader.getframerate(), reader.getnframes()) ==
              (1, 2, 15625, 2 * os.path.getsize(
                  os.path.join(work, "kick.pcm"))), "not the decoded sample")


def case_letter_case(work):
    """A name in another letter case is the file it finds: the input read,
    and an existing output refused or replaced, never a second file."""
    probe = os.path.join(work, "probe")
    open(probe, "w").close()
    if os.path.exists(os.path.join(work, "PROBE")):
        print("Skipped: the file system ignores letter case")
        return 0
    os.remove(probe)
    write_wav(os.path.join(work, "Voice.wav"), tone(440, 15625, 0.2), 15625)
    alone = run("encode", "Voice.wav", cwd=work)
    check(alone.returncode == 0, alone.stderr)
    with open(os.path.join(work, "Voice.pcm"), "rb") as f:
        sample = f.read()
    os.remove(os.path.join(work, "Voice.pcm"))
    # The input is named as given; the output as it is written.
    line = b"VOICE.WAV" + alone.stderr[len(b"Voice.wav"):]
    check(line.startswith(b"VOICE.WAV: WAV") and b"-> Voice.pcm:" in line,
          line)

    def contents(name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()

    def write(name, data):
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)

    steps = [
        (["encode", "VOICE.WAV"], 0, line, ["Voice.pcm", "Voice.wav"],
         ("Voice.pcm", sample)),
        (["encode", "VOICE.WAV"], 1,
         b"adpcm: VOICE.WAV: 'Voice.pcm' exists (--force replaces it)\n",
         ["Voice.pcm", "Voice.wav"], ("Voice.pcm", sample)),
    ]
    for args, status, errors, names, (name, data) in steps:
        result = run(*args, cwd=work)
        check((result.returncode, result.stderr) == (status, errors),
              f"{args}: status {result.returncode}: {result.stderr}")
        check(listing(work) == names, f"{args}: {listing(work)}")
        check(contents(name) == data, f"{args}: {name} holds other bytes")
    # An old output in a third spelling: refused, then replaced by -f.
    os.rename(os.path.join(work, "Voice.pcm"), os.path.join(work, "voice.PCM"))
    write("voice.PCM", b"old")
    result = run("encode", "VOICE.WAV", cwd=work)
    check((result.returncode, result.stderr) ==
          (1, b"adpcm: VOICE.WAV: 'voice.PCM' exists (--force replaces it)\n"),
          result.stderr)
    check(contents("voice.PCM") == b"old", "replaced without --force")
    result = run("encode", "-f", "VOICE.WAV", cwd=work)
    check(result.returncode == 0 and
          result.stderr == line.replace(b"-> Voice.pcm", b"-> voice.PCM"),
          result.stderr)
    check(listing(work) == ["Voice.wav", "voice.PCM"], listing(work))
    check(contents("voice.PCM") == sample, "voice.PCM was not replaced")
    write("VOICE.DECODED.WAV", b"old")
    result = run("decode", "VOICE.PCM", cwd=work)
    check((result.returncode, result.stderr) ==
          (1, b"adpcm: VOICE.PCM: 'VOICE.DECODED.WAV' exists (--force "
              b"replaces it)\n"), result.stderr)
    result = run("decode", "-f", "VOICE.PCM", cwd=work)
    check((result.returncode, result.stderr) == (0, b""), result.stderr)
    check(listing(work) == ["VOICE.DECODED.WAV", "Voice.wav", "voice.PCM"],
          listing(work))
    check(len(contents("VOICE.DECODED.WAV")) == 44 + 4 * len(sample),
          "VOICE.DECODED.WAV was not replaced")
    # -d's directory as found too.
    os.mkdir(os.path.join(work, "Out"))
    result = run("encode", "-d", "OUT", "VOICE.WAV", cwd=work)
    check(result.returncode == 0, result.stderr)
    check(listing(os.path.join(work, "Out")) == ["Voice.pcm"] and
          "OUT" not in listing(work), listing(work))


def case_directory(work):
    """-d makes its directory (the last component only), and a directory
    it cannot have is said once, not for each input."""
    write_wav(os.path.join(work, "good.wav"), tone(440, 15625, 0.2), 15625)
    open(os.path.join(work, "plain"), "w").close()
    before = listing(work)
    cant = b"cannot make the directory 'missing/deeper': No such file or directory"
    cases = [
        (["encode", "-d", "missing/deeper", "good.wav", "good.wav"], b"",
         b"adpcm: " + cant + b"\n"),
        # A script still has an object for each input.
        (["encode", "--json", "-d", "missing/deeper", "good.wav", "good.wav"],
         (b'{"input": "good.wav", "error": "' + cant + b'"}\n') * 2,
         b"adpcm: " + cant + b"\n"),
        (["decode", "-d", "plain", "good.pcm"], b"",
         b"adpcm: 'plain' is not a directory\n"),
        # Nothing made: the directory made for it goes again.
        (["encode", "-d", "fresh", "absent.wav"], b"",
         b"adpcm: absent.wav: names no file\n"),
    ]
    for args, out, errors in cases:
        result = run(*args, cwd=work)
        check((result.returncode, result.stdout, result.stderr) ==
              (1, out, errors), f"{args}: {result.returncode}: "
              f"{result.stdout} {result.stderr}")
        check(listing(work) == before, f"{args}: left {listing(work)}")
    result = run("encode", "-d", "new", "good.wav", cwd=work)
    check(result.returncode == 0, result.stderr)
    result = run("decode", "-d", "new/sub", "new/good.pcm", cwd=work)
    check(result.returncode == 0, result.stderr)
    check(listing(os.path.join(work, "new")) == ["good.pcm", "sub"] and
          listing(os.path.join(work, "new", "sub")) == ["good.decoded.wav"],
          f"{listing(os.path.join(work, 'new'))}")


def case_decode_memory(work):
    """decode streams: a 12 MiB sample under an address-space limit that a
    whole decode in memory (about ten times its size) would pass, byte for
    byte the decode of a small block repeated."""
    import random
    rng = random.Random(5)
    # After any codes, 0xBB walks the decoder down to its floor at the
    # smallest step, and 0x33 and 0x00 bring it back to 0 at that step: the
    # state a sample starts in, so that each copy decodes alike.
    block = (bytes(rng.randrange(256) for _ in range(3001)) +
             b"\xbb" * 171 + b"\x33" * 73 + b"\x00")
    copies = (12 << 20) // len(block)
    for name, data in (("small.pcm", block), ("twice.pcm", block * 2),
                       ("big.pcm", block * copies)):
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    for name in ("small.pcm", "twice.pcm"):
        result = run("decode", name, cwd=work)
        check((result.returncode, result.stderr) == (0, b""), result.stderr)
    with open(os.path.join(work, "small.decoded.wav"), "rb") as f:
        small = f.read()[44:]
    with open(os.path.join(work, "twice.decoded.wav"), "rb") as f:
        check(f.read()[44:] == small * 2, "the block does not end at 0")
    limits = [] if sanitized() else [(resource.RLIMIT_AS, 64 << 20)]
    result = run("decode", "big.pcm", cwd=work, limits=limits)
    check((result.returncode, result.stderr) == (0, b""), result.stderr)
    data_size = 4 * len(block) * copies
    header = (b"RIFF" + struct.pack("<I", 36 + data_size) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 1, 1, 15625, 31250, 2, 16) +
              b"data" + struct.pack("<I", data_size))
    with open(os.path.join(work, "big.decoded.wav"), "rb") as f:
        check(f.read(44) == header, "the header")
        for copy in range(copies):
            check(f.read(len(small)) == small, f"copy {copy} differs")
        check(f.read() == b"", "bytes after the data")


def case_console(work):
    """A standard stream that cannot be written (a full disk behind it) is
    said on the other one and fails the run; a reader that has gone ends it
    quietly."""
    write_wav(os.path.join(work, "a.wav"), tone(440, 15625, 0.1), 15625)
    env = {"LC_ALL": "C"}
    for args, stream, status in [
            (["--help"], "output", 1),
            (["encode", "--json", "a.wav"], "output", 1),
            (["encode", "-f", "a.wav"], "error", 1),
            (["encode", "--bogus"], "error", 2)]:
        full = open("/dev/full", "wb")
        other = subprocess.PIPE
        process = subprocess.run(
            [ADPCM, *args], cwd=work, env=env,
            stdout=full if stream == "output" else other,
            stderr=full if stream == "error" else other)
        full.close()
        said = process.stderr if stream == "output" else process.stdout
        check(process.returncode == status and
              said.endswith(f"adpcm: cannot write the standard {stream}: "
                            "No space left on device\n".encode()),
              f"{args} to /dev/full: {process.returncode} {said!r}")
    # A reader gone before anything is written, as head may be: no
    # complaint, and the sample made all the same.
    read_end, write_end = os.pipe()
    os.close(read_end)
    process = subprocess.run([ADPCM, "encode", "-f", "--json", "a.wav"],
                             cwd=work, env=env, stdout=write_end,
                             stderr=subprocess.PIPE)
    os.close(write_end)
    check(process.returncode == 0 and process.stderr == b"" and
          os.path.exists(os.path.join(work, "a.pcm")),
          f"to a pipe without a reader: {process.returncode} "
          f"{process.stderr!r}")


def read_decoded(path):
    """The 12-bit values of a WAV that adpcm decode made."""
    with wave.open(path) as reader:
        return [v // 16 for v in
                array.array("h", reader.readframes(reader.getnframes()))]


def onset(signal, level=8):
    return next(i for i, v in enumerate(signal) if abs(v) >= level)


def case_trim(work):
    """--trim cuts the silence at both ends but never the attack: a kick
    half a second into silence starts 5 ms (78 samples) into its sample,
    where the untrimmed sample has it, to the sample."""
    lead, tail = 7812, 3000
    kick = [int(20000 * math.exp(-i / 800) *
                math.sin(2 * math.pi * 60 * i / 15625)) for i in range(6000)]
    write_wav(os.path.join(work, "kick.wav"),
              [(0,)] * lead + [(v,) for v in kick] + [(0,)] * tail, 15625)
    whole = run("encode", "--no-settle", "-o", "whole.pcm", "kick.wav",
                cwd=work)
    check(whole.returncode == 0 and b"trimmed" not in whole.stderr,
          whole.stderr)
    check(os.path.getsize(os.path.join(work, "whole.pcm")) * 2 ==
          lead + len(kick) + tail, "cut without --trim")
    result = run("encode", "--no-settle", "--trim", "--json", "-o",
                 "trim.pcm", "kick.wav", cwd=work)
    check((result.returncode, result.stderr) == (0, b""), result.stderr)
    report = json.loads(result.stdout)
    # The first sample above -60 dBFS is the kick's second, 7813.
    cut_start = 7813 - 78
    check(report["trimmed_start_seconds"] == round(cut_start / 15625, 6) and
          report["input_seconds"] == round((lead + len(kick) + tail) / 15625,
                                           6), report)
    cut_end = round(report["trimmed_end_seconds"] * 15625)
    # The kick falls below -60 dBFS about 5100 samples in (20000 e^(-i/800)
    # at 33): 78 samples after that stay.
    check(4900 < len(kick) - (cut_end - tail) - 78 < 5150 and
          report["samples"] == lead + len(kick) + tail - cut_start - cut_end,
          report)
    for name in ("whole.pcm", "trim.pcm"):
        check(run("decode", name, cwd=work).returncode == 0, name)
    whole = read_decoded(os.path.join(work, "whole.decoded.wav"))
    trimmed = read_decoded(os.path.join(work, "trim.decoded.wav"))
    # The search may start the rise a sample early, but alike in both.
    check(onset(trimmed) in (77, 78) and
          onset(whole) - cut_start == onset(trimmed),
          f"the kick starts at {onset(trimmed)}, "
          f"{onset(whole) - cut_start} untrimmed")
    # The encoder's search may differ by a step or two, never by a shift.
    worst = max(abs(a - b) for a, b in zip(trimmed, whole[cut_start:]))
    check(worst <= 16, f"the kept sound differs by up to {worst}")
    # An attached value moves the threshold; the text line says the cut.
    result = run("encode", "--no-settle", "--trim=-20", "-f", "-o",
                 "trim.pcm", "kick.wav", cwd=work)
    check(result.returncode == 0 and
          b"; trimmed 0.495 s at the start, 0." in result.stderr and
          b"; trimmed 0.495 s at the start, 0.2" not in result.stderr,
          result.stderr)
    # Resampled, the kept part is still what the reading gives, however
    # short of the end the second pass stops.
    write_wav(os.path.join(work, "kick44.wav"),
              [(0,)] * 3 * lead + [(v,) for v in kick] * 3 + [(0,)] * 44100,
              44100)
    for trim in ([], ["--trim"]):
        result = run("encode", "-f", "--no-settle", "--json", *trim,
                     "kick44.wav", cwd=work)
        check(result.returncode == 0, result.stderr)
        report = json.loads(result.stdout)
        if not trim:
            whole = report["samples"]
            continue
        cut = round((report["trimmed_start_seconds"] +
                     report["trimmed_end_seconds"]) * 15625)
        check(report["input_seconds"] ==
              round((3 * lead + 3 * len(kick) + 44100) / 44100, 6) and
              0.95 < report["trimmed_end_seconds"] < 1.2 and
              abs(report["samples"] - (whole - cut)) <= 1, report)
    # Nothing above the threshold: nothing cut, and said.
    write_wav(os.path.join(work, "hiss.wav"),
              [(int(20 * math.sin(i / 3)),) for i in range(4000)], 15625)
    result = run("encode", "--trim", "hiss.wav", cwd=work)
    check(result.returncode == 0 and result.stderr.endswith(
        b"; trimmed 0.000 s at the start, 0.000 s at the end\n"
        b"adpcm: warning: hiss.wav: nothing rises above -60.0 dBFS: --trim "
        b"cut nothing\n"), result.stderr)


def level_db(signal):
    """The peak of a tone, from its RMS, which the codec's noise hardly
    moves, in dB of full scale."""
    rms = math.sqrt(sum(v * v for v in signal) / len(signal))
    return 20 * math.log10(rms * math.sqrt(2) / 2048)


def case_together(work):
    """--together: one gain for the kit, that brings the loudest to --peak,
    so that two inputs 18 dB apart come out 18 dB apart; alone, each is
    brought to --peak."""
    loud = 0.5
    quiet = loud * 10 ** (-18 / 20)
    write_wav(os.path.join(work, "snare.wav"), tone(440, 15625, 0.3, loud),
              15625)
    # 2 kHz: at full scale, a 3 kHz tone leaps far enough between samples
    # that good may take the decoder's clamp, and warn of it.
    write_wav(os.path.join(work, "hat.wav"), tone(2000, 15625, 0.3, quiet),
              15625)
    for options, apart in ((["--together"], 18),
                           (["--together", "--peak=-6"], 18), ([], 0)):
        result = run("encode", "-f", "--json", *options, "snare.wav",
                     "absent.wav", "hat.wav", cwd=work)
        check(result.returncode == 1 and result.stderr ==
              b"adpcm: absent.wav: names no file\n", result.stderr)
        objects = [json.loads(line) for line in result.stdout.splitlines()]
        check([o["input"] for o in objects] ==
              (["absent.wav", "snare.wav", "hat.wav"] if options else
               ["snare.wav", "absent.wav", "hat.wav"]), objects)
        levels = {}
        for name in ("snare", "hat"):
            check(run("decode", "-f", name + ".pcm", cwd=work).returncode
                  == 0, name)
            levels[name] = level_db(read_decoded(
                os.path.join(work, name + ".decoded.wav"))[100:-100])
        difference = levels["snare"] - levels["hat"]
        check(abs(difference - apart) <= 0.5,
              f"{options}: {difference:.2f} dB apart")
        peak = -6 if "--peak=-6" in options else -1
        check(abs(levels["snare"] - peak) <= 0.5, f"{options}: {levels}")
        # The report gives each input the gain it got.
        by_name = {o["input"]: o["gain_db"] for o in objects if "gain_db" in o}
        if options:
            check(by_name["snare.wav"] == by_name["hat.wav"], objects)
        else:
            check(abs(by_name["hat.wav"] - by_name["snare.wav"] - 18) < 0.5,
                  objects)


def case_channels(work):
    """--channel takes one channel alone; a mix whose channels cancel says
    so, naming --channel."""
    a440 = tone(440, 15625, 0.3)
    write_wav(os.path.join(work, "cancel.wav"), [(v, -v) for (v,) in a440],
              15625, channels=2)
    write_wav(os.path.join(work, "two.wav"),
              [(v, w) for (v,), (w,) in zip(a440, tone(1000, 15625, 0.3))],
              15625, channels=2)
    write_wav(os.path.join(work, "mono.wav"), a440, 15625)
    warning = (b"adpcm: warning: cancel.wav: the channels cancel each other "
               b"in the mix: --channel left or --channel right takes one "
               b"alone\n")
    for options, name, frequency, warned in (
            ([], "cancel", None, True),
            (["--channel=mix"], "cancel", None, True),
            (["--channel", "left"], "cancel", 440, False),
            (["--channel", "right"], "cancel", 440, False),
            ([], "two", None, False),
            (["--channel", "left"], "two", 440, False),
            (["--channel", "right"], "two", 1000, False)):
        result = run("encode", "-f", *options, name + ".wav", cwd=work)
        check(result.returncode == 0 and
              result.stderr.endswith(warning) == warned and
              (b"--channel" in result.stderr) == warned,
              f"{options} {name}: {result.stderr}")
        signal = decoded(os.path.join(work, name + ".pcm"))
        if frequency:
            check(abs(crossings(signal[:4000]) - frequency) < 5 and
                  abs(level_db(signal[100:4000]) + 1) < 0.5,
                  f"{options} {name}: not the {frequency} Hz channel")
    # The mean of the channels: silence, and said so too.
    result = run("encode", "-f", "cancel.wav", cwd=work)
    check(b"cancel.wav: the input is silent\n" + warning in result.stderr,
          result.stderr)
    # A mono input's one channel is either.
    samples = set()
    for channel in ("mix", "left", "right"):
        result = run("encode", "-f", "--channel", channel, "mono.wav",
                     cwd=work)
        check((result.returncode, result.stderr.count(b"\n")) == (0, 1),
              result.stderr)
        with open(os.path.join(work, "mono.pcm"), "rb") as f:
            samples.add(f.read())
    check(len(samples) == 1, "a mono input's channel differs")


def case_list_names(work):
    """A sample whose name a list cannot hold as written is warned of, with
    what adpack would read instead; the sample is made all the same."""
    for name in ("open hat.wav", "kick.wav"):
        write_wav(os.path.join(work, name), tone(440, 15625, 0.1), 15625)
    warning = (b"adpcm: warning: open hat.wav: a list cannot name "
               b"'open hat.pcm' as written: adpack would read 'openhat.pcm'"
               b"\n")
    result = run("encode", "open hat.wav", "kick.wav", cwd=work)
    check(result.returncode == 0 and result.stderr.count(b"\n") == 3 and
          result.stderr.split(b"\n", 1)[1].startswith(warning) and
          b"kick.wav: warning" not in result.stderr, result.stderr)
    check(os.path.exists(os.path.join(work, "open hat.pcm")), "not made")
    # -o names it: the name written is the one checked; JSON lists it too.
    result = run("encode", "--json", "-o", "hat*2.pcm", "kick.wav", cwd=work)
    check(result.returncode == 0 and result.stderr ==
          b"adpcm: warning: kick.wav: a list cannot name 'hat*2.pcm' as "
          b"written: adpack would read 'hat'\n", result.stderr)
    check(json.loads(result.stdout)["warnings"] ==
          ["a list cannot name 'hat*2.pcm' as written: adpack would read "
           "'hat'"], result.stdout)


def case_preview(work):
    """--preview writes each sample decoded, the very WAV decode makes of it,
    whole or not at all; the sample stands without it."""
    write_wav(os.path.join(work, "kick.wav"), tone(440, 15625, 0.2), 15625)
    os.mkdir(os.path.join(work, "other"))
    result = run("encode", "--preview", "--rate=7813", "--json", "kick.wav",
                 cwd=work)
    check((result.returncode, result.stderr) == (0, b""), result.stderr)
    check(json.loads(result.stdout)["preview"] == "kick.decoded.wav",
          result.stdout)
    check(run("decode", "--rate=7813", "-d", "other", "kick.pcm",
              cwd=work).returncode == 0, "decode fails")

    def contents(name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()

    check(contents("kick.decoded.wav") == contents("other/kick.decoded.wav"),
          "the preview is not what decode makes")
    sample = contents("kick.pcm")
    # An existing preview is an output like the sample: refused before any
    # work, replaced with --force.
    os.remove(os.path.join(work, "kick.pcm"))
    result = run("encode", "--preview", "kick.wav", cwd=work)
    check((result.returncode, result.stderr) ==
          (1, b"adpcm: kick.wav: 'kick.decoded.wav' exists (--force "
              b"replaces it)\n") and
          listing(work) == ["kick.decoded.wav", "kick.wav", "other"],
          f"{result.stderr} {listing(work)}")
    # A preview that cannot be written fails the input, but the sample is
    # made; nothing of the preview stays.
    os.remove(os.path.join(work, "kick.decoded.wav"))
    result = run("encode", "--preview", "--rate=7813", "kick.wav", cwd=work,
                 env_limit=len(sample) + 100)
    check(result.returncode == 1 and result.stderr.endswith(
        b"\nadpcm: kick.wav: no preview: cannot write "
        b"'kick.decoded.wav': File too large\n"), result.stderr)
    check(listing(work) == ["kick.pcm", "kick.wav", "other"] and
          contents("kick.pcm") == sample, listing(work))
    # Without --preview, no WAV.
    result = run("encode", "-f", "kick.wav", cwd=work)
    check(result.returncode == 0 and
          listing(work) == ["kick.pcm", "kick.wav", "other"], listing(work))


def beside_adpcm(name):
    """adpack and pdxdump, built beside adpcm."""
    return os.path.join(os.path.dirname(ADPCM), name)


def case_kit_list(work):
    """--list writes the list of the samples made, in slot order, named from
    the list's folder: pdxdump --list finds nothing wrong with it and adpack
    builds the bank from it. A list that could not name every sample, or
    slots past 95, refuse the run before anything is written; a failed
    input leaves the samples made but no list."""
    kit = os.path.join(work, "kit")
    os.mkdir(kit)
    for name, frequency in (("kick", 60), ("snare", 200), ("hat", 3000)):
        write_wav(os.path.join(kit, name + ".wav"),
                  tone(frequency, 15625, 0.1), 15625)
    result = run("encode", "--list", "kit.pdl", "kick.wav", "snare.wav",
                 "hat.wav", cwd=kit)
    check(result.returncode == 0 and
          result.stderr.endswith(b"\nkit.pdl: slots 0 to 2\n"),
          result.stderr)
    with open(os.path.join(kit, "kit.pdl"), "rb") as f:
        check(f.read() == b"0 = kick.pcm\n1 = snare.pcm\n2 = hat.pcm\n",
              "the list")
    check_run = subprocess.run([beside_adpcm("pdxdump"), "--list", "kit.pdl",
                                "--json"], capture_output=True, cwd=kit,
                               env={"LC_ALL": "C"})
    report = json.loads(check_run.stdout)
    check(check_run.returncode == 0 and report["problems"] == [] and
          report["notes"] == [] and
          [(e["slot"], e["name"], e["fate"]) for e in report["entries"]] ==
          [(0, "kick.pcm", "placed"), (1, "snare.pcm", "placed"),
           (2, "hat.pcm", "placed")], check_run.stdout)
    built = subprocess.run([beside_adpcm("adpack"), "kit"],
                           capture_output=True, cwd=kit, env={"LC_ALL": "C"})
    check(built.returncode == 0 and
          os.path.getsize(os.path.join(kit, "kit.pdx")) ==
          report["summary"]["bank_size"], built.stdout + built.stderr)
    # From elsewhere: names from the list's folder, slots from --first-slot,
    # .pdl added as adpack adds it.
    result = run("encode", "-d", "kit/out", "--list", "kit/more",
                 "--first-slot", "94", "kit/kick.wav", "kit/hat.wav",
                 cwd=work)
    check(result.returncode == 0, result.stderr)
    with open(os.path.join(kit, "more.pdl"), "rb") as f:
        check(f.read() == b"94 = out/kick.pcm\n95 = out/hat.pcm\n",
              "the list from elsewhere")
    write_wav(os.path.join(kit, "open hat.wav"), tone(440, 15625, 0.1), 15625)
    before = listing(kit)
    nothing = b"adpcm: nothing written: the list 'new.pdl' cannot be made " \
              b"as asked\n"
    for args, status, errors in (
            (["--list", "new.pdl", "kick.wav", "open hat.wav"], 1,
             b"adpcm: open hat.wav: a list cannot name 'open hat.pcm': "
             b"adpack would read 'openhat.pcm'\n" + nothing),
            # The directory made for the outputs goes again too.
            (["--list", "new.pdl", "-d", "fresh dir", "kick.wav"], 1,
             b"adpcm: kick.wav: a list cannot name 'fresh dir/kick.pcm': "
             b"adpack would read 'freshdir/kick.pcm'\n" + nothing),
            (["--list", "kit", "-d", "new", "kick.wav"], 1,
             b"adpcm: 'kit.pdl' exists (--force replaces it)\n"
             b"adpcm: nothing written: the list 'kit.pdl' cannot be made "
             b"as asked\n"),
            (["--list", "new.pdl", "--first-slot=94", "kick.wav",
              "snare.wav", "hat.wav"], 2,
             b"adpcm: 3 inputs from slot 94 would pass slot 95, the bank's "
             b"last\nTry 'adpcm --help'.\n")):
        result = run("encode", *args, cwd=kit)
        check((result.returncode, result.stdout, result.stderr) ==
              (status, b"", errors), f"{args}: {result.returncode} "
              f"{result.stdout} {result.stderr}")
        check(listing(kit) == before, f"{args}: {listing(kit)}")
    # A script hears of the refusal for each input.
    result = run("encode", "--json", "--list", "new.pdl", "kick.wav",
                 "open hat.wav", cwd=kit)
    check([json.loads(line)["input"] for line in result.stdout.splitlines()]
          == ["kick.wav", "open hat.wav"] and listing(kit) == before,
          result.stdout)
    # An input that fails: the others are made, the list is not.
    os.remove(os.path.join(kit, "kick.pcm"))
    result = run("encode", "--list", "new.pdl", "kick.wav", "absent.wav",
                 cwd=kit)
    check(result.returncode == 1 and result.stderr.endswith(
        b"adpcm: absent.wav: names no file\nadpcm: no list: 'new.pdl' is "
        b"written only when every input is made\n"), result.stderr)
    check(listing(kit) == before, listing(kit))


def case_rate_loss(work):
    """Most of an input's power above half the playback rate, as a hi-hat's
    at 3906 Hz: a warning gives the share lost, and what is left is not
    normalised as if it were the sound (a 9 kHz tone at -6 dBFS over a
    300 Hz one at -40: lifted, the rest would gain 34 dB), unless
    --lift-residue asks. Below half lost, nothing is said."""
    rate = 44100

    def write(name, high, low):
        # Faded in and out over 50 ms: an abrupt start would splash the
        # high tone's power below 1953 Hz.
        count, fade = rate // 2, rate // 20

        def envelope(i):
            edge = min(i, count - 1 - i, fade) / fade
            return 0.5 - 0.5 * math.cos(math.pi * edge)

        write_wav(os.path.join(work, name),
                  [(int(32767 * envelope(i) *
                        (high * math.sin(2 * math.pi * 9000 * i / rate) +
                         low * math.sin(2 * math.pi * 300 * i / rate))),)
                   for i in range(count)], rate)

    write("hat.wav", 0.5, 0.01)
    write("snare.wav", 0.3, 0.5)
    kept = ("; normalised by the input's peak, not what is left's "
            "(--lift-residue lifts it)")
    lost = "99% of its power lies above 1953 Hz, half the playback rate, " \
           "and is lost"
    for name, options, warning, share, level in (
            # The 300 Hz tone at -40 dBFS under the gain of the input's
            # peak, 0.51: +4.8 dB.
            ("hat", [], lost + kept, 0.9996, -35.2),
            ("hat", ["--lift-residue"], lost, 0.9996, -1),
            ("hat", ["--gain=0"], lost, 0.9996, -40),
            ("snare", [], None, 0.2647, -1)):
        result = run("encode", "-f", "--json", "--rate=3906", *options,
                     name + ".wav", cwd=work)
        check(result.returncode == 0, result.stderr)
        report = json.loads(result.stdout)
        check(report["warnings"] == ([warning] if warning else []) and
              result.stderr == (f"adpcm: warning: {name}.wav: {warning}\n"
                                if warning else "").encode() and
              abs(report["rate_lost"] - share) < 0.005,
              f"{options}: {report}")
        check(run("decode", "-f", "--rate=3906", name + ".pcm",
                  cwd=work).returncode == 0, "decode")
        signal = read_decoded(os.path.join(work, name + ".decoded.wav"))
        got = level_db(signal[400:-400])
        check(abs(got - level) < 1, f"{name} {options}: at {got:.1f} dBFS")
    # At a rate that keeps it all, nothing is lost.
    result = run("encode", "-f", "--json", "--rate=48000", "hat.wav",
                 cwd=work)
    check(result.returncode == 0 and result.stderr == b"" and
          json.loads(result.stdout)["rate_lost"] == 0, result.stdout)


CASES = {"RateLoss": case_rate_loss, "KitList": case_kit_list, "Trim": case_trim, "Preview": case_preview, "ListNames": case_list_names, "Channels": case_channels, "Together": case_together, "Console": case_console, "Formats": case_formats, "Resampling": case_resampling,
         "StereoAndSizes": case_stereo_and_sizes, "Failures": case_failures,
         "Interrupted": case_interrupted, "Refusals": case_refusals,
         "Json": case_json, "HugeSamples": case_huge_samples,
         "Handles": case_handles, "RoundTrip": case_round_trip,
         "LetterCase": case_letter_case, "Directory": case_directory,
         "DecodeMemory": case_decode_memory}


def main(argv):
    global ADPCM
    if len(argv) != 4 or argv[1] != "--adpcm" or argv[3] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    ADPCM = os.path.abspath(argv[2])
    with tempfile.TemporaryDirectory() as work:
        return CASES[argv[3]](work) or 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
