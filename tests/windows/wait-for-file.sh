# SPDX-License-Identifier: MIT
# Sourced by the scripts that start a test session's servers in the background.
# wait_for_file FILE TRIES WHAT LOG: waits, a tenth of a second a try, until FILE is not empty;
# after TRIES tries it says that WHAT did not start, shows LOG and fails.
wait_for_file() {
    tries=0
    until [ -s "$1" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt "$2" ]; then
            echo "$3 did not start:" >&2
            cat "$4" >&2
            return 1
        fi
        sleep 0.1
    done
}
