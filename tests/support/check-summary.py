#!/usr/bin/env python3
"""Checks a run's summary (--json FILE) against the schema in doc/ and against what the run
printed: check-summary.py SCHEMA SUMMARY STDOUT STATUS SHOWN. Prints each problem; exit status
1 when there is any. STDOUT is the run's standard output in English (LANG=C), STATUS the
--strict status the run gave, or "-" when the run was not strict, SHOWN "quiet" for a run
with --quiet (its standard output holds only the failures and the total) or "all". Needs
python3-jsonschema."""
import json
import re
import sys

import jsonschema


def problems_of(schema_path, summary_path, stdout_path, status, shown_kind):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    try:
        with open(summary_path, "rb") as f:
            summary = json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError) as e:
        return [f"the summary is not JSON in UTF-8: {e}"]
    validator = jsonschema.Draft202012Validator(schema)
    found = [f"schema: {'/'.join(map(str, e.path))}: {e.message}"
             for e in validator.iter_errors(summary)]
    if found:
        return found
    with open(stdout_path, "rb") as f:
        # The Windows build ends its lines with CR LF.
        stdout = f.read().replace(b"\r\n", b"\n")
    # What the user saw and what the summary says agree: the files in order, their
    # sections, the total and the status.
    files = summary["files"]
    failures = len(re.findall(rb"^TarvexCov: Unable to", stdout, re.M))
    if failures != sum(len(f["failures"]) for f in files):
        found.append(f"{failures} failure messages, the summary has "
                     f"{sum(len(f['failures']) for f in files)}")
    if shown_kind == "quiet":
        names = [f["name"].encode("utf-8") for f in files]
    else:
        names = re.findall(rb"^TarvexCov: analysing (.*)$", stdout, re.M)
    shown = [n.decode("utf-8", "replace") for n in names]
    if [f["name"] for f in files] != shown:
        found.append(f"files {[f['name'] for f in files]} but stdout analyses {shown}")
    for f in files:
        if "name_hex" in f and bytes.fromhex(f["name_hex"]) not in names:
            found.append(f"name_hex {f['name_hex']} names no file analysed")
    sections = len(re.findall(rb"^TarvexCov: (Finding|the file is up to date|No States and "
                              rb"Transitions)", stdout, re.M))
    if shown_kind == "quiet":
        sections = summary["totals"]["sections"]
    if sections != summary["totals"]["sections"] or \
            sections != sum(len(f["sections"]) for f in files):
        found.append(f"{sections} section messages, totals say {summary['totals']['sections']}")
    total = re.findall(rb"^TarvexCov: (\d+) FDC Files updated$", stdout, re.M)
    updated = sum(1 for f in files if f["outcome"] == "updated")
    if summary["totals"]["updated"] != updated:
        found.append(f"totals.updated {summary['totals']['updated']}, {updated} files updated")
    if total and int(total[-1]) != updated:
        found.append(f"stdout says {int(total[-1])} updated, the summary {updated}")
    for key, outcome in (("up_to_date", "up-to-date"), ("no_model_element", "no-model-element"),
                         ("failed", "failed")):
        if summary["totals"][key] != sum(1 for f in files if f["outcome"] == outcome):
            found.append(f"totals.{key} does not count the files {outcome}")
    if summary["totals"]["files"] != len(files):
        found.append("totals.files is not the number of files")
    if status != "-" and summary["status"] != int(status):
        found.append(f"status {summary['status']}, the strict run gave {status}")
    if (summary["status"] == 0) != (summary["reason"] is None):
        found.append("a reason goes with a status other than 0, and only then")
    return found


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems_of(*sys.argv[1:])
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
