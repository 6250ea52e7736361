"""A minimal X11 client (standard library only) that reports top-level windows as they are mapped.

It listens for MapNotify on the root window instead of polling, so the moment a window is shown
is known to within the time it takes the event to cross the local socket.
"""

import collections
import select
import socket
import struct
import time

_MAP_NOTIFY = 19
_EVENT_MASK_BIT = 0x800  # CWEventMask in ChangeWindowAttributes
_SUBSTRUCTURE_NOTIFY = 0x80000
_ATOM_WM_NAME = 39


def _pad(n):
    return (4 - n % 4) % 4


class XError(RuntimeError):
    pass


class XWatch:
    """One connection to a local X server, watching the root window's children."""

    def __init__(self, display_number, timeout=10.0):
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.settimeout(timeout)
        self._sock.connect("/tmp/.X11-unix/X%d" % display_number)
        self._sock.setblocking(False)
        self._buf = b""
        self._buf_time = 0.0
        self._events = collections.deque()
        self._seq = 0
        self._setup(timeout)
        self._send(struct.pack("<BxHIII", 2, 4, self.root, _EVENT_MASK_BIT, _SUBSTRUCTURE_NOTIFY))
        self._net_wm_pid = self.intern_atom(b"_NET_WM_PID")

    def close(self):
        self._sock.close()

    # ---- wire ---------------------------------------------------------------------------------

    def _fill(self, deadline):
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self._sock], [], [], left)
            if not ready:
                continue
            chunk = self._sock.recv(65536)
            if not chunk:
                raise XError("X server closed the connection")
            self._buf += chunk
            self._buf_time = time.monotonic()
            return True

    def _read_exact(self, n, deadline):
        while len(self._buf) < n:
            if not self._fill(deadline):
                raise XError("X server did not answer in time")
        data, self._buf = self._buf[:n], self._buf[n:]
        return data

    def _read_packet(self, deadline):
        """Next event, reply or error as (arrival time, bytes), or None at the deadline."""
        while len(self._buf) < 32:
            if not self._fill(deadline):
                return None
        arrived = self._buf_time
        head = self._buf[:32]
        extra = struct.unpack_from("<I", head, 4)[0] * 4 if head[0] == 1 else 0
        # A reply's tail is already on its way: allow it a few seconds past the caller's deadline.
        packet = self._read_exact(32 + extra, max(deadline, time.monotonic() + 5.0))
        return arrived, packet

    def _send(self, data):
        self._sock.setblocking(True)
        try:
            self._sock.sendall(data)
        finally:
            self._sock.setblocking(False)
        self._seq = (self._seq + 1) & 0xFFFF
        return self._seq

    def _request(self, data):
        """Sends a request that has a reply; returns the reply, or None for an X error."""
        want = self._send(data)
        deadline = time.monotonic() + 5.0
        while True:
            got = self._read_packet(deadline)
            if got is None:
                raise XError("no reply from the X server")
            arrived, packet = got
            if packet[0] in (0, 1):
                if struct.unpack_from("<H", packet, 2)[0] == want:
                    return packet if packet[0] == 1 else None
            else:
                self._events.append((arrived, packet))

    def _setup(self, timeout):
        self._sock.setblocking(True)
        self._sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        self._sock.setblocking(False)
        deadline = time.monotonic() + timeout
        head = self._read_exact(8, deadline)
        status, reason_len, _, _, length = struct.unpack("<BBHHH", head)
        body = self._read_exact(length * 4, deadline)
        if status != 1:
            raise XError("X server refused the connection: %r" % body[:reason_len])
        vendor_len = struct.unpack_from("<H", body, 16)[0]
        formats = body[21]
        screen = 32 + vendor_len + _pad(vendor_len) + 8 * formats
        self.root = struct.unpack_from("<I", body, screen)[0]

    # ---- requests -----------------------------------------------------------------------------

    def intern_atom(self, name):
        n = len(name)
        req = struct.pack("<BBHHxx", 16, 0, 2 + (n + _pad(n)) // 4, n) + name + b"\0" * _pad(n)
        reply = self._request(req)
        return struct.unpack_from("<I", reply, 8)[0] if reply else 0

    def geometry(self, window):
        reply = self._request(struct.pack("<BxHI", 14, 2, window))
        if not reply:
            return None
        return struct.unpack_from("<HH", reply, 16)

    def _property(self, window, atom):
        reply = self._request(struct.pack("<BBHIIIII", 20, 0, 6, window, atom, 0, 0, 256))
        if not reply or reply[1] == 0:
            return None, None
        fmt = reply[1]
        count = struct.unpack_from("<I", reply, 16)[0]
        return fmt, reply[32 : 32 + count * fmt // 8]

    def window_pid(self, window):
        fmt, value = self._property(window, self._net_wm_pid)
        if fmt == 32 and len(value) >= 4:
            return struct.unpack_from("<I", value, 0)[0]
        return None

    def window_name(self, window):
        fmt, value = self._property(window, _ATOM_WM_NAME)
        if fmt == 8:
            return value.decode("utf-8", "replace")
        return ""

    # ---- events -------------------------------------------------------------------------------

    def drain(self):
        """Forgets every event that has arrived so far."""
        self._events.clear()
        while self._read_packet(time.monotonic() + 0.05) is not None:
            pass

    def next_map(self, deadline):
        """(arrival time, window, override-redirect) of the next top-level map, or None."""
        while True:
            if self._events:
                arrived, packet = self._events.popleft()
            else:
                got = self._read_packet(deadline)
                if got is None:
                    return None
                arrived, packet = got
            if packet[0] & 0x7F == _MAP_NOTIFY:
                event_window, window = struct.unpack_from("<II", packet, 4)
                if event_window == self.root:
                    return arrived, window, bool(packet[12])
