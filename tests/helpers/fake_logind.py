#!/usr/bin/python3
# fake_logind.py DIR -- the part of systemd-logind that swayidle's
# before-sleep and xss-lock speak to, on a system bus of its own, for a test
# on a machine that runs no logind: a dbus-daemon whose socket any user may
# reach (DIR/bus), org.freedesktop.login1 owned on it, Inhibit answered with
# a real inhibitor descriptor, one session that every process is in (its
# locked and idle hints taken), PrepareForSleep(true) sent on SIGUSR1 and
# the session's Lock on SIGUSR2 (as loginctl lock-session would).
# It writes to DIR/events, a line each: "inhibited" when a program takes a
# sleep inhibitor, "released" when every copy of it has been closed,
# "locked-hint true|false" and "idle-hint true|false" as the session's
# program sets them.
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

SESSION = '''<node>
  <interface name="org.freedesktop.login1.Session">
    <method name="SetLockedHint"><arg type="b" direction="in"/></method>
    <method name="SetIdleHint"><arg type="b" direction="in"/></method>
    <property name="Id" type="s" access="read"/>
    <property name="Active" type="b" access="read"/>
    <property name="LockedHint" type="b" access="read"/>
    <property name="IdleHint" type="b" access="read"/>
    <signal name="Lock"/>
    <signal name="Unlock"/>
  </interface>
</node>
'''
SESSION_PATH = '/org/freedesktop/login1/session/test'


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
        elif method in ('GetSession', 'GetSessionByPID'):
            invocation.return_value(GLib.Variant('(o)', (SESSION_PATH,)))
        else:
            invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', method)

    def get(connection, sender, path, interface, name):
        return GLib.Variant('s', '')

    hints = {'LockedHint': False, 'IdleHint': False}

    def session_call(connection, sender, path, interface, method, args, invocation):
        hint = method[3:]
        hints[hint] = args.unpack()[0]
        event(('locked-hint ' if hint == 'LockedHint' else 'idle-hint ') + ('true' if hints[hint] else 'false'))
        invocation.return_value(None)

    def session_get(connection, sender, path, interface, name):
        if name == 'Id':
            return GLib.Variant('s', 'test')
        return GLib.Variant('b', hints.get(name, True))

    bus.register_object('/org/freedesktop/login1', node.interfaces[0], call, get, None)
    bus.register_object(SESSION_PATH, Gio.DBusNodeInfo.new_for_xml(SESSION).interfaces[0], session_call,
                        session_get, None)
    Gio.bus_own_name_on_connection(bus, 'org.freedesktop.login1', Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: event('owned'), None)

    def sleep():
        bus.emit_signal(None, '/org/freedesktop/login1', 'org.freedesktop.login1.Manager', 'PrepareForSleep',
                        GLib.Variant('(b)', (True,)))
        event('sleeping')
        return True
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, sleep)

    def lock():
        bus.emit_signal(None, SESSION_PATH, 'org.freedesktop.login1.Session', 'Lock', None)
        event('lock')
        return True
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, lock)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    try:
        loop.run()
    finally:
        daemon.terminate()
        daemon.wait()


main()
