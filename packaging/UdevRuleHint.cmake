# SPDX-License-Identifier: MIT
# Run by `cmake --install`: says where the udev rule went and what the user has to do for udev to
# apply it. Quiet when staging for a package (DESTDIR), whose own scripts take care of udev.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

set(rule_dir "${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d")
set(rule "${rule_dir}/70-kv4810.rules")
set(group_rule "${rule_dir}/40-kv4810-plugdev.rules")
# /lib is /usr/lib on a merged-/usr system; udev reads both, and /etc/udev/rules.d.
file(REAL_PATH "${rule_dir}" real_rule_dir)
if(real_rule_dir STREQUAL "/usr/lib/udev/rules.d" OR real_rule_dir STREQUAL "/lib/udev/rules.d")
  message(NOTICE "The udev rule is in ${rule}. To apply it to boards already plugged in:\n"
                 "  sudo udevadm control --reload-rules && sudo udevadm trigger\n"
                 "then replug the boards. Users without a seat (an SSH login) open them once in the "
                 "group plugdev (${group_rule}): sudo adduser USER plugdev")
else()
  message(NOTICE "The udev rule went to ${rule}, where udev does not read it. To let your user "
                 "open the boards without root:\n"
                 "  sudo cp ${rule} /etc/udev/rules.d/\n"
                 "  sudo udevadm control --reload-rules && sudo udevadm trigger\n"
                 "then replug the boards. For users without a seat (an SSH login), copy ${group_rule} "
                 "there too and add them to the group plugdev: sudo adduser USER plugdev")
endif()
