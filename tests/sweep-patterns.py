"""Each sweep's pass pattern ends in the verdict that in2cm_no_mismatches
(verify/CMakeLists.txt) writes, "N checked, 0 mismatches", with N
written out: a pattern loosened where its test is declared ("[0-9]+
mismatches", ".*") would pass a sweep that found mismatches.  A known-bad
run (one with a fail pattern) must fail on such a verdict.

    sweep-patterns.py CTEST BUILD_DIR
"""
import json
import re
import subprocess
import sys

ctest, build = sys.argv[1:3]
listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True)
if listing.returncode != 0:
    sys.exit("FAIL sweep-patterns: ctest cannot list the tests of %s: %s" % (build, listing.stderr.strip()))
verdict = r"[0-9]+ checked, 0 mismatches\n"


def flat(value):
    """A property's value, a string or a list of them, as a list."""
    if value is None:
        return []
    if isinstance(value, str):
        return [value]
    return [text for item in value for text in flat(item)]


failures, seen = [], 0
for test in json.loads(listing.stdout)["tests"]:
    name = test["name"]
    if not name.startswith("verify."):
        continue
    seen += 1
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    patterns = {kind: props.get(kind + "_REGULAR_EXPRESSION") for kind in ("PASS", "FAIL")}
    patterns = {kind: flat(v) for kind, v in patterns.items()}
    if patterns["FAIL"]:
        for pattern in patterns["FAIL"]:
            if not re.fullmatch(verdict, pattern):
                failures.append("%s, a known-bad run, fails on [%r], not on a verdict of in2cm_no_mismatches" % (name, pattern))
        continue
    if not patterns["PASS"]:
        failures.append("%s passes on its status alone, without the verdict of in2cm_no_mismatches" % name)
    for pattern in patterns["PASS"]:
        if not re.search(r"(^|\n|\^)" + verdict + r"\$?$", pattern):
            failures.append("%s passes on [%r], which does not end in the verdict of in2cm_no_mismatches" % (name, pattern))
for failure in failures:
    print("FAIL sweep-patterns: " + failure)
if not seen:
    print("FAIL sweep-patterns: %s has no verify test" % build)
    sys.exit(1)
if not failures:
    print("ok: the %d verify tests pass only on in2cm_no_mismatches's verdict, or fail on it" % seen)
sys.exit(1 if failures else 0)
