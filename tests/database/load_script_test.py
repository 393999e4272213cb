"""The load script run against a real Firebird database, as the clinic runs it.

Creates fresh WIN1252 databases with the embedded engine (no server), loads the
scripts that migrar-medicos writes through isql-fb with stop-on-first-error, and
reads the rows back as bytes.

Usage: load_script_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from firebird import ISQL, Database

CLI = GENERATOR = EXAMPLE = None

STATEMENT_START = b"Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ("


def sql_literals(statement):
    """The values of the string literals of one statement line, quotes undoubled."""
    assert statement.startswith(STATEMENT_START), statement
    rest = statement[len(STATEMENT_START):]
    values, i = [], 0
    while True:
        assert rest[i:i + 1] == b"'", rest
        i += 1
        value = bytearray()
        while True:
            if rest[i:i + 2] == b"''":
                value += b"'"
                i += 2
            elif rest[i:i + 1] == b"'":
                i += 1
                break
            else:
                value += rest[i:i + 1]
                i += 1
        values.append(bytes(value))
        if rest[i:i + 1] == b",":
            i += 1
            continue
        assert rest[i:] == b");", rest[i:]
        return tuple(values)


def script_rows(script):
    lines = script.split(b"\r\n")
    assert lines[-2:] == [b"Commit work;", b""], lines[-2:]
    return [sql_literals(line) for line in lines[:-2]]


class LoadScriptTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="migrar-db-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def migrate(self, register_bytes, name="MEDICOS.TXT"):
        register = os.path.join(self.folder, name)
        with open(register, "wb") as f:
            f.write(register_bytes)
        return self.migrate_file(register)

    def migrate_file(self, register):
        script = os.path.join(self.folder, "MedicosAtivos.sql")
        result = subprocess.run([CLI, "-o", script, register], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr)
        progress_lines = result.stdout.count(b"\n")
        with open(script, "rb") as f:
            return script, f.read(), progress_lines

    def load_and_check(self, script, script_bytes, progress_lines):
        database = Database(self.folder)
        database.run_script(script)
        rows = database.rows()
        self.assertEqual(len(rows), progress_lines)
        expected = [(crm, name, b"Medicina") for crm, name in (r[:2] for r in script_rows(script_bytes))]
        self.assertEqual(rows, expected)
        self.assertTrue(all(row[2] == b"Medicina" for row in rows))
        return rows

    def test_example_register_loads_every_active_doctor(self):
        rows = self.load_and_check(*self.migrate_file(EXAMPLE))
        self.assertIn((b"52'011", b"Pedro Henrique Alves", b"Medicina"), rows)
        self.assertIn((b"52001", b"Jose Carlos S. Santos", b"Medicina"), rows)

    def test_generated_register_with_awkward_values_loads_unchanged(self):
        register = subprocess.run([GENERATOR, "--lines", "5000", "--seed", "7", "--hostile", "0.04"],
                                  stdout=subprocess.PIPE, check=True).stdout
        rows = self.load_and_check(*self.migrate(register))
        self.assertGreater(len(rows), 1000)
        self.assertTrue(any(b"'" in crm for crm, _, _ in rows), "no register number with a quote")
        self.assertTrue(any(any(b > 127 for b in crm + name) for crm, name, _ in rows), "no byte above 127")
        self.assertTrue(any(any(b < 32 for b in crm + name) for crm, name, _ in rows), "no control byte")
        self.assertTrue(all(len(crm) <= 200 and len(name) <= 200 for crm, name, _ in rows))

    def test_control_and_undefined_bytes_load_unchanged(self):
        crm = bytes([0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x01, 0x1F, 0x7F])
        rows = self.load_and_check(*self.migrate(crm + b"\t JOS\xc9 \x81\x9dA\tATIVO\tMG\r\n"))
        self.assertEqual(rows, [(crm, b"Jose \x81\x9da", b"Medicina")])

    def test_crafted_register_cannot_touch_other_rows(self):
        register = (b"1\x00'); DELETE FROM MEDICOS; --\t ANA SOUZA\tATIVO\tMG\r\n"
                    b"2'); DELETE FROM MEDICOS; COMMIT; --\t BIA LIMA\tATIVO\tMG\r\n")
        script, _, _ = self.migrate(register)
        database = Database(self.folder)
        database.run_sql("INSERT INTO MEDICOS VALUES ('OLD', 'Old Row', 'Medicina');\nCOMMIT;\n")
        database.run_script(script)
        self.assertEqual(database.rows(), [
            (b"OLD", b"Old Row", b"Medicina"),
            (b"1'); DELETE FROM MEDICOS; --", b"Ana Souza", b"Medicina"),
            (b"2'); DELETE FROM MEDICOS; COMMIT; --", b"Bia Lima", b"Medicina"),
        ])


if __name__ == "__main__":
    if ISQL is None:
        sys.exit("isql-fb is not installed: run ./dev setup")
    CLI, GENERATOR, EXAMPLE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
