#!/bin/sh
# Runs a test program in a mount namespace of its own with a small, empty file system (a 1 MiB
# tmpfs) mounted at the folder named by QB_SMALL_DISK, which the tests fill to see a full disk.
# Where the namespace cannot be made (not root, no unshare) the program runs as it is, without
# QB_SMALL_DISK, and those tests skip.
# Usage: small-disk.sh PROGRAM [ARGUMENT...]
disk=$(mktemp -d /tmp/qb-small-disk-XXXXXX) || exec "$@"
enter='mount -t tmpfs -o size=1m,mode=0700 qb-small-disk "$0"'
namespace='unshare --mount --propagation private'
if $namespace sh -c "$enter" "$disk" 2>/dev/null; then
  status=0
  $namespace sh -c "$enter && QB_SMALL_DISK=\"\$0\" exec \"\$@\"" "$disk" "$@" || status=$?
  rmdir "$disk"
  exit $status
fi
rmdir "$disk"
exec "$@"
