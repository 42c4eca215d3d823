#!/bin/sh
# The source refuses to build for 32-bit x86 with x87 arithmetic, whose
# excess precision prints other digits: built bare, as a user might build
# it, with the x87 unit asked for, and with both units, where
# FLT_EVAL_METHOD is -1.
#   refused.sh COMPILER SOURCE [bare|x87|both]...   (all three by default)
set -u
compiler=$1 source=$2 check=refused
shift 2
. "$(dirname "$0")/helpers.sh"
for build in ${*:-bare x87 both}; do
	case $build in
	bare) flags=-O2 ;;
	x87) flags="-O2 -mfpmath=387" ;;
	both) flags="-O2 -msse2 -mfpmath=sse,387" ;;
	*) fail "no such build: $build" ;;
	esac
	out=$("$compiler" $flags -std=c++17 -fsyntax-only "$source" 2>&1)
	case $out in
	*"needs double arithmetic without excess precision"*) echo "refused: $compiler $flags" ;;
	*) fail "$compiler $flags does not refuse it: $out" ;;
	esac
done
