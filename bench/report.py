#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
"""The figures of bench/run.

report.py outside OUT NAME WORK HZ T0 T1 T2 T3 HWM ENV
    adds one outside run of blorp (thread snapshots from /proc in WORK) to the JSON file OUT.
report.py table MICRO PLAY PLAYWATCH OUTSIDE WORK NPROC CPU
    prints the tables: the micro-benchmarks beside memcpy, then the play measures against
    their limits.
report.py timedemo RUNS
    prints the --timedemo table from RUNS, lines of: demo frames game-s wall-s speed-up fps.
"""
import json
import sys

TICK_MS = 65536 / 1193182 * 1e3
REFRESH_60_MS = 1000 / 60        # what the window host assumes when the display gives no rate
REFRESH_VGA_MS = 1000 / 70.086   # the original display


def threads(path):
    r = {}
    for line in open(path):
        tid, comm, ticks = line.split()
        r[tid] = (comm, int(ticks))
    return r


def usage(a, b, hz, seconds):
    """Processor per cent of one core, in all and by thread name, between two snapshots."""
    a, b = threads(a), threads(b)
    per = {}
    for tid, (comm, ticks) in b.items():
        d = ticks - a.get(tid, (comm, 0))[1]
        key = "llvmpipe-*" if comm.startswith("llvmpipe") else comm
        per[key] = per.get(key, 0) + d
    total = sum(per.values())
    return 100.0 * total / hz / seconds, {k: 100.0 * v / hz / seconds for k, v in per.items() if v}


def outside(out, name, work, hz, t0, t1, t2, t3, hwm, env):
    hz, t0, t1, t2, t3, hwm = int(hz), int(t0), int(t1), int(t2), int(t3), int(hwm)
    r = json.load(open(out))
    e = {"env": env, "peak_resident_kb": hwm, "idle_from_ns": t0, "idle_to_ns": t1}
    e["idle_cpu_percent"], e["idle_threads"] = usage(f"{work}/{name}.idle0", f"{work}/{name}.idle1", hz,
                                                     (t1 - t0) / 1e9)
    if t3 > t2:
        e["fire_cpu_percent"], e["fire_threads"] = usage(f"{work}/{name}.fire0", f"{work}/{name}.fire1", hz,
                                                         (t3 - t2) / 1e9)
        e["fire_from_ns"], e["fire_to_ns"] = t2, t3
    r[name] = e
    json.dump(r, open(out, "w"))


def screen_intervals(path):
    """Intervals (start ns, length ms) in which the watched row differs from its usual look."""
    try:
        rows = [tuple(map(int, line.split())) for line in open(path)]
    except OSError:
        return []
    if len(rows) < 2:
        return []
    held = {}
    for (t, h), (t_next, _) in zip(rows, rows[1:]):
        held[h] = held.get(h, 0) + t_next - t
    usual = max(held, key=held.get)
    out, start = [], None
    for t, h in rows:
        if h != usual and start is None:
            start = t
        elif h == usual and start is not None:
            out.append((start, (t - start) / 1e6))
            start = None
    return out


def verdict(ok):
    return "met" if ok else "MISSED"


def ns(b):
    return b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]


def median(v):
    v = sorted(v)
    return v[len(v) // 2] if v else float("nan")


def table(micro_path, play_path, watch_path, outside_path, work, nproc, cpu):
    micro = json.load(open(micro_path))
    rows = {b["run_name"]: b for b in micro["benchmarks"] if b.get("aggregate_name") == "median"}
    print(f"Machine: {nproc} processors, {cpu}; run {micro['context'].get('date', '')}")
    print()
    print("| operation | time | bytes | bytes/s | memcpy of the bytes | memcpy bytes/s | speed vs memcpy | limit |")
    print("|---|---|---|---|---|---|---|---|")
    for name, b in rows.items():
        if name.startswith("memcpy/"):
            continue
        ref = rows.get("memcpy/" + name)
        t, size = ns(b), int(b.get("bytes", 0))
        label = f" [{b['label']}]" if b.get("label") else ""
        line = f"| {name}{label} | {t / 1e3:.3f} us | {size} | {size / t:.2f} GB/s"
        ratio = None
        if ref:
            rt = ns(ref)
            ratio = rt / t
            line += f" | {rt / 1e3:.3f} us | {size / rt:.2f} GB/s | {ratio:.3f}"
        else:
            line += " | | | "
        limit = ""
        if name == "CopyPage" and ratio is not None:
            limit = verdict(ratio >= 0.5) + " (at least 0.5)"
        if name == "Present":
            limit = verdict(t <= 100e3) + " (at most 100 us)"
        print(line + f" | {limit} |")

    print()
    if play_path == "none":
        print("Play benchmark: not run (no blorp_play_bench, blorp, Xvfb or xdotool).")
        return
    o = json.load(open(outside_path))
    runs = [measures(json.load(open(play_path)), watch_path)]
    alt = f"{work}/play_software.json"
    try:
        runs.append(measures(json.load(open(alt)), f"{work}/play_software.watch"))
    except (OSError, ValueError):
        pass
    print("Play: the harness (the real game on the window host behind a recording host) as built, and")
    print("beside it the same with SDL's software renderer and no GL window surface (SDL_RENDER_DRIVER=software")
    print("SDL_FRAMEBUFFER_ACCELERATION=0), to show what the GL path costs. Verdicts are for the build as it is.")
    print()
    print("| play measure | as built | software renderer | limit | verdict |")
    print("|---|---|---|---|---|")
    for key, title, fmt, limit, ok in ROWS:
        values = [r.get(key) for r in runs]
        if values[0] is None:
            continue
        shown = [fmt(v) if v is not None else "" for v in values] + [""] * (2 - len(values))
        print(f"| {title(runs[0]) if callable(title) else title} | {shown[0]} | {shown[1]} | {limit} "
              f"| {verdict(ok(values[0])) if ok else ''} |")

    def threads_note(t):
        top = sorted(t.items(), key=lambda kv: -kv[1])[:4]
        return ", ".join(f"{k} {v:.2f}" for k, v in top)

    print()
    print("The real blorp from outside (/proc of the process, every thread; per cent of one core):")
    print()
    print("| run | idle | threads while idle | Up typed every 50 ms | beams seen on screen | peak resident |")
    print("|---|---|---|---|---|---|")
    names = {"shipped": "as built", "software_surface": "SDL software renderer, no GL surface",
             "with_sound": "as built, with a sound device (SDL dummy driver)"}
    for key, title in names.items():
        e = o.get(key)
        if not e:
            continue
        fire, seen = "", ""
        if "fire_cpu_percent" in e:
            fire = f"{e['fire_cpu_percent']:.2f} % ({threads_note(e['fire_threads'])})"
            seen = str(len([iv for iv in screen_intervals(f"{work}/{key}.watch")
                            if e["fire_from_ns"] <= iv[0] <= e["fire_to_ns"]]))
        print(f"| {title} | {e['idle_cpu_percent']:.2f} % | {threads_note(e['idle_threads'])} | {fire} | {seen} "
              f"| {e['peak_resident_kb'] * 1024 / 1e6:.1f} MB |")


def measures(p, watch_path):
    """The play figures of one harness run, by name."""
    m = {}
    ip = p["idle_period_ms"]
    m["idle_count"] = ip["count"]
    m["idle_mean"], m["idle_median"], m["idle_p99"] = ip["mean"], ip["median"], ip["p99"]
    m["idle_minmax"] = (ip["min"], ip["max"])
    m["late"] = (p["idle_wake_late_ms"]["median"], p["idle_wake_late_ms"]["p99"])
    m["call"] = p["idle_present_call_ms"]["median"]
    m["idle_cpu"] = p["idle_cpu_percent"]
    m["idle_seconds"] = p["idle_seconds"]
    m["fire_cpu"] = p["fire_cpu_percent"]
    m["fire_what"] = (p["fire_seconds"], p["shots"], p["hits"])
    # Each beam's present is matched with the first time the watched row changed after it.
    screen = screen_intervals(watch_path)
    m["shots"] = p["shots"]
    if screen:
        seen, first = [], []
        for t, hit in p["beam_presents_ns"]:
            after = [iv for iv in screen if t <= iv[0] <= t + 100e6]
            if after:
                seen.append(after[0][1])
                if hit:
                    first.append(after[0][1])
        hits = sum(1 for _, hit in p["beam_presents_ns"] if hit)
        if seen:
            m["beam_screen"] = (len(seen), p["shots"], min(seen), median(seen))
        if hits:
            m["marker_screen"] = (len(first), hits, min(first) if first else float("nan"))
    b = p["beam_on_screen_ms"]
    m["beam_calls"] = (b["min"], b["median"])
    hm = p["hit_marker_on_screen_ms"]
    if hm["count"]:
        m["marker_total"] = (hm["min"], hm["median"])
    m["to_first"] = p["main_to_first_frame_ms"]
    m["host_start"] = p["main_to_host_ready_ms"]
    m["speed"] = p["speed_measurement_ms"]
    m["window_open"] = p["window_open_ms"]
    m["beyond"] = p["main_to_first_frame_ms"] - p["speed_measurement_ms"]
    if p.get("launch_to_main_ms", -1) >= 0:
        m["beyond_exec"] = m["beyond"] + p["launch_to_main_ms"]
    m["peak"] = p["peak_resident_kb"] * 1024 / 1e6
    return m


TICK3 = 3 * TICK_MS
ROWS = [
    ("idle_mean", lambda m: f"idle-frame period, mean of {m['idle_count']}", lambda v: f"{v:.3f} ms",
     f"{TICK3:.3f} ms +- 0.2 ms", lambda v: abs(v - TICK3) <= 0.2),
    ("idle_median", "idle-frame period, median", lambda v: f"{v:.3f} ms", "", None),
    ("idle_p99", "idle-frame period, 99th percentile", lambda v: f"{v:.3f} ms", f"{TICK3:.3f} ms +- 1 ms",
     lambda v: abs(v - TICK3) <= 1.0),
    ("idle_minmax", "idle-frame period, min / max", lambda v: f"{v[0]:.3f} / {v[1]:.3f} ms", "", None),
    ("late", "in the excess: wake-up after the stall, median / p99", lambda v: f"{v[0]:.3f} / {v[1]:.3f} ms", "",
     None),
    ("call", "in the excess: the window host's Present call, median", lambda v: f"{v:.3f} ms", "", None),
    ("idle_cpu", lambda m: f"processor while idle, {m['idle_seconds']:.1f} s", lambda v: f"{v:.2f} % of a core",
     "at most 1 %", lambda v: v <= 1),
    ("fire_cpu", lambda m: "processor while firing every frame, %.1f s, %d shots, %d hits" % m["fire_what"],
     lambda v: f"{v:.2f} % of a core", "at most 3 %", lambda v: v <= 3),
    ("beam_screen", "beam on the X server's screen: seen of shots, min / median",
     lambda v: f"{v[0]} of {v[1]}, {v[2]:.2f} / {v[3]:.2f} ms", f"every one, at least {REFRESH_60_MS:.2f} ms",
     lambda v: v[0] == v[1] and v[2] >= REFRESH_60_MS),
    ("marker_screen", "hit marker's first frame (with the beam) on screen: seen of hits, min",
     lambda v: f"{v[0]} of {v[1]}, {v[2]:.2f} ms", f"every one, at least {REFRESH_60_MS:.2f} ms",
     lambda v: v[0] == v[1] and v[2] >= REFRESH_60_MS),
    ("marker_total", "hit marker up in all (its present to the present without it), min / median",
     lambda v: f"{v[0]:.1f} / {v[1]:.1f} ms", f"at least {REFRESH_60_MS:.2f} ms", lambda v: v[0] >= REFRESH_60_MS),
    ("beam_calls", "beam: its present call to the next (machine side), min / median",
     lambda v: f"{v[0]:.3f} / {v[1]:.3f} ms", "", None),
    ("to_first", "main() to the first frame", lambda v: f"{v:.1f} ms", "", None),
    ("host_start", "in it: the window host's start (SDL video, joystick, sound)", lambda v: f"{v:.1f} ms", "", None),
    ("speed", "in it: the speed measurement's wait (1 to 2 ticks)", lambda v: f"{v:.1f} ms", "", None),
    ("window_open", "in it: opening the window", lambda v: f"{v:.1f} ms", "", None),
    ("beyond", "start to first frame beyond the speed measurement, from main()", lambda v: f"{v:.1f} ms",
     "at most 100 ms", lambda v: v <= 100),
    ("beyond_exec", "the same from exec, loading included", lambda v: f"{v:.1f} ms", "at most 100 ms",
     lambda v: v <= 100),
    ("peak", "peak resident memory (VmHWM)", lambda v: f"{v:.1f} MB", "at most 40 MB", lambda v: v <= 40),
]



def timedemo(path):
    """The headless replays: the median run of each demo by frames a second."""
    runs = {}
    for line in open(path):
        demo, frames, game, wall, speed, fps = line.split()
        runs.setdefault(demo, []).append((float(fps), int(frames), float(game), float(wall), float(speed)))
    print("Timedemo: committed demos replayed headless as fast as they go (`blorp --play DEMO --timedemo`),")
    print("the median of the runs; the game itself shows at most 6.1 frames a second (3 ticks a frame).")
    print()
    print("| demo | runs | frames | game time | replay time | speed-up | frames a second |")
    print("|---|---|---|---|---|---|---|")
    for demo, r in runs.items():
        fps, frames, game, wall, speed = sorted(r)[len(r) // 2]
        print(f"| {demo} | {len(r)} | {frames} | {game:.1f} s | {wall * 1e3:.1f} ms | {speed:.0f}x | {fps:.0f} |")


if __name__ == "__main__":
    if sys.argv[1] == "outside":
        outside(*sys.argv[2:])
    elif sys.argv[1] == "table":
        table(*sys.argv[2:])
    elif sys.argv[1] == "timedemo":
        timedemo(*sys.argv[2:])
    else:
        sys.exit(__doc__)
