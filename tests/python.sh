#!/bin/sh
# Runs a check written in Python, or says that it cannot run here.
#   python.sh PYTHON SCRIPT [ARG...]
check=python
. "$(dirname "$0")/helpers.sh"
need "$1" python3
exec "$@"
