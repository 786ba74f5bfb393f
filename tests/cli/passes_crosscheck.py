# SPDX-License-Identifier: GPL-3.0-or-later
"""varnock-decode --passes against python3-orbit-predictor, written elsewhere.

For several element sets of XW-1 and stations at every latitude, both list the passes of
three days; each pass must be in both lists with AOS and LOS within 5 s, the highest
elevation within 0.1 degree and the azimuths at AOS and LOS within half a degree. Passes
that only graze the horizon (under 1 degree) may be missing from either list, since a
search may step over a pass of a few seconds.

Run as: passes_crosscheck.py VARNOCK_DECODE
"""
import datetime as dt
import json
import os
import subprocess
import sys
import tempfile

from orbit_predictor.locations import Location
from orbit_predictor.sources import get_predictor_from_tle_lines

ELEMENT_SETS = {
    "2015": ("1 36122U 09072B   15086.08104948 -.00000060  00000-0 -43517-4 0  9998",
             "2 36122 100.2040 133.7805 0007170 310.4492  49.6026 13.16325179253654"),
    "2016": ("1 36122U 09072B   16353.21947918 -.00000056  00000-0 -36579-4 0  9998",
             "2 36122 100.1216  21.4447 0006903 294.4994  65.5399 13.16337436336813"),
    "2019": ("1 36122U 09072B   19083.69841103 -.00000043  00000-0 -32199-5 0  9993",
             "2 36122 100.0745  90.1227 0007726 178.3631 181.7480 13.16348746445561"),
}

# (what our --station takes, latitude, longitude, height in m)
STATIONS = [
    ("48.137,11.575,520", 48.137, 11.575, 520),
    ("-33.87,151.21,40", -33.87, 151.21, 40),
    ("69.65,18.96", 69.65, 18.96, 0),
    ("0.2,-78.5,2850", 0.2, -78.5, 2850),
    ("-77.85,166.67,10", -77.85, 166.67, 10),
]

GRAZING_DEG = 1.0
TIME_TOLERANCE_S = 5.0
ELEVATION_TOLERANCE_DEG = 0.1
AZIMUTH_TOLERANCE_DEG = 0.5
DAYS = 3


def epoch_of(line1):
    year = int(line1[18:20])
    year += 1900 if year >= 57 else 2000
    day = float(line1[20:32])
    return dt.datetime(year, 1, 1, tzinfo=dt.timezone.utc) + dt.timedelta(days=day - 1)


def iso(when):
    return when.strftime("%Y-%m-%dT%H:%M:%SZ")


def parse_iso(text):
    return dt.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=dt.timezone.utc)


def ours(decoder, tle_path, station, start):
    run = subprocess.run(
        [decoder, "--passes", "--tle", tle_path, "--station", station, "--from", iso(start),
         "--days", str(DAYS), "--format", "json", "--quiet"],
        capture_output=True, text=True, check=False, timeout=120)
    if run.returncode != 0:
        raise SystemExit(f"varnock-decode failed ({run.returncode}): {run.stderr}")
    return [json.loads(line) for line in run.stdout.splitlines()]


def theirs(lines, latitude, longitude, height, start):
    predictor = get_predictor_from_tle_lines(lines)
    location = Location("station", latitude, longitude, height)
    naive_start = start.replace(tzinfo=None)
    limit = naive_start + dt.timedelta(days=DAYS)
    passes = []
    for found in predictor.passes_over(location, naive_start, limit_date=limit,
                                       max_elevation_gt=0, aos_at_dg=0):
        aos_az, _ = location.get_azimuth_elev_deg(predictor.get_position(found.aos))
        los_az, _ = location.get_azimuth_elev_deg(predictor.get_position(found.los))
        passes.append({
            "aos": found.aos.replace(tzinfo=dt.timezone.utc),
            "tca": found.max_elevation_date.replace(tzinfo=dt.timezone.utc),
            "los": found.los.replace(tzinfo=dt.timezone.utc),
            "max_elevation": found.max_elevation_deg,
            "aos_azimuth": aos_az % 360.0,
            "los_azimuth": los_az % 360.0,
        })
    return passes


def azimuth_difference(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def compare(label, start, our_passes, their_passes, failures, worst):
    unmatched = list(their_passes)
    compared = 0
    for mine in our_passes:
        # We list a pass already up at the start with its own AOS; orbit-predictor starts
        # with the next to rise.
        if parse_iso(mine["aos"]) < start:
            continue
        tca = parse_iso(mine["tca"])
        match = next((p for p in unmatched if abs((p["tca"] - tca).total_seconds()) < 120), None)
        if match is None:
            if mine["max_elevation"] >= GRAZING_DEG:
                failures.append(f"{label}: our pass at {mine['tca']} is not in orbit-predictor's")
            continue
        unmatched.remove(match)
        compared += 1
        for key in ("aos", "los"):
            error = abs((parse_iso(mine[key]) - match[key]).total_seconds())
            worst["time"] = max(worst["time"], error)
            if error > TIME_TOLERANCE_S:
                failures.append(f"{label}: {key} {mine[key]} vs {iso(match[key])} ({error:.1f} s)")
        error = abs(mine["max_elevation"] - match["max_elevation"])
        worst["elevation"] = max(worst["elevation"], error)
        if error > ELEVATION_TOLERANCE_DEG:
            failures.append(f"{label}: max elevation {mine['max_elevation']} vs "
                            f"{match['max_elevation']:.2f} at {mine['tca']}")
        for key in ("aos_azimuth", "los_azimuth"):
            error = azimuth_difference(mine[key], match[key])
            worst["azimuth"] = max(worst["azimuth"], error)
            if error > AZIMUTH_TOLERANCE_DEG:
                failures.append(f"{label}: {key} {mine[key]} vs {match[key]:.2f} at {mine['tca']}")
    for left in unmatched:
        if left["max_elevation"] >= GRAZING_DEG:
            failures.append(f"{label}: orbit-predictor's pass at {iso(left['tca'])} "
                            f"({left['max_elevation']:.1f} deg) is not in ours")
    return compared


def main():
    decoder = sys.argv[1]
    failures = []
    compared = 0
    worst = {"time": 0.0, "elevation": 0.0, "azimuth": 0.0}
    with tempfile.TemporaryDirectory() as folder:
        for name, lines in ELEMENT_SETS.items():
            tle_path = os.path.join(folder, f"xw1-{name}.tle")
            with open(tle_path, "w", encoding="ascii") as tle:
                tle.write("XW-1\n" + "\n".join(lines) + "\n")
            # From an odd minute after the epoch, so that no pass starts on a round step.
            start = epoch_of(lines[0]).replace(microsecond=0) + dt.timedelta(minutes=47)
            for station, latitude, longitude, height in STATIONS:
                label = f"set {name}, station {station}"
                compared += compare(label, start, ours(decoder, tle_path, station, start),
                                    theirs(lines, latitude, longitude, height, start), failures,
                                    worst)
    for failure in failures:
        print(failure)
    # Each station sees a few passes a day; far fewer means the comparison did not happen.
    if compared < len(ELEMENT_SETS) * len(STATIONS) * DAYS * 2:
        print(f"only {compared} passes compared")
        failures.append("too few passes")
    print(f"{compared} passes compared, {len(failures)} differences; largest: AOS/LOS "
          f"{worst['time']:.1f} s, max elevation {worst['elevation']:.3f} deg, azimuth "
          f"{worst['azimuth']:.3f} deg")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
