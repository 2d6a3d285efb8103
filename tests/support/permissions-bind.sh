#!/bin/sh
# Runs a test program so that file permissions bind it even when the tests run as root: without
# the two capabilities that let root read and write past them. Where they cannot be dropped the
# program runs as it is, and its tests of unreadable files and read-only folders skip.
# Usage: permissions-bind.sh PROGRAM [ARGUMENT...]
drop=-dac_override,-dac_read_search
if [ "$(id -u)" = 0 ] && setpriv --bounding-set=$drop --inh-caps=$drop true 2>/dev/null; then
  exec setpriv --bounding-set=$drop --inh-caps=$drop -- "$@"
fi
exec "$@"
