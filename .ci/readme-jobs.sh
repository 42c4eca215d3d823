# Sourced by .ci/job.sh: the jobs that run the README's two commands as its
# reader types them, readme_build and readme_test, and what they check
# after.  job.sh sets job, log and IN2CM_USES_LOG, and reads
# tests/helpers.sh (answer) first; ran_workflow is job.sh's.

# The README's reader: a user who may use sudo, in a tree of their own.
# As root, that is the user in2cm-reader, made here where need be, with
# leave to use sudo while the job runs, in a copy of the tree in its home
# (root's tree may be in a folder that others cannot enter); as another
# user, the caller, in the tree itself.
# That user, its home, its leave to use sudo and the .deb that it installs
# are the machine's, not the run's: a job holds them alone, whichever run
# of CI it is of (two runs from two clones, say), by a lock that it takes
# first and that goes with its shell.
reader=$(id -un) tree=$PWD
# reader_tree: makes that tree, and the user, as root.
reader_tree() {
	[ "$(id -u)" -eq 0 ] || return 0
	reader=in2cm-reader
	local lock=/run/lock
	[ -d "$lock" ] || lock=/var/lock
	exec {reader_lock}> "$lock/in2cm-reader.lock" && flock "$reader_lock" || return 1
	id -u "$reader" > /dev/null 2>&1 || useradd --create-home --shell /bin/bash "$reader" || return 1
	echo "$reader ALL=(ALL) NOPASSWD: ALL" > "/etc/sudoers.d/$reader" && chmod 440 "/etc/sudoers.d/$reader" || return 1
	trap 'rm -f "/etc/sudoers.d/$reader"' EXIT
	# The tree as it is, with its .git, but for what builds made in it.
	tree=$(getent passwd "$reader" | cut -d : -f 6)/in2cm-$job
	rm -rf "$tree" && mkdir "$tree" &&
		tar --exclude=./build --exclude=./dist --exclude-from=<(build_folders .) -cf - . | tar -x -C "$tree" &&
		chown -R "$reader:" "$tree"
}
# as_reader COMMAND: COMMAND in bash, as the reader, in that tree, with a
# login's PATH, so that no stand-in for a program (a sudo, say) is found;
# not holding the lock, which a server that it leaves (tmux's, wine's)
# would hold on.
as_reader() {
	if [ "$(id -u)" -ne 0 ]; then
		(cd "$tree" && env DEBIAN_FRONTEND=noninteractive bash -c "$1")
		return
	fi
	local home status
	home=$(getent passwd "$reader" | cut -d : -f 6)
	runuser -u "$reader" -- env -i HOME="$home" USER="$reader" LOGNAME="$reader" SHELL=/bin/bash \
		PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
		IN2CM_STRICT="${IN2CM_STRICT:-}" CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-}" \
		IN2CM_USES_LOG="$home/$job.uses" bash -c "cd \"\$0\" && $1" "$tree" {reader_lock}>&-
	status=$?
	# What its checks used, for the audit below.
	[ ! -f "$home/$job.uses" ] || { cat "$home/$job.uses" >> "$IN2CM_USES_LOG"; rm -f "$home/$job.uses"; }
	return "$status"
}
# reader_leaves: what the reader, when it is not the caller, owns in the
# temporary folders, a path a line.
reader_leaves() {
	[ "$(id -u)" -ne 0 ] || find /tmp /var/tmp -user "$reader" 2> /dev/null | sort
}
# readme_build COMMAND: the README's build command, as its reader types
# it, typed at with 10: its last words are the program's.
readme_build() {
	local want command=$1 out
	want=$(answer 10)
	reader_tree || return 1
	out=$(echo 10 | as_reader "$command" 2>&1) || { echo "$out"; return 1; }
	echo "$out"
	printf '%s\n' "$out" > "$log.workflow" && ran_workflow release "$log.workflow" || return 1
	[ "${out: -${#want}}" = "$want" ] || { echo "ci: the README's build command did not end in [$want]"; return 1; }
	echo "ci: the README's build command ran the program, as $reader: $want"
	# Then the program it built, as a distribution's checker sees it, and
	# installed as the README has a user install it.
	sh tests/strict.sh sh tests/lint.sh hardening "$tree/build/release/in2cm" &&
		sh tests/strict.sh sh tests/install.sh "$tree/build/release" "$tree/build/release/work" cmake tree &&
		readme_deb
}
# readme_deb: the README's line that installs the .deb, the one that the
# package job built, run as written in a folder that holds it; then in2cm
# from PATH, its manual page and its autopkgtest; then the package is
# removed again.
readme_deb() {
	local line deb out status=0
	line=$(sed -n 's/^- Debian, Ubuntu: `\([^`]*apt install [^`]*\)`$/\1/p' README.md)
	[ -n "$line" ] || { echo "ci: the README has no line that installs the .deb with apt"; return 1; }
	deb=$(. packaging/package-functions.sh && in2cm_artefact deb "$(in2cm_version .)")
	[ -f "$deb" ] || { echo "ci: the package job built no $deb"; return 1; }
	! dpkg-query -W -f '${db:Status-Status}' in2cm 2> /dev/null | grep -qx installed ||
		{ echo "ci: in2cm is installed here already: remove it, so that this job can install the .deb and remove it"; return 1; }
	mkdir -p "$tree/debs" && cp "$deb" "$tree/debs/" && chown -R "$reader" "$tree/debs" || return 1
	out=$(as_reader "cd debs && $line && echo 10 | in2cm && echo && man -w in2cm" 2>&1) && installed_autopkgtest ||
		status=1
	! dpkg-query -W -f '${db:Status-Status}' in2cm 2> /dev/null | grep -qx installed ||
		apt-get -o DPkg::Lock::Timeout=600 remove -y -qq in2cm > /dev/null || status=1
	echo "$out"
	[ "$status" -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 2)" = "$(answer 10)
/usr/share/man/man1/in2cm.1.gz" ] ||
		{ echo "ci: the README's [$line], then in2cm, its manual page or its autopkgtest, failed"; return 1; }
	echo "ci: the README's [$line], as $reader, then in2cm from PATH and man -w in2cm: passed"
}
# installed_autopkgtest: the package's autopkgtest on the package that is
# installed, as Debian's CI runs it, from the source with its recipe as
# debian/.
installed_autopkgtest() {
	local source=$tree/autopkgtest status=0
	command -v autopkgtest >> "$IN2CM_USES_LOG"
	rm -rf "$source" && mkdir "$source" &&
		tar --exclude=./build --exclude=./debs --exclude=./autopkgtest --exclude=./.git -C "$tree" -cf - . |
		tar -x -C "$source" && cp -r packaging/debian "$source/debian" &&
		autopkgtest -B "$source" -- null > "$log.autopkgtest" 2>&1 || status=1
	if [ "$status" -eq 0 ]; then
		echo "ci: autopkgtest on the installed package: $(grep -E '^command1 +' "$log.autopkgtest" | tail -n 1)"
	else
		cat "$log.autopkgtest"
		echo "ci: autopkgtest on the installed package failed"
	fi
	rm -f "$log.autopkgtest"
	return "$status"
}
# readme_test COMMAND: the README's test command, as its reader types it;
# then the list of what it ran, as the README has a user ask for it.
readme_test() {
	local command=$1 list
	echo "ci: $command"
	reader_tree || return 1
	# Nothing may be left outside the tree: what the reader owns in the
	# temporary folders after the tests and did not before.
	local before after
	before=$(reader_leaves)
	as_reader "$command" 2>&1 | tee "$log.workflow"
	[ "${PIPESTATUS[0]}" -eq 0 ] || { rm -f "$log.workflow"; return 1; }
	ran_workflow test "$log.workflow" || return 1
	after=$(reader_leaves)
	[ "$before" = "$after" ] || { echo "ci: the tests left these outside the tree:"; comm -13 <(echo "$before") <(echo "$after");
		return 1; }
	grep -qF '`ctest --preset NAME -N` lists it, once `cmake --preset NAME` has' README.md ||
		{ echo "ci: the README no longer says how to list a workflow's tests"; return 1; }
	list=$(as_reader "cmake --preset test > /dev/null && ctest --preset test -N") || { echo "$list"; return 1; }
	printf '%s\n' "$list" | grep -q ' case\.' || { echo "$list"; echo "ci: ctest --preset test -N lists no case"; return 1; }
	echo "ci: ctest --preset test -N, as $reader: $(printf '%s\n' "$list" | grep 'Total Tests')"
}
