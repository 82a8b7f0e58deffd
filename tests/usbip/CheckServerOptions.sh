#!/bin/bash
# kv4810-board-server's options: a port that is not a number from 0 to 65535 is refused with the
# usage (status 2) instead of ending on an exception or listening elsewhere; port 0 takes any free
# port, and the server ends when its input does.
set -u
server=$1
status=0
for port in abc 70000 65536 -1 12ab ""; do
    "$server" --port "$port" </dev/null >/tmp/kv4810-server-options.$$ 2>&1
    result=$?
    if [ "$result" -ne 2 ] || ! grep -q "usage: kv4810-board-server" /tmp/kv4810-server-options.$$; then
        echo "--port '$port': status $result, wanted 2 and the usage:"; cat /tmp/kv4810-server-options.$$
        status=1
    fi
done
output=$("$server" --port 0 </dev/null 2>&1)
result=$?
if [ "$result" -ne 0 ] || ! grep -Eq '^listening on 127\.0\.0\.1:[1-9][0-9]*$' <<<"$output"; then
    echo "--port 0: status $result, output: $output"
    status=1
fi
rm -f /tmp/kv4810-server-options.$$
exit $status
