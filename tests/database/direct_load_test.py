"""migrar-medicos --database against real Firebird databases: embedded, and through a
Firebird server that the test starts on 127.0.0.1 and stops.

The table after a direct load must equal, row for row and byte for byte, the table after
isql runs the tool's script; where the script fails, the direct load fails too and loads
nothing. Every failure leaves the table as it was.

Usage: direct_load_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import os
import pty
import signal
import subprocess
import time

import load_case
from firebird import Database
from load_case import NOTHING_LOADED, LoadTestCase, active_line, read


class DirectLoadTest(LoadTestCase):
    # ------------------------------------------------------------------ the same table as the script's

    def test_the_table_equals_the_scripts_or_both_fail(self):
        registers = {
            "example": load_case.EXAMPLE,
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
                script_result = by_script.run_script(self.script_for(load_case.EXAMPLE), check=False)
                self.assertIn(b"string right truncation", script_result.stderr)
                direct = self.database(through_server, name_length=12)
                self.assert_nothing_loaded(self.load(direct, load_case.EXAMPLE), direct)

    # ------------------------------------------------------------------ all or nothing

    def test_a_value_too_long_names_its_line_and_crm_and_loads_nothing(self):
        lines = [active_line(1000 + n, b"ANA LIMA") for n in range(150)]
        lines.append(b"7'7\txINATIVO MUITO LONGO DEMAIS\tINATIVO\tMG\r\n")
        lines.append(b"8'8\txMARIA DE LOURDES PEREIRA\tATIVO\tMG\r\n")  # line 152
        lines += [active_line(2000 + n, b"BIA") for n in range(30)]
        register = self.register(b"".join(lines))
        database = self.database(name_length=10, extra_sql="INSERT INTO MEDICOS VALUES ('OLD', 'Old Row', 'X');\n")
        result = self.load(database, register, "--append")
        self.assert_nothing_loaded(result, database, [(b"OLD", b"Old Row", b"X")])
        # Refused before it is sent, naming the column, its size, the value's length and the doctor.
        self.assertIn(b"the column NOME of MEDICOS holds 10 characters, and the doctor on line 152 of the register "
                      b"(CRM 8'8) has 24", result.stderr)

    def test_a_missing_table_is_met_before_the_register_is_read(self):
        database = self.database(extra_sql="DROP TABLE MEDICOS;\n")
        result = subprocess.run([load_case.CLI, "--database", database.connection(), load_case.EXAMPLE],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")  # not one doctor was read
        self.assertIn(b"the database cannot take the doctors", result.stderr)
        self.assertIn(b"MEDICOS not defined", result.stderr)
        self.assertIn(b"MEDICOS", result.stderr)

    def test_database_messages_say_what_to_do(self):
        """A column too narrow for every row's speciality, missing rights and a missing
        password, each told as what it is."""
        narrow = self.database(through_server=True, extra_sql=(
            "DROP TABLE MEDICOS;\n"
            "CREATE TABLE MEDICOS (CRM VARCHAR(200), NOME VARCHAR(200), ESPECIALIDADE VARCHAR(6));\n"))
        result = self.load(narrow, load_case.EXAMPLE)
        self.assert_nothing_loaded(result, narrow)
        self.assertIn(b"the column ESPECIALIDADE of MEDICOS holds 6 characters, and the speciality every row gets, "
                      b"Medicina, has 8: widen the column", result.stderr)
        self.assertNotIn(b"doctor on line", result.stderr)

        database = self.database(through_server=True)
        database.run_sql("CREATE OR ALTER USER LEITOR PASSWORD 'leitor' USING PLUGIN Srp;\n"
                         "GRANT SELECT ON MEDICOS TO LEITOR;\nCOMMIT;\n")
        result = self.load(database, load_case.EXAMPLE,
                           environment=self.environment(ISC_USER="LEITOR", ISC_PASSWORD="leitor"))
        self.assert_nothing_loaded(result, database)
        self.assertIn(b"the user LEITOR lacks rights on MEDICOS that a load needs", result.stderr)

        without = self.environment()
        del without["ISC_PASSWORD"]
        result = self.load(database, load_case.EXAMPLE, environment=without)
        self.assert_nothing_loaded(result, database)
        self.assertIn(b"no password was given", result.stderr)

    def test_a_library_that_is_not_firebirds_client_is_called_so(self):
        database = self.database()
        result = self.load(database, load_case.EXAMPLE, environment=self.environment(MIGRAR_FBCLIENT="libc.so.6"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"libc.so.6 is not Firebird's client library", result.stderr)

    def test_a_wrong_password_is_refused_in_firebirds_words(self):
        database = self.database(through_server=True)
        result = self.load(database, load_case.EXAMPLE, environment=self.environment(ISC_PASSWORD="wrong"))
        self.assert_nothing_loaded(result, database)
        self.assertIn(b"cannot connect to the database", result.stderr)
        self.assertIn(b"password", result.stderr)

    # ------------------------------------------------------------------ monthly reload

    def test_replace_leaves_exactly_this_registers_doctors(self):
        this_month = self.register(self.generated(2000, 21, 0.0), "this-month.txt")
        for through_server in (False, True):
            with self.subTest(server=through_server):
                database = self.database(through_server)
                self.assertEqual(self.load(database, self.register(self.generated(1500, 20, 0.0), "last.txt")).returncode, 0)
                database.run_sql("INSERT INTO MEDICOS VALUES ('999', 'Added By Hand', 'Medicina');\nCOMMIT;\n")
                # Another month's register altogether: most doctors leave, as the user allows.
                result = self.load(database, this_month, "--replace", "--max-removals", "100%")
                self.assertEqual(result.returncode, 0, result.stderr)
                fresh = self.database(through_server)
                self.assertEqual(self.load(fresh, this_month).returncode, 0)
                self.assertEqual(sorted(database.rows()), sorted(fresh.rows()))

    def test_a_row_that_left_but_is_referred_to_stays_and_the_reload_goes_on(self):
        database = self.database(extra_sql=(
            "ALTER TABLE MEDICOS ADD CONSTRAINT MEDICOS_CRM UNIQUE (CRM);\n"
            "CREATE TABLE CONSULTAS (CRM VARCHAR(200) REFERENCES MEDICOS (CRM));\n"
            "COMMIT;\n"
            "INSERT INTO MEDICOS VALUES ('OLD', 'Old Row', 'Medicina');\n"
            "INSERT INTO CONSULTAS VALUES ('OLD');\n"))
        result = self.load(database, load_case.EXAMPLE, "--replace")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"1 kept for their records", result.stderr)
        self.assertIn(b"CRM OLD  Old Row", result.stderr)
        self.assertEqual(database.count(), 24)

    def test_the_list_of_changes_is_none_of_the_files_the_load_reads(self):
        database = self.database()
        self.assertEqual(self.load(database, load_case.EXAMPLE).returncode, 0)
        password = self.password_file(b"anything\n")
        register = self.register(read(load_case.EXAMPLE), "register.txt")
        without = self.environment()
        del without["ISC_PASSWORD"]
        for changes, more in ((password, ["--password-file", password]), (register, [])):
            with self.subTest(changes=os.path.basename(changes)):
                with open(changes, "rb") as f:
                    before = f.read()
                result = subprocess.run(self.load_command(database.connection(), register, "--replace", "--changes",
                                                          changes, *more),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=without if more else self.environment())
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"I/O error 32. It is a file this run writes", result.stderr)
                with open(changes, "rb") as f:
                    self.assertEqual(f.read(), before)
                self.assertEqual(database.count(), 23)

    def test_replace_without_a_database_is_refused(self):
        result = subprocess.run([load_case.CLI, "-q", "-o", os.path.join(self.folder, "s.sql"), "--replace",
                                 load_case.EXAMPLE], stderr=subprocess.PIPE, env=self.environment())
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"a load needs a database: name it with --database", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "s.sql")))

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
        result = self.load(database, load_case.EXAMPLE, "-o", script,
                           environment=self.environment(MIGRAR_FBCLIENT=os.path.join(self.folder, "libfbclient.so")))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"Firebird's client library was not found", result.stderr)
        self.assertIn(b"sudo apt-get install libfbclient2", result.stderr)
        self.assertFalse(os.path.exists(script))
        self.assertEqual(database.count(), 0)

    def test_script_and_load_together(self):
        database = self.database(through_server=True)
        script = os.path.join(self.folder, "MedicosAtivos.sql")
        result = subprocess.run([load_case.CLI, "-o", script, "--database", database.connection(), load_case.EXAMPLE],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(script), read(self.script_for(load_case.EXAMPLE)))
        self.assertEqual(database.count(), result.stdout.count(b"\n"))
        self.assertIn(b"Foi criado o arquivo", result.stderr)
        self.assertIn(b"23 doctors were loaded into MEDICOS of", result.stderr)

    def test_the_password_from_a_file_or_asked_on_the_terminal(self):
        database = self.database(through_server=True)
        password_file = self.password_file(self.server.password.encode() + b"\n")
        without = dict(self.environment())
        del without["ISC_PASSWORD"]
        result = self.load(database, load_case.EXAMPLE, "--password-file", password_file, environment=without)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(database.count(), 23)

        asked = self.database(through_server=True)
        pid, terminal = pty.fork()
        if pid == 0:
            os.execve(load_case.CLI, [load_case.CLI, "-q", "--database", asked.connection(), "--user", "SYSDBA", load_case.EXAMPLE], without)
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

    def password_file(self, content, mode=0o600, size=None):
        path = os.path.join(self.folder, "password-%d" % self.databases)
        with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode), "wb") as f:
            f.write(content)
            if size:
                f.truncate(size)
        os.chmod(path, mode)
        return path

    def load_with_password_file(self, database, path):
        """The load with its password from `path` alone: exit status, what it said, and its
        peak memory in KiB."""
        without = self.environment()
        del without["ISC_PASSWORD"]
        process = subprocess.Popen(self.load_command(database.connection(), load_case.EXAMPLE, "--password-file", path),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=without)
        err = process.stderr.read()
        process.stderr.close()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        return process.returncode, err, usage.ru_maxrss

    def test_the_password_file_is_read_to_its_first_line_only(self):
        password = self.server.password.encode()
        database = self.database(through_server=True)
        _, _, small_peak = self.load_with_password_file(database, self.password_file(password + b"\n"))
        database.run_sql("DELETE FROM MEDICOS;\nCOMMIT;\n")
        # A password on the first line of a file of 200 MB: the rest is never read.
        status, err, big_peak = self.load_with_password_file(
            database, self.password_file(password + b"\r\n", size=200 * 1024 * 1024))
        self.assertEqual(status, 0, err)
        self.assertEqual(database.count(), 23)
        self.assertLess(big_peak - small_peak, 4096)
        # A first line longer than any password: refused, without reading on.
        status, err, _ = self.load_with_password_file(database, self.password_file(b"x" * 5000, size=200 * 1024 * 1024))
        self.assertEqual(status, 1)
        self.assertIn(b"is longer than a password (4096 bytes)", err)
        self.assertEqual(database.count(), 23)

    def test_a_password_file_others_may_read_is_warned_about_and_used(self):
        database = self.database(through_server=True)
        path = self.password_file(self.server.password.encode() + b"\n", mode=0o644)
        status, err, _ = self.load_with_password_file(database, path)
        self.assertEqual(status, 0, err)
        self.assertIn(b"warning: other users may read or change the password file", err)
        self.assertIn(b"chmod 600 " + path.encode(), err)
        self.assertEqual(database.count(), 23)

    def test_an_empty_password_file_is_an_empty_password(self):
        database = self.database(through_server=True)
        status, err, _ = self.load_with_password_file(database, self.password_file(b""))
        self.assertEqual(status, 1)
        self.assertNotIn(b"cannot be read", err)
        self.assertIn(b"the user SYSDBA and that password were not accepted", err)
        self.assertIn(NOTHING_LOADED, err)

    def test_a_database_path_with_accents_is_reached(self):
        for through_server in (False, True):
            for locale in ("C", "C.UTF-8"):
                with self.subTest(server=through_server, locale=locale):
                    plain = self.database(through_server)
                    accented = os.path.join(plain.folder, "M\u00e9dicos-%d-%s.fdb" % (self.databases, locale))
                    os.rename(plain.path, accented)
                    database = Database.existing(plain.folder, os.path.basename(accented),
                                                 server=self.server if through_server else None)
                    result = self.load(database, load_case.EXAMPLE, environment=self.environment(LC_ALL=locale))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn("M\u00e9dicos".encode(), subprocess.run(
                        [load_case.CLI, "--database", database.connection(), "--replace", load_case.EXAMPLE],
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.environment(LC_ALL=locale)).stderr)

    def test_a_password_on_the_command_line_is_refused(self):
        result = subprocess.run([load_case.CLI, "--database", "x.fdb", "--password=secret", load_case.EXAMPLE], stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 2)
        self.assertNotIn(b"secret", result.stderr)


if __name__ == "__main__":
    load_case.main()
