"""Firebird databases for the tests: fresh ones with the embedded engine, and a server of
the test's own.

A server started here listens on 127.0.0.1 only, on a free port, with its own folder,
configuration, lock files and security database (with a SYSDBA password of its own),
and is stopped and removed by stop(): nothing is left running.

Importing this module gives every embedded connection of the test (isql's and the
program's, which inherit the environment) a lock folder of its own (FIREBIRD_LOCK):
no other Firebird user of the machine can block the tests, and the tests cannot block
them, whatever a test leaves behind. It also sets the locale the tests read the
program's texts in: its source texts (English) in UTF-8, whatever the user's locale.
"""
import atexit
import ctypes
import glob
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import time

ISQL = shutil.which("isql-fb") or shutil.which("isql")
SERVER = "/usr/sbin/firebird"


def use_own_lock_folder():
    folder = tempfile.mkdtemp(prefix="migrar-fblock-")
    os.environ["FIREBIRD_LOCK"] = folder
    atexit.register(shutil.rmtree, folder, True)


use_own_lock_folder()


def use_source_texts_locale():
    # LANGUAGE chooses the texts' language even under C.UTF-8.
    os.environ["LC_ALL"] = "C.UTF-8"
    os.environ.pop("LANGUAGE", None)


use_source_texts_locale()


def firebird_root():
    """The folder of the system's Firebird 3 files (plugins, intl, messages)."""
    found = sorted(glob.glob("/usr/lib/*/firebird/3.0"))
    return found[0] if found else None


# MEDICOS as the load script creates it.
PLAIN_TABLE = "CREATE TABLE MEDICOS (CRM VARCHAR(200), NOME VARCHAR(%d), ESPECIALIDADE VARCHAR(60));\n"

# MEDICOS as a clinic's database has it: a key of its own, filled by a generator and a
# trigger, which the clinic's appointments refer to.
CLINIC_TABLES = (
    "CREATE TABLE MEDICOS (ID INTEGER NOT NULL PRIMARY KEY, CRM VARCHAR(200), NOME VARCHAR(200),\n"
    "                      ESPECIALIDADE VARCHAR(60));\n"
    "CREATE GENERATOR GEN_MEDICOS_ID;\n"
    "SET TERM ^ ;\n"
    "CREATE TRIGGER MEDICOS_BI FOR MEDICOS ACTIVE BEFORE INSERT POSITION 0 AS\n"
    "BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_MEDICOS_ID, 1); END^\n"
    "SET TERM ; ^\n"
    "CREATE TABLE CONSULTAS (ID INTEGER NOT NULL PRIMARY KEY, MEDICO_ID INTEGER NOT NULL,\n"
    "                        CONSTRAINT FK_CONSULTAS_MEDICO FOREIGN KEY (MEDICO_ID) REFERENCES MEDICOS (ID));\n")


class Database:
    """One fresh database with a MEDICOS table, reached embedded or through `server`."""

    def __init__(self, folder, name="drovante.fdb", charset="WIN1252", name_length=200, server=None,
                 extra_sql="", clinic=False):
        self.path = os.path.join(folder, name)
        self.folder = folder
        self.server = server
        self.charset = charset
        self.run_sql(
            "CREATE DATABASE '%s' %s DEFAULT CHARACTER SET %s;\n%s%s"
            "COMMIT;\n" % (self.connection(), self.credentials_sql(), charset,
                           CLINIC_TABLES if clinic else PLAIN_TABLE % name_length, extra_sql),
            connect=False)

    @classmethod
    def existing(cls, folder, name, server=None):
        """A database file already there, such as a copy of another."""
        database = cls.__new__(cls)
        database.path = os.path.join(folder, name)
        database.folder = folder
        database.server = server
        database.charset = None
        return database

    def connection(self):
        """The connection string the tools take."""
        return self.server.connection(self.path) if self.server else self.path

    def credentials_sql(self):
        if self.server:
            return "USER 'SYSDBA' PASSWORD '%s'" % self.server.password
        return "USER 'SYSDBA'"

    def credentials(self):
        """isql's options for the user and password."""
        return ["-user", "SYSDBA"] + (["-password", self.server.password] if self.server else [])

    def run_sql(self, sql, connect=True, check=True):
        script = os.path.join(self.folder, "statements.sql")
        with open(script, "wb") as f:
            f.write(sql.encode("cp1252") if isinstance(sql, str) else sql)
        return self.run_script(script, connect, check)

    def run_script(self, script, connect=True, check=True):
        """Runs a script with isql as the clinic's database tool would, stopping at the first
        error. With check, a failure fails the test; else the result is returned."""
        command = [ISQL, "-q", "-bail", "-ch", "WIN1252"] + (self.credentials() if connect else []) + ["-i", script]
        if connect:
            command.append(self.connection())
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        failed = result.returncode != 0 or result.stderr.strip()
        if check and failed:
            raise AssertionError("isql failed (%d): %r" % (result.returncode, result.stderr[-2000:]))
        return result if not check else result.stdout

    def rows(self, table="MEDICOS"):
        """Every row as bytes in the database's own character set, in the table's order."""
        out = self.run_sql(
            "SET LIST ON;\n"
            "SELECT CAST(CRM AS VARCHAR(800) CHARACTER SET OCTETS) AS C,\n"
            "       CAST(NOME AS VARCHAR(800) CHARACTER SET OCTETS) AS N,\n"
            "       CAST(ESPECIALIDADE AS VARCHAR(240) CHARACTER SET OCTETS) AS E\n"
            "FROM %s;\n" % table)
        rows, current = [], {}
        for line in out.decode("ascii").splitlines():
            match = re.match(r"^([CNE])\s+([0-9A-F]*|<null>)\s*$", line)
            if not match:
                continue
            current[match.group(1)] = bytes.fromhex(match.group(2)) if match.group(2) != "<null>" else None
            if match.group(1) == "E":
                rows.append((current["C"], current["N"], current["E"]))
                current = {}
        return rows

    def keyed_rows(self):
        """{(CRM, NOME): [ID, ...]} of a clinic's MEDICOS, values as bytes in WIN1252."""
        out = self.run_sql(
            "SET LIST ON;\n"
            "SELECT ID AS I, CAST(CAST(CRM AS VARCHAR(200) CHARACTER SET WIN1252) AS VARCHAR(200) CHARACTER SET OCTETS) AS C,\n"
            "       CAST(CAST(NOME AS VARCHAR(200) CHARACTER SET WIN1252) AS VARCHAR(200) CHARACTER SET OCTETS) AS N\n"
            "FROM MEDICOS;\n")
        rows, current = {}, {}
        for line in out.decode("ascii").splitlines():
            match = re.match(r"^([ICN])\s+([0-9A-F]*|<null>)\s*$", line)
            if not match:
                continue
            current[match.group(1)] = match.group(2)
            if match.group(1) == "N":
                key = (bytes.fromhex(current["C"]), bytes.fromhex(current["N"]))
                rows.setdefault(key, []).append(int(current["I"]))
                current = {}
        return rows

    def count(self, table="MEDICOS"):
        out = self.run_sql("SET LIST ON;\nSELECT COUNT(*) AS N FROM %s;\n" % table).decode("ascii")
        return int(re.search(r"N\s+(\d+)", out).group(1))

    def clinic_rows(self):
        """{ID: (CRM, NOME, ESPECIALIDADE)} of a clinic's MEDICOS, values as bytes in WIN1252."""
        out = self.run_sql(
            "SET LIST ON;\n"
            "SELECT ID AS I,\n"
            "       CAST(CAST(CRM AS VARCHAR(200) CHARACTER SET WIN1252) AS VARCHAR(200) CHARACTER SET OCTETS) AS C,\n"
            "       CAST(CAST(NOME AS VARCHAR(200) CHARACTER SET WIN1252) AS VARCHAR(200) CHARACTER SET OCTETS) AS N,\n"
            "       CAST(CAST(ESPECIALIDADE AS VARCHAR(60) CHARACTER SET WIN1252) AS VARCHAR(60) CHARACTER SET OCTETS)\n"
            "         AS E\n"
            "FROM MEDICOS;\n")
        rows, current = {}, {}
        # One pass over the whole output: a clinic's table may hold hundreds of thousands of rows.
        for column, value in re.findall(r"^([ICNE])[ \t]+([0-9A-F]*|<null>)[ \t]*$", out.decode("ascii"), re.M):
            current[column] = None if value == "<null>" else value
            if column == "E":
                rows[int(current["I"])] = tuple(None if current[c] is None else bytes.fromhex(current[c])
                                                for c in "CNE")
        return rows

    def fingerprint(self):
        """What a clinic's MEDICOS holds, in three exact numbers that any change of a row, its key
        or its values changes: the rows, the sum of their keys and the sum of their rows' hashes.
        Read in one statement, so that a large table is compared in a moment."""
        out = self.run_sql(
            "SET LIST ON;\n"
            "SELECT COUNT(*) AS R, COALESCE(SUM(ID), 0) AS K,\n"
            "       COALESCE(SUM(MOD(HASH(ID || '|' || COALESCE(CRM, '-') || '|' || COALESCE(NOME, '-') || '|' ||\n"
            "                             COALESCE(ESPECIALIDADE, '-')), 1000000007)), 0) AS H\n"
            "FROM MEDICOS;\n").decode("ascii")
        return tuple(int(re.search(r"^%s\s+(-?\d+)" % name, out, re.M).group(1)) for name in "RKH")

    def run_script_going_on(self, script):
        """Runs a script with isql as a database tool does without -bail: a statement that fails
        is reported, and the statements after it still run. The result, stderr included."""
        command = [ISQL, "-q", "-ch", "WIN1252"] + self.credentials() + ["-i", script, self.connection()]
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)

    def copy(self, name):
        """A copy of the database's file beside it, reached the same way (nothing may be attached)."""
        shutil.copyfile(self.path, os.path.join(self.folder, name))
        copied = Database.existing(self.folder, name, self.server)
        copied.charset = self.charset
        return copied


def stop_with_parent():
    """Run in the server's process before it starts: the server ends if the test dies."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """A Firebird server of the test's own on 127.0.0.1."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="migrar-fbserver-")
        self.port = free_port()
        self.password = secrets.token_hex(8)
        self.process = None
        self.environment = dict(os.environ, FIREBIRD=self.folder, FIREBIRD_LOCK=os.path.join(self.folder, "lock"))
        self._lay_out_folder()
        self._set_password()

    def _lay_out_folder(self):
        system = firebird_root()
        os.mkdir(os.path.join(self.folder, "lock"))
        os.mkdir(os.path.join(self.folder, "intl"))
        os.mkdir(os.path.join(self.folder, "data"))
        for name in ("plugins", "plugins.conf", "firebird.msg", "lib", "UDF"):
            os.symlink(os.path.realpath(os.path.join(system, name)), os.path.join(self.folder, name))
        # The character sets' module is loaded only from a real file under the root.
        for name in ("libfbintl.so", "fbintl.conf"):
            shutil.copy(os.path.realpath(os.path.join(system, "intl", name)), os.path.join(self.folder, "intl"))
        shutil.copy(glob.glob("/var/lib/firebird/3.0/system/security3.fdb")[0], self.security_database())
        with open(os.path.join(self.folder, "firebird.conf"), "w") as conf:
            conf.write("RemoteBindAddress = 127.0.0.1\n"
                       "RemoteServicePort = %d\n"
                       "SecurityDatabase = %s\n"
                       "ServerMode = Super\n"
                       # Clients that ask for plain traffic get it: a test can then see
                       # the protocol's operations go by (a commit, say).
                       "WireCrypt = Enabled\n"
                       "UdfAccess = None\n" % (self.port, self.security_database()))
        with open(os.path.join(self.folder, "databases.conf"), "w") as conf:
            conf.write("security.db = %s\n" % self.security_database())

    def plain_client_environment(self, environment):
        """`environment` for a client that asks this server for plain, unencrypted traffic."""
        folder = os.path.join(self.folder, "plain-client")
        if not os.path.isdir(folder):
            os.mkdir(folder)
            system = firebird_root()
            for name in ("plugins", "firebird.msg", "lib", "intl"):
                os.symlink(os.path.realpath(os.path.join(system, name)), os.path.join(folder, name))
            with open(os.path.join(folder, "firebird.conf"), "w") as conf:
                conf.write("WireCrypt = Disabled\n")
        return dict(environment, FIREBIRD=folder)

    def security_database(self):
        return os.path.join(self.folder, "security3.fdb")

    def _set_password(self):
        sql = "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" % self.password
        subprocess.run([ISQL, "-q", "-user", "SYSDBA", self.security_database()], input=sql.encode(),
                       env=self.environment, check=True, stdout=subprocess.DEVNULL, timeout=60)

    def data_folder(self):
        return os.path.join(self.folder, "data")

    def connection(self, path):
        return "inet://127.0.0.1:%d/%s" % (self.port, path)

    def start(self):
        self.process = subprocess.Popen([SERVER], env=self.environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=stop_with_parent)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
                if probe.connect_ex(("127.0.0.1", self.port)) == 0:
                    return self
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.stop()
        raise AssertionError("the test's Firebird server did not start")

    def stop(self):
        """Stops the server and every process it started."""
        if self.process is None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        except ProcessLookupError:
            pass
        self.process = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, True)


class Session:
    """Another program's isql session on a database, its transaction held open between the
    statements it is given (a clinic's receptionist booking an appointment, say)."""

    def __init__(self, database, environment=None):
        self.process = subprocess.Popen(
            [ISQL, "-q", "-ch", "WIN1252"] + database.credentials() + [database.connection()],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment)
        self.said = b""
        self.marks = 0

    def run(self, sql, timeout=60):
        """Runs `sql` in the session's transaction, without committing; what isql said."""
        self.marks += 1
        mark = b"session mark %d" % self.marks
        self.process.stdin.write(sql.encode("cp1252") + b"\nSELECT '" + mark + b"' FROM RDB$DATABASE;\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        while mark not in self.said:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("the isql session did not answer: %r" % self.said[-2000:])
            self.said += self.process.stdout.read1(65536)
        said, self.said = self.said.split(mark, 1)
        return said

    def end(self, ending="ROLLBACK"):
        """Ends the transaction (ROLLBACK or COMMIT) and the session."""
        if self.process.poll() is None:
            try:
                self.process.stdin.write(ending.encode() + b";\n")
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def shared_embedded_environment(environment):
    """`environment` for embedded connections that share a database file between processes
    (Firebird's SuperClassic engine: each process locks pages, not the whole file), so that
    another program's session can hold a transaction while the program loads: the embedded
    engine of the Super mode keeps a file to the one process that opened it."""
    global _shared_root
    if _shared_root is None:
        _shared_root = tempfile.mkdtemp(prefix="migrar-fbshared-")
        atexit.register(shutil.rmtree, _shared_root, True)
        system = firebird_root()
        for name in ("plugins", "plugins.conf", "firebird.msg", "lib"):
            os.symlink(os.path.realpath(os.path.join(system, name)), os.path.join(_shared_root, name))
        # The character sets' module is loaded only from a real file under the root.
        os.mkdir(os.path.join(_shared_root, "intl"))
        for name in ("libfbintl.so", "fbintl.conf"):
            shutil.copy(os.path.realpath(os.path.join(system, "intl", name)), os.path.join(_shared_root, "intl"))
        with open(os.path.join(_shared_root, "firebird.conf"), "w") as conf:
            conf.write("ServerMode = SuperClassic\n")
    return dict(environment, FIREBIRD=_shared_root)


_shared_root = None
