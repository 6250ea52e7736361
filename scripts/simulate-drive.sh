#!/bin/sh
# Shows a removable drive to the player without hardware. The player, started with
# MIRAVON_DEVICE_ROOT=ROOT, reads the mount table and sysfs below ROOT; this script writes them:
# a USB mass-storage device with a serial number whose drive is mounted at FOLDER (any folder),
# or takes it out again. The player sees the change of the table as a device arriving or
# leaving.
#   scripts/simulate-drive.sh ROOT plug FOLDER [SERIAL]    # SERIAL: MIRAVON-M100-0001
#   scripts/simulate-drive.sh ROOT unplug
set -eu
root=${1:?usage: simulate-drive.sh ROOT plug FOLDER [SERIAL] | ROOT unplug}
action=${2:?usage: simulate-drive.sh ROOT plug FOLDER [SERIAL] | ROOT unplug}
usb=sys/devices/pci0000:00/0000:00:14.0/usb1/1-1
disk=$usb/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdx

table() {
  mkdir -p "$root/proc/self"
  {
    echo "21 1 0:20 / /proc rw,nosuid - proc proc rw"
    if [ -n "${1:-}" ]; then
      # Spaces, tabs and backslashes in the mount point are written as octal escapes.
      point=$(printf '%s' "$1" | sed 's/\\/\\134/g; s/ /\\040/g; s/\t/\\011/g')
      echo "40 1 8:241 / $point rw,relatime - vfat /dev/sdx1 rw"
    fi
  } > "$root/proc/self/mountinfo.new"
  mv "$root/proc/self/mountinfo.new" "$root/proc/self/mountinfo"
}

case $action in
  plug)
    folder=$(cd "${3:?usage: simulate-drive.sh ROOT plug FOLDER [SERIAL]}" && pwd)
    serial=${4:-MIRAVON-M100-0001}
    rm -rf "$root/sys"
    mkdir -p "$root/$disk/sdx1" "$root/sys/dev/block" "$root/sys/block"
    echo 0781 > "$root/$usb/idVendor"
    echo "$serial" > "$root/$usb/serial"
    echo 1 > "$root/$disk/removable"
    echo 1 > "$root/$disk/sdx1/partition"
    ln -s ../.. "$root/$disk/device"  # the SCSI device folder 6:0:0:0
    ln -s "../../${disk#sys/}" "$root/sys/dev/block/8:240"
    ln -s "../../${disk#sys/}/sdx1" "$root/sys/dev/block/8:241"
    ln -s "../${disk#sys/}" "$root/sys/block/sdx"
    table "$folder"
    echo "plugged: $folder (serial $serial)"
    ;;
  unplug)
    table ""
    rm -rf "$root/sys"
    echo "unplugged"
    ;;
  *)
    echo "usage: simulate-drive.sh ROOT plug FOLDER [SERIAL] | ROOT unplug" >&2
    exit 2
    ;;
esac
