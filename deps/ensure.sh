#!/bin/sh
# Installs the Debian packages named in the given lists (deps/*-packages.txt)
# when they are missing and we run as root; otherwise names the missing ones
# and fails.
set -eu
missing=""
for pkg in $(cat "$@" | grep -v '^#' | grep -v '^$'); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >/dev/null
    exit 0
fi
echo "Missing Debian packages:$missing" >&2
echo "Install them with: sudo apt-get install$missing" >&2
exit 1
