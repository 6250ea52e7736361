/* The device identity library. ReadDeviceID(buffer, capacity) writes the serial number of the
 * first attached removable USB storage device (block devices in name order) as zero-terminated
 * text and returns 0; it returns 1 when there is none and 2 for a bad buffer. When
 * MIRAVON_DEVICE_ROOT names a folder, sysfs is read from its "sys" folder instead of /sys, which
 * is how tests and demonstrations give it a fake device tree (MIRAVON_SYSFS_ROOT, naming the
 * sysfs folder itself, is still honoured when the other is not set). */
#define _GNU_SOURCE
#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static int read_line(const char* path, char* out, size_t size) {
  FILE* f = fopen(path, "r");
  if (!f)
    return 0;
  if (!fgets(out, (int)size, f)) {
    fclose(f);
    return 0;
  }
  fclose(f);
  out[strcspn(out, "\r\n")] = '\0';
  return 1;
}

static int by_name(const struct dirent** a, const struct dirent** b) {
  return strcmp((*a)->d_name, (*b)->d_name);
}

/* Walks up from the block device's sysfs folder to the USB device that holds a serial. */
static int usb_serial_of(const char* root, const char* block, char* serial, size_t size) {
  char path[PATH_MAX];
  char real[PATH_MAX];
  snprintf(path, sizeof path, "%s/block/%s/device", root, block);
  if (!realpath(path, real))
    return 0;
  if (!strstr(real, "/usb"))
    return 0;
  for (char* slash = strrchr(real, '/'); slash && slash > real; slash = strrchr(real, '/')) {
    char probe[PATH_MAX + 16];
    snprintf(probe, sizeof probe, "%s/idVendor", real);
    FILE* f = fopen(probe, "r");
    if (f) {
      fclose(f);
      snprintf(probe, sizeof probe, "%s/serial", real);
      return read_line(probe, serial, size) && serial[0] != '\0';
    }
    *slash = '\0';
  }
  return 0;
}

EXPORT int ReadDeviceID(char* buffer, int capacity) {
  if (!buffer || capacity <= 0)
    return 2;
  char device_sysfs[1024]; /* a fake tree deeper than this is not looked at */
  const char* root = "/sys";
  const char* device_root = getenv("MIRAVON_DEVICE_ROOT");
  const char* sysfs_root = getenv("MIRAVON_SYSFS_ROOT");
  if (device_root && *device_root) {
    if (snprintf(device_sysfs, sizeof device_sysfs, "%s/sys", device_root) >=
        (int)sizeof device_sysfs)
      return 1;
    root = device_sysfs;
  } else if (sysfs_root && *sysfs_root) {
    root = sysfs_root;
  }
  char folder[PATH_MAX];
  snprintf(folder, sizeof folder, "%s/block", root);
  struct dirent** names = NULL;
  const int n = scandir(folder, &names, NULL, by_name);
  if (n < 0)
    return 1;
  int result = 1;
  for (int i = 0; i < n; ++i) {
    const char* name = names[i]->d_name;
    char serial[256];
    if (result != 0 && name[0] != '.' && usb_serial_of(root, name, serial, sizeof serial)) {
      /* Cut to the caller's capacity, leaving room for the terminating zero. */
      snprintf(buffer, (size_t)capacity, "%s", serial);
      result = 0;
    }
    free(names[i]);
  }
  free(names);
  return result;
}
