#!/usr/bin/env python3
"""The whole-program benchmarks of scripts/bench.

TEMBRIAL32 ingests 100 fields of 1440 x 721 points in three codings (GRIB2
complex packing with spatial differencing, GRIB1 simple packing with 16 bits,
GRIB2 JPEG 2000) and a model run of small fields on NCEP grid 211 (93 x 65
points, 200 fields a forecast hour, GRIB1 and GRIB2, simple packing with 8
bits) at 10 and at 200 forecast hours (2,000 and 40,000 fields, all into one
GridFile); VESKORALINE32 ingests the complex-packed file from its own input
folder; CORMADEL32 ingests three WAFS octant sets (1,600, 8,000 and 40,000
messages in the eight octant folders). Each run is followed by ecCodes
decoding the same files (bench/eccodes_decode), in turns, after one warm-up
run of each; VESKORALINE32's turns also hold a run of TEMBRIAL32 on the same
file, for their peak memory side by side. The table gives the medians, the
ratio of ours to ecCodes' (below 1: ours is faster), the time a field of the
small-field runs and the peak resident memory of each process.

Every run must end with no ingest error and store what it was given: the
console must show one grid added for every field (or composite) and the
masks and geometry grids of its one output file, and ecCodes must count
every message.

CORMADEL32's run holds the pauses its console prescribes (a second at the
start and at the end of the inventory pass, three and then one second after
each forecast hour of the end-of-run summary); they are measured by
bench/pause_meter (loaded with LD_PRELOAD), which adds up the time the program
sleeps, and shown apart: its wall time is given without them, and its CPU
time, which they hardly touch, beside ecCodes' CPU time.

The input is made by bench/make_bench_input, one set at a time as the chosen
runs need it, and kept in build-bench/whole/data/<set> until that program
changes; its making is not timed.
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
# The small-field run: forecast hours 1 to 200 of 200 fields each on grid
# 211, one file a forecast hour, made in both editions; a row takes the files
# of its first hours.
SMALL_HOURS = 200
SMALL_FIELDS_AN_HOUR = 200
SMALL_ROWS = [
    # (row, edition, forecast hours, title)
    ("small1-2k", 1, 10, "TEMBRIAL32, 2,000 x 93 x 65, GRIB1 8 bits"),
    ("small1-40k", 1, 200, "TEMBRIAL32, 40,000 x 93 x 65, GRIB1 8 bits"),
    ("small2-2k", 2, 10, "TEMBRIAL32, 2,000 x 93 x 65, GRIB2 8 bits"),
    ("small2-40k", 2, 200, "TEMBRIAL32, 40,000 x 93 x 65, GRIB2 8 bits"),
]
MOS_KIND = "complex"
MOS_TITLE = "VESKORALINE32, 100 x 1440 x 721, GRIB2 complex + SD"
# Octant sets: forecast hours of 100 fields each, eight octants a field.
OCTANT_SETS = [2, 10, 50]
OCTANT_FIELDS_AN_HOUR = 100
LETTERS = "IJKLMNOP"

ROWS = ([kind for kind, _, _ in MODEL_KINDS] + [r for r, _, _, _ in SMALL_ROWS] + ["mos"] +
        ["octants-%d" % h for h in OCTANT_SETS])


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
        self.veskoraline = os.path.join(build, "mos_ingest", "VESKORALINE32")
        self.cormadel = os.path.join(build, "collect_ingest", "CORMADEL32")


# ------------------------------------------------------------------ input
#
# Input sets, each in a folder of its own under data/: the three model-run
# files (named by their kind), the small-field run in either edition
# ("small1", "small2") and the octant sets ("octants-<hours>").

def model_file(paths, kind):
    name = dict((k, n) for k, n, _ in MODEL_KINDS)[kind]
    return os.path.join(paths.data, kind, name)


def small_folder(paths, edition):
    return os.path.join(paths.data, "small%d" % edition)


def small_files(paths, edition, hours):
    """The files of the small-field run's first `hours` forecast hours."""
    return [os.path.join(small_folder(paths, edition), "nam_211_2026121200_f%03d.grb%d" % (h, edition))
            for h in range(1, hours + 1)]


def octant_folder(paths, hours):
    return os.path.join(paths.data, "octants-%d" % hours)


def sets_of(rows):
    sets = set()
    for r in rows:
        if r == "mos":
            sets.add(MOS_KIND)
        elif r.startswith("small"):
            sets.add(r.split("-")[0])
        else:
            sets.add(r)
    return sets


def set_jobs(paths, name):
    """The generator's runs that make one input set, and what joins their
    parts afterwards."""
    folder = os.path.join(paths.data, name)
    if name in (k for k, _, _ in MODEL_KINDS):
        chunk = 10
        parts = [os.path.join(folder, "part%03d" % first) for first in range(0, MODEL_FIELDS, chunk)]
        jobs = [[paths.generator, "model", name, str(first), str(chunk), part]
                for first, part in zip(range(0, MODEL_FIELDS, chunk), parts)]

        def join():
            with open(model_file(paths, name), "wb") as out:
                for part in parts:
                    with open(part, "rb") as p:
                        shutil.copyfileobj(p, out)
                    os.remove(part)
        return jobs, join
    if name.startswith("small"):
        edition, chunk = name[-1], 10
        return [[paths.generator, "small", edition, folder, str(first), str(chunk)]
                for first in range(1, SMALL_HOURS + 1, chunk)], None
    hours = name.split("-")[1]
    return [[paths.generator, "octants", folder, hours, letter] for letter in LETTERS], None


def make_data(paths, sets, log):
    """Makes the input sets that were not made by the present generator."""
    st = os.stat(paths.generator)
    stamp_text = "%d %d\n" % (st.st_mtime_ns, st.st_size)
    os.makedirs(paths.data, exist_ok=True)
    known = set(k for k, _, _ in MODEL_KINDS) | {"small1", "small2"} | {"octants-%d" % h for h in OCTANT_SETS}
    for entry in os.listdir(paths.data):
        if entry not in known:  # left by an earlier layout
            path = os.path.join(paths.data, entry)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    stale = []
    for name in sorted(sets):
        stamp = os.path.join(paths.data, name, "STAMP")
        if not (os.path.exists(stamp) and open(stamp).read() == stamp_text):
            stale.append(name)
    if not stale:
        return
    print("Making the benchmark input with ecCodes (%s; once; not timed) ..." % ", ".join(stale), file=sys.stderr)
    t0 = time.perf_counter()
    jobs, joins = [], []
    for name in stale:
        shutil.rmtree(os.path.join(paths.data, name), ignore_errors=True)
        os.makedirs(os.path.join(paths.data, name))
        j, join = set_jobs(paths, name)
        jobs += j
        joins.append((name, join))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for job, rc in zip(jobs, pool.map(lambda j: subprocess.run(j).returncode, jobs)):
            if rc != 0:
                sys.exit("failed: " + " ".join(job))
    for name, join in joins:
        if join:
            join()
        with open(os.path.join(paths.data, name, "STAMP"), "w") as f:
            f.write(stamp_text)
    log.write("input made in %.1f s: %s\n" % (time.perf_counter() - t0, ", ".join(stale)))


def link_tree(src, dst):
    """dst mirrors src through hard links (copies where links fail), without
    the set's stamp."""
    shutil.copytree(src, dst, copy_function=lambda s, d: link_or_copy(s, d), ignore=shutil.ignore_patterns("STAMP"))


def link_or_copy(src, dst):
    try:
        os.link(src, dst)
    except OSError:
        shutil.copy2(src, dst)


def drive_with(paths, name, files):
    """A drive root named `name` holding the given files: a map from the
    folder under the root (GRIB\\QEN, ...) to a list of files."""
    drive = os.path.join(paths.whole, "drive-" + name)
    shutil.rmtree(drive, ignore_errors=True)
    for folder, listed in files.items():
        into = os.path.join(drive, "NIMBULAR32", "GRIB", folder)
        os.makedirs(into)
        for f in listed:
            link_or_copy(f, os.path.join(into, os.path.basename(f)))
    return drive


def lay_out(paths, rows):
    """The installation from examples/, with the quarter-degree grid (NCEP
    grid 193) in GRID.DAT, the parameters of GRIBPARM.DAT that
    MOSGRIBPARM.DAT lacks added to it (the MOS run reads the model-run file)
    and the octant selection of the example; and one drive root per
    benchmark that holds its input files."""
    shutil.rmtree(paths.install, ignore_errors=True)
    os.makedirs(os.path.join(paths.install, "GRIDDATA"))
    for folder in ("GRIB", "DATA", "USER"):
        shutil.copytree(os.path.join(paths.root, "examples", folder), os.path.join(paths.install, folder))
    grib = os.path.join(paths.install, "GRIB")
    with open(os.path.join(grib, "GRID.DAT"), "ab") as f:
        f.write(b"193 Q    \r\n")
    mos_lines = open(os.path.join(grib, "MOSGRIBPARM.DAT"), "rb").read().splitlines()
    have = {line[:3] for line in mos_lines}
    with open(os.path.join(grib, "MOSGRIBPARM.DAT"), "ab") as f:
        for line in open(os.path.join(grib, "GRIBPARM.DAT"), "rb").read().splitlines():
            if line.strip() and line[:3] not in have:
                f.write(line + b"\r\n")
    shutil.copy(os.path.join(paths.root, "examples", "sample", "OCTETS.DAT"), paths.install)
    drives = {}
    for r in rows:
        if r in (k for k, _, _ in MODEL_KINDS):
            drives[r] = drive_with(paths, r, {"QEN": [model_file(paths, r)]})
        elif r == "mos":
            f = model_file(paths, MOS_KIND)
            drives[r] = drive_with(paths, r, {"MOS": [f], "QEN": [f]})
        elif r.startswith("small"):
            _, edition, hours, _ = next(s for s in SMALL_ROWS if s[0] == r)
            drives[r] = drive_with(paths, r, {"QEN": small_files(paths, edition, hours)})
        else:
            drive = os.path.join(paths.whole, "drive-" + r)
            shutil.rmtree(drive, ignore_errors=True)
            link_tree(os.path.join(paths.data, r), os.path.join(drive, "NIMBULAR32", "GRIB", "WAFS"))
            drives[r] = drive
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
    return text


def check_stored(text, path, program, grids, outputs):
    """The run stored what it was given: one " ADDING GRID->" line for each
    field (forecast hour above 0), at least the masks or geometry grids of a
    new file (hour 0) and one output file."""
    fields = constants = 0
    for line in text.splitlines():
        if "ADDING GRID->" in line:
            # ... names, year, month, day, hour, forecast hour, first record
            if int(line.split()[-2]) == 0:
                constants += 1
            else:
                fields += 1
    if fields != grids or constants < 2 or len(outputs) != 1:
        sys.exit("%s stored %d grids of fields and %d constant grids in %d files, not %d grids in one file "
                 "(console in %s)" % (program, fields, constants, len(outputs), grids, path))


def run_ours(paths, program, drive, grids, pause_file=None):
    fresh_work(paths)
    env = dict(os.environ, NIMBULAR_DRIVE=drive)
    if pause_file:
        env["LD_PRELOAD"] = paths.pause_meter
        env["PAUSE_METER_FILE"] = pause_file
    console = os.path.join(paths.whole, "console.txt")
    r = measured(paths, [program], paths.run, env, console, pause_file)
    outputs = os.listdir(os.path.join(paths.run, "GRIDDATA"))
    check_stored(check_console(console, os.path.basename(program)), console, os.path.basename(program), grids,
                 outputs)
    r["output"] = sum(os.path.getsize(os.path.join(paths.run, "GRIDDATA", f)) for f in outputs)
    return r


def run_theirs(paths, files, messages):
    out = os.path.join(paths.whole, "eccodes.txt")
    r = measured(paths, [paths.decoder] + files, paths.whole, dict(os.environ), out)
    r["said"] = open(out).read().strip()
    if not r["said"].startswith("%d messages," % messages):
        sys.exit("ecCodes decoded %s, not %d messages (in %s)" % (r["said"], messages, out))
    return r


def in_turns(runs, log, title, runners):
    """Warm-up of each runner, then `runs` turns of them all in order; the
    lists of figures, one per runner."""
    for _, run in runners:
        run()
    got = [[] for _ in runners]
    for n in range(runs):
        for (_, run), figures in zip(runners, got):
            figures.append(run())
        log.write("%s, run %d: %s\n" % (title, n + 1, "; ".join(
            "%s %s" % (label, fmt_run(figures[-1])) for (label, _), figures in zip(runners, got))))
        log.flush()
    return got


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


def run_rows(paths, runs, log, wanted):
    """Runs the chosen rows in the table's order; the figures of each."""
    drives = lay_out(paths, wanted)
    results = []
    for kind, _, title in MODEL_KINDS:
        if kind not in wanted:
            continue
        a, b = in_turns(runs, log, title, [
            ("ours", lambda kind=kind: run_ours(paths, paths.tembrial, drives[kind], MODEL_FIELDS)),
            ("ecCodes", lambda kind=kind: run_theirs(paths, [model_file(paths, kind)], MODEL_FIELDS))])
        results.append(("model", title, MODEL_FIELDS, a, b, None))
    for name, edition, hours, title in SMALL_ROWS:
        if name not in wanted:
            continue
        fields = hours * SMALL_FIELDS_AN_HOUR
        a, b = in_turns(runs, log, title, [
            ("ours", lambda name=name, fields=fields: run_ours(paths, paths.tembrial, drives[name], fields)),
            ("ecCodes", lambda files=small_files(paths, edition, hours), fields=fields:
                run_theirs(paths, files, fields))])
        results.append(("small", title, fields, a, b, None))
    if "mos" in wanted:
        f = model_file(paths, MOS_KIND)
        a, t, b = in_turns(runs, log, MOS_TITLE, [
            ("VESKORALINE32", lambda: run_ours(paths, paths.veskoraline, drives["mos"], MODEL_FIELDS)),
            ("TEMBRIAL32", lambda: run_ours(paths, paths.tembrial, drives["mos"], MODEL_FIELDS)),
            ("ecCodes", lambda: run_theirs(paths, [f], MODEL_FIELDS))])
        results.append(("mos", MOS_TITLE, MODEL_FIELDS, a, b, t))
    for hours in OCTANT_SETS:
        name = "octants-%d" % hours
        if name not in wanted:
            continue
        title = "CORMADEL32, %s octant messages" % format(hours * OCTANT_FIELDS_AN_HOUR * 8, ",")
        files = sorted(os.path.join(dp, f) for dp, _, fs in os.walk(octant_folder(paths, hours))
                       for f in fs if f != "STAMP")
        composites = hours * OCTANT_FIELDS_AN_HOUR
        pause_file = os.path.join(paths.whole, "pauses.txt")
        a, b = in_turns(runs, log, title, [
            ("ours", lambda name=name, n=composites: run_ours(paths, paths.cormadel, drives[name], n, pause_file)),
            ("ecCodes", lambda files=files, n=composites * 8: run_theirs(paths, files, n))])
        results.append(("octants", title, composites, a, b, None))
    return results


def print_table(runs, results):
    print("Whole programs: median of %d runs, each followed by ecCodes decoding the same files" % runs)
    print("(bench/eccodes_decode); ratio = ours / ecCodes: below 1, ours is faster. Peak memory:")
    print("largest resident set of each process. VESKORALINE32's turns also run TEMBRIAL32 on its file.")
    row("benchmark", "measure", "ours s", "ecCodes s", "ratio", "ours MB", "ecCodes MB")
    row("---------", "-------", "------", "---------", "-----", "-------", "----------")
    for kind, title, n, a, b, t in results:
        mb_a, mb_b = megabytes(median(a, "mb")), megabytes(median(b, "mb"))
        if kind in ("model", "small", "mos"):
            wa, wb = median(a, "wall"), median(b, "wall")
            row(title, "wall", secs(wa), secs(wb), "%.2f" % (wa / wb), mb_a, mb_b)
            if kind == "small":
                row("", "wall a field, us", "%.1f" % (1e6 * wa / n), "%.1f" % (1e6 * wb / n), "", "", "")
            if kind == "mos":
                row("", "TEMBRIAL32's wall", secs(median(t, "wall")), "", "", megabytes(median(t, "mb")), "")
                over = statistics.median(x["mb"] - y["mb"] for x, y in zip(a, t))
                row("", "MB over TEMBRIAL32", "", "", "", "%+.1f" % over, "")
            continue
        ca, cb = median(a, "cpu"), median(b, "cpu")
        la = median(a, lambda r: r["wall"] - r["pause"])
        wb = median(b, "wall")
        pa, wa = median(a, "pause"), median(a, "wall")
        row(title, "CPU", secs(ca), secs(cb), "%.2f" % (ca / cb), mb_a, mb_b)
        row("", "wall less pauses", secs(la), secs(wb), "%.2f" % (la / wb), "", "")
        row("", "pauses (TWAIT)", secs(pa), "-", "-", "", "")
        row("", "wall with pauses", secs(wa), "-", "-", "", "")
    shares = [100 * median(a, "pause") / median(a, "wall") for k, _, _, a, _, _ in results if k == "octants"]
    if shares:
        print("CORMADEL32's pauses are those its console prescribes, %.0f %% to %.0f %% of its wall time here." % (
            min(shares), max(shares)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "3")))
    ap.add_argument("--only", default=os.environ.get("BENCH_ONLY", ""),
                    help="comma-separated rows to run (%s); all when empty" % ", ".join(ROWS))
    args = ap.parse_args()
    runs = max(3, args.runs)
    paths = Paths(os.path.abspath(args.root), os.path.abspath(args.build))
    wanted = set(filter(None, args.only.split(","))) or set(ROWS)
    unknown = wanted - set(ROWS)
    if unknown:
        sys.exit("unknown rows %s; the rows are %s" % (", ".join(sorted(unknown)), ", ".join(ROWS)))

    with open(args.log, "a") as log:
        log.write("== whole programs\n")
        make_data(paths, sets_of(wanted), log)
        results = run_rows(paths, runs, log, wanted)
    print_table(runs, results)


if __name__ == "__main__":
    main()
