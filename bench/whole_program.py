#!/usr/bin/env python3
"""The whole-program benchmarks of scripts/bench.

TEMBRIAL32 ingests 100 fields of 1440 x 721 points in three codings (GRIB2
complex packing with spatial differencing, GRIB1 simple packing with 16 bits,
GRIB2 JPEG 2000), and CORMADEL32 ingests two WAFS octant sets (1,600 and
8,000 messages in the eight octant folders); each run is followed by ecCodes
decoding the same files (bench/eccodes_decode), in turns, after one warm-up
run of each. The table gives the medians, the ratio of ours to ecCodes' (below
1: ours is faster) and the peak resident memory of both.

CORMADEL32's run holds the pauses its console prescribes (a second at the
start and at the end of the inventory pass, three and then one second after
each forecast hour of the end-of-run summary); they are measured by
bench/pause_meter (loaded with LD_PRELOAD), which adds up the time the program
sleeps, and shown apart: its wall time is given without them, and its CPU
time, which they hardly touch, beside ecCodes' CPU time.

The input is made by bench/make_bench_input once and kept in
build-bench/whole/data until that program changes; its making is not timed.
"""
import argparse
import concurrent.futures
import os
import shutil
import statistics
import subprocess
import sys
import time

MODEL_FIELDS = 100
MODEL_KINDS = [
    # (kind, file name, row title)
    ("complex", "gfs_0p25_complex.grb2", "TEMBRIAL32, 100 x 1440 x 721, GRIB2 complex + SD"),
    ("simple16", "gfs_0p25_simple16.grb1", "TEMBRIAL32, 100 x 1440 x 721, GRIB1 simple 16 bits"),
    ("jpeg", "gfs_0p25_jpeg.grb2", "TEMBRIAL32, 100 x 1440 x 721, GRIB2 JPEG 2000"),
]
# Octant sets: forecast hours of 100 fields each, eight octants a field.
OCTANT_SETS = [2, 10]
LETTERS = "IJKLMNOP"


class Paths:
    def __init__(self, root, build):
        self.root = root
        self.build = build
        self.whole = os.path.join(build, "whole")
        self.data = os.path.join(self.whole, "data")
        self.install = os.path.join(self.whole, "install")
        self.run = os.path.join(self.whole, "run")
        self.generator = os.path.join(build, "bench", "make_bench_input")
        self.decoder = os.path.join(build, "bench", "eccodes_decode")
        self.measure = os.path.join(build, "bench", "measure_run")
        self.pause_meter = os.path.join(build, "bench", "libpause_meter.so")
        self.tembrial = os.path.join(build, "model_ingest", "TEMBRIAL32")
        self.cormadel = os.path.join(build, "collect_ingest", "CORMADEL32")


def octant_folder(paths, hours):
    return os.path.join(paths.data, "octants-%d" % (hours * 100 * 8))


# ------------------------------------------------------------------ input

def make_data(paths, log):
    """Makes the input unless it was made by the present generator."""
    st = os.stat(paths.generator)
    stamp_text = "%d %d\n" % (st.st_mtime_ns, st.st_size)
    stamp = os.path.join(paths.data, "STAMP")
    if os.path.exists(stamp) and open(stamp).read() == stamp_text:
        return
    shutil.rmtree(paths.data, ignore_errors=True)
    os.makedirs(paths.data)
    print("Making the benchmark input with ecCodes (once; not timed) ...", file=sys.stderr)
    t0 = time.perf_counter()
    chunk = 10
    jobs = []
    for kind, name, _ in MODEL_KINDS:
        for first in range(0, MODEL_FIELDS, chunk):
            part = os.path.join(paths.data, "%s.part%03d" % (name, first))
            jobs.append([paths.generator, "model", kind, str(first), str(chunk), part])
    for hours in OCTANT_SETS:
        jobs.append([paths.generator, "octants", octant_folder(paths, hours), str(hours)])
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for job, rc in zip(jobs, pool.map(lambda j: subprocess.run(j).returncode, jobs)):
            if rc != 0:
                sys.exit("failed: " + " ".join(job))
    for kind, name, _ in MODEL_KINDS:
        with open(os.path.join(paths.data, name), "wb") as out:
            for first in range(0, MODEL_FIELDS, chunk):
                part = os.path.join(paths.data, "%s.part%03d" % (name, first))
                with open(part, "rb") as p:
                    shutil.copyfileobj(p, out)
                os.remove(part)
    with open(stamp, "w") as f:
        f.write(stamp_text)
    log.write("input made in %.1f s\n" % (time.perf_counter() - t0))


def link_tree(src, dst):
    """dst mirrors src through hard links (copies where links fail)."""
    shutil.copytree(src, dst, copy_function=lambda s, d: link_or_copy(s, d))


def link_or_copy(src, dst):
    try:
        os.link(src, dst)
    except OSError:
        shutil.copy2(src, dst)


def lay_out(paths):
    """The installation from examples/ with the quarter-degree grid (NCEP grid
    193) in GRID.DAT and the octant selection of the example, and one drive
    root per benchmark that holds its input files."""
    shutil.rmtree(paths.install, ignore_errors=True)
    os.makedirs(os.path.join(paths.install, "GRIDDATA"))
    for folder in ("GRIB", "DATA", "USER"):
        shutil.copytree(os.path.join(paths.root, "examples", folder), os.path.join(paths.install, folder))
    with open(os.path.join(paths.install, "GRIB", "GRID.DAT"), "ab") as f:
        f.write(b"193 Q    \r\n")
    shutil.copy(os.path.join(paths.root, "examples", "sample", "OCTETS.DAT"), paths.install)
    drives = {}
    for kind, name, _ in MODEL_KINDS:
        drive = os.path.join(paths.whole, "drive-" + kind)
        shutil.rmtree(drive, ignore_errors=True)
        qen = os.path.join(drive, "NIMBULAR32", "GRIB", "QEN")
        os.makedirs(qen)
        link_or_copy(os.path.join(paths.data, name), os.path.join(qen, name))
        drives[kind] = drive
    for hours in OCTANT_SETS:
        drive = os.path.join(paths.whole, "drive-octants-%d" % hours)
        shutil.rmtree(drive, ignore_errors=True)
        link_tree(octant_folder(paths, hours), os.path.join(drive, "NIMBULAR32", "GRIB", "WAFS"))
        drives["octants-%d" % hours] = drive
    return drives


# ------------------------------------------------------------------ runs

def measured(paths, cmd, cwd, env, out_path, pause_file=None):
    """Runs cmd through bench/measure_run: its wall time, CPU time (user +
    system), peak resident memory (MB) and, with a pause file, the time it
    slept."""
    if pause_file and os.path.exists(pause_file):
        os.remove(pause_file)
    said = subprocess.run([paths.measure, out_path] + cmd, cwd=cwd, env=env, check=True,
                          stdout=subprocess.PIPE, text=True).stdout.split()
    wall, cpu, kb, code = float(said[0]), float(said[1]), int(said[2]), int(said[3])
    if code != 0:
        sys.exit("%s exited with %d (output in %s)" % (cmd[0], code, out_path))
    pause = 0.0
    if pause_file and os.path.exists(pause_file):
        pause = float(open(pause_file).read() or 0)
    return {"wall": wall, "cpu": cpu, "mb": kb / 1024.0, "pause": pause}


def fresh_work(paths):
    shutil.rmtree(paths.run, ignore_errors=True)
    shutil.copytree(paths.install, paths.run)


def check_console(path, program):
    text = open(path, "rb").read().decode("latin-1")
    if "TOTAL INGEST ERRORS =           0" not in text:
        sys.exit("%s reported ingest errors (console in %s)" % (program, path))


def run_ours(paths, program, drive, pause_file=None):
    fresh_work(paths)
    env = dict(os.environ, NIMBULAR_DRIVE=drive)
    if pause_file:
        env["LD_PRELOAD"] = paths.pause_meter
        env["PAUSE_METER_FILE"] = pause_file
    console = os.path.join(paths.whole, "console.txt")
    r = measured(paths, [program], paths.run, env, console, pause_file)
    check_console(console, os.path.basename(program))
    outputs = os.listdir(os.path.join(paths.run, "GRIDDATA"))
    r["output"] = sum(os.path.getsize(os.path.join(paths.run, "GRIDDATA", f)) for f in outputs)
    return r


def run_theirs(paths, files):
    out = os.path.join(paths.whole, "eccodes.txt")
    r = measured(paths, [paths.decoder] + files, paths.whole, dict(os.environ), out)
    r["said"] = open(out).read().strip()
    return r


def side_by_side(paths, runs, log, title, ours, theirs):
    """Warm-up, then `runs` turns of ours and theirs; the lists of figures."""
    ours()
    theirs()
    a, b = [], []
    for n in range(runs):
        a.append(ours())
        b.append(theirs())
        log.write("%s, run %d: ours %s; ecCodes %s\n" % (title, n + 1, fmt_run(a[-1]), fmt_run(b[-1])))
        log.flush()
    return a, b


def fmt_run(r):
    s = "wall %.3f s, CPU %.3f s, peak %.1f MB" % (r["wall"], r["cpu"], r["mb"])
    if r.get("pause"):
        s += ", pauses %.3f s" % r["pause"]
    if "output" in r:
        s += ", output %d bytes" % r["output"]
    if "said" in r:
        s += " (%s)" % r["said"]
    return s


def median(rs, key):
    return statistics.median(key(r) if callable(key) else r[key] for r in rs)


# ------------------------------------------------------------------ table

ROW = "%-52s %-18s %9s %10s %7s %9s %11s"


def row(title, measure, ours, theirs, ratio, our_mb, their_mb):
    print(ROW % (title, measure, ours, theirs, ratio, our_mb, their_mb))


def secs(v):
    return "%.2f" % v


def megabytes(v):
    return "%.1f" % v


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "3")))
    ap.add_argument("--only", default=os.environ.get("BENCH_ONLY", ""),
                    help="comma-separated kinds to run (complex, simple16, jpeg, octants-2, octants-10); all when empty")
    args = ap.parse_args()
    runs = max(3, args.runs)
    paths = Paths(os.path.abspath(args.root), os.path.abspath(args.build))

    with open(args.log, "a") as log:
        log.write("== whole programs\n")
        make_data(paths, log)
        drives = lay_out(paths)
        results = []
        wanted = set(filter(None, args.only.split(",")))
        for kind, name, title in MODEL_KINDS:
            if wanted and kind not in wanted:
                continue
            a, b = side_by_side(paths, runs, log, title,
                                lambda kind=kind: run_ours(paths, paths.tembrial, drives[kind]),
                                lambda name=name: run_theirs(paths, [os.path.join(paths.data, name)]))
            results.append(("model", title, a, b))
        for hours in OCTANT_SETS:
            if wanted and "octants-%d" % hours not in wanted:
                continue
            title = "CORMADEL32, %s octant messages" % format(hours * 800, ",")
            files = sorted(os.path.join(dp, f) for dp, _, fs in os.walk(octant_folder(paths, hours)) for f in fs)
            pause_file = os.path.join(paths.whole, "pauses.txt")
            a, b = side_by_side(paths, runs, log, title,
                                lambda h=hours: run_ours(paths, paths.cormadel, drives["octants-%d" % h], pause_file),
                                lambda files=files: run_theirs(paths, files))
            results.append(("octants", title, a, b))

    print("Whole programs: median of %d runs, each followed by ecCodes decoding the same files" % runs)
    print("(bench/eccodes_decode); ratio = ours / ecCodes: below 1, ours is faster. Peak memory:")
    print("largest resident set of each process.")
    row("benchmark", "measure", "ours s", "ecCodes s", "ratio", "ours MB", "ecCodes MB")
    row("---------", "-------", "------", "---------", "-----", "-------", "----------")
    for kind, title, a, b in results:
        mb_a, mb_b = megabytes(median(a, "mb")), megabytes(median(b, "mb"))
        if kind == "model":
            wa, wb = median(a, "wall"), median(b, "wall")
            row(title, "wall", secs(wa), secs(wb), "%.2f" % (wa / wb), mb_a, mb_b)
            continue
        ca, cb = median(a, "cpu"), median(b, "cpu")
        la = median(a, lambda r: r["wall"] - r["pause"])
        wb = median(b, "wall")
        pa, wa = median(a, "pause"), median(a, "wall")
        row(title, "CPU", secs(ca), secs(cb), "%.2f" % (ca / cb), mb_a, mb_b)
        row("", "wall less pauses", secs(la), secs(wb), "%.2f" % (la / wb), "", "")
        row("", "pauses (TWAIT)", secs(pa), "-", "-", "", "")
        row("", "wall with pauses", secs(wa), "-", "-", "", "")
    shares = [100 * median(a, "pause") / median(a, "wall") for k, _, a, _ in results if k == "octants"]
    if shares:
        print("CORMADEL32's pauses are those its console prescribes, %.0f %% to %.0f %% of its wall time here." % (
            min(shares), max(shares)))


if __name__ == "__main__":
    main()
