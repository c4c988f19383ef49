#!/usr/bin/env python3
"""Synthesises Timberholm's sound effects and music loop.

Standard library only. Writes mono 16-bit WAV at 22050 Hz into
assets/Sounds/Effects/, and the music loop into assets/Sounds/Musics/ as OGG
Vorbis when `oggenc` (Debian: vorbis-tools) is on the PATH, else as WAV.
Deterministic: the same script gives the same files.

    python3 tools/sounds/make_sounds.py [ASSETS_DIR]
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
TAU = 2.0 * math.pi


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def add(buf, start, samples, gain=1.0):
    """Mixes `samples` into `buf` from sample `start`, growing it as needed."""
    end = start + len(samples)
    if end > len(buf):
        buf.extend([0.0] * (end - len(buf)))
    for i, s in enumerate(samples):
        buf[start + i] += s * gain


def add_wrapped(buf, start, samples, gain=1.0):
    """Mixes into a loop buffer: what rings past the end comes in at the start."""
    n = len(buf)
    for i, s in enumerate(samples):
        buf[(start + i) % n] += s * gain


def tone(freq, seconds, partials, attack=0.002, sweep_to=None):
    """Additive tone. partials: (ratio, amplitude, decay per second)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phases = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq if sweep_to is None else freq * (sweep_to / freq) ** (t / seconds)
        env_a = min(1.0, t / attack) if attack > 0 else 1.0
        s = 0.0
        for k, (ratio, amp, decay) in enumerate(partials):
            phases[k] += TAU * f * ratio / RATE
            s += amp * math.exp(-decay * t) * math.sin(phases[k])
        out[i] = s * env_a
    # A short fade at the end so nothing clicks.
    fade = min(n, int(0.004 * RATE))
    for i in range(fade):
        out[n - 1 - i] *= i / fade
    return out


def noise(seconds, decay, rng, cutoff=0.3):
    """Decaying noise through a one-pole low-pass (cutoff as a 0..1 factor)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    y = 0.0
    for i in range(n):
        y += cutoff * (rng.uniform(-1.0, 1.0) - y)
        out[i] = y * math.exp(-decay * i / RATE)
    return out


def lowpass(buf, cutoff):
    y = 0.0
    for i, s in enumerate(buf):
        y += cutoff * (s - y)
        buf[i] = y
    return buf


def normalise(buf, peak=0.85):
    top = max(1e-9, max(abs(s) for s in buf))
    return [math.tanh(1.2 * s / top) / math.tanh(1.2) * peak for s in buf]


def note(name):
    """'C5' -> Hz (A4 = 440)."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2.0 ** ((semis + 12 * (octave - 4)) / 12.0)


def marimba(freq, seconds=0.9, gain=1.0):
    # A bar's fundamental, its bright fourth partial dying fast, and a soft knock.
    return [s * gain for s in tone(freq, seconds, [(1.0, 1.0, 5.0), (3.93, 0.25, 22.0), (9.2, 0.06, 60.0)], 0.003)]


def write_wav(path, buf):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in buf))


# --------------------------------------------------------------- the effects


def hit(rng):
    # A soft wooden knock: inharmonic partials of a small log, a little thump.
    body = tone(196.0, 0.22, [(1.0, 1.0, 28.0), (2.76, 0.5, 40.0), (5.4, 0.2, 70.0)], 0.001)
    add(body, 0, noise(0.05, 90.0, rng, 0.25), 0.6)
    return normalise(lowpass(body, 0.5), 0.8)


def pickup(rng):
    # A bright pop: a quick upward sweep.
    pop = tone(620.0, 0.14, [(1.0, 1.0, 24.0), (2.0, 0.3, 40.0)], 0.002, sweep_to=1500.0)
    return normalise(pop, 0.7)


def gather(rng):
    # A short chime: two bell tones a step apart.
    buf = silence(0.0)
    bell = [(1.0, 1.0, 6.0), (2.0, 0.35, 9.0), (3.01, 0.15, 14.0)]
    add(buf, 0, tone(note("E6"), 0.7, bell, 0.002))
    add(buf, int(0.07 * RATE), tone(note("B6"), 0.65, bell, 0.002), 0.8)
    return normalise(lowpass(buf, 0.6), 0.7)


def place(rng):
    # A thud: a low falling sine and a muffled knock.
    buf = tone(100.0, 0.32, [(1.0, 1.0, 12.0), (1.5, 0.3, 20.0)], 0.002, sweep_to=55.0)
    add(buf, 0, noise(0.08, 50.0, rng, 0.08), 0.9)
    return normalise(lowpass(buf, 0.35), 0.85)


def build(rng):
    # A little fanfare: a rising arpeggio and a chord that rings out.
    buf = silence(0.0)
    step = 0.11
    for i, n in enumerate(["C5", "E5", "G5"]):
        add(buf, int(i * step * RATE), marimba(note(n), 0.5))
    start = int(3 * step * RATE)
    for n in ["C6", "G5", "E5"]:
        add(buf, start, marimba(note(n), 1.1, 0.7))
    add(buf, start, tone(note("C4"), 1.1, [(1.0, 0.5, 3.0), (2.0, 0.2, 4.0)], 0.03))
    return normalise(lowpass(buf, 0.7), 0.75)


def button(rng):
    # A click: a tiny high tick.
    buf = tone(1800.0, 0.045, [(1.0, 1.0, 140.0), (2.3, 0.3, 200.0)], 0.0005)
    add(buf, 0, noise(0.012, 300.0, rng, 0.6), 0.3)
    return normalise(buf, 0.55)


EFFECTS = {"Hit": hit, "Pickup": pickup, "Gather": gather, "Place": place, "Build": build, "Button": button}


# ----------------------------------------------------------------- the music


def island_loop():
    """A calm 24 s loop at 80 bpm: marimba arpeggios over a pad, C Am F G."""
    bpm = 80.0
    beat = 60.0 / bpm
    bars = 8
    length = int(bars * 4 * beat * RATE)
    buf = [0.0] * length
    chords = [
        ["C4", "E4", "G4", "B4"],
        ["A3", "C4", "E4", "G4"],
        ["F3", "A3", "C4", "E4"],
        ["G3", "B3", "D4", "G4"],
    ]
    arps = [
        [0, 2, 3, 1, 2, 3, 1, 2],
        [0, 1, 2, 3, 2, 1, 3, 2],
    ]
    for c, chord in enumerate(chords):
        chord_start = c * 2 * 4 * beat
        # The pad: two slightly detuned sines per note, a slow swell that
        # overlaps the next chord (it wraps round, so the loop is seamless).
        pad_len = 2 * 4 * beat + 1.5
        n = int(pad_len * RATE)
        pad = [0.0] * n
        for name in chord[:3]:
            f = note(name) / 2
            for detune in (0.997, 1.003):
                ph = 0.0
                for i in range(n):
                    ph += TAU * f * detune / RATE
                    pad[i] += math.sin(ph) + 0.2 * math.sin(2 * ph)
        for i in range(n):
            t = i / RATE
            pad[i] *= min(1.0, t / 1.2) * min(1.0, (pad_len - t) / 1.5)
        add_wrapped(buf, int(chord_start * RATE), lowpass(pad, 0.12), 0.05)
        for bar in range(2):
            pattern = arps[bar]
            for k, idx in enumerate(pattern):
                t = chord_start + bar * 4 * beat + k * beat / 2
                octave_up = 2.0 if (k == 3 and bar == 1) else 1.0
                accent = 1.0 if k % 2 == 0 else 0.75
                add_wrapped(buf, int(t * RATE), marimba(note(chord[idx]) * octave_up, 1.2, 0.35 * accent))
        # A low root on each bar.
        for bar in range(2):
            t = chord_start + bar * 4 * beat
            add_wrapped(buf, int(t * RATE), marimba(note(chord[0]) / 2, 1.6, 0.35))
    return normalise(lowpass(buf, 0.55), 0.6)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets")
    effects = os.path.join(assets, "Sounds", "Effects")
    musics = os.path.join(assets, "Sounds", "Musics")
    os.makedirs(effects, exist_ok=True)
    os.makedirs(musics, exist_ok=True)
    for name, make in EFFECTS.items():
        write_wav(os.path.join(effects, name + ".wav"), make(random.Random(name)))
        print("wrote", os.path.join(effects, name + ".wav"))
    music = island_loop()
    oggenc = shutil.which("oggenc")
    if oggenc:
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "Island.wav")
            write_wav(wav, music)
            out = os.path.join(musics, "Island.ogg")
            subprocess.run([oggenc, "-Q", "-q", "3", "-o", out, wav], check=True)
    else:
        out = os.path.join(musics, "Island.wav")
        write_wav(out, music)
    print("wrote", out)


if __name__ == "__main__":
    main()
