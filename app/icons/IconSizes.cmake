# SPDX-License-Identifier: MIT
# The sizes the icon is rendered in: those of the freedesktop icon theme (hicolor), and those the
# Windows icon carries (the small and large icons at 100 to 200 % scale).
set(KV4810_ICON_THEME_SIZES 16 22 24 32 48 64 128 256)
set(KV4810_ICON_WINDOWS_SIZES 16 24 32 48 64)
