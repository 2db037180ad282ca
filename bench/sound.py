#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
"""The sound benchmark's figures (bench/sound runs it).

sound.py snap OUT PID...
    writes every thread of each PID (processor nanoseconds, context switches) and the
    monotonic time, as JSON.
sound.py tones PLAY.json RAW TIMES OUT.json
    finds the tones in the null sink's monitor as parec recorded it (RAW, 48 kHz float mono,
    with the arrival times of its pieces in TIMES from blorp_audio_tap) and sets them beside the
    speaker changes that the play benchmark logged: onset delay, length error and the steps at
    onsets and offsets.
sound.py table DIR
    prints the tables from DIR/runs (one line a window: NAME GAME-PID SERVER-PID A B) and
    DIR/tones.json.
"""
import array
import json
import os
import sys
import time

RATE = 48000
# Sounding spans closer than this are taken as one: the tones of a burst (a shot and the falling
# run of a hit, or a run of shots) follow each other within a few milliseconds, and the audio
# cannot tell where one of them ends exactly when the next begins.
GAP_S = 0.05  # the game's own pauses between tones, 18 to 20 ms, join; shots are seconds apart
SILENCE_S = 1.0  # a tone "after a long silence" follows at least this much
EDGE_S = 0.00025  # the window at a tone's start and end where a click would show

# Limits the sound path is to meet; the verdicts are for the build as it is.
IDLE_GAME_CPU, IDLE_SERVER_EXTRA, IDLE_WAKEUPS = 0.3, 0.2, 30
FIRE_GAME_CPU = 1.0
ONSET_MS, LENGTH_MS = 30, 5


def snap(out, *pids):
    r = {
        "time_ns": time.clock_gettime_ns(time.CLOCK_MONOTONIC),
        # Processor time comes from schedstat, in nanoseconds: stat's utime and stime count
        # 10 ms ticks, 0.067 % of a core over 15 s, too coarse beside a 0.3 % goal.
        "hz": 1_000_000_000,
        "pids": {},
    }
    for pid in pids:
        threads = {}
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            tids = []
        for tid in tids:
            try:
                comm = open(f"/proc/{pid}/task/{tid}/comm").read().rstrip("\n")
                schedstat = open(f"/proc/{pid}/task/{tid}/schedstat").read()
                status = open(f"/proc/{pid}/task/{tid}/status").read()
            except OSError:
                continue  # the thread ended between the listing and the reading
            nanos = int(schedstat.split()[0])  # on a processor
            switches = 0
            for line in status.splitlines():
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
            threads[tid] = [comm, nanos, switches]
        r["pids"][pid] = threads
    json.dump(r, open(out, "w"))


def window(a_path, b_path, pid):
    """Per cent of a core and wakeups a second of PID between two snapshots, in all and by thread.

    A thread that ended inside the window is missed; one that began inside it counts whole."""
    a, b = json.load(open(a_path)), json.load(open(b_path))
    seconds = (b["time_ns"] - a["time_ns"]) / 1e9
    before, after = a["pids"].get(pid, {}), b["pids"].get(pid, {})
    per = {}
    for tid, (comm, ticks, switches) in after.items():
        _, t0, s0 = before.get(tid, (comm, 0, 0))
        key = comm.rstrip("0123456789") + "*" if comm.startswith(("llvmpipe", "dosbox")) else comm
        cpu, wake = per.get(key, (0.0, 0.0))
        per[key] = (
            cpu + 100.0 * (ticks - t0) / b["hz"] / seconds,
            wake + (switches - s0) / seconds,
        )
    return {
        "seconds": seconds,
        "cpu": sum(c for c, _ in per.values()),
        "wakeups": sum(w for _, w in per.values()),
        "threads": per,
    }


# ---- Tones ----


def monitor_clock(times_path):
    """The monotonic time (ns) of the recording's first sample. The monitor runs at exactly RATE,
    so sample i stands at t0 + i / RATE; each read of parec's output arrives some time after its
    last sample was played, never before, so t0 is the earliest of (arrival - samples so far /
    RATE) over all reads: the lower envelope, which leaves out the delivery's jitter and keeps
    only its least delay (parec asked for 5 ms)."""
    t0 = None
    for line in open(times_path):
        t, what, n = line.split()
        if what in ("open", "end"):
            continue
        candidate = int(t) - int(n) // 4 / RATE * 1e9
        t0 = candidate if t0 is None else min(t0, candidate)
    return t0


def spans(flags_and_edges, gap):
    """Merges (start, end) intervals closer than gap."""
    out = []
    for s, e in flags_and_edges:
        if out and s - out[-1][1] < gap:
            out[-1] = (out[-1][0], e)
        else:
            out.append((s, e))
    return out


def audio_spans(x, threshold):
    runs, start = [], None
    for i, v in enumerate(x):
        loud = abs(v) > threshold
        if loud and start is None:
            start = i
        elif not loud and start is not None:
            runs.append((start, i))
            start = None
    if start is not None:
        runs.append((start, len(x)))
    return spans(runs, int(GAP_S * RATE))


def gaps(x, a, b, threshold):
    """Milliseconds of silence inside samples [a, b): quiet stretches of more than 1 ms, which a
    tone's own wave never has, so the server played nothing there (an underrun)."""
    total, run = 0, 0
    for i in range(max(a, 0), min(b, len(x))):
        if abs(x[i]) <= threshold:
            run += 1
        else:
            if run > RATE // 1000:
                total += run
            run = 0
    return total / RATE * 1e3


def max_step(x, a, b):
    a, b = max(a, 1), min(b, len(x))
    return max((abs(x[i] - x[i - 1]) for i in range(a, b)), default=0.0)


def tones(play_path, raw_path, times_path, out_path):
    play = json.load(open(play_path))
    x = array.array("f")
    with open(raw_path, "rb") as f:
        x.frombytes(f.read()[: os.path.getsize(raw_path) // 4 * 4])
    t0 = monitor_clock(times_path)

    def when(i):
        return None if t0 is None else t0 + i / RATE * 1e9

    peak = max((abs(v) for v in x), default=0.0)
    heard = audio_spans(x, 0.02 * peak) if peak > 0 else []
    changes = play["speaker_changes_ns"]
    logged, on = [], None
    for t, divisor in changes:
        if divisor and on is None:
            on = t
        elif not divisor and on is not None:
            logged.append((on, t))
            on = None
    tones_on = list(logged)
    logged = spans(logged, GAP_S * 1e9)
    heard_t = [(when(s), s, e) for s, e in heard]
    edge = int(EDGE_S * RATE)
    rows = []
    for k, (on, off) in enumerate(logged):
        after_silence = k == 0 or on - logged[k - 1][1] >= SILENCE_S * 1e9
        match = next(
            (h for h in heard_t if h[0] is not None and on - 5e6 <= h[0] <= on + 200e6), None
        )
        if not match:
            rows.append({"on_ns": on, "after_silence": after_silence, "heard": False})
            continue
        t, s, e = match
        body = max_step(x, s + int(0.002 * RATE), e - int(0.002 * RATE))
        rows.append(
            {
                "on_ns": on,
                "after_silence": after_silence,
                "heard": True,
                "onset_ms": (t - on) / 1e6,
                "length_ms": (e - s) / RATE * 1e3,
                "logged_ms": (off - on) / 1e6,
                "onset_step": max_step(x, s - edge, s + edge),
                "offset_step": max_step(x, e - edge, e + edge),
                "onset_level": max((abs(v) for v in x[s : s + edge]), default=0.0),
                "offset_level": max((abs(v) for v in x[max(s, e - edge) : e]), default=0.0),
                "body_step": body,
                "gap_ms": sum(
                    gaps(x, s + int((a - on) / 1e9 * RATE), s + int((b - on) / 1e9 * RATE),
                         0.02 * peak)
                    for a, b in tones_on
                    if on <= a and b <= off
                ),
            }
        )
    json.dump(
        {
            "peak": peak,
            "samples": len(x),
            "heard_spans": len(heard),
            "logged_spans": len(logged),
            "single_shots": play.get("single_shots", 0),
            "tones": rows,
        },
        open(out_path, "w"),
    )


# ---- Tables ----


def fmt_threads(per):
    top = sorted(per.items(), key=lambda kv: -kv[1][1])[:4]
    return ", ".join(f"{k} {c:.2f} % / {w:.0f}" for k, (c, w) in top if c or w)


def verdict(ok):
    return "met" if ok else "MISSED"


def table(d):
    runs = {}
    for line in open(f"{d}/runs"):
        name, game, server, a, b = line.split()
        game_w = window(f"{d}/{a}", f"{d}/{b}", game) if game != "-" else None
        server_w = window(f"{d}/{a}", f"{d}/{b}", server)
        runs[name] = (game_w, server_w)
    base = [s["cpu"] for n, (_, s) in runs.items() if n.startswith("server_alone")]
    base_wake = [s["wakeups"] for n, (_, s) in runs.items() if n.startswith("server_alone")]
    server_base = sum(base) / len(base) if base else 0.0
    print(
        "Sound: the real blorp and DOSBox from outside (/proc, every thread), with a private"
        " PulseAudio"
    )
    print("(null sink) beside them; per cent of one core, and wakeups a second (voluntary and")
    print(
        f"nonvoluntary context switches). The server alone, no client: {server_base:.2f} % "
        f"({', '.join(f'{v:.2f}' for v in base)}), "
        f"{sum(base_wake) / max(len(base_wake), 1):.0f} wakeups/s;"
    )
    print("its extra is its use in the run less that.")
    print()
    print(
        "| run | game | game wakeups/s | game threads (% / wakeups/s) | server extra "
        "| server wakeups/s |"
    )
    print("|---|---|---|---|---|---|")
    titles = [
        ("blorp_dummy_idle", "blorp, SDL dummy driver, idle"),
        ("blorp_dummy_fire", "blorp, SDL dummy driver, firing"),
        ("blorp_pulse_idle", "blorp, PulseAudio, idle"),
        ("blorp_pulse_fire", "blorp, PulseAudio, firing"),
        ("dosbox_idle", "DOSBox anchor, PulseAudio, idle"),
        ("dosbox_fire", "DOSBox anchor, PulseAudio, beeping"),
    ]
    for key, title in titles:
        if key not in runs:
            continue
        g, s = runs[key]
        print(
            f"| {title} ({g['seconds']:.1f} s) | {g['cpu']:.2f} % | {g['wakeups']:.0f} "
            f"| {fmt_threads(g['threads'])} "
            f"| {s['cpu'] - server_base:.2f} % | {s['wakeups']:.0f} |"
        )

    print()
    print(
        "| sound measure | blorp (PulseAudio) | DOSBox anchor | blorp / DOSBox | limit | verdict |"
    )
    print("|---|---|---|---|---|---|")

    def game(r):
        return r[0]["cpu"]

    def extra(r):
        return r[1]["cpu"] - server_base

    def wakeups(r):
        return r[0]["wakeups"]

    # (title, blorp's run, DOSBox's run, figure, limit or None)
    measures = [
        ("idle: game, % of a core", "idle", game, IDLE_GAME_CPU),
        ("idle: server's extra, % of a core", "idle", extra, IDLE_SERVER_EXTRA),
        ("idle: game wakeups a second, all threads", "idle", wakeups, IDLE_WAKEUPS),
        ("firing: game, % of a core", "fire", game, FIRE_GAME_CPU),
        ("firing: server's extra, % of a core", "fire", extra, None),
        ("firing: game wakeups a second, all threads", "fire", wakeups, None),
    ]
    for title, phase, value, limit in measures:
        if f"blorp_pulse_{phase}" not in runs:
            continue
        b = value(runs[f"blorp_pulse_{phase}"])
        dv = value(runs[f"dosbox_{phase}"]) if f"dosbox_{phase}" in runs else None
        ratio = f"{b / dv:.3f}" if dv else ""
        shown = "reported" if limit is None else f"at most {limit}"
        print(
            f"| {title} | {b:.2f} | {'' if dv is None else f'{dv:.2f}'} | {ratio} | {shown} "
            f"| {'' if limit is None else verdict(b <= limit)} |"
        )

    try:
        t = json.load(open(f"{d}/tones.json"))
    except (OSError, ValueError):
        print()
        print("Tone times: not measured.")
        return
    print()
    print(
        f"Tone times: the play benchmark on PulseAudio, the null sink's monitor recorded by parec,"
        f" {t['samples'] / RATE:.1f} s of sound, {t['logged_spans']} soundings logged, "
        f"{t['heard_spans']} heard."
    )
    print(
        "Onset: the time the sample is played by the sink (the monitor's first sample placed by"
        " the earliest arrival of parec's reads) less the speaker change's time;"
    )
    print(
        "length: the tone's samples at 48 kHz less the time from its change on to its change off."
    )
    print(f"A sounding is a tone, or tones less than {GAP_S * 1e3:.0f} ms apart.")
    print(
        "Gaps: silences of more than 1 ms inside a sounding where the speaker sounded (the"
        " server ran dry); the program's own pauses between tones are not counted."
    )
    print(
        "Steps: the largest sample-to-sample change within 0.25 ms of the tone's start and end,"
        " beside"
    )
    print(
        "the largest inside the tone (the square wave's own edges); level: the loudest sample"
        " there."
    )
    print()
    print(
        "| soundings | count | heard | onset min / median / max | length error min / median / max "
        "| start step / level | end step / level | inside step | gaps: soundings / worst |"
    )
    print("|---|---|---|---|---|---|---|---|---|")
    groups = [
        ("after a silence of 1 s or more", [r for r in t["tones"] if r["after_silence"]]),
        ("the others (firing, falling runs)", [r for r in t["tones"] if not r["after_silence"]]),
    ]
    for title, rs in groups:
        h = [r for r in rs if r["heard"]]
        if not rs:
            continue
        if not h:
            print(f"| {title} | {len(rs)} | 0 | | | | | | |")
            continue
        on = sorted(r["onset_ms"] for r in h)
        err = sorted(r["length_ms"] - r["logged_ms"] for r in h)
        print(
            f"| {title} | {len(rs)} | {len(h)} "
            f"| {on[0]:.2f} / {on[len(on) // 2]:.2f} / {on[-1]:.2f} ms "
            f"| {err[0]:+.2f} / {err[len(err) // 2]:+.2f} / {err[-1]:+.2f} ms "
            f"| {max(r['onset_step'] for r in h):.3f} / {max(r['onset_level'] for r in h):.3f} "
            f"| {max(r['offset_step'] for r in h):.3f} / {max(r['offset_level'] for r in h):.3f} "
            f"| {max(r['body_step'] for r in h):.3f} "
            f"| {sum(1 for r in h if r['gap_ms'] > 0)} / {max(r['gap_ms'] for r in h):.2f} ms |"
        )
    h = [r for r in t["tones"] if r["after_silence"] and r["heard"]]
    n = len([r for r in t["tones"] if r["after_silence"]])
    print()
    print("| tone measure | now | limit | verdict |")
    print("|---|---|---|---|")
    if h:
        worst = max(r["onset_ms"] for r in h)
        print(
            f"| onset after a long silence, worst of {len(h)} (of {n}) | {worst:.2f} ms "
            f"| at most {ONSET_MS} ms "
            f"| {verdict(worst <= ONSET_MS and len(h) == n)} |"
        )
        worst = max(abs(r["length_ms"] - r["logged_ms"]) for r in h)
        print(
            f"| length error after a long silence, worst | {worst:.2f} ms | at most {LENGTH_MS} ms "
            f"| {verdict(worst <= LENGTH_MS)} |"
        )


if __name__ == "__main__":
    commands = {"snap": snap, "tones": tones, "table": table}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](*sys.argv[2:])
