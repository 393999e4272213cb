"""What the tests of migrar-medicos --database share: the program and the register
generator under test, one Firebird server of the test class's own, fresh databases
embedded or through it, registers, and runs of the program.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import firebird
from firebird import Database

# Set from the command line by main().
CLI = GENERATOR = EXAMPLE = None

NOTHING_LOADED = b"Nothing was loaded: the table MEDICOS is as it was."


def read(path):
    with open(path, "rb") as f:
        return f.read()


def active_line(number, name):
    return b"%d\tx%s\tATIVO\tMG\r\n" % (number, name)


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
