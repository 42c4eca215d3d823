#!/bin/bash
# Checks that a release's packages are the very files that the package,
# portable and windows workflows built and tested in this tree: run them
# on this commit, with nothing changed since, as .ci/run does, and
# packaging/reproduce.sh, which leaves its release in build/reproduce/dist-a.
#   packaging/release-is-tested.sh [DIST]        (default build/reproduce/dist-a)
# Exits 0 when each is the same, 1 when one differs or was not built, 77
# when the tree has changes, so that what the workflows built is not what
# the commit holds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$top/build/reproduce/dist-a}
. "$top/packaging/package-functions.sh"
version=$(in2cm_version "$top")
if [ -n "$(git -C "$top" status --porcelain)" ]; then
	echo "SKIP: the tree has changes, so the release is not compared with the tested packages"
	exit 77
fi
untested=$(in2cm_differing "$top" "$dist" "$version")
if [ -n "$untested" ]; then
	echo "FAIL release: not what the workflows tested here, or they did not run on this commit:$untested"
	echo "tested: 0 passed, 1 failed"
	exit 1
fi
echo "same packages in the release as the workflows tested: $in2cm_kinds"
echo "tested: 1 passed, 0 failed"
