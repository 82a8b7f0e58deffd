#!/bin/sh
# The result of one test the guest ran (scripts/test-kernel): its log, and its status.
# Usage: result.sh RESULTS NAME. Status 77: the guest could not run here (the reason is shown).
results=$1 name=$2
if [ -f "$results/skipped" ]; then
    cat "$results/skipped"
    exit 77
fi
if [ ! -f "$results/$name.status" ]; then
    echo "the guest has no result for $name (see kernel.guest and $results/console.log)"
    exit 1
fi
cat "$results/$name.log"
exit "$(cat "$results/$name.status")"
