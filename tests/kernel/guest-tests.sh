#!/bin/bash
# The tests that run inside the guest (scripts/test-kernel), as its first process after /init:
# real systemd-udevd with our installed rule, vhci-hcd, kv4810-board-server on the guest's
# loopback, and the programs from the build tree, as root and as an unprivileged user. Each test
# leaves NAME.status (0 passed, 1 failed) and NAME.log in the results folder, then the guest
# powers off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
source=$kv_source build=$kv_build results=$kv_results
program=$build/app/kv4810-idupdate
server=$build/devices/simusbip/kv4810-board-server
user=65534
export HOME=/tmp/root-home XDG_STATE_HOME=/tmp/root-home/state XDG_RUNTIME_DIR=/run/user/0
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

# Waits up to $1 seconds for the command that follows to succeed.
wait_until() {
    { local limit=$1; shift; } 2>/dev/null
    echo "waiting up to $limit s for: $*"
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || { echo "gave up after $limit s"; return 1; }
        sleep 0.2
    done 2>/dev/null
}

# A command to the board server.
board() {
    echo "$*" >&3
}

# The board server's rack: indices 0 to 31.
rack_slots=32
# The sysfs folder of the board at rack index $1: the board server fills the high-speed ports of
# vhci-hcd's controllers in order, $hc_ports on each, and each controller is a bus of its own.
usb_path() {
    echo "/sys/bus/usb/devices/${hs_buses[$1 / hc_ports]}-$(($1 % hc_ports + 1))"
}
has_ids() {
    [ "$(cat "$(usb_path "$1")/idVendor" 2>/dev/null):$(cat "$(usb_path "$1")/idProduct" 2>/dev/null)" = "$2" ]
}
gone() {
    [ ! -e "$(usb_path "$1")" ]
}
# Plugs a board of kind $2 at index $1 and waits until the kernel and udev have it as $3.
plug() {
    board plug "$1" "$2" ${4:-}
    wait_until 60 has_ids "$1" "$3" && udevadm settle
}
# Unplugs and plugs back the board at $1, waiting until it is back as $2.
replug() {
    board unplug "$1"
    wait_until 30 gone "$1"
    board replug "$1"
    wait_until 60 has_ids "$1" "$2" && udevadm settle
}
unplug_all() {
    local index
    for index in $(seq 0 $((rack_slots - 1))); do board remove "$index"; done
    for index in $(seq 0 $((rack_slots - 1))); do wait_until 30 gone "$index"; done
}
# Whether the kernel driver bound to interface 0 of the board at $1 is $2.
driver_is() {
    local interface
    interface=$(usb_path "$1")/$(basename "$(usb_path "$1")"):1.0
    [ "$(basename "$(readlink "$interface/driver")")" = "$2" ]
}
node_of() {
    printf '/dev/bus/usb/%03d/%03d' "$(cat "$(usb_path "$1")/busnum")" "$(cat "$(usb_path "$1")/devnum")"
}
# What the kernel logged since the test began, and whether it complained about a device.
kernel_log() {
    dmesg | tail -n +$((log_start + 1))
}
kernel_content() {
    ! kernel_log | grep -iE 'descriptor|unable to enumerate|not accepting address|device not responding|error -[0-9]'
}
as_user() {
    setpriv --reuid=$user --regid=$user --clear-groups env HOME=/tmp/user-home XDG_STATE_HOME=/tmp/user-home/state "$@"
}
# The same user with the group that the opt-in rule grants the boards to.
as_group_member() {
    setpriv --reuid=$user --regid=$user --groups=plugdev env HOME=/tmp/user-home XDG_STATE_HOME=/tmp/user-home/state "$@"
}
location_of() {
    echo "bus $(cat "$(usb_path "$1")/busnum") port $(cat "$(usb_path "$1")/devpath")"
}

# Waits up to 60 s for the station $1 to end by itself (else ends it with SIGINT), shows its
# output $2, and succeeds when it ended with status 0.
station_ended_cleanly() {
    local status=0
    wait_until 60 sh -c "! kill -0 $1" || kill -INT "$1"
    wait "$1" || status=$?
    cat "$2"
    echo "--watch ended with status $status"
    [ "$status" -eq 0 ]
}

run_test() {
    local name=$1 started=$SECONDS status
    log_start=$(dmesg | wc -l)
    # Not on the left of || (which would turn errexit off inside).
    (set -ex; "test_$name") >"$results/$name.log" 2>&1
    status=$?
    echo "--- kernel log during the test" >>"$results/$name.log"
    kernel_log >>"$results/$name.log"
    echo "took $((SECONDS - started)) s" >>"$results/$name.log"
    echo "$status" >"$results/$name.status"
    echo "kv4810: $name: status $status in $((SECONDS - started)) s" >/dev/console
    unplug_all >/dev/null 2>&1
}

# --- the tests

# `usbip attach`, the user tool, imports a board from a server without --attach; the kernel
# enumerates the old-style board and the bare controller without complaint.
test_usbip_attach() {
    local fifo=/tmp/plain.fifo
    mkfifo $fifo
    "$server" --port 3241 <$fifo >/tmp/plain.log 2>&1 &
    exec 4>$fifo
    echo "plug 0 old" >&4
    echo "plug 1 bare-blank" >&4
    wait_until 30 grep -q "offered 1" /tmp/plain.log
    usbip --tcp-port 3241 list -r 127.0.0.1
    usbip --tcp-port 3241 attach -r 127.0.0.1 -b 1-1
    usbip --tcp-port 3241 attach -r 127.0.0.1 -b 1-2
    wait_until 60 sh -c 'grep -l 5107 /sys/bus/usb/devices/*/idProduct'
    wait_until 60 sh -c 'grep -l 8613 /sys/bus/usb/devices/*/idProduct'
    usbip port
    kernel_content
    usbip detach -p 0
    usbip detach -p 1
    exec 4>&-
    wait
}

# The old-style board (0547:5107), the bare controller (04b4:8613) and a board already updated
# (2e61:d107) enumerate; --list names each at the USB location sysfs gives it.
test_list_matches_sysfs() {
    plug 0 old 0547:5107
    plug 1 corrupt-wiped 04b4:8613
    plug 2 already-new 2e61:d107 24c64
    kernel_content
    "$program" --list | tee /tmp/list
    grep -F "($(location_of 0)): old, 0547:5107" /tmp/list
    grep -F "($(location_of 1)): corrupted, 04b4:8613" /tmp/list
    grep -F "($(location_of 2)): updated, 2e61:d107" /tmp/list
    "$program" --list --json | tee /tmp/list.json
    grep -F "\"location\":\"$(location_of 0)\",\"product_id\":\"5107\",\"vendor_id\":\"0547\"" /tmp/list.json
}

# The installed rule tags the boards the tool opens for seat access, and not the new-style one.
test_udev_rule_tags() {
    plug 0 old 0547:5107
    plug 1 bare-blank 04b4:8613
    plug 2 already-new 2e61:d107
    udevadm info "$(node_of 0)" | tee /tmp/info0 | grep -E '^E: (CURRENT_)?TAGS=.*:uaccess:'
    udevadm info "$(node_of 1)" | tee /tmp/info1 | grep -E '^E: (CURRENT_)?TAGS=.*:uaccess:'
    ! udevadm info "$(node_of 2)" | grep uaccess
}

# --update all loads the helper, writes the header and reads it back through usbfs (24C02 and
# 24C64); after a replug each board comes back at the same place as 2e61:d107, which the kernel
# takes without complaint.
test_update_and_replug() {
    plug 0 old 0547:5107
    plug 1 old 0547:5107 24c64
    local before
    before=$(location_of 0)
    "$program" --update all | tee /tmp/update
    grep -F "($before): updated" /tmp/update
    grep -F "($(location_of 1)): updated" /tmp/update
    replug 0 2e61:d107
    replug 1 2e61:d107
    [ "$(location_of 0)" = "$before" ]
    kernel_content
    "$program" --list | tee /tmp/list
    grep -F "($before): updated, 2e61:d107" /tmp/list
}

# An unprivileged user without access gets the permission notice (status 3); given access as
# the rule's uaccess tag gives it to the user at the seat (the node becomes theirs to read and
# write; there is no seat in the guest), the same user updates the board.
test_permission() {
    plug 0 old 0547:5107
    local status=0
    as_user "$program" --update all >/tmp/denied 2>&1 || status=$?
    cat /tmp/denied
    [ "$status" -eq 3 ]
    grep -F "70-kv4810.rules" /tmp/denied
    chown $user "$(node_of 0)"
    as_user "$program" --update all | tee /tmp/update
    grep -F "($(location_of 0)): updated" /tmp/update
    replug 0 2e61:d107
}

# A station over SSH: the guest has no logind, so no login has a seat and uaccess gives nobody
# access, as for a user logged in over SSH. The opt-in group rule gives the boards to plugdev:
# a member updates one; a user outside the group is told to join it.
test_station_group() {
    plug 0 old 0547:5107
    # Read and write for the group; reading the descriptors stays open to everyone.
    [ "$(stat -c %U:%G:%a "$(node_of 0)")" = root:plugdev:664 ]
    local status=0
    as_user "$program" --update all >/tmp/denied 2>&1 || status=$?
    cat /tmp/denied
    [ "$status" -eq 3 ]
    grep -F "this login has none (a remote or SSH login)" /tmp/denied
    grep -F "sudo adduser $(id -nu $user) plugdev" /tmp/denied
    as_group_member "$program" --update all | tee /tmp/update
    grep -F "($(location_of 0)): updated" /tmp/update
    replug 0 2e61:d107
    # The bare controller is granted too (a wiped board); a new-style board is never opened.
    plug 1 bare-blank 04b4:8613
    [ "$(stat -c %U:%G:%a "$(node_of 1)")" = root:plugdev:664 ]
    [ "$(stat -c %U:%G:%a "$(node_of 0)")" = root:root:664 ]
}

# usbtest binds the bare controller; an update detaches it for its session and gives it back.
test_driver_detach() {
    plug 0 corrupt-wiped 04b4:8613
    wait_until 30 driver_is 0 usbtest
    # A KV-4810 whose header's first byte was wiped: the program writes it without a question.
    "$program" --update 0 | tee /tmp/update
    grep -F "($(location_of 0)): updated" /tmp/update
    wait_until 10 driver_is 0 usbtest
    replug 0 2e61:d107
}

# --inspect loads the helper and reads each header through usbfs, writing nothing to the EEPROM:
# the old board comes back old after its replug, the foreign bare controller would be refused,
# and usbtest, which the inspection took that board from, has it back.
test_inspect() {
    plug 0 old 0547:5107
    plug 1 bare-foreign 04b4:8613
    wait_until 30 driver_is 1 usbtest
    "$program" --inspect all | tee /tmp/inspect
    grep -F "($(location_of 0)): old, 0547:5107" /tmp/inspect
    grep -F "  header c0 47 05 07 51 00 00 00: marker c0" /tmp/inspect
    grep -F "  an update does not write it: not a KV-4810" /tmp/inspect
    grep -Fx "2 inspected, 0 failed." /tmp/inspect
    wait_until 10 driver_is 1 usbtest
    replug 0 0547:5107
    "$program" --list | tee /tmp/list
    grep -F "($(location_of 0)): old, 0547:5107" /tmp/list
}

# usbtest binds a bare controller as the chip comes up (no EEPROM: the Default USB Device) and
# passes its basic test (test 0, which first selects alternate setting 1), sent through usbfs's
# USBDEVFS_IOCTL as testusb sends it; the kernel takes the descriptors without complaint.
test_bare_controller_usbtest() {
    plug 0 bare-no-eeprom 04b4:8613
    wait_until 30 driver_is 0 usbtest
    perl -e 'open(my $node, "+<", $ARGV[0]) or die "$!";
             # struct usbtest_param_32: test 0, 1 iteration, then length, vary, sglen and the duration.
             my $param = pack("L7", 0, 1, 0, 0, 0, 0, 0);
             my $request = pack("iiJ", 0, 0xC01C5564, unpack("J", pack("p", $param)));  # USBTEST_REQUEST_32
             ioctl($node, 0xC0105512, $request) or die "usbtest test 0: $!";            # USBDEVFS_IOCTL
             print "usbtest test 0 passed\n"' "$(node_of 0)" | tee /tmp/usbtest
    grep -F "usbtest test 0 passed" /tmp/usbtest
    ! kernel_log | grep -iE "invalid altsetting|set altsetting .* failed"
    kernel_content
}

# lsusb -v reads every descriptor of the bare controller, the old-style board with its core held
# and the board running our helper, with no error; each, at high speed, has a device qualifier.
test_lsusb_descriptors() {
    plug 0 bare-no-eeprom 04b4:8613
    plug 1 old 0547:5107
    plug 2 new 0547:5107
    local index
    for index in 0 1 2; do
        lsusb -v -s "$(cat "$(usb_path $index)/busnum"):$(cat "$(usb_path $index)/devnum")" >/tmp/lsusb$index 2>&1
        cat /tmp/lsusb$index
        ! grep -iE "can.t get|error|invalid|warning" /tmp/lsusb$index
    done
    # Each of them runs at high speed (480 Mb/s), the board running the helper included.
    for index in 0 1 2; do
        [ "$(cat "$(usb_path $index)/speed")" = 480 ]
        grep -F "Device Qualifier (for other device speed)" /tmp/lsusb$index
    done
    for index in 0 1; do
        grep -E "bAlternateSetting +3" /tmp/lsusb$index
    done
    kernel_content
}

# A board another program holds (it has claimed the interface through usbfs, as an updater's
# session does) gets Error 6; once it lets go, the board is updated.
test_held_board() {
    plug 0 old 0547:5107
    local holder status=0
    perl -e 'open(my $node, "+<", $ARGV[0]) or die "$!";
             my $interface = pack("I", 0);
             ioctl($node, 0x8004550f, $interface) or die "claim: $!";  # USBDEVFS_CLAIMINTERFACE
             print "held\n"; $| = 1; sleep 600' "$(node_of 0)" >/tmp/holder &
    holder=$!
    wait_until 30 grep -q held /tmp/holder
    "$program" --update all >/tmp/second 2>&1 || status=$?
    cat /tmp/second
    [ "$status" -eq 1 ]
    grep -F "Error 6" /tmp/second
    kill $holder
    wait $holder || true
    "$program" --update all | tee /tmp/update
    grep -F "($(location_of 0)): updated" /tmp/update
}

# A board pulled in the middle of its update: status 4, and it is listed again after a replug.
test_unplug_mid_update() {
    plug 0 old 0547:5107
    board unplug-at 0 40
    local status=0
    "$program" --update all >/tmp/update 2>&1 || status=$?
    cat /tmp/update
    [ "$status" -eq 1 ]
    grep -F "Error 4" /tmp/update
    wait_until 30 gone 0
    board replug 0
    wait_until 60 sh -c "[ -e $(usb_path 0)/idVendor ]"
    udevadm settle
    "$program" --list | tee /tmp/list
    grep -F "($(location_of 0)):" /tmp/list
}

# A board that stops answering fails with the timeout status, in bounded time.
test_silent_board() {
    plug 0 old 0547:5107
    board silence 0
    local status=0 started=$SECONDS
    timeout 120 "$program" --update all >/tmp/update 2>&1 || status=$?
    cat /tmp/update
    echo "took $((SECONDS - started)) s"
    [ "$status" -eq 1 ]
    grep -F "Error 7" /tmp/update
}

# A firmware load the controller stalls is reported, and the board is left as it was.
test_stalled_firmware_load() {
    plug 0 old 0547:5107
    board stall 0 0xa0
    local status=0
    "$program" --update all >/tmp/update 2>&1 || status=$?
    cat /tmp/update
    [ "$status" -eq 1 ]
    grep -F "Error 9" /tmp/update
    replug 0 0547:5107
    "$program" --list | tee /tmp/list
    grep -F "($(location_of 0)): old, 0547:5107" /tmp/list
}

# --watch updates each board as it appears and confirms it after its replug at the same place;
# --count 2 ends it once both are confirmed. A scan that meets a board in the middle of its
# departure (disconnected, not yet gone from libusb's list) must not count it as failed.
test_watch_confirms() {
    "$program" --watch --count 2 >/tmp/watch 2>&1 &
    local watcher=$! plugged
    sleep 1
    # From the server's command to the station's line: the kernel's enumeration, udev and the
    # update, as a user at a station meets them (reported, not checked: the guest is emulated).
    plugged=$(date +%s%N)
    plug 0 old 0547:5107
    wait_until 120 grep -q ': updated' /tmp/watch
    echo "watch_plug_to_updated_ms: $((($(date +%s%N) - plugged) / 1000000))"
    plug 1 old 0547:5107 24c64
    wait_until 120 sh -c "[ \$(grep -c ': updated' /tmp/watch) -eq 2 ]"
    replug 0 2e61:d107
    replug 1 2e61:d107
    station_ended_cleanly $watcher /tmp/watch
    grep -F "($(location_of 0)): confirmed, 2e61:d107" /tmp/watch
    grep -F "($(location_of 1)): confirmed, 2e61:d107" /tmp/watch
    grep -F "2 updated, 2 confirmed, 0 failed" /tmp/watch
}

# Another vendor's product that reports the old product ID and boots its own firmware from the
# EEPROM (marker 0xC2): neither --update all nor --watch writes it, each says what its EEPROM
# holds, and the log records the refusal; named by its place with --force, it is written and
# comes back with the new identity.
test_other_vendor_old_id() {
    plug 0 other-c2 1209:5107
    local place watcher
    place=$(location_of 0)
    "$program" --list | tee /tmp/list
    grep -F "($place): old, 1209:5107" /tmp/list
    local holds="not written: not a KV-4810, its EEPROM holds a boot header for 1209:5107 from which the board loads its own firmware (first byte c2)"
    "$program" --update all | tee /tmp/update
    grep -F "($place): $holds" /tmp/update
    grep -F "0 updated, 0 failed, 1 skipped as not KV-4810 boards." /tmp/update
    "$program" --watch >/tmp/watch 2>&1 &
    watcher=$!
    wait_until 120 grep -q "not written" /tmp/watch
    kill -INT $watcher
    wait $watcher
    cat /tmp/watch
    grep -F "($place): $holds" /tmp/watch
    grep -F "0 updated, 0 confirmed, 0 failed, 1 skipped as not KV-4810 boards." /tmp/watch
    cat "$XDG_STATE_HOME/kv4810-idupdate/updates.log"
    [ "$(grep -cF "$place"$'\told\t0\t51\tno wipe\tbefore c209120751000000' "$XDG_STATE_HOME/kv4810-idupdate/updates.log")" -eq 2 ]
    ! grep -F "$place"$'\told\tbegun' "$XDG_STATE_HOME/kv4810-idupdate/updates.log"
    "$program" --update --at "$place" --force | tee /tmp/forced
    grep -F "($place): updated" /tmp/forced
    replug 0 2e61:d107
}

# What the station's process holds: resident memory (kB), threads and open descriptors, the
# fewest of five looks 0.2 s apart, since a scan opens files for a moment.
station_figures() {
    local look rss threads fds least_rss= least_threads= least_fds=
    for look in 1 2 3 4 5; do
        rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$1/status")
        threads=$(awk '/^Threads/ { print $2 }' "/proc/$1/status")
        fds=$(find "/proc/$1/fd" -mindepth 1 | wc -l)
        [ -n "$least_rss" ] && [ "$least_rss" -le "$rss" ] || least_rss=$rss
        [ -n "$least_threads" ] && [ "$least_threads" -le "$threads" ] || least_threads=$threads
        [ -n "$least_fds" ] && [ "$least_fds" -le "$fds" ] || least_fds=$fds
        sleep 0.2
    done
    echo "rss_kb $least_rss threads $least_threads fds $least_fds"
}

# Plug and unplug churn while --watch --count runs: $churn_boards boards, each plugged as an
# old-style board, updated, replugged (confirmed) and pulled, $churn_cycles times. Every
# appearance is updated once and confirmed, nothing fails, and the station ends with status 0;
# its memory, threads and descriptors stay flat from the first cycle to the last.
churn_boards=8 churn_cycles=6
test_watch_churn() {
    local total=$((churn_boards * churn_cycles)) watcher cycle index started=$SECONDS
    "$program" --watch --count $total >/tmp/churn 2>&1 &
    watcher=$!
    sleep 1
    for cycle in $(seq "$churn_cycles"); do
        for index in $(seq 0 $((churn_boards - 1))); do board plug "$index" old; done
        wait_until 300 sh -c "[ \$(grep -c ': updated\$' /tmp/churn) -ge $((cycle * churn_boards)) ]"
        for index in $(seq 0 $((churn_boards - 1))); do replug "$index" 2e61:d107; done
        wait_until 120 sh -c "[ \$(grep -c ': confirmed, 2e61:d107\$' /tmp/churn) -ge $((cycle * churn_boards)) ]"
        [ "$cycle" -eq "$churn_cycles" ] || echo "churn_cycle_$cycle: $(station_figures $watcher)" | tee -a /tmp/figures
        for index in $(seq 0 $((churn_boards - 1))); do board remove "$index"; done
        for index in $(seq 0 $((churn_boards - 1))); do wait_until 30 gone "$index"; done
    done
    station_ended_cleanly $watcher /tmp/churn
    echo "churn: $churn_boards boards, $churn_cycles cycles in $((SECONDS - started)) s"
    grep -F "$total updated, $total confirmed, 0 failed." /tmp/churn
    ! grep -E 'Error|not written' /tmp/churn
    # Flat: the same threads and descriptors after the last cycle as after the first, and memory
    # within 1 MB of what it was after the second: the first cycles still warm the allocator up
    # (seen once: 2 MB more after the second cycle than after the first, flat from there on).
    local first settled last
    first=$(head -n 1 /tmp/figures) settled=$(sed -n 2p /tmp/figures) last=$(tail -n 1 /tmp/figures)
    [ "$(cut -d ' ' -f 4- <<<"${first#*: }")" = "$(cut -d ' ' -f 4- <<<"${last#*: }")" ]
    [ $(($(cut -d ' ' -f 2 <<<"${last#*: }") - $(cut -d ' ' -f 2 <<<"${settled#*: }"))) -lt 1024 ]
}

# Each line of the input with the wall clock in microseconds in front.
stamped() {
    { set +x; } 2>/dev/null
    local line
    while IFS= read -r line; do echo "${EPOCHREALTIME/./} $line"; done
}
# Each board's wall time (ms) from the stamped output $1: from $2 (microseconds) to the first
# board's updated line, then from each such line to the next; and their mean.
per_board_ms() {
    awk -v start="$2" -v since="$2" -v boards="$3" '/: updated$/ { printf "%d ", ($1 - since) / 1000; since = $1 }
        END { printf "(mean %d)\n", (since - start) / 1000 / boards }' "$1"
}
rack_plug_old() {
    local index
    for index in $(seq 0 $((rack_slots - 1))); do board plug "$index" old; done
    for index in $(seq 0 $((rack_slots - 1))); do wait_until 120 has_ids "$index" 0547:5107; done
    udevadm settle
}
rack_replug() {
    local index
    for index in $(seq 0 $((rack_slots - 1))); do board unplug "$index"; done
    for index in $(seq 0 $((rack_slots - 1))); do wait_until 60 gone "$index"; done
    for index in $(seq 0 $((rack_slots - 1))); do board replug "$index"; done
    for index in $(seq 0 $((rack_slots - 1))); do wait_until 120 has_ids "$index" "$1"; done
    udevadm settle
}

# A whole rack, 32 old-style boards over several of vhci-hcd's controllers (buses): --update all
# updates every one and each comes back as 2e61:d107; then, plugged again as old-style boards,
# --watch --count 32 updates each as it appears and confirms it after its replug. Each board's
# wall time is in the log (not checked: the guest is emulated).
test_full_rack() {
    [ $((${#hs_buses[@]} * hc_ports)) -ge "$rack_slots" ]
    local started watcher
    rack_plug_old
    started=${EPOCHREALTIME/./}
    "$program" --update all | stamped | tee /tmp/rack_update
    [ "${PIPESTATUS[0]}" -eq 0 ]
    [ "$(grep -c ': updated$' /tmp/rack_update)" -eq 32 ]
    grep -F "32 updated, 0 failed." /tmp/rack_update
    echo "full_rack_update_all_board_ms: $(per_board_ms /tmp/rack_update "$started" 32)"
    rack_replug 2e61:d107
    kernel_content

    unplug_all
    mkfifo /tmp/rack_pipe
    stamped </tmp/rack_pipe >/tmp/rack_watch &
    "$program" --watch --count 32 >/tmp/rack_pipe 2>&1 &
    watcher=$!
    sleep 1
    started=${EPOCHREALTIME/./}
    rack_plug_old
    wait_until 300 sh -c "[ \$(grep -c ': updated\$' /tmp/rack_watch) -eq 32 ]"
    echo "full_rack_watch_board_ms: $(per_board_ms /tmp/rack_watch "$started" 32)"
    rack_replug 2e61:d107
    station_ended_cleanly $watcher /tmp/rack_watch
    wait_until 10 grep -qF "32 updated, 32 confirmed, 0 failed." /tmp/rack_watch
    ! grep -E 'Error|not written' /tmp/rack_watch /tmp/rack_update
}

# The Qt window (offscreen) updates the board, which then comes back as 2e61:d107.
test_window_updates() {
    plug 0 old 0547:5107
    "$build/tests/kernel/kernel_window_test"
    replug 0 2e61:d107
}

# --- the guest

cp "$source/devices/usb/70-kv4810.rules" "$source/devices/usb/40-kv4810-plugdev.rules" /usr/lib/udev/rules.d/
/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add >/dev/null 2>&1
udevadm settle
ip link set lo up
# The high-speed bus of each vhci-hcd controller, in the controllers' order, and the ports of
# each (both are fixed when the kernel is built; Debian's has 8 controllers of 15).
hs_buses=()
for controller in /sys/devices/platform/vhci_hcd.*; do
    hub=$(dirname "$(grep -lx 480 "$controller"/usb*/speed | head -1)")
    hs_buses[${controller##*.}]=$(cat "$hub/busnum")
    hc_ports=$(cat "$hub/maxchild")
done
echo "kv4810: vhci-hcd's high-speed buses: ${hs_buses[*]}, $hc_ports ports each" >/dev/console
mkfifo /tmp/server.fifo
"$server" --attach </tmp/server.fifo >/tmp/server.log 2>&1 &
exec 3>/tmp/server.fifo
echo "kv4810: guest ready $(cut -d ' ' -f 1 /proc/uptime) s after boot" >/dev/console

# kv_tests: the tests to run, separated by commas; all by default.
tests=${kv_tests//,/ }
for name in ${tests:-$(declare -F | awk '/ test_/ { sub(/^test_/, "", $3); print $3 }')}; do
    run_test "$name"
done
cp /tmp/server.log "$results/server.log"
touch "$results/finished"
sync
echo o >/proc/sysrq-trigger
sleep 10
