#!/bin/sh
# Runs one check:  strict.sh COMMAND [ARG...]
# A check that cannot run here, for want of a tool say, prints why and exits
# 77, which CTest reports as skipped.  With IN2CM_STRICT=1 in the environment
# every check must run, and that 77 fails instead.
"$@"
status=$?
if [ "$status" -eq 77 ] && [ "${IN2CM_STRICT:-0}" != 0 ]; then
	echo "FAIL: IN2CM_STRICT is set, and this check could not run"
	exit 1
fi
exit "$status"
