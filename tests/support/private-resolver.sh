#!/bin/sh
# Runs a test program in network and mount namespaces of its own: only loopback is there, and
# /etc/resolv.conf names one name server, 127.0.0.1 port 53, which a test of host-name lookups
# serves itself (TestNameServer), so that it decides how long a lookup waits and no query can
# leave the machine. QB_PRIVATE_RESOLVER=1 tells the program. Where the namespaces cannot be
# made (not root, no unshare) the program runs as it is and those tests skip.
# Usage: private-resolver.sh PROGRAM [ARGUMENT...]
conf=$(cd "$(dirname "$0")" && pwd)/private-resolv.conf
enter='mount --bind "$0" /etc/resolv.conf && ip link set lo up'
namespaces='unshare --mount --propagation private --net'
if $namespaces sh -c "$enter" "$conf" 2>/dev/null; then
  exec $namespaces sh -c "$enter && QB_PRIVATE_RESOLVER=1 exec \"\$@\"" "$conf" "$@"
fi
exec "$@"
