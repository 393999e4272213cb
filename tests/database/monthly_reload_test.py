"""Months that follow one another as a council's do, reloaded into a clinic's MEDICOS (ID
from a generator and a trigger, appointments in CONSULTAS that refer to it), embedded and
through a Firebird server that the test starts on 127.0.0.1: every doctor who stays keeps
the row the clinic knows, the clinic's own data stays the clinic's, what the program says
and lists is what happened, and no cut, old or wrong month takes a doctor away unasked.

What is expected of each reload is worked out plainly here (Reconcile), from the rows the
table held, the appointments, and the register's doctors as the plain reference of the
rules gives them (tests/reference/reference_migration.py).

Runs in about 28 s (measured on a 15-core machine with other builds running; 84 s with the
test held to 2 cores beside two busy loops; 31 s in the sanitizers' build).

Usage: monthly_reload_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import hashlib
import os
import signal
import subprocess

import load_case
from load_case import NOTHING_LOADED, Council, LoadTestCase, listed_changes, register_doctors, told_counts

# The bound on the doctors one reload takes away, unless told otherwise: 2 % of the rows, at least 10.
DEFAULT_SHARE, DEFAULT_FLOOR = 2, 10
# What a load's record says of it once the database confirmed it.
WRITTEN, CONFIRMED = "n\u00e3o confirmada", "confirmada"


class Reconcile:
    """What a reload is to make of a clinic's MEDICOS, worked out plainly. A row and a doctor
    of the register are the same doctor when their CRM and NOME are equal (each row taken
    once, in the table's order: the rows went in in the order of their IDs, and no test here
    puts a row among them later where that order would matter). Within one CRM, the rows and
    doctors left over are then paired in the table's and the register's order, and the row
    takes the doctor's name. A row still left over stays when an appointment refers to it,
    and goes otherwise; a doctor still left over comes in, with the speciality Medicina."""

    def __init__(self, rows, doctors, referred):
        self.rows = rows
        order = sorted(rows)
        holding = {}
        for key in order:
            holding.setdefault(rows[key][:2], []).append(key)
        self.unchanged, held = [], []
        for doctor in doctors:
            if holding.get(doctor):
                self.unchanged.append(holding[doctor].pop(0))
            else:
                held.append(doctor)
        claimed = set(self.unchanged)
        left_over = [key for key in order if key not in claimed]
        by_crm = {}
        for key in left_over:
            by_crm.setdefault(rows[key][0], []).append(key)
        self.renamed, self.added = {}, []
        for crm, name in held:
            if by_crm.get(crm):
                self.renamed[by_crm[crm].pop(0)] = name
            else:
                self.added.append((crm, name))
        self.kept = [key for key in left_over if key not in self.renamed and key in referred]
        self.removed = [key for key in left_over if key not in self.renamed and key not in referred]

    def counts(self):
        """As the program tells them: added, renamed, removed, kept for their records, unchanged."""
        return len(self.added), len(self.renamed), len(self.removed), len(self.kept), len(self.unchanged)

    def leaving(self):
        return len(self.removed) + len(self.kept)

    def rows_after(self):
        return len(self.unchanged) + len(self.renamed) + len(self.kept) + len(self.added)

    def changes(self):
        """The lines of the --changes list, as listed_changes gives them, sorted."""
        return sorted([(b"+", crm, name) for crm, name in self.added] +
                      [(b"~", self.rows[key][0], name, self.rows[key][1]) for key, name in self.renamed.items()] +
                      [(b"-",) + self.rows[key][:2] for key in self.removed] +
                      [(b"=",) + self.rows[key][:2] for key in self.kept])

    def assert_done(self, test, after):
        """`after`, the table's rows by ID once the reload went in, is what this reconcile makes."""
        before = self.rows
        for key in self.unchanged + self.kept:
            test.assertEqual(after.get(key), before[key], "the row %d was to stay as it was" % key)
        for key, name in self.renamed.items():
            test.assertEqual(after.get(key), (before[key][0], name, before[key][2]),
                             "the row %d was to take its doctor's new name, and keep the rest" % key)
        for key in self.removed:
            test.assertNotIn(key, after)
        test.assertEqual(sorted(row for key, row in after.items() if key not in before),
                         sorted((crm, name, b"Medicina") for crm, name in self.added))
        test.assertEqual(len(after), self.rows_after())


class Clinic:
    """A clinic's database, the council's months loaded into it, and what the clinic does
    between them: appointments, a speciality of its own, doctors of its own."""

    def __init__(self, case, through_server, lines=3000, seed=31):
        self.case = case
        self.database = case.database(through_server, clinic=True)
        self.council = Council(case.generated(lines, seed), seed)
        self.referred = set()
        self.appointments = 0
        self.loads = []  # (register, Reconcile, rows after) of every load that went in, in order

    def book(self, keys):
        """Appointments with the doctors of these rows."""
        sql = ""
        for key in keys:
            self.appointments += 1
            sql += "INSERT INTO CONSULTAS VALUES (%d, %d);\n" % (self.appointments, key)
            self.referred.add(key)
        self.database.run_sql(sql + "COMMIT;\n")

    def key_of(self, crm, rows=None):
        rows = rows or self.database.clinic_rows()
        return min(key for key, row in rows.items() if row[0] == crm)

    def add_own_doctor(self, crm, name, speciality):
        self.database.run_sql("INSERT INTO MEDICOS (CRM, NOME, ESPECIALIDADE) VALUES ('%s', '%s', '%s');\nCOMMIT;\n"
                              % (crm, name, speciality))
        return self.key_of(crm.encode("cp1252"))

    def first_month(self):
        """Loads the council's first month into the empty table."""
        register = self.council.register()
        result = self.case.load(self.database, self.case.register(register, "month-1.txt"))
        self.case.assertEqual(result.returncode, 0, result.stderr)
        self.loads.append((register, None, None))  # worked out if asked: a large register takes a while

    def expected(self, register):
        """What a reload of `register` is to make of the table as it is now, and its rows."""
        rows = self.database.clinic_rows()
        return Reconcile(rows, register_doctors(register), self.referred), rows


class MonthlyReloadTest(LoadTestCase):
    def reload_month(self, clinic, register, label, *options):
        """Reloads the month's `register` and holds the table, the counts told, the names of
        the doctors kept and the --changes list to what the reconcile is to make."""
        expected, before = clinic.expected(register)
        path = self.register(register, "%s.txt" % label)
        changes = os.path.join(self.folder, "%s-changes.txt" % label)
        result = self.load(clinic.database, path, "--replace", "--changes", changes, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        after = clinic.database.clinic_rows()
        expected.assert_done(self, after)
        self.assertEqual(told_counts(result.stderr), expected.counts(), result.stderr)
        self.assertIn(b" now holds %d rows: " % len(after), result.stderr)
        if expected.kept:
            self.assertIn(b"Kept because other tables refer to them, though they left the register:", result.stderr)
            for key in expected.kept[:10]:
                crm, name = before[key][:2]
                self.assertIn(b"\n  CRM " + crm + b"  " + name.decode("cp1252").encode() + b"\n", result.stderr + b"\n")
            if len(expected.kept) > 10:
                self.assertIn(b"and %d more" % (len(expected.kept) - 10), result.stderr)
        if any(change[0] != b"=" for change in expected.changes()):
            first, listed = listed_changes(changes)
            self.assertTrue(first.startswith(b"# ") and first.endswith(b"\tconfirmada"), first)
            self.assertEqual(sorted(listed), expected.changes())
        clinic.loads.append((register, expected, len(after)))
        return result, expected

    def assert_history_of(self, clinic):
        """One record for every load that went in, in order: the register's size, digest, lines
        and active doctors, the table's rows before and after, the counts and the changes, and
        the database's confirmation."""
        records = self.records_of(clinic.database.connection())
        self.assertEqual(len(records), len(clinic.loads))
        for number, (record, (register, expected, rows_after)) in enumerate(zip(records, clinic.loads)):
            if expected is None:
                expected = Reconcile({}, register_doctors(register), set())
                rows_after = expected.rows_after()
            with self.subTest(load=number + 1):
                fields = record["fields"]
                self.assertEqual(record["states"], [WRITTEN, CONFIRMED], record["id"])
                self.assertEqual(fields["SHA-256 do cadastro"].lower(), hashlib.sha256(register).hexdigest())
                self.assertEqual(int(fields["Tamanho do cadastro (bytes)"]), len(register))
                self.assertEqual(int(fields["Linhas do cadastro"]), len(load_case.register_lines(register)))
                self.assertEqual(int(fields["M\u00e9dicos ativos no cadastro"]), len(register_doctors(register)))
                self.assertEqual(int(fields["Linhas em MEDICOS antes"]), len(expected.rows))
                self.assertEqual(int(fields["Linhas em MEDICOS depois"]), rows_after)
                told = tuple(int(fields[label]) for label in (
                    "Inclu\u00eddos", "Renomeados", "Exclu\u00eddos", "Mantidos por terem registros",
                    "Sem altera\u00e7\u00e3o"))
                self.assertEqual(told, expected.counts())
                self.assertEqual(sorted(record["changes"]), expected.changes())
                self.assertTrue(fields["Quando"])

    # ------------------------------------------------------------------ months after months

    def test_months_that_follow_one_another_keep_the_clinics_rows_and_its_own_data(self):
        for through_server in (False, True):
            with self.subTest(server=through_server):
                self.follow_three_months(Clinic(self, through_server))

    def follow_three_months(self, clinic):
        council = clinic.council
        active = council.active()
        # The council repeats a doctor's line, gives one register number to two doctors,
        # and another to two doctors whose names will both change.
        repeated = council.lines.index(next(line for line in council.lines if line.startswith(active[100] + b"\t")))
        council.lines.insert(repeated + 1, council.lines[repeated])
        council.lines.append(active[101] + b"\t MARIA DAS DORES TEIXEIRA\tATIVO\tIPATINGA\tMG")
        council.lines += [b"700001\t PEDRO ALVES\tATIVO\tIPATINGA\tMG", b"700001\t PAULO ALVES\tATIVO\tIPATINGA\tMG"]
        clinic.first_month()
        rows = clinic.database.clinic_rows()
        key = {crm: clinic.key_of(crm, rows) for crm in active[:110]}
        # The clinic's own data: a speciality it set, doctors it added (a São Paulo CRM), appointments.
        cardiology = [key[active[10]], key[active[11]], key[active[12]]]
        clinic.database.run_sql("UPDATE MEDICOS SET ESPECIALIDADE='Cardiologia' WHERE ID IN (%s);\nCOMMIT;\n"
                                % ", ".join(map(str, cardiology)))
        own_with_appointments = clinic.add_own_doctor("123456-SP", "Ana Paula Sampaio", "Pediatria")
        clinic.add_own_doctor("654321-SP", "Roberto Nogueira", "Ortopedia")
        clinic.book([key[active[12]], key[active[20]], key[active[21]], key[active[11]], key[active[30]],
                     own_with_appointments])

        untitled = next(crm for crm in active[60:] if not any(
            line.startswith(crm + b"\t ") and line.split(b"\t")[1][1:].startswith((b"DR", b"RA."))
            for line in council.lines))
        for i, line in enumerate(council.lines):
            if line.startswith(active[101] + b"\t MARIA DAS DORES"):
                council.lines[i] = line.replace(b"TEIXEIRA", b"TEIXEIRA SAMPAIO")
        month2 = council.month(renamed=[active[11], active[40], active[41], b"700001"],
                               left=[active[12], active[20], active[21], active[50], active[51], active[52],
                                     active[53]],
                               titled=[untitled], newcomers=6)
        _, expected = self.reload_month(clinic, month2, "month-2")
        self.assertEqual(expected.counts()[:4], (6, 6, 5, 4))  # the month is the one meant
        self.assertIn(key[untitled], expected.unchanged)  # a title the rules drop changes no doctor
        rows = clinic.database.clinic_rows()
        self.assertEqual(rows[key[active[10]]][2], b"Cardiologia")
        self.assertEqual(rows[key[active[11]]][2], b"Cardiologia")  # renamed, and still the clinic's cardiologist
        self.assertEqual(rows[key[active[12]]][2], b"Cardiologia")  # left, kept for its appointment
        # Two doctors of one number renamed: paired in the table's order and the register's.
        ties = sorted(k for k, row in rows.items() if row[0] == b"700001")
        self.assertEqual([rows[k][1][:5] for k in ties], [b"Pedro", b"Paulo"])

        newcomers = [k for k in rows if k not in expected.rows]
        clinic.book([min(newcomers)])
        newcomer_crm = [rows[k][0] for k in sorted(newcomers)]
        month3 = council.month(renamed=[active[11], newcomer_crm[0]], left=[newcomer_crm[1], active[70]],
                               returned=[active[20], active[50]], newcomers=4)
        _, expected = self.reload_month(clinic, month3, "month-3")
        rows = clinic.database.clinic_rows()
        self.assertIn(key[active[20]], rows)  # kept while away: back with its row and appointments
        self.assertIn(key[active[20]], expected.unchanged)
        self.assertNotIn(key[active[50]], rows)  # removed while away: back with a row of its own
        self.assertIn(min(newcomers), expected.renamed)
        self.assert_history_of(clinic)

        # The same month again changes nothing, says so, and leaves the month's list as it was.
        changes = os.path.join(self.folder, "month-3-changes.txt")
        with open(changes, "rb") as f:
            listed = f.read()
        when = self.records_of(clinic.database.connection())[-1]["fields"]["Quando"]
        result, expected = self.reload_month(clinic, month3, "month-3")
        self.assertEqual(expected.counts()[:3], (0, 0, 0))
        self.assertIn(("This register is the one the last load loaded, on %s." % when).encode(), result.stderr)
        self.assertEqual(clinic.database.clinic_rows(), rows)
        with open(changes, "rb") as f:
            self.assertEqual(f.read(), listed)

        # Last month's file after this month's is refused, naming when it was loaded; told
        # that it is meant, the reload takes it.
        month2_loaded = self.records_of(clinic.database.connection())[1]["fields"]["Quando"]
        records = len(self.history_records())
        old = self.register(month2, "month-2-again.txt")
        result = self.load(clinic.database, old, "--replace")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(("this register was loaded on %s, before the last load" % month2_loaded).encode(), result.stderr)
        self.assertIn(b"--allow-old-register", result.stderr)
        self.assertIn(NOTHING_LOADED, result.stderr)
        self.assertEqual(clinic.database.clinic_rows(), rows)
        self.assertEqual(len(self.history_records()), records)
        self.reload_month(clinic, month2, "month-2-again", "--allow-old-register")
        self.assert_history_of(clinic)

    def test_last_months_file_is_refused_however_the_database_is_named(self):
        for through_server in (False, True):
            with self.subTest(server=through_server):
                clinic = Clinic(self, through_server)
                clinic.first_month()
                month1 = clinic.council.register()
                active = clinic.council.active()
                self.reload_month(clinic, clinic.council.month(renamed=active[:3], left=active[5:8], newcomers=2),
                                  "month-2")
                rows = clinic.database.clinic_rows()
                # The same database as Firebird's tools also name it: host/port:path through the
                # server, the file's path by another way embedded.
                database = clinic.database
                other = ("127.0.0.1/%d:%s" % (self.server.port, database.path) if through_server else
                         os.path.join(database.folder, ".", os.path.basename(database.path)))
                result = subprocess.run(self.load_command(other, self.register(month1, "month-1-again.txt"),
                                                          "--replace"),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.environment())
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"this register was loaded on", result.stderr)
                self.assertEqual(clinic.database.clinic_rows(), rows)

    # ------------------------------------------------------------------ a bad month's file

    def clinic_after_a_month(self, through_server):
        """A clinic after its first month, some of its doctors booked, and the council's next
        month. The council lists a doctor twice, and the clinic booked one of the two rows;
        that doctor leaves. A register number with a quote is renamed, and a newcomer comes
        listed twice."""
        clinic = Clinic(self, through_server)
        council = clinic.council
        active = council.active()
        twice = next(i for i, line in enumerate(council.lines) if line.startswith(active[5] + b"\t"))
        council.lines.insert(twice, council.lines[twice])
        clinic.first_month()
        rows = clinic.database.clinic_rows()
        clinic.book([clinic.key_of(crm, rows) for crm in active[5:8]])
        quoted = [crm for crm in active[30:] if b"'" in crm][:1]
        month = council.month(renamed=active[20:23] + quoted, left=active[5:11], newcomers=5)
        council.lines.append(council.lines[-1])
        return clinic, council.register()

    def assert_refused(self, clinic, path, said, *options):
        rows, records = clinic.database.clinic_rows(), len(self.history_records())
        result = self.load(clinic.database, path, "--replace", *options)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(said, result.stderr)
        self.assertIn(NOTHING_LOADED, result.stderr)
        self.assertEqual(clinic.database.clinic_rows(), rows)
        self.assertEqual(len(self.history_records()), records)

    def test_a_download_cut_short_never_takes_a_doctor_away(self):
        for through_server in (False, True):
            with self.subTest(server=through_server):
                clinic, month = self.clinic_after_a_month(through_server)
                for share in (0.95, 0.5):
                    with self.subTest(cut=share):
                        # Cut inside a doctor's name, as an interrupted download leaves it.
                        line_start = month.rfind(b"\r\n", 0, int(len(month) * share)) + 2
                        cut = month[:month.index(b"\t", line_start) + 4]
                        line = cut.count(b"\r\n") + 1
                        self.assert_refused(clinic, self.register(cut, "cut.txt"),
                                            b"the register ends inside line %d, which lacks the fields" % line)
                        # A download piped straight in is read to its end as well.
                        piped = subprocess.run(self.load_command(clinic.database.connection(), "-", "--replace"),
                                               input=cut, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                               env=self.environment())
                        self.assertEqual(piped.returncode, 1, piped.stderr)
                        self.assertIn(b"the register ends inside line %d" % line, piped.stderr)
                # Cut where a line ends, or inside the last field of a line that has all its
                # fields: nothing tells it from a whole register but the doctors it lacks.
                line_end = month.rfind(b"\r\n", 0, int(len(month) * 0.95)) + 2
                for cut in (month[:line_end], month[:line_end - 3]):
                    with self.subTest(cut="at a line's end" if cut.endswith(b"\n") else "in the last field"):
                        expected, rows = clinic.expected(cut)
                        bound = max(DEFAULT_FLOOR, -(-len(rows) * DEFAULT_SHARE // 100))
                        self.assertGreater(expected.leaving(), bound)
                        self.assert_refused(
                            clinic, self.register(cut, "cut.txt"),
                            b"this register lacks %d of the %d doctors MEDICOS holds, more than one reload takes "
                            b"away (%d)" % (expected.leaving(), len(rows), bound))
                self.reload_month(clinic, month, "month-2")
                self.assert_history_of(clinic)

    def test_rows_kept_for_their_records_leave_the_bound_to_the_months_departures(self):
        # A small council's register, whose bound is its floor of 10 doctors: a clinic that
        # added 6 doctors of other states itself, all booked, and whose booked doctors leave
        # the register two a month, with one other doctor. Every month is an ordinary one:
        # 3 doctors leave, 3 come.
        for through_server in (False, True):
            with self.subTest(server=through_server):
                clinic = Clinic(self, through_server, lines=600, seed=33)
                clinic.first_month()
                rows = clinic.database.clinic_rows()
                active = clinic.council.active()
                own = [clinic.add_own_doctor("%d-SP" % (100000 + n), "Medica Propria %d" % n, "Pediatria")
                       for n in range(6)]
                clinic.book(own + [clinic.key_of(crm, rows) for crm in active[:8]])
                for month in range(2, 6):
                    with self.subTest(month=month):
                        leaving = active[2 * (month - 2):2 * (month - 1)] + [active[100 + month]]
                        register = clinic.council.month(left=leaving, newcomers=3)
                        self.reload_month(clinic, register, "month-%d" % month)

    def test_a_real_departure_beyond_the_bound_goes_in_when_told(self):
        for through_server in (False, True):
            with self.subTest(server=through_server):
                clinic = Clinic(self, through_server)
                clinic.first_month()
                active = clinic.council.active()
                # A tenth of the doctors leave at once (the council cleared its register).
                month = clinic.council.month(left=active[::10], newcomers=3)
                path = self.register(month, "purged.txt")
                expected, rows = clinic.expected(month)
                leaving = expected.leaving()
                self.assert_refused(clinic, path, b"this register lacks %d of the %d doctors" % (leaving, len(rows)))
                self.assert_refused(clinic, path, b"run the reload again with --max-removals %d" % leaving)
                self.assert_refused(clinic, path, b"this register lacks", "--max-removals", str(leaving - 1))
                self.assert_refused(clinic, path, b"this register lacks", "--max-removals", "5%")
                self.reload_month(clinic, month, "purged", "--max-removals", str(leaving))
                self.assert_history_of(clinic)

    # ------------------------------------------------------------------ a preview

    def test_a_dry_run_changes_nothing_and_tells_what_the_reload_then_does(self):
        for through_server in (False, True):
            with self.subTest(server=through_server):
                clinic, month = self.clinic_after_a_month(through_server)
                path = self.register(month, "month-2.txt")
                expected, rows = clinic.expected(month)
                records = len(self.history_records())
                preview = os.path.join(self.folder, "preview.txt")
                dry = self.load(clinic.database, path, "--replace", "--dry-run", "--changes", preview)
                self.assertEqual(dry.returncode, 0, dry.stderr)
                self.assertIn(b"Nothing was changed. The reload would leave MEDICOS of %s with %d rows: "
                              % (clinic.database.connection().encode(), expected.rows_after()), dry.stderr)
                self.assertEqual(told_counts(dry.stderr), expected.counts())
                self.assertEqual(clinic.database.clinic_rows(), rows)
                self.assertEqual(len(self.history_records()), records)
                first, previewed = listed_changes(preview)
                self.assertTrue(first.startswith(b"# ") and b"pr\xe9via" in first, first)

                real = self.reload_month(clinic, month, "month-2")[0]
                self.assertEqual(told_counts(real.stderr), told_counts(dry.stderr))
                self.assertEqual(listed_changes(os.path.join(self.folder, "month-2-changes.txt"))[1], previewed)

    def test_the_reconciles_statements_do_what_the_reload_does_wherever_they_run(self):
        for through_server in (False, True):
            with self.subTest(server=through_server):
                clinic, month = self.clinic_after_a_month(through_server)
                path = self.register(month, "month-2.txt")
                expected, rows = clinic.expected(month)
                self.assertTrue(expected.removed and expected.renamed and expected.added and expected.kept)
                name = os.path.basename(clinic.database.path)
                script = os.path.join(self.folder, "reconcile-%d.sql" % through_server)
                dry = self.load(clinic.database, path, "--replace", "--dry-run", "-o", script)
                self.assertEqual(dry.returncode, 0, dry.stderr)
                self.assertEqual(clinic.database.clinic_rows(), rows)
                in_a_tool = clinic.database.copy("tool-" + name)
                booked_meanwhile = clinic.database.copy("booked-" + name)
                self.reload_month(clinic, month, "month-2")
                reloaded = clinic.database.clinic_rows()

                # Run in isql without -bail, the statements make the reload's table...
                ran = in_a_tool.run_script_going_on(script)
                self.assert_same_reload(in_a_tool.clinic_rows(), reloaded, rows)
                self.assertEqual((ran.returncode, ran.stderr), (0, b""))
                # ...and run again, or after the reload itself, nothing more.
                once = in_a_tool.clinic_rows()
                for database, table in ((in_a_tool, once), (clinic.database, reloaded)):
                    ran = database.run_script_going_on(script)
                    self.assertEqual((ran.returncode, ran.stderr), (0, b""))
                    self.assertEqual(database.clinic_rows(), table)

                # A doctor who left gets an appointment before the script runs: only that delete
                # is refused, and that row alone stays.
                booked = next(key for key in expected.removed
                              if sum(1 for row in rows.values() if row[:2] == rows[key][:2]) == 1)
                booked_meanwhile.run_sql("INSERT INTO CONSULTAS VALUES (9999, %d);\nCOMMIT;\n" % booked)
                ran = booked_meanwhile.run_script_going_on(script)
                self.assertIn(b"FOREIGN KEY", ran.stderr)
                self.assertEqual(ran.stderr.count(b"Statement failed"), 1, ran.stderr)
                with_the_row = dict(reloaded)
                with_the_row[booked] = rows[booked]
                self.assert_same_reload(booked_meanwhile.clinic_rows(), with_the_row, rows)

        # A script that replaces the table is the reconcile's, written from the table: never
        # one that empties it without reading it.
        result = subprocess.run([load_case.CLI, "-q", "--replace", "-o", os.path.join(self.folder, "any.sql"),
                                 path], stderr=subprocess.PIPE, env=self.environment())
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "any.sql")))

    def assert_same_reload(self, rows, reloaded, before):
        """The same table as the direct reload's: the rows that were there with the same keys
        and values, the new ones with the same values (their keys are the generator's)."""
        differing = {key: (rows.get(key), reloaded.get(key)) for key in set(before) & (set(rows) | set(reloaded))
                     if rows.get(key) != reloaded.get(key)}
        self.assertEqual(differing, {}, "rows that differ from the reload's (these rows, the reload's)")
        self.assertEqual(sorted(v for k, v in rows.items() if k not in before),
                         sorted(v for k, v in reloaded.items() if k not in before))

    # ------------------------------------------------------------------ killed midway

    def test_a_reload_killed_midway_leaves_the_table_as_it_was_and_the_next_goes_in(self):
        for through_server in (False, True):
            with self.subTest(server=through_server):
                # A large month, half of it changed, so that its reconcile takes a while.
                clinic = Clinic(self, through_server, lines=400000, seed=32)
                clinic.first_month()
                active = clinic.council.active()
                renamed, left, newcomers = active[1::5], active[2::5], len(active) // 5
                month = clinic.council.month(renamed=renamed, left=left, newcomers=newcomers)
                as_it_was = clinic.database.fingerprint()
                last_month = clinic.database
                for moment in ("while reading", "while reconciling"):
                    with self.subTest(moment=moment):
                        clinic.database, status, _, _ = self.stop_midway(last_month, month, moment, signal.SIGKILL,
                                                                         "--max-removals", "100%")
                        self.assertEqual(status, -signal.SIGKILL)
                        self.assertEqual(clinic.database.fingerprint(), as_it_was)
                result = self.load(clinic.database, self.register(month, "month-2.txt"), "--replace",
                                   "--max-removals", "100%")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(told_counts(result.stderr), (newcomers, len(renamed), len(left), 0,
                                                              len(active) - len(renamed) - len(left)))
                self.assertNotEqual(clinic.database.fingerprint(), as_it_was)


if __name__ == "__main__":
    load_case.main()
