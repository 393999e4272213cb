"""A monthly reload stopped, slowed or left without the database's answer: a stop before the
commit ends it at once with the table as it was; from the commit on, the program waits for
the answer and tells it, within a bound; an outcome it cannot know loses nothing of the
month; another program's uncommitted work never makes it wait beyond --wait; and a script's
background job, started with SIGINT ignored, is never stopped or crashed by it. Embedded,
through a Firebird server that the test starts on 127.0.0.1, and through a link of the
test's own between them (slow, or one that withholds the commit's answer).

Sizes, chosen to keep this file within about 4 minutes on a busy 2-core machine (a council's
register reaches 1,000,000 lines, a clinic's table 2,000,000 rows): the stops, at random moments
and at the moments that matter (while the register is read, once it has been read), go into
a reload of a 200,000-line register (about 86,000 active doctors, and a table of as many
rows) with half of its doctors changed, embedded and through the server; over a link that
delays each chunk by 50 ms, of a 6,000-line one. The commit left unanswered waits out the
program's bound of 60 s once, while the other cases of its test run.

Runs in about 2 minutes (118 s in ./dev check beside the other tests, on a 15-core machine;
242 s with the test held to 2 cores beside two busy loops; 122 s in the sanitizers' build).

Usage: stopped_reload_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import fcntl
import os
import queue
import random
import signal
import socket
import subprocess
import threading
import time

import firebird
import interrupted_load_test as interrupted
import load_case
from load_case import NOTHING_LOADED, Council, LoadTestCase, listed_changes, told_counts

STOPS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
ASKING = (b"migrar-medicos: stopping: the database is being asked whether it kept the load; press Ctrl+C again "
          b"to stop without its answer.\n")
# The byte of the loads' history whose lock is a program's turn to add to it.
HISTORY_TURN_BYTE = 1 << 62
# The program's bound on the wait for the commit's answer.
COMMIT_ANSWER_BOUND = 60
WRITTEN, CONFIRMED = "n\u00e3o confirmada", "confirmada"
UNKNOWN = "resultado desconhecido (a conex\u00e3o caiu durante a confirma\u00e7\u00e3o)"
FOUND_IN = "entrou (verificado pela carga seguinte)"
FOUND_NOT_IN = "n\u00e3o entrou (verificado pela carga seguinte)"


def signal_dispositions(pid, stop):
    """Whether the process ignores `stop`, and whether a handler catches it."""
    masks = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("SigIgn", "SigCgt"):
                masks[name] = int(value.split()[0], 16) & (1 << (stop - 1)) != 0
    return ("ignored" if masks["SigIgn"] else "not ignored"), ("caught" if masks["SigCgt"] else "not caught")


class Link:
    """A link of the test's own between the program and the test's server on 127.0.0.1:
    each chunk is passed on `delay` seconds after it came, in order, as over a slow network.
    With `hold_answer`, the client's commit is passed on but the server's answer to it is
    held back that many seconds, or for ever (None): the load is in, and the program cannot
    know it. The program must then talk to the server in plain traffic
    (Server.plain_client_environment), for the link to see its commit."""

    FOREVER = None

    def __init__(self, server_port, delay=0.0, hold_answer=0, port=0):
        self.server_port, self.delay, self.hold_answer = server_port, delay, hold_answer
        self.listener = socket.socket()
        # A port given is one another link of the test's has just let go.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.commit_sent = threading.Event()
        self.answer_passed = threading.Event()  # the server's answer to the commit, held or not, is passed on
        # Set, the link passes nothing more on, either way: a server that stops answering.
        self.frozen = threading.Event()
        self.ends = []
        threading.Thread(target=self._accept, daemon=True).start()

    def connection(self, path):
        return "inet://127.0.0.1:%d/%s" % (self.port, path)

    def _accept(self):
        try:
            while True:
                client, _ = self.listener.accept()
                server = socket.create_connection(("127.0.0.1", self.server_port))
                self.ends += [client, server]
                for source, target, from_client in ((client, server, True), (server, client, False)):
                    chunks = queue.Queue()
                    threading.Thread(target=self._receive, args=(source, chunks, from_client), daemon=True).start()
                    threading.Thread(target=self._send, args=(target, chunks), daemon=True).start()
        except OSError:
            pass

    def _receive(self, source, chunks, from_client):
        """Queues what `source` sends: each chunk, when it is due, and what passing it on tells."""
        try:
            for chunk in iter(lambda: source.recv(65536), b""):
                if self.frozen.is_set():
                    continue
                due, passed = time.monotonic() + self.delay, None
                if from_client and chunk[-8:-4] == interrupted.OP_COMMIT and self.hold_answer != 0:
                    passed = self.commit_sent.set
                elif not from_client and self.commit_sent.is_set():
                    if self.hold_answer is self.FOREVER:
                        continue
                    due, passed = due + self.hold_answer, self.answer_passed.set
                chunks.put((due, chunk, passed))
        except OSError:
            pass
        chunks.put(None)

    @staticmethod
    def _send(target, chunks):
        try:
            for due, chunk, passed in iter(chunks.get, None):
                time.sleep(max(0.0, due - time.monotonic()))
                target.sendall(chunk)
                if passed:
                    passed()
            target.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def cut(self):
        """Cuts every connection through the link, as a network that goes."""
        for end in self.ends:
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()
        for end in self.ends:
            end.close()


class Month:
    """A clinic's database after last month's load, and this month's register with about
    half of its doctors changed: a fifth renamed, a fifth gone, a fifth new. `table` is the
    database as last month left it; each try of a reload goes into a copy of it."""

    def __init__(self, case, lines, through_server, seed=41):
        self.case = case
        council = Council(case.generated(lines, seed), seed)
        self.table = case.database(through_server, clinic=True)
        loaded = case.load(self.table, case.register(council.register(), "last-month-%d.txt" % case.databases))
        case.assertEqual(loaded.returncode, 0, loaded.stderr)
        active = council.active()
        self.register = council.month(renamed=active[1::5], left=active[2::5], newcomers=len(active) // 5)
        self.path = case.register(self.register, "this-month-%d.txt" % case.databases)
        self.as_it_was = self.table.fingerprint()
        # What a reload that goes in makes of the table: every try starts from a copy of the
        # same file, so each one that goes in makes the same table, new keys included.
        reloaded = self.copy()
        started = time.monotonic()
        result = case.load(reloaded, self.path, *self.options())
        self.duration = time.monotonic() - started
        case.assertEqual(result.returncode, 0, result.stderr)
        self.counts = told_counts(result.stderr)
        self.reloaded = reloaded.fingerprint()
        self.rows_after = reloaded.count()

    @staticmethod
    def options():
        return ("--replace", "--max-removals", "100%")

    def copy(self):
        self.case.databases += 1
        return self.table.copy("copy-%d-%s" % (self.case.databases, os.path.basename(self.table.path)))


class StoppedReloadTest(LoadTestCase):
    # ------------------------------------------------------------------ stops before the commit

    def assert_stopped_before_the_commit(self, stop, status, took, err, database, month):
        self.assertEqual(status, -stop, err)
        self.assertLess(took, interrupted.PROMPT_END)
        self.assertEqual(err, interrupted.STOPPED)
        self.assertEqual(database.fingerprint(), month.as_it_was)

    def test_a_stop_before_the_commit_ends_the_reload_at_once_and_one_after_lets_it_commit(self):
        randomly = random.Random(31)
        stops = iter(STOPS * 2)
        # STOPPED_RELOAD_LINES sets the register's size for a run by hand (1000000, say).
        lines = int(os.environ.get("STOPPED_RELOAD_LINES", "200000"))
        for route, lines, tries in (("embedded", lines, 8), ("server", lines, 8), ("50 ms link", 6000, 5)):
            month = Month(self, lines, route != "embedded")
            link = None
            if route == "50 ms link":
                link = Link(self.server.port, delay=0.05)
                self.addCleanup(link.close)
                # The reload's own time over the link: what the stops are spread over.
                database = month.copy()
                started = time.monotonic()
                result = self.load_through(link, database, month.path, *month.options())
                month.duration = time.monotonic() - started
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(database.fingerprint(), month.reloaded)
            else:
                # Each stop once while the register is read and twice once it has been read,
                # where the reconcile sends its deletes, renames and inserts.
                for moment, stop in zip(("while reading", "while reconciling", "while reconciling"), stops):
                    with self.subTest(route=route, moment=moment, signal=stop.name):
                        database, status, took, err = self.stop_midway(month.table, month.register, moment, stop,
                                                                       *month.options()[1:])
                        self.assert_stopped_before_the_commit(stop, status, took, err, database, month)
            outcomes = []
            for attempt in range(tries):
                stop = randomly.choice(STOPS)
                # The stops spread over the reload's time from its start, one in each slice of
                # it, the last a little before its end: a busy machine's runs vary.
                after = 0.9 * month.duration * (attempt + randomly.random()) / tries
                with self.subTest(route=route, attempt=attempt, signal=stop.name, after=round(after, 3)):
                    database = month.copy()
                    connection = link.connection(database.path) if link else database.connection()
                    load = self.start(connection, month.path, *month.options())
                    started = time.monotonic()
                    load_case.wait_until(lambda: interrupted.catches(load.pid, stop) or not load.running(), 60,
                                         "the program to take the stops")
                    time.sleep(max(0.0, started + after - time.monotonic()))
                    status, took = load.stop(stop)
                    err = bytes(load.err)
                    outcomes.append(status)
                    if status == -stop:
                        self.assert_stopped_before_the_commit(stop, status, took, err, database, month)
                    elif status == 0:
                        # It was committing, or done: the whole month is in.
                        self.assertEqual(told_counts(err), month.counts, err)
                        self.assertEqual(database.fingerprint(), month.reloaded)
                    else:
                        self.assertEqual(status, 3, err)
                        self.assertIn(b"If they are, MEDICOS holds %d rows." % month.rows_after, err)
                        self.assertIn(database.fingerprint(), (month.as_it_was, month.reloaded))
                    os.remove(database.path)
            # Stops came before the commit: the test did stop reloads midway.
            self.assertGreaterEqual(sum(1 for status in outcomes if status < 0), tries // 3, outcomes)

    def test_a_stop_while_the_server_does_not_answer_ends_the_reload_at_once(self):
        month = Month(self, 20000, through_server=True)
        for stop in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=stop.name):
                database = month.copy()
                link = Link(self.server.port)
                self.addCleanup(link.close)
                load = self.start(link.connection(database.path), None, *month.options())
                load.feed(month.register[:-1])
                load_case.wait_until(lambda: load_case.reading_standard_input(load.pid), 60,
                                     "the program to take the register sent")
                # The server stops answering as the register ends: the reconcile's first
                # statement waits for an answer that never comes.
                link.frozen.set()
                load.feed(month.register[-1:])
                load.end_of_register()
                time.sleep(1)
                self.assertTrue(load.running(), load.err)
                status, took = load.stop(stop)
                self.assertEqual((status, bytes(load.err)), (-stop, interrupted.STOPPED))
                self.assertLess(took, interrupted.PROMPT_END)
                link.close()
                self.assertEqual(database.fingerprint(), month.as_it_was)
                self.assertFalse(self.records_of(link.connection(database.path)),
                                 "a load that never reached its commit has no record")

    # ------------------------------------------------------------------ the commit's answer

    def start_through(self, link, database, path, changes):
        """A reload of `path` into `database` through `link`, in plain traffic, its changes listed."""
        environment = self.server.plain_client_environment(self.environment())
        return self.start(link.connection(database.path), path, "--replace", "--max-removals", "100%",
                          "--changes", changes, environment=environment)

    def committing(self, month, hold_answer, label):
        """A reload of `month` into a fresh copy, through a link that holds the commit's answer
        back, once its commit has been sent: the copy, the link, its list of changes, the program."""
        database = month.copy()
        link = Link(self.server.port, hold_answer=hold_answer)
        self.addCleanup(link.close)
        changes = os.path.join(self.folder, "%s-changes.txt" % label)
        load = self.start_through(link, database, month.path, changes)
        self.assertTrue(link.commit_sent.wait(60), load.err)
        return database, link, changes, load

    def record_of(self, connection):
        """The last record of the history for the database named `connection`."""
        records = self.records_of(connection)
        self.assertTrue(records, connection)
        return records[-1]

    def assert_unconfirmed(self, connection, changes, month, states):
        """The month's list of changes and its record, written before the commit, stay, and
        do not say that the database confirmed the load."""
        first, listed = listed_changes(changes)
        self.assertNotIn(b"\tconfirmada", first)
        self.assertEqual(len(listed), sum(month.counts[:4]))
        record = self.record_of(connection)
        self.assertEqual(record["states"], states)
        self.assertEqual(len(record["changes"]), len(listed))
        return record

    def assert_next_reload_tells(self, link, database, month, record, went_in):
        """The next reload, through the same link with nothing held, says whether the earlier
        load went in, and records what it found."""
        link.hold_answer = 0
        result = subprocess.run(self.load_command(link.connection(database.path), month.path, *month.options()),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                                env=self.environment())
        self.assertEqual(result.returncode, 0, result.stderr)
        told = (b"the load of %s, whose outcome was unknown, went in: MEDICOS holds its changes." if went_in else
                b"the load of %s, whose outcome was unknown, did not go in: MEDICOS lacks its changes.")
        self.assertIn(told % record["fields"]["Quando"].encode(), result.stderr)
        settled = [r for r in self.history_records() if r["id"] == record["id"]][0]
        self.assertEqual(settled["states"][-1], FOUND_IN if went_in else FOUND_NOT_IN)
        if went_in:
            self.assertEqual(told_counts(result.stderr)[:4], (0, 0, 0, 0))
            self.assertEqual(database.fingerprint(), month.reloaded)
        else:
            self.assertEqual(told_counts(result.stderr), month.counts)

    def test_a_commit_whose_answer_does_not_come_is_waited_for_within_a_bound_and_loses_nothing(self):
        month = Month(self, 3000, through_server=True)
        # Left alone, the program gives up at its bound; meanwhile the other cases run.
        alone, alone_link, alone_changes, left_alone = self.committing(month, Link.FOREVER, "alone")
        commit_sent = time.monotonic()

        with self.subTest(case="stopped twice"):
            database, link, changes, load = self.committing(month, Link.FOREVER, "twice")
            load.process.send_signal(signal.SIGINT)
            self.assertTrue(load.wait_for_said(ASKING, 10), load.err)
            time.sleep(1)
            self.assertTrue(load.running(), load.err)  # the first stop waits for the answer
            self.assertEqual(bytes(load.err), ASKING)
            status, took = load.stop(signal.SIGINT)
            self.assertEqual(status, 3, load.err)
            self.assertLess(took, interrupted.PROMPT_END)
            self.assertIn(b"whether the doctors are in MEDICOS cannot be known here. If they are, MEDICOS holds %d "
                          b"rows." % month.rows_after, load.err)
            self.assertNotIn(NOTHING_LOADED, load.err)
            record = self.assert_unconfirmed(link.connection(database.path), changes, month, [WRITTEN])
            self.assert_next_reload_tells(link, database, month, record, went_in=True)

        with self.subTest(case="stopped, then answered"):
            database, link, changes, load = self.committing(month, 3, "answered")
            load.process.send_signal(signal.SIGTERM)
            self.assertTrue(load.wait_for_said(ASKING, 10), load.err)
            self.assertEqual(load.wait(60), 0, load.err)  # committed: the load is in, and said so
            self.assertEqual(told_counts(load.err), month.counts)
            self.assertEqual(database.fingerprint(), month.reloaded)
            first, _ = listed_changes(changes)
            self.assertTrue(first.endswith(b"\tconfirmada"), first)
            self.assertEqual(self.record_of(link.connection(database.path))["states"], [WRITTEN, CONFIRMED])

        with self.subTest(case="left alone"):
            status = left_alone.wait(COMMIT_ANSWER_BOUND + 60)
            self.assertEqual(status, 3, left_alone.err)
            self.assertGreater(time.monotonic() - commit_sent, COMMIT_ANSWER_BOUND - 5)
            self.assertIn(b"the database did not answer the commit within %d s: whether the doctors are in MEDICOS "
                          b"cannot be known here. If they are, MEDICOS holds %d rows."
                          % (COMMIT_ANSWER_BOUND, month.rows_after), left_alone.err)
            record = self.assert_unconfirmed(alone_link.connection(alone.path), alone_changes, month, [WRITTEN])
            self.assert_next_reload_tells(alone_link, alone, month, record, went_in=True)

    def test_a_stop_once_the_database_has_answered_never_calls_the_outcome_unknown(self):
        month = Month(self, 3000, through_server=True)
        for stops in (1, 2):
            with self.subTest(stops=stops):
                database, link, _, load = self.committing(month, 2, "answered-%d" % stops)
                # The load's record is written; its outcome is added once the answer comes.
                # Another run of ours adds to the history meanwhile (or a slow disk syncs it):
                # the program waits for its turn with the answer in hand.
                history = os.open(os.path.join(self.home, "Drovante", "MedicosHistorico.txt"), os.O_RDWR)
                self.addCleanup(os.close, history)
                fcntl.lockf(history, fcntl.LOCK_EX, 1, HISTORY_TURN_BYTE)
                self.assertTrue(link.answer_passed.wait(60))
                time.sleep(1)
                for _ in range(stops):
                    load.process.send_signal(signal.SIGINT)
                    time.sleep(0.5)
                # A second stop ends the program without waiting for its turn.
                status = load.wait(60 if stops == 2 else 2)
                fcntl.lockf(history, fcntl.LOCK_UN, 1, HISTORY_TURN_BYTE)
                if status is None:
                    status = load.wait(60)
                self.assertEqual(database.fingerprint(), month.reloaded)  # the load is in
                # The database said so: nothing may say that it is being asked, or that nobody
                # can know; what the program says and records is what the database said.
                self.assertNotIn(ASKING, load.err)
                self.assertNotIn(b"cannot be known", load.err)
                self.assertIn(b"stopping: the database kept the load, and its record is being written to "
                              b"MedicosHistorico.txt; press Ctrl+C again to stop before it is.\n", load.err)
                record = self.record_of(link.connection(database.path))
                if stops == 1:
                    self.assertEqual(status, 0, load.err)
                    self.assertEqual(record["states"], [WRITTEN, CONFIRMED])
                    continue
                self.assertEqual(status, -signal.SIGINT, load.err)
                self.assertIn(b"stopped after the database kept the load: the doctors are in MEDICOS, which holds "
                              b"%d rows." % month.rows_after, load.err)
                self.assertEqual(record["states"], [WRITTEN])
                self.assert_next_reload_tells(link, database, month, record, went_in=True)

    def test_a_stop_once_the_connection_went_during_the_commit_says_so(self):
        month = Month(self, 3000, through_server=True)
        database, link, changes, load = self.committing(month, Link.FOREVER, "lost")
        # The record is written before the commit; its outcome waits for the history's turn.
        history = os.open(os.path.join(self.home, "Drovante", "MedicosHistorico.txt"), os.O_RDWR)
        self.addCleanup(os.close, history)
        fcntl.lockf(history, fcntl.LOCK_EX, 1, HISTORY_TURN_BYTE)
        link.cut()
        lost = (b"migrar-medicos: stopping: the connection was lost while the database kept the load, and its "
                b"record is being written to MedicosHistorico.txt; press Ctrl+C again to stop before it is.\n")
        # Once the program has seen the connection go, it waits for its turn at the history.
        waiting = ":%d " % os.fstat(history).st_ino
        def blocked():
            with open("/proc/locks") as locks:
                return any("->" in line and waiting in line for line in locks)
        load_case.wait_until(blocked, 60, "the program to wait for its turn at the history")
        load.process.send_signal(signal.SIGINT)
        time.sleep(0.5)
        fcntl.lockf(history, fcntl.LOCK_UN, 1, HISTORY_TURN_BYTE)
        self.assertNotIn(ASKING, load.err)
        self.assertEqual(load.wait(60), 3, load.err)
        self.assertIn(lost, load.err)
        self.assertIn(b"If they are, MEDICOS holds %d rows." % month.rows_after, load.err)
        self.assert_unconfirmed(link.connection(database.path), changes, month, [WRITTEN, UNKNOWN])

    def test_a_commit_cut_off_says_the_outcome_is_unknown_and_the_next_reload_tells_it(self):
        month = Month(self, 3000, through_server=True)
        for cut, went_in in (("before", False), ("after", True)):
            with self.subTest(cut=cut):
                database = month.copy()
                proxy = interrupted.CommitCuttingProxy(self.server.port, cut)
                self.addCleanup(proxy.close)
                changes = os.path.join(self.folder, "cut-%s-changes.txt" % cut)
                connection = "inet://127.0.0.1:%d/%s" % (proxy.port, database.path)
                result = subprocess.run(
                    self.load_command(connection, month.path, *month.options(), "--changes", changes),
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                    env=self.server.plain_client_environment(self.environment()))
                self.assertEqual(result.returncode, 3, result.stderr)
                self.assertIn(b"If they are, MEDICOS holds %d rows." % month.rows_after, result.stderr)
                self.assertEqual(database.fingerprint(), month.reloaded if went_in else month.as_it_was)
                first, _ = listed_changes(changes)
                self.assertIn(b"resultado desconhecido", first)
                record = self.assert_unconfirmed(connection, changes, month, [WRITTEN, UNKNOWN])
                # The next reload names the database as this one did: a link on the same port.
                proxy.close()
                link = Link(self.server.port, port=proxy.port)
                self.addCleanup(link.close)
                self.assert_next_reload_tells(link, database, month, record, went_in)

    # ------------------------------------------------------------------ other programs

    def beside_another_program(self, route):
        """A month, a copy of last month's table, and the environment in which the program and
        another program's isql session share it (embedded: the file, between processes)."""
        month = Month(self, 3000, route == "server")
        environment = (firebird.shared_embedded_environment(self.environment()) if route == "embedded"
                       else self.environment())
        return month, month.copy(), environment

    def another_program(self, database, environment):
        session = firebird.Session(database, environment)
        self.addCleanup(session.end)
        return session

    def reload_waiting(self, database, month, wait, environment):
        """A reload told to wait at most `wait` seconds for others; its result and its time."""
        started = time.monotonic()
        result = subprocess.run(self.load_command(database.connection(), month.path, *month.options(), "--wait",
                                                  str(wait)),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600, env=environment)
        return result, time.monotonic() - started

    def test_another_programs_uncommitted_appointments_never_hold_the_reload_beyond_its_wait(self):
        for route in ("embedded", "server"):
            with self.subTest(route=route):
                month, database, environment = self.beside_another_program(route)
                rows = database.clinic_rows()
                staying = {crm for crm, _ in load_case.register_doctors(month.register)}
                leaving = sorted(key for key, row in rows.items() if row[0] not in staying)
                # A receptionist books appointments with twenty doctors who are leaving, in
                # blocks of deletes of their own, and has not committed.
                booked = leaving[::max(1, len(leaving) // 20)][:20]
                session = self.another_program(database, environment)
                session.run("".join("INSERT INTO CONSULTAS VALUES (%d, %d);\n" % (n + 1, key)
                                    for n, key in enumerate(booked)))
                result, took = self.reload_waiting(database, month, 1, environment)
                self.assertLess(took, 1 + 15)  # neither a wait per doctor nor one beyond --wait
                if result.returncode == 0:
                    # The doctors have records (about to be): they stay.
                    self.assertEqual(told_counts(result.stderr)[3], len(booked), result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(b"another program is changing MEDICOS (waited 1 s)", result.stderr)
                session.end("ROLLBACK")
                if result.returncode == 0:
                    after = database.clinic_rows()
                    for key in booked:
                        self.assertEqual(after[key], rows[key])

    def test_a_table_another_program_is_changing_is_waited_for_as_long_as_told_and_a_stop_ends_the_wait(self):
        for route in ("embedded", "server"):
            with self.subTest(route=route):
                month, database, environment = self.beside_another_program(route)
                # A clinic's user adds a doctor by hand and has not committed.
                session = self.another_program(database, environment)
                session.run("INSERT INTO MEDICOS (CRM, NOME, ESPECIALIDADE) VALUES ('1-SP', 'Ana', 'Pediatria');")
                for wait in (1,) if route == "embedded" else (1, 3):
                    result, took = self.reload_waiting(database, month, wait, environment)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(b"another program is changing MEDICOS (waited %d s)" % wait, result.stderr)
                    self.assertIn(NOTHING_LOADED, result.stderr)
                    self.assertGreater(took, wait - 0.5)  # the time it says is the time it waited
                    self.assertLess(took, wait + 15)
                load = self.start(database.connection(), month.path, *month.options(), "--wait", "60",
                                  environment=environment)
                load_case.wait_until(lambda: interrupted.catches(load.pid, signal.SIGINT), 60,
                                     "the program to take the stops")
                time.sleep(1.5)
                status, took = load.stop(signal.SIGINT)
                self.assertEqual((status, bytes(load.err)), (-signal.SIGINT, interrupted.STOPPED))
                self.assertLess(took, interrupted.PROMPT_END)
                session.end("ROLLBACK")
                self.assertEqual(database.fingerprint(), month.as_it_was)

    # ------------------------------------------------------------------ a background job

    def test_a_background_job_with_sigint_ignored_is_neither_stopped_nor_crashed_by_it(self):
        months = {route: Month(self, 10000, route == "server") for route in ("embedded", "server")}
        # A script's background job ignores SIGINT; a job started with nohup, SIGHUP.
        for route, ignored in (("embedded", signal.SIGINT), ("server", signal.SIGINT), ("server", signal.SIGHUP)):
            with self.subTest(route=route, ignored=ignored.name):
                month = months[route]
                database = month.copy()
                load = self.start(database.connection(), None, *month.options(),
                                  preexec_fn=lambda: signal.signal(ignored, signal.SIG_IGN))
                half = month.register.index(b"\r\n", len(month.register) // 2) + 2
                load.feed(month.register[:half])
                # Connected, the table read, and reading the register.
                load_case.wait_until(lambda: load_case.reading_standard_input(load.pid), 60,
                                     "the program to take the register sent")
                self.assertEqual(signal_dispositions(load.pid, ignored), ("ignored", "not caught"))
                for _ in range(3):
                    load.process.send_signal(ignored)
                    time.sleep(0.1)
                load.feed(month.register[half:])
                load.end_of_register()
                for _ in range(5):
                    time.sleep(0.02)
                    if load.running():
                        load.process.send_signal(ignored)
                self.assertEqual(load.wait(120), 0, load.err)
                self.assertEqual(told_counts(load.err), month.counts)
                self.assertEqual(database.fingerprint(), month.reloaded)

    def load_through(self, link, database, path, *options, environment=None):
        return subprocess.run(self.load_command(link.connection(database.path), path, *options),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                              env=environment or self.environment())


if __name__ == "__main__":
    load_case.main()
