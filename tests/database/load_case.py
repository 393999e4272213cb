"""What the tests of migrar-medicos --database share: the program and the register
generator under test, one Firebird server of the test class's own, fresh databases
embedded or through it, registers, and runs of the program.
"""
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import firebird
from firebird import Database

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reference"))
import reference_migration  # noqa: E402

# Set from the command line by main().
CLI = GENERATOR = EXAMPLE = None

NOTHING_LOADED = b"Nothing was loaded: the table MEDICOS is as it was."


def read(path):
    with open(path, "rb") as f:
        return f.read()


def active_line(number, name):
    return b"%d\tx%s\tATIVO\tMG\r\n" % (number, name)


def lines_of(register):
    """A register's lines without their CR LF."""
    return register.split(b"\r\n")[:-1]


def register_lines(register):
    """The lines the program sees in a register: the plain reference's reading, or, for a
    register of plain CR LF lines (a quick look tells), those lines at once."""
    if b"\x1a" in register or register.count(b"\r") != register.count(b"\r\n") or \
            register.count(b"\n") != register.count(b"\r\n"):
        return reference_migration.register_lines(register)
    lines = register.split(b"\r\n")
    return lines[:-1] if lines[-1] == b"" else lines


_doctors_of = {}


def register_doctors(register):
    """The active doctors of a register as MEDICOS is to hold them, (CRM, NOME) in the
    register's order: the plain reference of the rules, not the program, says so."""
    digest = hashlib.sha256(register).digest()
    if digest not in _doctors_of:
        _doctors_of[digest] = _doctors_in(register)
    return _doctors_of[digest]


def _doctors_in(register):
    doctors = []
    for line in register_lines(register):
        crm, name, status = reference_migration.split_register_line(line)
        if status == b"ATIVO":
            doctors.append((crm.replace(b"\0", b""),
                            reference_migration.normalise_doctor_name(name).replace(b"\0", b"")))
    return doctors


class Council:
    """A council's register as it goes from month to month: its lines (without their line
    ends) in the register's order, each month made from the last as a council makes it.
    Doctors are named by their register numbers (every line of that number)."""

    SURNAMES = (b"TEIXEIRA", b"SAMPAIO", b"FALC\xc3O", b"AZEV\xcaDO", b"BRAND\xc3O", b"D'\xc1VILA")
    FIRST_NAMES = (b"JOS\xc9", b"ANA", b"LU\xcdZA", b"OT\xc1VIO", b"\xc2NGELA", b"C\xc9SAR", b"IN\xcaS")
    LEAVING = (b"FALECIDO", b"TRANSFERIDO", b"CANCELADO", b"INATIVO")

    def __init__(self, register, seed=1):
        self.lines = lines_of(register)
        self.random = random.Random(seed)
        self.next_number = 800000
        self.gone = {}  # the lines of doctors whose line left the register, for a return

    def register(self):
        return b"".join(line + b"\r\n" for line in self.lines)

    @staticmethod
    def is_active(line):
        fields = line.split(b"\t")
        return len(fields) > 2 and fields[2] == b"ATIVO"

    def active(self):
        """The register numbers of the active doctors, in the register's order, each once."""
        seen = {}
        for line in self.lines:
            if self.is_active(line):
                seen.setdefault(line.split(b"\t", 1)[0], None)
        return list(seen)

    def newcomer(self):
        self.next_number += 1
        return b"%d\t %s %s %s\tATIVO\tBELO HORIZONTE\tMG" % (
            self.next_number, self.random.choice(self.FIRST_NAMES), self.random.choice(self.SURNAMES),
            self.random.choice(self.SURNAMES))

    def month(self, renamed=(), left=(), newcomers=0, titled=(), returned=()):
        """Makes the next month, and gives its register: the names of `renamed` gain a surname,
        the doctors of `left` leave (half of them their line gone, the others their status no
        longer ATIVO), `titled` get a title the name rules drop, those of `returned` who left
        come back, and `newcomers` new doctors join at the end."""
        renamed, left, titled, returned = set(renamed), set(left), set(titled), list(returned)
        lines = []
        for line in self.lines:
            fields = line.split(b"\t")
            crm = fields[0]
            if crm in left and self.is_active(line):
                if self.random.random() < 0.5:
                    self.gone.setdefault(crm, []).append(line)
                    continue
                fields[2] = self.random.choice(self.LEAVING)
            elif crm in returned and not self.is_active(line):
                fields[2] = b"ATIVO"
            elif crm in renamed:
                fields[1] += b" " + self.random.choice(self.SURNAMES)
            elif crm in titled:
                fields[1] = fields[1][:1] + b"DR. " + fields[1][1:]
            lines.append(b"\t".join(fields))
        for crm in returned:
            lines += self.gone.pop(crm, [])
        lines += [self.newcomer() for _ in range(newcomers)]
        self.lines = lines
        return self.register()


def told_counts(stderr):
    """(added, renamed, removed, kept, unchanged) as a reload tells them, or None."""
    match = re.search(rb"(\d+) added, (\d+) renamed, (\d+) removed, (\d+) kept for their records, (\d+) unchanged",
                      stderr)
    return tuple(int(n) for n in match.groups()) if match else None


def listed_changes(path):
    """A --changes list: its first line, and its changes as tuples of their TAB-separated
    fields (sign, CRM, name and the old name of a rename). Every line ends in CR LF."""
    with open(path, "rb") as f:
        text = f.read()
    text.decode("cp1252")  # the list is Windows-1252 as the register is
    assert text.endswith(b"\r\n") and b"\n" not in text.replace(b"\r\n", b""), text[:200]
    lines = text.split(b"\r\n")[:-1]
    return lines[0], [tuple(line.split(b"\t")) for line in lines[1:]]


def load_records(history):
    """The loads' records of a history's text, oldest first: each its id, its fields by their
    labels, its changes (as listed_changes gives them) and its states, the one it was written
    with and then each outcome added later."""
    records, by_id, reading = [], {}, None
    for line in history.split("\r\n"):
        if reading is not None:
            if line == "=== Fim da carga %s ===" % reading["id"]:
                reading = None
            elif len(line) > 1 and line[1] == "\t":
                reading["changes"].append(tuple(field.encode("cp1252") for field in line.split("\t")))
            elif ": " in line:
                label, value = line.split(": ", 1)
                reading["fields"][label] = value
                if label == "Situa\u00e7\u00e3o":
                    reading["states"].append(value)
            continue
        settled = re.match(r"^=== Carga (.+): (.+) ===$", line)
        if settled and settled.group(1) in by_id:
            by_id[settled.group(1)]["states"].append(settled.group(2))
            continue
        started = re.match(r"^=== Carga (.+) ===$", line)
        if started:
            reading = {"id": started.group(1), "fields": {}, "changes": [], "states": []}
            records.append(reading)
            by_id[reading["id"]] = reading
    return records


def reading_standard_input(pid):
    """Whether the program's main thread waits in read() on its standard input: it has taken
    everything sent to it so far."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return False
    read_call = {"x86_64": "0", "aarch64": "63"}.get(os.uname().machine)
    return len(fields) > 1 and fields[0] == read_call and int(fields[1], 16) == 0


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited %s s in vain for %s" % (timeout, what))
        time.sleep(0.005)


class Started:
    """The program started, its output collected as it comes (a test can wait for a line on
    standard error while it runs), its register fed through a pipe when asked."""

    def __init__(self, command, environment, feeds=False, preexec_fn=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE if feeds else subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment,
                                        preexec_fn=preexec_fn)
        self.pid = self.process.pid
        self.out, self.err = bytearray(), bytearray()
        self.readers = [threading.Thread(target=self._collect, args=(stream, into), daemon=True)
                        for stream, into in ((self.process.stdout, self.out), (self.process.stderr, self.err))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _collect(stream, into):
        for chunk in iter(lambda: stream.read1(65536), b""):
            into += chunk

    def feed(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def end_of_register(self):
        self.process.stdin.close()

    def running(self):
        return self.process.poll() is None

    def wait_for_said(self, text, timeout):
        """Waits until standard error holds `text`; False if the program ended or the time went."""
        deadline = time.monotonic() + timeout
        while text not in self.err:
            if time.monotonic() > deadline or not any(reader.is_alive() for reader in self.readers):
                return text in self.err
            time.sleep(0.005)
        return True

    def wait(self, timeout):
        """The exit status once the program has ended and said everything; None if it goes on."""
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        for reader in self.readers:
            reader.join(timeout=30)
        return self.process.returncode

    def stop(self, stop, timeout=60):
        """Sends `stop`; the exit status and how long the program took to end after it."""
        self.process.send_signal(stop)
        sent = time.monotonic()
        status = self.wait(timeout)
        return status, time.monotonic() - sent

    def close(self):
        """Ends the program if it still runs, and lets its pipes go."""
        if self.running():
            self.process.kill()
        self.wait(60)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream:
                try:
                    stream.close()
                except OSError:
                    pass


class LoadTestCase(unittest.TestCase):
    server = None

    @classmethod
    def setUpClass(cls):
        cls.server = firebird.Server().start()

    @classmethod
    def tearDownClass(cls):
        cls.server.remove()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="migrar-direct-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.databases = 0
        # The program records every load in ~/Drovante/MedicosHistorico.txt: each test
        # has a home of its own.
        self.home = os.path.join(self.folder, "home")
        os.makedirs(os.path.join(self.home, "Drovante"))

    def history_records(self):
        """The records of the loads' history (load_records)."""
        return load_records(self.history())

    def records_of(self, connection):
        """The history's records of the loads into the database named `connection`."""
        return [record for record in self.history_records() if record["fields"].get("Banco de dados") == connection]

    def start(self, connection, register, *options, environment=None, quiet=True, preexec_fn=None):
        """The program's load started: `register` a path, or None to feed it through a pipe."""
        command = [CLI] + (["-q"] if quiet else []) + ["--database", connection] + list(options) + [register or "-"]
        started = Started(command, environment or self.environment(), feeds=register is None, preexec_fn=preexec_fn)
        self.addCleanup(started.close)
        return started

    def stop_midway(self, last_month, register, moment, stop, *options):
        """Stops a reload of `register` into a copy of the database `last_month` with `stop`,
        while it reads the register (half of it sent) or once the register's end has come
        (while it reconciles): the copy, the exit status, how long the program took to end
        and what it said. A reload that had reached its commit by then (its record in the
        history is written just before), or ended, is tried again, sooner, on a fresh copy."""
        recorded = self.history_size()
        half = register.index(b"\r\n", len(register) // 2) + 2
        for delay in (0.2, 0.1, 0.05, 0.02, 0.0):
            self.databases += 1
            database = last_month.copy("copy-%d-%s" % (self.databases, os.path.basename(last_month.path)))
            load = self.start(database.connection(), None, "--replace", *options)
            load.feed(register[:half] if moment == "while reading" else register[:-1])
            wait_until(lambda: reading_standard_input(load.pid) or not load.running(), 120,
                       "the program to take the register sent")
            self.assertTrue(load.running(), load.err)
            if moment != "while reading":
                load.feed(register[-1:])
                load.end_of_register()
                time.sleep(delay)
            if load.running() and self.history_size() == recorded:
                status, took = load.stop(stop)
                if self.history_size() == recorded:
                    return database, status, took, bytes(load.err)
            load.wait(600)
            recorded = self.history_size()
        self.fail("every stop came once the reload was committing or done")

    def history_size(self):
        """The size of the loads' history: it grows with every record and outcome written."""
        path = os.path.join(self.home, "Drovante", "MedicosHistorico.txt")
        return os.path.getsize(path) if os.path.exists(path) else 0

    def history(self):
        """The loads' history the program keeps, as text."""
        path = os.path.join(self.home, "Drovante", "MedicosHistorico.txt")
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode("cp1252")

    def database(self, through_server=False, **options):
        """A fresh database, embedded or on the test's server."""
        self.databases += 1
        name = "%s-%d.fdb" % (self.id().rsplit(".", 1)[-1], self.databases)
        if through_server:
            return Database(self.server.data_folder(), name=name, server=self.server, **options)
        return Database(self.folder, name=name, **options)

    def register(self, content, name="MEDICOS.TXT"):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def environment(self, **extra):
        environment = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=self.server.password, HOME=self.home)
        environment.update(extra)
        return environment

    def load_command(self, connection, register, *options):
        return [CLI, "-q", "--database", connection] + list(options) + [register]

    def load(self, database, register, *options, environment=None):
        """Runs the program's direct load into `database`."""
        return subprocess.run(self.load_command(database.connection(), register, *options),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                              env=environment or self.environment())

    def script_for(self, register, *options):
        script = os.path.join(self.folder, "script-%d.sql" % self.databases)
        result = subprocess.run([CLI, "-q", "-o", script] + list(options) + [register],
                                stderr=subprocess.PIPE, check=True)
        self.assertEqual(result.stderr, b"")
        return script

    def generated(self, lines, seed, hostile=0.0):
        return subprocess.run([GENERATOR, "--lines", str(lines), "--seed", str(seed), "--hostile", str(hostile)],
                              stdout=subprocess.PIPE, check=True).stdout

    def assert_nothing_loaded(self, result, database, rows_before=()):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(NOTHING_LOADED, result.stderr)
        self.assertEqual(database.rows(), list(rows_before))


def main():
    """Runs the module's tests: MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER [unittest options]."""
    global CLI, GENERATOR, EXAMPLE
    if firebird.ISQL is None or not os.path.exists(firebird.SERVER):
        sys.exit("Firebird's tools and server are not installed: run ./dev setup")
    CLI, GENERATOR, EXAMPLE = sys.argv[1:4]
    unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + sys.argv[4:])
