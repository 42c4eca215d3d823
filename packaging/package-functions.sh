# Sourced by the scripts that build, release or check the packages: what
# each package is called, and how they are all built.

# in2cm_version DIR: the project's version, from its home,
# DIR/packaging/in2cm.spec's Version, as CMakeLists.txt reads it.
in2cm_version() { sed -n 's/^Version: *\([0-9.]*\)$/\1/p' "$1/packaging/in2cm.spec"; }
# in2cm_description DIR: the project's one-line description, from
# DIR/CMakeLists.txt.
in2cm_description() { sed -n 's/^project(in2cm VERSION [^ ]* DESCRIPTION "\([^"]*\)".*/\1/p' "$1/CMakeLists.txt"; }

# in2cm_epoch DIR: the time of the last commit of the checkout DIR, which
# every time stamp of a release takes: its committer's, as
# cmake/epoch.cmake and git archive take it.
in2cm_epoch() { git -C "$1" log -1 --format=%ct; }

# in2cm_lacking TOP LINE...: the Debian packages of these lines of
# TOP/.ci/packages, and of its "all", that are not installed here, a
# package a line: what a job, a release or its check needs first.
# The states of dpkg's in which a package's files are all in place, which
# count as installed whatever another install is doing with it meanwhile
# (packaging/installed-closure.py says why).
in2cm_present_states="installed triggers-pending triggers-awaited half-configured unpacked"
in2cm_lacking() {
	local top=$1 wanted
	shift
	wanted=$(sed -En "s/^(all|$(echo "$@" | tr ' ' '|')): //p" "$top/.ci/packages" | tr ' ' '\n' | sort -u | tr '\n' ' ')
	# (dpkg-query fails on a name that it has never heard of, and lists the
	# rest.)
	{ dpkg-query -W -f '${Package} ${db:Status-Status}\n' $wanted 2> /dev/null || true; } |
		awk -v wanted="$wanted" -v states=" $in2cm_present_states " '
		index(states, " " $2 " ") { have[$1] = 1 }
		END { n = split(wanted, w, " "); for (k = 1; k <= n; k++) if (!have[w[k]]) print w[k] }'
}

in2cm_kinds="deb rpm tgz zip msi"
# in2cm_artefact KIND VERSION: where the presets write that package,
# relative to the source folder (dpkg-buildpackage and rpmbuild name the
# first two, after the Debian revision and the RPM release of our own
# packages, 1, which packaging/debian/changelog and packaging/in2cm.spec
# give; CMakeLists.txt, CPack.cmake and msi-target.cmake the others).
in2cm_artefact() {
	case $1 in
	deb) echo "build/package/in2cm_$2-1_amd64.deb" ;;
	rpm) echo "build/package/in2cm-$2-1.x86_64.rpm" ;;
	tgz) echo "build/portable/in2cm-$2-linux-x86_64.tar.gz" ;;
	zip) echo "build/windows/in2cm-$2-win64.zip" ;;
	msi) echo "build/windows/in2cm-$2-x64.msi" ;;
	*) return 1 ;;
	esac
}

# in2cm_rpm_defines TOP [RPM_OPTION...]: what our own release's rpmbuild
# is given besides the recipe, which leaves it to the distribution, a
# "NAME VALUE" a line, for the rpm at hand (asked with RPM_OPTIONs, as
# another rpm's macros would be): the packager, the same bytes from
# every build of one commit (the build host, the build time and the
# files' times from SOURCE_DATE_EPOCH), the documents in
# /usr/share/doc/in2cm as Fedora has them, and no debuginfo package, which
# rpm 4.20 makes and no release of ours ships (its find-debuginfo
# gives the program a build ID that depends on the folder it was built
# in).  rpm 4.18 clamps the files' times with
# clamp_mtime_to_source_date_epoch, which it defines to 0; rpm 4.20 no
# longer defines it, warns where a package does, and takes
# build_mtime_policy instead.  Debian's brp-compress fails under dash and
# compresses nothing: bash runs it.
in2cm_rpm_defines() {
	local top=$1
	shift
	echo "packager $(sed -n 's/^Maintainer: //p' "$top/packaging/debian/control")"
	printf '%s\n' "_buildhost reproducible" "use_source_date_epoch_as_buildtime 1" "_build_id_links none"
	if [ "$(rpm "$@" --eval '%{?clamp_mtime_to_source_date_epoch:old}')" = old ]; then
		echo "clamp_mtime_to_source_date_epoch 1"
	else
		echo "build_mtime_policy clamp_to_source_date_epoch"
	fi
	printf '%s\n' "_docdir_fmt %{name}" "_enable_debug_packages 0" "debug_package %{nil}" \
		"__brp_compress bash %{_rpmconfigdir}/brp-compress %{?_prefix}"
}

# in2cm_differing DIR DIST VERSION: the packages built in the source folder
# DIR that are not the files of the release folder DIST, each after a blank.
in2cm_differing() {
	local kind artefact
	for kind in $in2cm_kinds; do
		artefact=$(in2cm_artefact "$kind" "$3")
		cmp -s "$1/$artefact" "$2/$(basename "$artefact")" || printf ' %s' "$artefact"
	done
}

# in2cm_spdx TREE OUT: the SPDX document of the source, made by reuse from
# TREE, a source tarball unpacked, the same wherever it is made: reuse
# names the document with a random UUID and the time it ran, so it is
# named after the version and the commit's time, which the tarball's
# packaging/commit-time holds, and dated then.
in2cm_spdx() {
	local epoch version said status=0
	epoch=$(cat "$1/packaging/commit-time") version=$(in2cm_version "$1")
	# (What reuse says besides, a deprecation say, is shown only when it
	# fails.)
	said=$(mktemp) || return 1
	if reuse --root "$1" spdx > "$2" 2> "$said"; then
		sed -i -e "s|^DocumentNamespace: .*|DocumentNamespace: https://spdx.org/spdxdocs/in2cm-$version-$epoch|" \
			-e "s|^Created: .*|Created: $(date -u -d "@$epoch" +%Y-%m-%dT%H:%M:%SZ)|" "$2" || status=1
	else
		cat "$said" >&2
		status=1
	fi
	rm -f "$said"
	return "$status"
}

# in2cm_signatures VERSION: the detached signatures of a signed release,
# which SHA256SUMS does not list: its own, and the source tarball's, as
# uscan checks a tarball.
in2cm_signatures() { echo "SHA256SUMS.asc in2cm-$1.tar.gz.asc"; }

# The winget and scoop manifests that release.sh writes beside them.
in2cm_manifests="in2cm.in2cm.yaml in2cm.in2cm.installer.yaml in2cm.in2cm.locale.en-US.yaml in2cm.json"

# in2cm_release_files VERSION [MANIFESTS]: what a release folder holds but
# SHA256SUMS and its signature, a file a line: each package, the source
# tarball, its SPDX document and BUILDINFO; with MANIFESTS not empty, the
# manifests too.
in2cm_release_files() {
	local kind
	for kind in $in2cm_kinds; do basename "$(in2cm_artefact "$kind" "$1")"; done
	printf '%s\n' "in2cm-$1.tar.gz" "in2cm-$1.spdx" BUILDINFO
	[ -z "${2:-}" ] || printf '%s\n' $in2cm_manifests
}

# in2cm_build_packages: every package, built without its tests, in the
# source folder at hand.
in2cm_build_packages() {
	bash packaging/linux-packages.sh build/package nocheck &&
		cmake --preset portable -DBUILD_TESTING=OFF && cmake --build --preset portable-tarball &&
		cmake --preset windows -DBUILD_TESTING=OFF && cmake --build --preset windows && cpack --preset windows
}
