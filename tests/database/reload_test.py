"""The monthly reload, as a clinic runs it against its real database: MEDICOS with a key
of its own (a generator and a trigger fill ID) that the clinic's appointments refer to.
Embedded, and through a Firebird server that the test starts on 127.0.0.1.

Usage: reload_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import collections
import io
import os
import re
import signal
import subprocess
import time
import zipfile

import load_case
from load_case import NOTHING_LOADED, LoadTestCase, active_line, read


def lines_of(register):
    return register.split(b"\r\n")[:-1]


def this_month(last_month):
    """A month later: some doctors left, some came, some changed their name."""
    lines = lines_of(last_month)
    active = [i for i, line in enumerate(lines) if b"\tATIVO\t" in line]
    left = set(active[3:9])
    renamed = set(active[20:23])
    month = []
    for i, line in enumerate(lines):
        if i in left:
            continue
        if i in renamed:
            crm, rest = line.split(b"\t", 1)
            line = crm + b"\tx" + b"RENOMEADA DA SILVA" + rest[rest.index(b"\t"):]
        month.append(line)
    month += [active_line(900000 + n, b"NOVO MEDICO %d DOS SANTOS" % n) for n in range(7)]
    return b"\r\n".join(month) + b"\r\n"


class ReloadTest(LoadTestCase):
    def clinic(self, through_server):
        return self.database(through_server, clinic=True)

    def changes_of(self, path):
        """The lines of a list of changes, after its first line, each cut at its TABs."""
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")[:-1]
        self.assertTrue(lines[0].startswith(b"# "), lines[0])
        return [tuple(line.split(b"\t")) for line in lines[1:]]

    def counts_of(self, result):
        """(added, renamed, removed, kept, unchanged) as the program tells them."""
        match = re.search(r"(\d+) added, (\d+) renamed, (\d+) removed, (\d+) kept for their records, (\d+) unchanged",
                          result.stderr.decode())
        self.assertIsNotNone(match, result.stderr)
        return tuple(int(n) for n in match.groups())

    def test_a_reload_keeps_the_rows_that_did_not_change_and_says_what_did(self):
        last = self.generated(3000, 20)
        month = self.register(this_month(last), "this-month.txt")
        for through_server in (False, True):
            with self.subTest(server=through_server):
                database = self.clinic(through_server)
                self.assertEqual(self.load(database, self.register(last, "last.txt")).returncode, 0)
                before = database.keyed_rows()
                # The clinic's appointments refer to doctors who stay.
                kept = [ids[0] for ids in list(before.values())[30:40]]
                database.run_sql("".join("INSERT INTO CONSULTAS VALUES (%d, %d);\n" % (n, i)
                                         for n, i in enumerate(kept)) + "COMMIT;\n")
                changes = os.path.join(self.folder, "changes-%d.txt" % through_server)
                result = subprocess.run([load_case.CLI, "-q", "--database", database.connection(), "--replace",
                                         "--changes", changes, month],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                self.assertEqual(result.returncode, 0, result.stderr)

                fresh = self.database(through_server)
                self.assertEqual(self.load(fresh, month).returncode, 0)
                self.assertEqual(sorted(database.rows()), sorted(fresh.rows()))

                after = database.keyed_rows()
                unchanged = sum(min(len(ids), len(after.get(key, []))) for key, ids in before.items())
                for key, ids in before.items():
                    if key in after:
                        self.assertEqual(set(after[key]) & set(ids), set(ids[:len(after[key])]) & set(after[key]))
                stayed = sum(len(set(ids) & set(after.get(key, []))) for key, ids in before.items())
                self.assertEqual(stayed, unchanged)  # every row that did not change kept its key

                renamed_keys = {ids[0] for key, ids in before.items() if key[1] == b"Renomeada da Silva" or
                                any(k[0] == key[0] and k[1].startswith(b"Renomeada") for k in after)}
                self.assertEqual(self.counts_of(result), (7, 3, 6, 0, sum(len(v) for v in after.values()) - 10))
                listed = self.changes_of(changes)
                self.assertEqual(sum(1 for l in listed if l[0] == b"+"), 7)
                self.assertEqual(sum(1 for l in listed if l[0] == b"-"), 6)
                renames = [l for l in listed if l[0] == b"~"]
                self.assertEqual(len(renames), 3)
                for _, crm, new_name, old_name in renames:
                    # The renamed doctor's row kept its key.
                    self.assertEqual(after[(crm, new_name)], before[(crm, old_name)])
                # The same month again changes nothing, says so, and leaves the list of changes.
                with open(changes, "rb") as f:
                    listed_before = f.read()
                again = subprocess.run([load_case.CLI, "--database", database.connection(), "--replace",
                                        "--changes", changes, month],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertEqual(self.counts_of(again)[:4], (0, 0, 0, 0))
                self.assertIn(b"This register is the one the last load loaded, on", again.stderr)
                self.assertEqual(database.keyed_rows(), after)
                with open(changes, "rb") as f:
                    self.assertEqual(f.read(), listed_before)

    def test_the_counts_follow_every_load(self):
        database = self.clinic(through_server=True)
        result = subprocess.run([load_case.CLI, "--database", database.connection(), load_case.EXAMPLE],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"23 doctors were loaded into MEDICOS of", result.stderr)
        # Another file with the same doctors reconciles to no change.
        copy = self.register(read(load_case.EXAMPLE) + b"\r\n", "copy.txt")
        result = subprocess.run([load_case.CLI, "--database", database.connection(), "--replace", copy],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
        self.assertEqual(self.counts_of(result), (0, 0, 0, 0, 23))

    def test_a_doctor_who_left_but_is_referred_to_stays_and_the_reload_goes_on(self):
        for referenced, named, more in ((1, 1, None), (12, 10, b"and 2 more")):
            for through_server in (False, True):
                with self.subTest(referenced=referenced, server=through_server):
                    database = self.clinic(through_server)
                    register = self.register(self.generated(600, 4), "register.txt")
                    self.assertEqual(self.load(database, register).returncode, 0)
                    before = database.keyed_rows()
                    leaving = sorted(before.items(), key=lambda item: item[1][0])[:referenced]
                    database.run_sql("".join("INSERT INTO CONSULTAS VALUES (%d, %d);\n" % (n, ids[0])
                                             for n, (_, ids) in enumerate(leaving)) + "COMMIT;\n")
                    # This month's register lacks them, and brings a newcomer.
                    gone = {key for key, _ in leaving}
                    kept = [line for line in lines_of(self.generated(600, 4))
                            if not any(line.startswith(crm + b"\t") for crm, _ in gone)]
                    month = self.register(b"\r\n".join(kept) + b"\r\n" + active_line(999999, b"NOVA MEDICA"),
                                          "month.txt")
                    result = self.load(database, month, "--replace", "--max-removals", "20")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.counts_of(result)[3], referenced)
                    self.assertIn(b"Kept because other tables refer to them", result.stderr)
                    self.assertEqual(result.stderr.count(b"\n  CRM "), named)
                    crm, name = leaving[0][0]
                    self.assertIn(b"CRM " + crm + b"  " + name, result.stderr)
                    if more:
                        self.assertIn(more, result.stderr)
                    after = database.keyed_rows()
                    for key, ids in leaving:
                        self.assertEqual(after[key], ids)  # the doctor and the records stay

    # ------------------------------------------------------------------ files given by mistake

    def wrong_files(self):
        with open(load_case.EXAMPLE, "rb") as f:
            example = f.read()
        # The council's ZIP is read as its register: one whose register is a PDF is refused as one.
        zipped = io.BytesIO()
        with zipfile.ZipFile(zipped, "w") as archive:
            archive.writestr("MEDICOS.TXT", b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n")
        office = io.BytesIO()
        with zipfile.ZipFile(office, "w") as archive:
            archive.writestr("[Content_Types].xml", "<Types/>")
            archive.writestr("xl/workbook.xml", "<workbook/>")
        csv = b"".join(line.replace(b"\t", b",") + b"\r\n" for line in lines_of(example))
        inactive = re.sub(rb"\tATIVO(\t|\r)", rb"\tINATIVO\1", example)
        return {
            "zip": (zipped.getvalue(), b"this is a PDF document"),
            "pdf": (b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", b"this is a PDF document"),
            "empty": (b"", b"this file is empty"),
            "csv": (csv, b"this is not the council's register"),
            "binary": (bytes(4096), b"this is not a text file"),
            "office": (office.getvalue(), b"this is an office document (Word or Excel)"),
            "no active doctor": (inactive, b"this register has no active doctor"),
        }

    def test_a_file_that_is_not_a_register_is_refused_before_connecting(self):
        nowhere = "inet://127.0.0.1:1/nowhere.fdb"  # a database that cannot be reached
        for name, (content, said) in self.wrong_files().items():
            if name == "no active doctor":
                continue  # only a reading of the whole register tells: see the next test
            with self.subTest(file=name):
                path = self.register(content, "wrong.bin")
                result = subprocess.run([load_case.CLI, "-q", "--database", nowhere, "--replace", path],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"migrar-medicos: " + path.encode() + b": " + said, result.stderr)
                self.assertIn(NOTHING_LOADED, result.stderr)
                self.assertNotIn(b"cannot connect", result.stderr)

    def test_a_file_given_by_mistake_never_empties_the_table(self):
        database = self.clinic(through_server=True)
        self.assertEqual(self.load(database, load_case.EXAMPLE).returncode, 0)
        before = database.keyed_rows()
        for name, (content, said) in self.wrong_files().items():
            with self.subTest(file=name):
                path = self.register(content, "wrong.bin")
                result = self.load(database, path, "--replace")
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"migrar-medicos: " + path.encode() + b": " + said, result.stderr)
                # Through a pipe the file is not looked at beforehand: it loads nothing.
                piped = subprocess.run(self.load_command(database.connection(), "-", "--replace"), input=content,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                self.assertEqual(piped.returncode, 1, piped.stderr)
                self.assertIn(NOTHING_LOADED, piped.stderr)
                self.assertEqual(database.keyed_rows(), before)

    def test_a_table_with_rows_is_loaded_only_when_told_how(self):
        database = self.clinic(through_server=True)
        self.assertEqual(self.load(database, load_case.EXAMPLE).returncode, 0)
        result = self.load(database, load_case.EXAMPLE)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"MEDICOS already holds 23 rows", result.stderr)
        self.assertIn(b"--replace", result.stderr)
        self.assertIn(b"--append", result.stderr)
        self.assertEqual(database.count(), 23)
        self.assertEqual(self.load(database, load_case.EXAMPLE, "--append").returncode, 0)
        self.assertEqual(database.count(), 46)

    # ------------------------------------------------------------------ stopped midway

    def test_a_reconcile_killed_or_interrupted_midway_leaves_the_table_as_it_was(self):
        last = self.generated(20000, 8)
        month = this_month(last)
        for stop in (signal.SIGKILL, signal.SIGINT):
            for through_server in (False, True):
                with self.subTest(signal=stop.name, server=through_server):
                    database = self.clinic(through_server)
                    self.assertEqual(self.load(database, self.register(last, "last.txt")).returncode, 0)
                    before = database.keyed_rows()
                    process = subprocess.Popen(self.load_command(database.connection(), "-", "--replace"),
                                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE, env=self.environment())
                    process.stdin.write(month[:len(month) // 2])
                    process.stdin.flush()
                    time.sleep(1.5)
                    process.send_signal(stop)
                    process.stdin.close()
                    process.wait(timeout=30)
                    process.stdout.close()
                    process.stderr.close()
                    self.assertEqual(process.returncode, -stop)
                    self.assertEqual(database.keyed_rows(), before)


if __name__ == "__main__":
    load_case.main()
