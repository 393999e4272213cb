"""migrar-medicos --database stopped, cut off or blocked: it ends promptly and what it
says is true. Embedded, and through a Firebird server that the test starts on 127.0.0.1.

Usage: interrupted_load_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import os
import random
import signal
import socket
import subprocess
import threading
import time

import firebird
import load_case
from load_case import NOTHING_LOADED, LoadTestCase, active_line

STOPPED = b"migrar-medicos: stopped. " + NOTHING_LOADED + b"\n"
# The longest a stop may take to end the program.
PROMPT_END = 2.0
OP_COMMIT = b"\x00\x00\x00\x1e"  # the Firebird protocol's commit operation


class SilentServer:
    """A server on 127.0.0.1 that takes connections and never answers them."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.taken = []
        threading.Thread(target=self._take, daemon=True).start()

    def _take(self):
        try:
            while True:
                self.taken.append(self.listener.accept()[0])
        except OSError:
            pass

    def close(self):
        for connection in self.taken:
            connection.close()
        self.listener.close()


class CommitCuttingProxy:
    """Passes one client's connection on to the server, and cuts it at the client's commit:
    before the server has it ("before"), or once the server has answered it ("after")."""

    def __init__(self, server_port, cut):
        self.server_port, self.cut = server_port, cut
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.commit_sent = threading.Event()
        self.cut_done = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        client, _ = self.listener.accept()
        server = socket.create_connection(("127.0.0.1", self.server_port))
        threading.Thread(target=self._pass_on, args=(server, client, False), daemon=True).start()
        self._pass_on(client, server, True)

    def _pass_on(self, source, target, from_client):
        try:
            while not self.cut_done.is_set():
                chunk = source.recv(65536)
                if not chunk:
                    break
                # A commit is the last operation of what the client sends before it waits.
                if from_client and chunk[-8:-4] == OP_COMMIT:
                    if self.cut == "before":
                        break
                    target.sendall(chunk)
                    self.commit_sent.set()
                    continue
                if not from_client and self.commit_sent.is_set():
                    break
                target.sendall(chunk)
        except OSError:
            pass
        self.cut_done.set()
        for end in (source, target):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            end.close()

    def close(self):
        self.listener.close()


def catches(pid, stop):
    """Whether the process has a handler of its own for `stop`: before it has, a stop is the
    system's to carry out, not the program's."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & (1 << (stop - 1)) != 0
    except OSError:
        pass
    return False


class InterruptedLoadTest(LoadTestCase):
    def start_feeding(self, connection, doctors, *options, environment=None):
        """A load whose register comes through a pipe: `doctors` lines are sent and the
        pipe is held open, as a register still being read."""
        process = subprocess.Popen(self.load_command(connection, "-", *options),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment or self.environment())
        process.stdin.write(b"".join(active_line(n, b"JOSE DA SILVA") for n in range(doctors)))
        process.stdin.flush()
        time.sleep(1.5)  # the blocks of these doctors are in the database by now, uncommitted
        return process

    def stop_and_wait(self, process, stop):
        """Stops `process` with `stop`; its exit status, what it said and how long it took."""
        process.send_signal(stop)
        started = time.monotonic()
        if process.stdin:
            process.stdin.close()
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail("the program did not end after %s" % signal.Signals(stop).name)
        took = time.monotonic() - started
        return process.returncode, self.finished(process), took

    def finished(self, process):
        """What an ended process said on standard error; its pipes closed."""
        err = process.stderr.read()
        for stream in (process.stdout, process.stderr):
            stream.close()
        return err

    # ------------------------------------------------------------------ stops

    def test_a_stop_while_sending_ends_at_once_and_loads_nothing(self):
        for stop in (signal.SIGKILL, signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for through_server in (False, True):
                with self.subTest(signal=stop.name, server=through_server):
                    database = self.database(through_server)
                    process = self.start_feeding(database.connection(), 1000)
                    status, err, took = self.stop_and_wait(process, stop)
                    self.assertEqual(status, -stop)
                    self.assertLess(took, PROMPT_END)
                    if stop != signal.SIGKILL:
                        self.assertEqual(err, STOPPED)
                    self.assertEqual(database.count(), 0)

    def test_a_stop_while_connecting_to_a_server_that_never_answers_ends_at_once(self):
        silent = SilentServer()
        self.addCleanup(silent.close)
        for stop in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=stop.name):
                process = subprocess.Popen(
                    self.load_command("inet://127.0.0.1:%d/drovante.fdb" % silent.port, load_case.EXAMPLE),
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                time.sleep(1)
                status, err, took = self.stop_and_wait(process, stop)
                self.assertEqual(status, -stop)
                self.assertLess(took, PROMPT_END)
                self.assertEqual(err, STOPPED)

    def test_a_stop_at_any_moment_of_a_load_ends_it_promptly_and_tells_the_truth(self):
        register = self.register(self.generated(30000, 11))
        randomly = random.Random(5)
        for through_server in (False, True):
            database = self.database(through_server)
            for attempt in range(8):
                stop = randomly.choice((signal.SIGINT, signal.SIGTERM))
                with self.subTest(server=through_server, attempt=attempt, signal=stop.name):
                    process = subprocess.Popen(self.load_command(database.connection(), register),
                                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                    while not catches(process.pid, stop) and process.poll() is None:
                        time.sleep(0.001)
                    time.sleep(randomly.uniform(0, 0.8))
                    status, err, took = self.stop_and_wait(process, stop)
                    self.assertLess(took, PROMPT_END)
                    rows = database.count()
                    if status == 0:
                        self.assertGreater(rows, 0)  # it had ended, or it was committing: the rows are in
                        database.run_sql("DELETE FROM MEDICOS;\nCOMMIT;\n")
                    else:
                        self.assertEqual(status, -stop, err)
                        self.assertEqual(err, STOPPED)
                        self.assertEqual(rows, 0)

    # ------------------------------------------------------------------ a lost connection

    def test_a_server_stopped_midway_loads_nothing(self):
        database = self.database(through_server=True)
        process = self.start_feeding(database.connection(), 1000)
        self.server.stop()
        process.stdin.write(b"".join(active_line(n, b"ANA") for n in range(500)))
        process.stdin.close()
        process.wait(timeout=60)
        err = self.finished(process)
        self.server.start()
        self.assertEqual(process.returncode, 1, err)
        self.assertIn(NOTHING_LOADED, err)
        self.assertEqual(database.count(), 0)

    def test_a_connection_lost_during_the_commit_says_the_outcome_cannot_be_known(self):
        for cut, rows_in in (("before", 0), ("after", 1200)):
            for replace in (False, True):
                with self.subTest(cut=cut, replace=replace):
                    database = self.database(through_server=True)
                    proxy = CommitCuttingProxy(self.server.port, cut)
                    self.addCleanup(proxy.close)
                    connection = "inet://127.0.0.1:%d/%s" % (proxy.port, database.path)
                    process = self.start_feeding(connection, 1200, *(["--replace"] if replace else []),
                                                 environment=self.server.plain_client_environment(self.environment()))
                    process.stdin.close()
                    process.wait(timeout=60)
                    err = self.finished(process)
                    self.assertEqual(process.returncode, 3, err)
                    self.assertIn(b"Whether the doctors are in MEDICOS cannot be known here. "
                                  b"If they are, MEDICOS holds 1200 rows.", err)
                    self.assertIn(b"running the load again with --replace is safe", err)
                    self.assertNotIn(NOTHING_LOADED, err)
                    self.assertEqual(database.count(), rows_in)

    # ------------------------------------------------------------------ other programs

    def hold_medicos(self, database):
        """Another program's transaction that has deleted MEDICOS's rows and not committed."""
        holder = subprocess.Popen([firebird.ISQL, "-q"] + database.credentials() + [database.connection()],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        holder.stdin.write(b"SET TRANSACTION;\nDELETE FROM MEDICOS;\nSELECT 'held' FROM RDB$DATABASE;\n")
        holder.stdin.flush()
        while b"held" not in holder.stdout.read1(1024):
            pass
        return holder

    def test_a_table_another_program_is_changing_is_waited_for_a_bounded_time(self):
        database = self.database(through_server=True,
                                 extra_sql="INSERT INTO MEDICOS VALUES ('OLD', 'Old Row', 'Medicina');\n")
        holder = self.hold_medicos(database)
        for wait, longest in (("2", 6.0), ("0", 1.5)):
            with self.subTest(wait=wait):
                started = time.monotonic()
                result = self.load(database, load_case.EXAMPLE, "--replace", "--wait", wait)
                self.assertLess(time.monotonic() - started, longest)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"another program is changing MEDICOS", result.stderr)
                self.assertIn(NOTHING_LOADED, result.stderr)
        holder.stdin.write(b"ROLLBACK;\n")
        holder.stdin.close()
        holder.wait(timeout=30)
        self.finished(holder)
        self.assertEqual(database.rows(), [(b"OLD", b"Old Row", b"Medicina")])
        self.assertEqual(self.load(database, load_case.EXAMPLE, "--replace", "--wait", "2").returncode, 0)
        self.assertEqual(database.count(), 23)

    def test_two_loads_at_once_never_mix(self):
        register = self.register(self.generated(20000, 3))
        alone = self.database(through_server=True)
        self.assertEqual(self.load(alone, register).returncode, 0)
        expected = sorted(alone.rows())
        database = self.database(through_server=True)
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                database.run_sql("DELETE FROM MEDICOS;\nCOMMIT;\n")
                loads = [subprocess.Popen(self.load_command(database.connection(), register, "--replace"),
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                         for _ in range(2)]
                for load in loads:
                    load.wait(timeout=120)
                    err = self.finished(load)
                    self.assertEqual(load.returncode, 0, err)
                self.assertEqual(sorted(database.rows()), expected)


if __name__ == "__main__":
    load_case.main()
