#!/usr/bin/python3
# fake_logind.py DIR -- the part of systemd-logind that swayidle's
# before-sleep speaks to, on a system bus of its own, for a test on a machine
# that runs no logind: a dbus-daemon whose socket any user may reach
# (DIR/bus), org.freedesktop.login1 owned on it, Inhibit answered with a
# real inhibitor descriptor, and PrepareForSleep(true) sent on SIGUSR1.
# It writes to DIR/events, a line each: "inhibited" when a program takes a
# sleep inhibitor, "released" when every copy of it has been closed.
import os
import ctypes
import signal
import subprocess
import sys

from gi.repository import Gio, GLib

DIR = sys.argv[1]
EVENTS = os.path.join(DIR, 'events')

CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
'''

MANAGER = '''<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="h" direction="out"/>
    </method>
    <property name="BlockInhibited" type="s" access="read"/>
    <signal name="PrepareForSleep"><arg type="b"/></signal>
  </interface>
</node>
'''


def event(line):
    with open(EVENTS, 'a') as f:
        f.write(line + '\n')


def die_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def main():
    socket = os.path.join(DIR, 'bus')
    with open(os.path.join(DIR, 'bus.conf'), 'w') as f:
        f.write(CONFIG % socket)
    # The daemon dies with this program, however it ends (a test that fails
    # kills it), and writes to a log of its own: the test's output, which
    # CTest reads to its end, is not held open by it.
    log = open(os.path.join(DIR, 'dbus.log'), 'w')
    daemon = subprocess.Popen(['dbus-daemon', '--nofork', '--config-file=' + os.path.join(DIR, 'bus.conf')],
                              stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=die_with_parent)
    address = 'unix:path=' + socket
    loop = GLib.MainLoop()
    for _ in range(100):
        if os.path.exists(socket):
            break
        GLib.usleep(20000)
    os.chmod(socket, 0o777)
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    node = Gio.DBusNodeInfo.new_for_xml(MANAGER)

    def call(connection, sender, path, interface, method, args, invocation):
        if method == 'Inhibit':
            held, given = os.pipe()
            fds = Gio.UnixFDList.new()
            fds.append(given)
            os.close(given)
            invocation.return_value_with_unix_fd_list(GLib.Variant('(h)', (0,)), fds)
            event('inhibited')

            def closed(fd, condition):
                event('released')
                os.close(fd)
                return False
            GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, held, GLib.IOCondition.HUP, closed)
        else:
            invocation.return_dbus_error('org.freedesktop.login1.NoSessionForPID', 'no session here')

    def get(connection, sender, path, interface, name):
        return GLib.Variant('s', '')

    bus.register_object('/org/freedesktop/login1', node.interfaces[0], call, get, None)
    Gio.bus_own_name_on_connection(bus, 'org.freedesktop.login1', Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: event('owned'), None)

    def sleep():
        bus.emit_signal(None, '/org/freedesktop/login1', 'org.freedesktop.login1.Manager', 'PrepareForSleep',
                        GLib.Variant('(b)', (True,)))
        event('sleeping')
        return True
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, sleep)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    try:
        loop.run()
    finally:
        daemon.terminate()
        daemon.wait()


main()
