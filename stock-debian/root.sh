# Sourced by the scripts of this folder, after each sets prog (its name),
# suite (empty for the oldest supported), and then work: refuses a suite that
# packaging/debian-releases does not name, a caller who is not root and a
# machine without mmdebstrap; makes stock Debian roots and runs commands
# in them, and takes down what it mounted when the script ends.
suites=$(awk '!/^#/ && NF == 2 { print $2 }' "$top/packaging/debian-releases")
suite=${suite:-$(printf '%s\n' "$suites" | head -n 1)}
printf '%s\n' "$suites" | grep -qx -- "$suite" ||
	{ echo "$prog: the suite is one of packaging/debian-releases's, $(echo $suites), not $suite"; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$prog: run as root"; exit 2; }
command -v mmdebstrap > /dev/null || { echo "$prog: mmdebstrap is not installed (Debian package mmdebstrap)"; exit 2; }
mounted=()
cleanup() {
	local k
	for ((k = ${#mounted[@]} - 1; k >= 0; k--)); do umount -R -l "${mounted[k]}" 2> /dev/null || true; done
}
trap cleanup EXIT
# Killed, the script still takes its mounts down.
trap 'exit 143' TERM
trap 'exit 130' INT
# root NAME [PACKAGE,...]: a new minbase root with the suite's archive, its
# updates and its security updates, as the installer sets a machine up,
# and the packages named, with the kernel's file systems and /tmp on a
# tmpfs.
root() {
	local dir=$work/$1 fs
	# A root that still has mounts (another run's, or one killed before it
	# took them down) holds the machine's /dev and /sys: removing it would
	# remove theirs.  Never across a mount.
	if grep -q " ${dir}[/ ]" /proc/self/mounts; then
		echo "$prog: $dir still has mounts (another run's?): umount -R -l them first"
		exit 2
	fi
	rm -rf --one-file-system "$dir"
	# (With no mirror named, mmdebstrap takes Debian's, and adds the updates
	# and the security updates of a stable release.)
	mmdebstrap --quiet --variant=minbase ${2:+--include="$2"} "$suite" "$dir"
	mount -t proc proc "$dir/proc" && mounted+=("$dir/proc")
	for fs in sys dev; do
		mount --rbind "/$fs" "$dir/$fs" && mounted+=("$dir/$fs")
	done
	mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp" && mounted+=("$dir/tmp")
	# The machine's own name service, as an installed system has its own.
	cp /etc/resolv.conf "$dir/etc/resolv.conf"
}
# within ROOT USER COMMAND: COMMAND in ROOT's shell, as USER, with a login's
# environment and no standard input.  The root is entered as a machine's
# or a container's is, as a mount of its own made the root of a mount
# namespace of its own (pivot_root, not chroot): what runs there may make
# namespaces of its own, user namespaces too, which the kernel refuses in
# a chroot, and a plain chroot's / is no mount, whose propagation unshare
# cannot set.
enter='mount --rbind "$1" "$1" && cd "$1" && mkdir -p .host && pivot_root . .host && umount -l /.host &&
	exec /usr/sbin/runuser -l "$2" -c "$3"'
within() { unshare --mount sh -c "$enter" sh "$1" "$2" "$3" < /dev/null; }
# offline ROOT USER COMMAND: the same, without a network.
offline() { unshare --net --mount sh -c "$enter" sh "$1" "$2" "$3" < /dev/null; }
