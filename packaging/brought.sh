# Sourced by bash scripts (.ci/job.sh, packaging/linux-packages.sh): what
# a build or a check used of the system, held to the packages that were
# declared for it.

# in2cm_closure PACKAGE...: the installed packages that the PACKAGEs, with
# what they depend on (not what they recommend: CI installs without),
# bring, and those that every Debian system has (priority required), a
# name a line.
in2cm_closure() {
	{ apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
		--no-replaces --no-enhances "$@" 2> /dev/null | grep -v '^ '
		in2cm_required; } | sort -u
}
# in2cm_required: the installed packages that every Debian system has
# (priority required), a name a line.
# (By the archive's priority where apt knows the package, as mmdebstrap's
# minbase goes by it: a package's own control can say required where
# Debian's overrides say optional, as liblocale-gettext-perl's and
# libtext-iconv-perl's do on Debian 12, which a minbase root lacks.)
in2cm_required() {
	local own
	own=$(dpkg-query -W -f '${Package} ${Priority}\n' | awk '$2 == "required" { print $1 }')
	{ printf 'own %s\n' $own; apt-cache show --no-all-versions $own 2> /dev/null; } | awk '
	/^own / { own[$2] = 1; next }
	/^Package: / { package = $2 }
	/^Priority: / && package != "" { archive[package] = $2; package = "" }
	END { for (p in own) if (!(p in archive) || archive[p] == "required") print p }' | sort
}

# in2cm_owners LOG: each file that LOG names (the files that builds and
# checks said they used: uses in tests/helpers.sh, in2cm_uses in
# CMakeLists.txt) with its Debian package, as "OWNER FILE" a line.  A file
# that several packages ship is theirs, comma-separated.  (Lines of LOG
# that are no path, "dpkg-buildpackage profiles: ..." say, are for
# in2cm_unmet.)
in2cm_owners() {
	local used paths
	used=$(grep '^/' "$1" 2> /dev/null | sort -u) || true
	[ -n "$used" ] || return 0
	# dpkg knows a file by the path that its package ships, which may be
	# behind a symbolic link, or /bin for /usr/bin: each file's paths, in
	# that order, and the first that dpkg knows.  All in one dpkg -S, which
	# reads its whole list of files each time it starts.
	paths=$(paste -d ' ' <(echo "$used") <(echo "$used" | xargs realpath -m) <(echo "$used" | sed 's|^/usr||'))
	# (dpkg -S fails on the paths that it does not know.)
	{ dpkg -S $(echo "$paths" | tr ' ' '\n' | sort -u) 2> /dev/null || true; } |
		awk 'NR == FNR { if ($0 !~ /^diversion by / && (at = index($0, ": /")) > 0) {
				packages = substr($0, 1, at - 1); gsub(/:[a-z0-9]+/, "", packages); gsub(/, /, ",", packages)
				owner[substr($0, at + 2)] = packages }
			next }
			{ for (k = 1; k <= NF; k++) if ($k in owner) { print owner[$k], $1; break } }' - <(echo "$paths") | sort -u
}

# in2cm_unbrought LOG PACKAGE...: each file that LOG names whose package
# is none that the PACKAGEs, with what they depend on, bring, nor one that
# every Debian system has (priority required), as "OWNER FILE" a line; of
# a file's several packages, one will do.
in2cm_unbrought() {
	local log=$1 closure owners
	shift
	closure=$(in2cm_closure "$@")
	owners=$(in2cm_owners "$log")
	printf '%s\n' "$owners" | awk 'NR == FNR { ok[$1] = 1; next }
		$1 != "" { n = split($1, p, ","); for (k = 1; k <= n; k++) if (ok[p[k]]) next; print }' <(echo "$closure") -
}

# in2cm_unrequired LOG NAMES REQUIRE...: the same for an .rpm's build on
# Debian, held to in2cm.spec's BuildRequires, REQUIRE: each file that LOG
# names whose Debian package NAMES (packaging/fedora-names) gives no
# Fedora name among them, nor the build root's ("-"), as "OWNER FILE
# FEDORA" a line, FEDORA being "?" where NAMES has none.  What every
# Debian system has, the build root of every Fedora build has the like of
# (bash, coreutils, sed, grep).
in2cm_unrequired() {
	local log=$1 names=$2 required asked
	shift 2
	# Lists to test names against, as words between blanks: no pipe into
	# grep -q, whose early exit can end the writer with SIGPIPE, which
	# pipefail then takes for "not found" (a stock root's rebuild failed so).
	required=" $(in2cm_required | tr '\n' ' ') "
	asked=" $* "
	in2cm_owners "$log" | while read -r owners file; do
		local fedora="" owner name pattern found=""
		for owner in ${owners//,/ }; do
			case $required in *" $owner "*) found=yes; break ;; esac
			while read -r pattern name; do
				# shellcheck disable=SC2254
				case $owner in $pattern) ;; *) continue ;; esac
				fedora=${fedora:+$fedora,}$name
				case $name:$asked in -:* | *:*" $name "*) found=yes ;; esac
				break
			done < <(grep -v '^#' "$names" | grep .)
			[ -z "$found" ] || break
		done
		[ -n "$found" ] || echo "$owners $file ${fedora:-?}"
	done
}

# in2cm_unmet CONTROL PROFILES PACKAGE...: what dpkg-checkbuilddeps finds
# unmet of the Build-Depends of the Debian source package whose control
# file is CONTROL, and of build-essential, which it adds to them, built
# with PROFILES (comma-separated, or none), on a system that has only the
# PACKAGEs and what in2cm_closure adds to them: dpkg's database, cut down
# to those, in a folder of its own.  Says nothing where all is met.
in2cm_unmet() {
	local control=$1 profiles=$2 admin out status
	shift 2
	admin=$(mktemp -d) || return 1
	in2cm_closure "$@" > "$admin/keep" &&
		awk -v RS= -v ORS='\n\n' 'NR == FNR { n = split($0, names, "\n"); for (k = 1; k <= n; k++) keep[names[k]] = 1; next }
			{ n = split($0, field, "\n"); for (k = 1; k <= n; k++) if (field[k] ~ /^Package: /) break
			if (k <= n && (substr(field[k], 10) in keep)) print }' "$admin/keep" /var/lib/dpkg/status > "$admin/status" &&
		touch "$admin/available" || { rm -rf "$admin"; return 1; }
	out=$(dpkg-checkbuilddeps --admindir="$admin" ${profiles:+-P "$profiles"} "$control" 2>&1)
	status=$?
	rm -rf "$admin"
	[ "$status" -eq 0 ] || printf '%s\n' "${out:-dpkg-checkbuilddeps failed, with status $status}"
}
