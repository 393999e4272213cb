"""migrar-medicos --database against real Firebird databases: embedded, and through a
Firebird server that the test starts on 127.0.0.1 and stops.

The table after a direct load must equal, row for row and byte for byte, the table after
isql runs the tool's script; where the script fails, the direct load fails too and loads
nothing. Every failure leaves the table as it was.

Usage: direct_load_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import firebird
from firebird import Database

CLI = GENERATOR = EXAMPLE = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def active_line(number, name):
    return b"%d\tx%s\tATIVO\tMG\r\n" % (number, name)


class DirectLoadTest(unittest.TestCase):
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

    # ------------------------------------------------------------------ helpers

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
        environment = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=self.server.password)
        environment.update(extra)
        return environment

    def load(self, database, register, *options, environment=None):
        """Runs the program's direct load into `database`."""
        command = [CLI, "-q", "--database", database.connection()] + list(options) + [register]
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                              env=environment or self.environment())

    def script_for(self, register, *options):
        script = os.path.join(self.folder, "script-%d.sql" % self.databases)
        result = subprocess.run([CLI, "-q", "-o", script] + list(options) + [register],
                                stderr=subprocess.PIPE, check=True)
        self.assertEqual(result.stderr, b"")
        return script

    def generated(self, lines, seed, hostile):
        return subprocess.run([GENERATOR, "--lines", str(lines), "--seed", str(seed), "--hostile", str(hostile)],
                              stdout=subprocess.PIPE, check=True).stdout

    def assert_nothing_loaded(self, result, database, rows_before=()):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"Nothing was loaded: the table MEDICOS is as it was.", result.stderr)
        self.assertEqual(database.rows(), list(rows_before))

    # ------------------------------------------------------------------ the same table as the script's

    def test_the_table_equals_the_scripts_or_both_fail(self):
        registers = {
            "example": EXAMPLE,
            "generated": self.register(self.generated(3000, 5, 0.0), "generated.txt"),
            "hostile": self.register(self.generated(3000, 9, 0.08), "hostile.txt"),
        }
        for charset in ("WIN1252", "UTF8"):
            for through_server in (False, True):
                for name, register in registers.items():
                    with self.subTest(charset=charset, server=through_server, register=name):
                        by_script = self.database(through_server, charset=charset)
                        script_result = by_script.run_script(self.script_for(register), check=False)
                        script_loaded = script_result.returncode == 0 and not script_result.stderr.strip()
                        direct = self.database(through_server, charset=charset)
                        result = self.load(direct, register)
                        if script_loaded:
                            self.assertEqual(result.returncode, 0, result.stderr)
                            self.assertEqual(direct.rows(), by_script.rows())
                            self.assertGreater(direct.count(), 0)
                        else:
                            self.assert_nothing_loaded(result, direct)
        # Where the script stops (a name longer than the table's column), the direct load
        # stops too, and loads nothing.
        for through_server in (False, True):
            with self.subTest(server=through_server, table="NOME VARCHAR(12)"):
                by_script = self.database(through_server, name_length=12)
                script_result = by_script.run_script(self.script_for(EXAMPLE), check=False)
                self.assertIn(b"string right truncation", script_result.stderr)
                direct = self.database(through_server, name_length=12)
                self.assert_nothing_loaded(self.load(direct, EXAMPLE), direct)

    # ------------------------------------------------------------------ all or nothing

    def test_a_value_too_long_names_its_line_and_crm_and_loads_nothing(self):
        lines = [active_line(1000 + n, b"ANA LIMA") for n in range(150)]
        lines.append(b"7'7\txINATIVO MUITO LONGO DEMAIS\tINATIVO\tMG\r\n")
        lines.append(b"8'8\txMARIA DE LOURDES PEREIRA\tATIVO\tMG\r\n")  # line 152
        lines += [active_line(2000 + n, b"BIA") for n in range(30)]
        register = self.register(b"".join(lines))
        database = self.database(name_length=10, extra_sql="INSERT INTO MEDICOS VALUES ('OLD', 'Old Row', 'X');\n")
        result = self.load(database, register)
        self.assert_nothing_loaded(result, database, [(b"OLD", b"Old Row", b"X")])
        self.assertIn(b"the database refused the doctor on line 152 of the register (CRM 8'8):", result.stderr)
        self.assertIn(b"string right truncation", result.stderr)

    def test_a_missing_table_is_met_before_the_register_is_read(self):
        database = self.database(extra_sql="DROP TABLE MEDICOS;\n")
        result = self.load(database, os.path.join(self.folder, "no-such-register.txt"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"the database cannot take the doctors", result.stderr)
        self.assertIn(b"MEDICOS not defined", result.stderr)
        self.assertIn(b"MEDICOS", result.stderr)

    def test_a_wrong_password_is_refused_in_firebirds_words(self):
        database = self.database(through_server=True)
        result = self.load(database, EXAMPLE, environment=self.environment(ISC_PASSWORD="wrong"))
        self.assert_nothing_loaded(result, database)
        self.assertIn(b"cannot connect to the database", result.stderr)
        self.assertIn(b"password", result.stderr)

    def start_feeding(self, database, doctors, *options):
        """A load whose register comes through a pipe: `doctors` lines are sent and the
        pipe is held open, as a register still being read."""
        process = subprocess.Popen([CLI, "-q", "--database", database.connection()] + list(options) + ["-"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=self.environment())
        process.stdin.write(b"".join(active_line(n, b"JOSE DA SILVA") for n in range(doctors)))
        process.stdin.flush()
        time.sleep(1.5)  # the blocks of these doctors are in the database by now, uncommitted
        return process

    def test_a_killed_or_interrupted_program_loads_nothing(self):
        for stop, exit_status in ((signal.SIGKILL, -signal.SIGKILL), (signal.SIGINT, -signal.SIGINT),
                                  (signal.SIGTERM, -signal.SIGTERM)):
            for through_server in (False, True):
                with self.subTest(signal=stop, server=through_server):
                    database = self.database(through_server)
                    process = self.start_feeding(database, 1000)
                    process.send_signal(stop)
                    process.stdin.close()
                    process.wait(timeout=60)
                    process.stdout.close()
                    process.stderr.close()
                    self.assertEqual(process.returncode, exit_status)
                    self.assertEqual(database.count(), 0)

    def test_a_server_stopped_midway_loads_nothing(self):
        database = self.database(through_server=True)
        process = self.start_feeding(database, 1000)
        self.server.stop()
        process.stdin.write(b"".join(active_line(n, b"ANA") for n in range(500)))
        _, err = process.communicate(timeout=60)
        self.server.start()
        self.assertEqual(process.returncode, 1, err)
        self.assertIn(b"Nothing was loaded", err)
        self.assertEqual(database.count(), 0)

    # ------------------------------------------------------------------ monthly reload

    def test_replace_leaves_exactly_this_registers_doctors(self):
        this_month = self.register(self.generated(2000, 21, 0.0), "this-month.txt")
        for through_server in (False, True):
            with self.subTest(server=through_server):
                database = self.database(through_server)
                self.assertEqual(self.load(database, self.register(self.generated(1500, 20, 0.0), "last.txt")).returncode, 0)
                database.run_sql("INSERT INTO MEDICOS VALUES ('999', 'Added By Hand', 'Medicina');\nCOMMIT;\n")
                result = self.load(database, this_month, "--replace")
                self.assertEqual(result.returncode, 0, result.stderr)
                fresh = self.database(through_server)
                self.assertEqual(self.load(fresh, this_month).returncode, 0)
                self.assertEqual(database.rows(), fresh.rows())

    def test_replace_stopped_by_a_referenced_row_changes_nothing(self):
        database = self.database(extra_sql=(
            "ALTER TABLE MEDICOS ADD CONSTRAINT MEDICOS_CRM UNIQUE (CRM);\n"
            "CREATE TABLE CONSULTAS (CRM VARCHAR(200) REFERENCES MEDICOS (CRM));\n"
            "COMMIT;\n"
            "INSERT INTO MEDICOS VALUES ('OLD', 'Old Row', 'Medicina');\n"
            "INSERT INTO CONSULTAS VALUES ('OLD');\n"))
        result = self.load(database, EXAMPLE, "--replace")
        self.assert_nothing_loaded(result, database, [(b"OLD", b"Old Row", b"Medicina")])
        self.assertIn(b"the rows already in MEDICOS cannot be deleted", result.stderr)
        self.assertIn(b"FOREIGN KEY", result.stderr)

    def test_replace_without_a_database_starts_the_script_with_a_delete(self):
        plain = read(self.script_for(EXAMPLE))
        replacing = read(self.script_for(EXAMPLE, "--replace"))
        self.assertEqual(replacing, b"Delete from MEDICOS;\r\n" + plain)

    # ------------------------------------------------------------------ no SQL from the register

    def test_a_crafted_register_loads_as_data_and_touches_nothing_else(self):
        every_byte = bytes(b for b in range(1, 256) if b not in (9, 10, 13, 26))
        crafted = b"".join([
            b"1'); DROP TABLE OUTRA; --\txANA\tATIVO\tMG\r\n",
            b"2\txSET TERM ^ ; EXECUTE BLOCK AS BEGIN DELETE FROM OUTRA; END ^\tATIVO\tMG\r\n",
            b"3 /* comment\txBIA */ LIMA -- rest\tATIVO\tMG\r\n",
            b"4''''\tx' OR 1=1; COMMIT; DELETE FROM MEDICOS; --\tATIVO\tMG\r\n",
            every_byte[:120] + b"\tx" + every_byte[120:] + b"\tATIVO\tMG\r\n",
            b":C0\tx?, ?); DROP TABLE MEDICOS; --\tATIVO\tMG\r\n",
        ])
        register = self.register(crafted)
        other = "CREATE TABLE OUTRA (X VARCHAR(10));\nCOMMIT;\nINSERT INTO OUTRA VALUES ('kept');\n"
        by_script = self.database(extra_sql=other)
        by_script.run_script(self.script_for(register))
        direct = self.database(extra_sql=other)
        result = self.load(direct, register)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(direct.rows(), by_script.rows())
        self.assertEqual(direct.count(), 6)
        self.assertEqual(direct.run_sql("SET LIST ON;\nSELECT X FROM OUTRA;\n").split(), [b"X", b"kept"])

    # ------------------------------------------------------------------ around the load

    def test_without_a_client_library_nothing_is_written(self):
        database = self.database()
        script = os.path.join(self.folder, "MedicosAtivos.sql")
        result = self.load(database, EXAMPLE, "-o", script,
                           environment=self.environment(MIGRAR_FBCLIENT=os.path.join(self.folder, "libfbclient.so")))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"Firebird's client library was not found", result.stderr)
        self.assertFalse(os.path.exists(script))
        self.assertEqual(database.count(), 0)

    def test_script_and_load_together(self):
        database = self.database(through_server=True)
        script = os.path.join(self.folder, "MedicosAtivos.sql")
        result = subprocess.run([CLI, "-o", script, "--database", database.connection(), EXAMPLE],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(script), read(self.script_for(EXAMPLE)))
        self.assertEqual(database.count(), result.stdout.count(b"\n"))
        self.assertIn(b"Foi criado o arquivo", result.stderr)
        self.assertIn("Foram carregados 23 médicos na tabela MEDICOS de".encode(), result.stderr)

    def test_the_password_from_a_file_or_asked_on_the_terminal(self):
        database = self.database(through_server=True)
        password_file = os.path.join(self.folder, "password")
        with open(password_file, "w") as f:
            f.write(self.server.password + "\n")
        without = dict(self.environment())
        del without["ISC_PASSWORD"]
        result = self.load(database, EXAMPLE, "--password-file", password_file, environment=without)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(database.count(), 23)

        asked = self.database(through_server=True)
        pid, terminal = pty.fork()
        if pid == 0:
            os.execve(CLI, [CLI, "-q", "--database", asked.connection(), "--user", "SYSDBA", EXAMPLE], without)
        seen = b""
        while b"Password for SYSDBA: " not in seen:
            seen += os.read(terminal, 1024)
        os.write(terminal, self.server.password.encode() + b"\n")
        rest = b""
        try:
            while True:
                chunk = os.read(terminal, 1024)
                if not chunk:
                    break
                rest += chunk
        except OSError:
            pass
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, rest)
        self.assertNotIn(self.server.password.encode(), seen + rest)
        self.assertEqual(asked.count(), 23)

    def test_a_password_on_the_command_line_is_refused(self):
        result = subprocess.run([CLI, "--database", "x.fdb", "--password=secret", EXAMPLE], stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 2)
        self.assertNotIn(b"secret", result.stderr)


if __name__ == "__main__":
    if firebird.ISQL is None or not os.path.exists(firebird.SERVER):
        sys.exit("Firebird's tools and server are not installed: run ./dev setup")
    CLI, GENERATOR, EXAMPLE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
